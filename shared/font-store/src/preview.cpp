/*
 * Turns a font file's hash, a variable flag and a choice of characters into a key that names one
 * preview, as a relative path and as a URL. Codepoints reduces text to a sorted set without
 * duplicates, and PreviewKey::make rejects malformed hashes and empty or oversized sets, so equal
 * requests end up with the same path. The hash of a key is computed from that path.
 */
#include "tovrin_font_store/preview.hpp"

#include "tovrin_font_store/verify.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_font_store::preview {
namespace {

constexpr std::size_t SAMPLE_HASH_LEN = 12;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool is_hex(char c) { return is_lower_hex(c) || (c >= 'A' && c <= 'F'); }

// Decodes UTF-8; a malformed sequence yields U+FFFD and moves on by one byte.
std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, i);
    out.push_back(d.value);
    i += d.ok ? d.length : 1;
  }
  return out;
}

}  // namespace

SampleHash SampleHash::of(std::string_view text) {
  return SampleHash{verify::sha256_hex(text).substr(0, SAMPLE_HASH_LEN)};
}

std::optional<SampleHash> SampleHash::parse(std::string_view text) {
  // Upper case is refused here, while PreviewKey::make folds it.
  if (text.size() != SAMPLE_HASH_LEN || !std::ranges::all_of(text, is_lower_hex)) return std::nullopt;
  return SampleHash{std::string{text}};
}

Codepoints Codepoints::from_text(std::string_view utf8) {
  std::vector<char32_t> values;
  for (char32_t c : decode_utf8(utf8)) {
    // Drops C0 controls, DEL and C1 controls, so a tab or newline in the text adds nothing to the
    // set.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
    values.push_back(c);
  }
  return from_values(std::move(values));
}

Codepoints Codepoints::from_values(std::vector<char32_t> values) {
  std::erase_if(values, [](char32_t c) { return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF); });
  // Sorting has to come before unique, which only removes equal neighbours, and encode needs
  // ascending order to find runs.
  std::ranges::sort(values);
  values.erase(std::unique(values.begin(), values.end()), values.end());
  Codepoints set;
  set.values_ = std::move(values);
  return set;
}

// Writes runs of consecutive values in hex: 0x41, 0x42, 0x43, 0x61 gives "41-43,61", and a run of
// two is still a range. An empty set gives an empty string.
std::string Codepoints::encode() const {
  std::string out;
  std::size_t i = 0;
  while (i < values_.size()) {
    std::size_t j = i;
    while (j + 1 < values_.size() && values_[j + 1] == values_[j] + 1) ++j;
    if (!out.empty()) out += ',';
    if (i == j) {
      out += fmt::format("{:x}", static_cast<std::uint32_t>(values_[i]));
    } else {
      out += fmt::format("{:x}-{:x}", static_cast<std::uint32_t>(values_[i]), static_cast<std::uint32_t>(values_[j]));
    }
    i = j + 1;
  }
  return out;
}

std::optional<PreviewKey> PreviewKey::make(std::string_view file_sha256, bool variable, Subset subset) {
  if (file_sha256.size() != 64 || !std::ranges::all_of(file_sha256, is_hex)) return std::nullopt;
  if (const auto* cps = std::get_if<Codepoints>(&subset); cps && (cps->empty() || cps->size() > MAX_CODEPOINTS)) {
    return std::nullopt;
  }
  std::string sha{file_sha256};
  // Folding the case makes one file hash, however it was typed, give equal keys and one cache
  // entry.
  for (char& c : sha) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return PreviewKey{std::move(sha), variable, std::move(subset)};
}

std::string PreviewKey::path() const {
  std::string segment = std::visit(
      [](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, SampleHash>) return "sample-" + s.text();
        else if constexpr (std::is_same_v<T, Ascii>) return "ascii";
        else return "u/" + s.encode();
      },
      subset_);
  // A variable font with the set 0x41 to 0x43 ends in "/var/u/41-43.woff2".
  return fmt::format("v1/faces/{}/{}/{}.woff2", file_sha256_, variable_ ? "var" : "list", segment);
}

std::string PreviewKey::url(std::string_view base) const {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return fmt::format("{}/{}", base, path());
}

std::string PreviewError::message() const {
  switch (kind) {
    case Kind::Off: return "font previews are turned off";
    case Kind::NoService: return "no preview service is set";
    // Failed is the one kind whose message comes from the error's own text.
    case Kind::Failed: return text;
    case Kind::NotFound: return "the service has no such preview";
    case Kind::NotAFont: return "the preview is not a font, or a damaged one";
  }
  return text;
}

}  // namespace tovrin_font_store::preview

std::size_t std::hash<tovrin_font_store::preview::PreviewKey>::operator()(
    const tovrin_font_store::preview::PreviewKey& key) const noexcept {
  // The path spells out every field that takes part in equality.
  return std::hash<std::string>{}(key.path());
}
