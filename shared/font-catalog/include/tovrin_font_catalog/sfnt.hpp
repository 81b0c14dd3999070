#pragma once
// A bounded reader of the few OpenType tables the catalog needs: table lookup, naming records
// with language tags, OS/2 code pages and the variation axes and named instances of "fvar".
// Every offset is checked in 64-bit arithmetic against the data it points into.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_font_catalog::scan {

struct NameRecord {
  std::string text;                     // UTF-8
  std::optional<std::string> language;  // BCP 47 tag, such as "en-US"
};

struct VarAxis {
  std::uint32_t tag = 0;
  float default_value = 0;
};

struct VarInstance {
  std::uint16_t subfamily_name_id = 0;
  std::optional<std::uint16_t> postscript_name_id;
  std::vector<float> coords;
};

// One face of a font or collection, viewing bytes owned by the caller.
class Font {
 public:
  // Face `index` of a collection, or the single font (index 0) of other data.
  static std::optional<Font> open(std::string_view data, std::uint32_t index);

  std::optional<std::string_view> table(std::string_view tag) const;
  bool has_table(std::string_view tag) const { return table(tag).has_value(); }

  // The decodable records of one name ID in table order, looking at no more than `max_records`.
  std::vector<NameRecord> names(std::uint16_t name_id, std::size_t max_records = 512) const;
  // The record tagged "en-US", else "en", else the first one.
  std::optional<std::string> english_or_first(std::uint16_t name_id) const;

  // ulCodePageRange2 high, ulCodePageRange1 low; halves the table's version lacks are 0.
  std::uint64_t code_pages() const;

  std::vector<VarAxis> axes() const;
  // Named instances, at most `max`; each has one coordinate per axis.
  std::vector<VarInstance> instances(std::size_t max = 512) const;

 private:
  std::string_view data_;
  std::uint64_t dir_ = 0;
  std::uint16_t num_tables_ = 0;
};

// Language tag of a naming record, or none when the platform has no tag for its language ID.
std::optional<std::string> name_language(std::uint16_t platform, std::uint16_t language_id);

inline std::uint32_t tag_of(std::string_view t) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

}  // namespace tovrin_font_catalog::scan
