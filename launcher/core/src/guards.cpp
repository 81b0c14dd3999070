/*
 * Tests links, tags and file names by their text alone, and builds the release page addresses that
 * some of them are compared with. The narrower checks rest on shared helpers: all_segments walks a
 * path, and valid_tag and valid_file_name judge the two parts of a download link. Refusal is a
 * plain false or none, without a reason.
 */
#include <algorithm>
#include <array>

#include "palevo_launcher_core/release.hpp"
#include "unicode.hpp"

namespace palevo_launcher_core::release {
namespace {

constexpr std::size_t MAX_LINK = 2000;
constexpr std::size_t MAX_TAG = 64;
constexpr std::size_t MAX_FILE_NAME = 200;
constexpr std::string_view REFUSED_LINK_CHARS = "\"`!$%&'()*;<>[]^{|}";

// Slash, percent sign, space and non-ASCII bytes all fail, so a name made of these characters is a
// single path segment.
bool tag_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
         c == '.' || c == '_';
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Windows reserves these names in any letter case and with any extension, so callers pass the part
// before the first dot: "COM1.tar.gz" is tested as "COM1".
bool reserved_device_name(std::string_view stem) {
  for (const auto name : {"con", "prn", "aux", "nul"}) {
    if (ascii_iequals(stem, name)) return true;
  }
  if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
    const auto head = stem.substr(0, 3);
    return ascii_iequals(head, "com") || ascii_iequals(head, "lpt");
  }
  return false;
}

// Splits at "/" and calls f on every segment.
template <typename F>
bool all_segments(std::string_view rest, F f) {
  // Empty segments are passed to f too: "a/" gives "a" and then an empty one, and an empty rest
  // gives one empty segment. Callers decide whether those are allowed.
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = rest.find('/', start);
    const auto seg = rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!f(seg)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::string releases_page(std::string_view repo) {
  return std::string(CODE_HOST_WEB_ROOT) + std::string(repo) + "/releases";
}
std::string download_base(std::string_view repo) { return releases_page(repo) + "/download/"; }
std::string tag_page_prefix(std::string_view repo) { return releases_page(repo) + "/tag/"; }

bool safe_web_link(std::string_view link) {
  constexpr std::string_view scheme = "https://";
  if (!link.starts_with(scheme) || link.size() > MAX_LINK) return false;
  const auto after = link.substr(scheme.size());
  const auto authority = after.substr(0, after.find_first_of("/?#"));
  if (authority.empty() || authority.find_first_of("@\\") != std::string_view::npos) return false;
  for (std::size_t i = 0; i < link.size();) {
    const auto d = detail::decode_utf8(link, i);
    // A link that is not valid text cannot be shown faithfully.
    if (!d) return false;
    const char32_t c = d->value;
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || detail::is_white_space(c)) return false;
    // The c < 0x80 test must come first, because the cast keeps only the low byte: U+0122 would
    // become 0x22, a quotation mark.
    if (c < 0x80 && REFUSED_LINK_CHARS.find(static_cast<char>(c)) != std::string_view::npos) return false;
    i += d->length;
  }
  return true;
}

std::optional<std::string> safe_release_html_url(std::string_view repo, std::string_view link) {
  if (!safe_web_link(link)) return std::nullopt;
  const std::string page = releases_page(repo);
  if (link == page) return std::string(link);
  // The added slash stops the match at a path boundary, so ".../releases-old" is not taken for a
  // page under ".../releases".
  if (!link.starts_with(page + "/")) return std::nullopt;
  const auto rest = link.substr(page.size() + 1);
  if (rest.empty() || rest.find_first_of("#?\\") != std::string_view::npos) return std::nullopt;
  const bool ok = all_segments(rest, [](std::string_view seg) { return !seg.empty() && seg != "." && seg != ".."; });
  if (!ok) return std::nullopt;
  return std::string(link);
}

bool valid_tag(std::string_view tag) {
  return !tag.empty() && tag.size() <= MAX_TAG && tag[0] != '.' && std::all_of(tag.begin(), tag.end(), tag_char);
}

bool valid_file_name(std::string_view name) {
  if (name.empty() || name.size() > MAX_FILE_NAME || name.front() == '.' || name.back() == '.') return false;
  if (!std::all_of(name.begin(), name.end(), tag_char)) return false;
  return !reserved_device_name(name.substr(0, name.find('.')));
}

// base must end in "/", as the result of download_base does. Exactly one slash may follow it:
// "v1.2/app.zip" passes, "app.zip" and "v1.2/x/app.zip" do not.
bool download_url_under(std::string_view link, std::string_view base) {
  if (!link.starts_with(base)) return false;
  const auto rest = link.substr(base.size());
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos || rest.find('/', slash + 1) != std::string_view::npos) return false;
  return valid_tag(rest.substr(0, slash)) && valid_file_name(rest.substr(slash + 1));
}

// Looser than download_url_under: a mirror may use any depth of folders, and names are not held to
// valid_file_name.
bool download_url_under_mirror(std::string_view link, std::string_view base) {
  if (!link.starts_with(base) || link.size() <= base.size()) return false;
  if (link.find_first_of("#?\\") != std::string_view::npos) return false;
  const auto rest = link.substr(base.size());
  if (!all_segments(rest, [](std::string_view seg) { return seg != "." && seg != ".."; })) return false;
  // An encoded slash or backslash would hide a separator from the segment walk above.
  for (const auto encoded : {"%2f", "%2F", "%5c", "%5C"}) {
    if (rest.find(encoded) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace palevo_launcher_core::release
