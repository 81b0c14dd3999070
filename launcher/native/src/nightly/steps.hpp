#pragma once
// Helpers shared by the lease and the preparation of a nightly transaction.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "palevo_launcher_native/nightly/nightly_error.hpp"

namespace palevo_launcher_native::nightly_transaction::steps {

using nightly_profile::failed;
using nightly_profile::os_failed;
using nightly_profile::os_text;
nightly_profile::Result<void> full_sync(int fd);
// Partial writes continue, EINTR is retried, a write of nothing is an error.
nightly_profile::Result<void> write_all(int fd, std::string_view bytes);

// '/'-separated components, empty ones dropped.
std::vector<std::string_view> components(std::string_view path);
std::string join(std::string_view base, std::string_view rest);
// (parent, last name); the parent of a single name is empty. None for an empty path.
std::optional<std::pair<std::string, std::string>> split_parent(std::string_view path);
std::size_t depth(std::string_view path);

}  // namespace palevo_launcher_native::nightly_transaction::steps
