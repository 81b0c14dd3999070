#include <algorithm>

#include "palevo_launcher_core/release.hpp"

namespace palevo_launcher_core::release {
namespace {

bool nightly_identifier(std::string_view id) {
  constexpr std::string_view word = "nightly";
  return id.size() == word.size() && std::equal(id.begin(), id.end(), word.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

}  // namespace

bool nightly_version(const version::Version& v) { return std::any_of(v.pre.begin(), v.pre.end(), nightly_identifier); }

bool is_nightly(const Release& r) { return r.prerelease && r.version && nightly_version(*r.version); }

}  // namespace palevo_launcher_core::release
