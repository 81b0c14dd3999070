/*
 * Reads a checksum list into entries and can build a Release from those entries alone. Each line
 * is trimmed, split at its first white space and validated; lines that don't fit are skipped.
 * Names with contradictory digests are removed at the end. Digests come out in lower case, as
 * release assets hold them.
 */
#include <algorithm>
#include <set>

#include <tovrin_log/log.hpp>

#include "palevo_launcher_core/release.hpp"
#include "unicode.hpp"

namespace palevo_launcher_core::release {
namespace {

constexpr tovrin_log::Logger LOG("palevo_launcher_core::release");

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Position and length of the first White_Space character, or npos.
std::pair<std::size_t, std::size_t> first_white_space(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto d = detail::decode_utf8(s, i);
    // A byte that doesn't decode is stepped over singly, so the scan always moves on and ends.
    const std::size_t len = d ? d->length : 1;
    if (d && detail::is_white_space(d->value)) return {i, len};
    i += len;
  }
  return {std::string_view::npos, 0};
}

std::optional<SumEntry> entry_of(std::string_view line) {
  line = detail::trim_white_space(line);
  const auto [at, len] = first_white_space(line);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view digest = line.substr(0, at);
  // White space inside the name survives, since only the first gap splits the line. The leading
  // `*` stripped next is the binary-mode mark sha256sum writes.
  std::string_view name = detail::trim_white_space(line.substr(at + len));
  while (!name.empty() && name.front() == '*') name.remove_prefix(1);
  if (digest.size() != 64 || !std::all_of(digest.begin(), digest.end(), is_hex)) return std::nullopt;
  if (!valid_file_name(name)) return std::nullopt;
  SumEntry e{std::string(digest), std::string(name)};
  // Thanks to this, the same digest written once in capitals and once in small letters isn't taken
  // for a conflict.
  for (char& c : e.digest) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return e;
}

}  // namespace

std::vector<SumEntry> parse_sha256sums(std::string_view text) {
  std::vector<SumEntry> out;
  // A name listed with two digests has no trustworthy one: it is dropped, so nothing of that name
  // is installable; a line repeated as it stands is one entry.
  std::set<std::string, std::less<>> conflicting;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line is read even when no newline follows it.
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (end != text.size() && line.ends_with('\r')) line.remove_suffix(1);
    if (auto e = entry_of(line)) {
      const auto seen = std::find_if(out.begin(), out.end(), [&](const SumEntry& o) { return o.file_name == e->file_name; });
      if (seen == out.end()) {
        out.push_back(std::move(*e));
      } else if (seen->digest != e->digest && conflicting.insert(e->file_name).second) {
        LOG.warn("SHA256SUMS.txt lists {} with different checksums; ignoring it", e->file_name);
      }
    }
    start = next;
  }
  // Removal waits until all lines are read. If a name were dropped at its first conflict, a third
  // line naming it would find no entry and be added again.
  std::erase_if(out, [&](const SumEntry& e) { return conflicting.contains(e.file_name); });
  return out;
}

// Needs no answer from the release API: addresses follow from repo, tag and file name. Sizes are
// unknown and left at 0, and version stays empty if the tag doesn't parse.
Release release_from_sums(std::string_view repo, std::string_view tag, const std::vector<SumEntry>& sums) {
  const std::string base = download_base(repo) + std::string(tag) + "/";
  Release r;
  r.tag = std::string(tag);
  r.version = version::parse(tag);
  r.name = r.tag;
  r.html_url = tag_page_prefix(repo) + r.tag;
  for (const SumEntry& e : sums) {
    r.assets.push_back(Asset{.name = e.file_name, .size = 0, .url = base + e.file_name, .sha256 = e.digest});
  }
  // The sums file is added as an asset without a digest, so checkable_download finds it in this
  // release as well.
  r.assets.push_back(Asset{.name = std::string(SUMS_FILE_NAME), .size = 0, .url = base + std::string(SUMS_FILE_NAME),
                           .sha256 = std::nullopt});
  return r;
}

}  // namespace palevo_launcher_core::release
