#pragma once
// The font-file reader the font modules share, over FreeType: one face of a font file or
// collection, its character map, tables, names, variation axes, metrics and glyph outlines. It
// holds no toolkit type, so fuzzing builds it on its own.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_ui_contract::fonts::reader {

// A four-letter table or axis tag ("cmap", "wght").
using Tag = std::array<char, 4>;
constexpr Tag tag(const char (&t)[5]) { return {t[0], t[1], t[2], t[3]}; }

struct Axis {
  Tag tag{};
  float minimum = 0.0F;
  float def = 0.0F;
  float maximum = 0.0F;
};

// Vertical metrics in font units at the default variation location; descent is negative below the
// baseline.
struct Metrics {
  std::uint16_t units_per_em = 0;
  float ascent = 0.0F;
  float descent = 0.0F;
  float line_gap = 0.0F;
};

// Receives a glyph outline in font units, y up.
class Pen {
 public:
  virtual ~Pen() = default;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float cx, float cy, float x, float y) = 0;
  virtual void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void close() = 0;
};

// One face. The bytes must outlive it.
class Face {
 public:
  // None when FreeType cannot read the face, or when its tables show that opening it would cost
  // FreeType seconds (tovrin_glyph_work::cost::opens_within).
  static std::optional<Face> open(std::span<const std::uint8_t> bytes, std::uint32_t index = 0);

  Face(Face&&) noexcept;
  Face& operator=(Face&&) noexcept;
  ~Face();

  // The glyph for a character through the best Unicode subtable, or 0. Without a "cmap" table of
  // at least 4 bytes nothing maps. A symbol subtable is tried again at U+F000 plus a character
  // below U+0100, as symbol fonts keep their glyphs there.
  std::uint32_t glyph_of(char32_t c) const;
  bool covers(char32_t c) const { return glyph_of(c) != 0; }
  // Whether any subtable was selected: the face maps characters at all.
  bool has_char_map() const;
  bool symbol_map() const;

  // The length of a table, none when the face has no such table.
  std::optional<std::size_t> table_size(Tag t) const;
  // The family name (name id 1): the English record, else the first.
  std::optional<std::string> family_name() const;
  std::vector<Axis> axes() const;
  Metrics metrics() const;
  // Faces in the file (1 for a single font).
  std::uint32_t face_count() const;
  // Draws the glyph's outline unscaled and unhinted; false when it has none or cannot be read.
  bool outline(std::uint32_t glyph, Pen& pen) const;

 private:
  struct State;
  explicit Face(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Whether every table the face's directory lists lies within the file: a file cut short opens, as
// FreeType clips what it can, but draws nothing.
bool tables_within(std::span<const std::uint8_t> bytes, std::uint32_t index);

// The coordinate the face's "wght" axis would take for a family weight: the weight clamped to the
// axis range. None when the face has no such axis, when the axis is malformed (its minimum above
// its maximum) or when the clamped value is the axis default, which changes nothing.
std::optional<float> weight_coordinate(const Face& face, std::uint16_t weight);

}  // namespace tovrin_ui_contract::fonts::reader
