#pragma once
// A bounded reader of the few OpenType tables the catalog needs: table lookup, naming records
// with language tags, OS/2 code pages and the variation axes and named instances of "fvar".
// Every offset is checked in 64-bit arithmetic against the data it points into.

#include <cstddef>
#include <cstdint>
#include <limits>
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

// The most UTF-8 bytes one decoded name or language tag may take: real names take a few dozen,
// and a naming record can hold 64 KiB that any number of records may share.
inline constexpr std::size_t MAX_NAME_BYTES = 1024;

// What the names of one font file may cost: the text decoded from its naming tables and the text
// its faces keep, together. Once a charge does not fit, nothing more does.
class TextBudget {
 public:
  explicit TextBudget(std::size_t bytes) : left_(bytes) {}
  bool take(std::size_t bytes);

 private:
  std::size_t left_;
  bool spent_ = false;
};

// A naming table read under bounds. The records of a name ID are found, through an index by name
// ID built once, without decoding any text; each text is decoded on its own, and one longer than
// MAX_NAME_BYTES or past the budget refuses the table: it decodes nothing more.
class NameTable {
 public:
  struct Record {
    std::uint16_t platform = 0;
    std::uint16_t encoding = 0;
    std::uint16_t language_id = 0;
    std::uint16_t position = 0;  // among the table's records
  };

  NameTable(std::string_view table, TextBudget& budget);

  // The records of one name ID in table order, looking at no more than `max` of them; records whose
  // text lies outside the table or is in an encoding no decoder here reads are passed over.
  std::vector<Record> records(std::uint16_t name_id,
                              std::size_t max = std::numeric_limits<std::size_t>::max()) const;
  // None when the table is refused, or is refused by this text.
  std::optional<std::string> text(const Record& record);
  // The record's language tag, from the platform's language ID or from the table's own tags.
  std::optional<std::string> language(const Record& record);
  // Whether the record's language tag is `tag` (ASCII), told without decoding anything.
  bool language_is(const Record& record, std::string_view tag) const;
  bool refused() const { return refused_; }

 private:
  std::optional<std::string_view> tag_bytes(const Record& record) const;
  std::optional<std::string> decoded(std::string_view raw, bool utf16);

  std::string_view table_;
  std::uint16_t format_ = 0;
  std::uint64_t storage_ = 0;
  std::uint64_t tags_at_ = 0;
  std::uint16_t tag_count_ = 0;
  // Record positions ordered by name ID, table order within one ID.
  std::vector<std::uint16_t> by_id_;
  TextBudget& budget_;
  bool refused_ = false;
};

// Language tag of a naming record, or none when the platform has no tag for its language ID.
std::optional<std::string> name_language(std::uint16_t platform, std::uint16_t language_id);

inline std::uint32_t tag_of(std::string_view t) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

}  // namespace tovrin_font_catalog::scan
