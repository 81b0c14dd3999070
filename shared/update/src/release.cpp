/*
 * Decides which release tags, file names and checksum lines are accepted, and builds download
 * addresses from them. File names and tags go through one byte filter, which leaves '+' as the one
 * accepted character that the address builder has to escape. Checksum parsing applies the same
 * file name rule and yields pairs of lower-case digest and name. The functions share no state;
 * they refuse input by returning false, no value or a shorter list.
 */
#include "tovrin_update/release.hpp"

#include <algorithm>
#include <set>

#include <tovrin_log/log.hpp>

#include "text.hpp"

namespace tovrin_update::release {
namespace {

constexpr std::string_view TARGET = "tovrin_update::release";

// No slash, percent sign, space or non-ASCII byte passes, so an accepted name stays a single path
// component.
bool file_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.' || c == '_';
}

bool reserved_stem(std::string_view stem) {
  const auto s = text::ascii_lower(stem);
  if (s == "con" || s == "prn" || s == "aux" || s == "nul") return true;
  // Windows device names with a number: "com1" and "LPT9" are reserved, "com0" and "com10" aren't.
  return s.size() == 4 && (s.starts_with("com") || s.starts_with("lpt")) && s[3] >= '1' && s[3] <= '9';
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Splits at the first white-space character (Unicode white space, as the trimming uses).
std::pair<std::string_view, std::string_view> split_at_space(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (text::trim_start(line.substr(i)).size() != line.size() - i) return {line.substr(0, i), line.substr(i)};
  }
  return {line, {}};
}

std::string plus_escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '+')
      out += "%2B";
    else
      out += c;
  }
  return out;
}

std::string plus_unescaped(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Upper-case "%2B" alone is matched; "%2b" stays as it is.
    if (s.substr(i, 3) == "%2B") {
      out += '+';
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string Release::version_label() const { return version ? version->to_string() : tag; }

bool valid_file_name(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  if (name.front() == '.' || name.back() == '.') return false;
  if (!std::all_of(name.begin(), name.end(), file_byte)) return false;
  // The stem ends at the first dot, so "nul.tar.gz" is refused just like "nul".
  return !reserved_stem(name.substr(0, name.find('.')));
}

Checksums parse_sha256sums(std::string_view input) {
  Checksums out;
  std::set<std::string> conflicting;
  for (auto raw : text::lines(input)) {
    const auto line = text::trim(raw);
    auto [digest, rest] = split_at_space(line);
    if (rest.empty()) continue;
    if (digest.size() != 64 || !std::all_of(digest.begin(), digest.end(), hex_digit)) continue;
    // sha256sum puts a '*' before the name of a file it read in binary mode.
    auto name = text::trim_start(rest);
    while (!name.empty() && name.front() == '*') name.remove_prefix(1);
    if (!valid_file_name(name)) continue;
    // Lower-casing first keeps two spellings of one digest from counting as a conflict.
    const auto lower = text::ascii_lower(digest);
    auto seen = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.second == name; });
    if (seen == out.end()) {
      out.emplace_back(lower, std::string(name));
    } else if (seen->first != lower && conflicting.insert(std::string(name)).second) {
      tovrin_log::warn(TARGET, "SHA256SUMS.txt lists {} with different checksums; ignoring it", name);
    }
  }
  // Conflicting names go after the loop: if they were erased at once, a third line with the same
  // name would be taken as new.
  std::erase_if(out, [&](const auto& e) { return conflicting.contains(e.second); });
  return out;
}

std::optional<std::string> expected_download_url(std::string_view repo, std::string_view tag, std::string_view file) {
  if (tag.empty() || tag.size() > 64 || tag.front() == '.' || !std::all_of(tag.begin(), tag.end(), file_byte))
    return std::nullopt;
  if (!valid_file_name(file)) return std::nullopt;
  return std::string(DOWNLOAD_ORIGIN) + "/" + std::string(repo) + "/releases/download/" + plus_escaped(tag) + "/" +
         plus_escaped(file);
}

bool same_download_url(std::string_view a, std::string_view b) {
  return a == b || plus_unescaped(a) == plus_unescaped(b);
}

}  // namespace tovrin_update::release
