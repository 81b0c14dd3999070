/*
 * Words a system error code as its strerror text plus the number, and wraps it as an
 * ErrorKind::System failure, with the path in front when one is given.
 */
#include "palevo_launcher_native/nightly/nightly_error.hpp"

#include <cstring>

#include <fmt/format.h>

namespace palevo_launcher_native::nightly_profile {

std::string os_text(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

std::unexpected<Error> os_failed(int code) { return failed(ErrorKind::System, os_text(code)); }

std::unexpected<Error> os_failed(const std::filesystem::path& path, int code) {
  return failed(ErrorKind::System, fmt::format("{}: {}", path.string(), os_text(code)));
}

}  // namespace palevo_launcher_native::nightly_profile
