#pragma once
// Completing the install of a downloaded nightly build through the channel's crash-safe
// transaction.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "palevo_launcher_native/manifest/manifest.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"
#include "nightly/transaction.hpp"
#include "nightly/unix.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::install {

struct NightlyRequest {
  nightly_profile::Adapter adapter;
  std::string version;                       // the build's version label
  std::optional<manifest::Record> current;   // the app's record in the channel's manifest
  paths::Paths channel;
  std::string sha256;                        // the archive's expected digest, hexadecimal
  const nightly_transaction::Lease* lease = nullptr;  // one the caller already holds
  // Registers the new copy; runs after it is in place and checked.
  std::function<nightly_profile::Result<void>(const manifest::Record&)> register_record;
  // Where the checks run their tools, and the user's home folder.
  nightly_unix::Tools tools = {};
  std::optional<std::filesystem::path> home = nightly_unix::home_folder();
};

// The new record of the app; the archive is deleted on success and kept after a failure.
[[nodiscard]] nightly_profile::Result<manifest::Record> complete_nightly_install(const std::filesystem::path& archive,
                                                                                 const NightlyRequest& request);

}  // namespace palevo_launcher_native::install
