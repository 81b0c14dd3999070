/*
 * Reads version texts, with or without the product's tag prefix, and decides whether one version
 * should replace another.
 */
#include "palevo_launcher_core/version.hpp"

#include "unicode.hpp"

namespace palevo_launcher_core::version {
namespace {

constexpr std::string_view PRODUCT_PREFIX = "palevo-v";

}  // namespace

std::optional<Version> parse(std::string_view input) {
  std::string_view text = detail::trim_white_space(input);
  // Trimming has to come first, or leading white space would hide the prefix.
  if (text.starts_with(PRODUCT_PREFIX)) text.remove_prefix(PRODUCT_PREFIX.size());
  return tovrin_version::parse_trimmed(text);
}

bool is_newer(const Version& a, const Version& b) { return compare_precedence(a, b) > 0; }

bool is_update(const Version& candidate, const Version& installed) {
  // A prerelease of the very version already installed in final form is no update: with 2.0.0
  // installed, 2.0.0-rc.1 is refused.
  if (installed.pre.empty() && !candidate.pre.empty() && candidate.major == installed.major &&
      candidate.minor == installed.minor && candidate.patch == installed.patch) {
    return false;
  }
  return is_newer(candidate, installed);
}

}  // namespace palevo_launcher_core::version
