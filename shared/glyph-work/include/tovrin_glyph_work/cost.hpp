#pragma once
// What a glyph load costs FreeType, measured from the font's own tables before FreeType is asked:
// composite components expanded and the points they bring, variation tuples applied at an instance
// times the points each one moves, and the charstring operators a CFF or CFF2 glyph runs with its
// subroutine calls followed. A file of a few kilobytes can ask seconds and gigabytes of one load
// (components that each repeat the next, subroutines that each call the next twice): the bound is
// on the work, which no byte count tells.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace tovrin_glyph_work::cost {

// The most one glyph load may cost: within all four a load takes FreeType a millisecond or two.
// The fonts of Debian's font packages stay far below each (the largest: 28 components, 1,273
// points, 157 deltas, 2,983 operators).
struct Budget {
  std::uint64_t components = 4'096;  // composite components, each counted as often as it is drawn
  std::uint64_t points = 65'535;     // outline points of the expanded glyph, as many as an outline holds
  std::uint64_t deltas = 262'144;    // tuples applied times the points each moves, and tuple headers read
  std::uint64_t operators = 65'536;  // charstring operands and operators run
};
inline constexpr Budget BUDGET{};

// Looking at every glyph of a face reads each glyph's data once, data that glyphs share once for
// all of them: past this many steps the face counts as past the budget. A walk to it takes a few
// milliseconds; the largest TrueType walk of the machine's fonts (of 49,531 glyphs) takes
// 89,692, a variable font's at an instance some 40,000.
inline constexpr std::uint64_t FACE_WALK_STEPS = 1'048'576;

struct Cost {
  std::uint64_t components = 0;
  std::uint64_t points = 0;
  std::uint64_t deltas = 0;
  std::uint64_t operators = 0;
  // False when the cost cannot be told (a component cycle, a subroutine index computed at random):
  // such a load counts as past every budget.
  bool known = true;
  bool within(const Budget& budget = BUDGET) const;
  // The larger of each.
  void widen(const Cost& other);
};

// A face's tables, read a range at a time: a view of the bytes, or reads through FreeType's own stream.
class Source {
 public:
  virtual ~Source() = default;
  // The table's length, none when the face has no such table.
  virtual std::optional<std::uint64_t> size(std::uint32_t tag) = 0;
  // `length` bytes of the table from `offset`, valid as long as the source; none past the table's end
  // or when they cannot be read.
  virtual std::optional<std::string_view> read(std::uint32_t tag, std::uint64_t offset, std::uint64_t length) = 0;
  // The whole table where it is at hand without a read, as the bytes of a face in memory are.
  virtual std::optional<std::string_view> view(std::uint32_t /*tag*/) { return std::nullopt; }
};

// Face `index` of the bytes of a font or collection, viewed in place, its tables as FreeType finds
// them; none when they hold no such face, or one FreeType converts before reading (WOFF).
std::unique_ptr<Source> memory_source(std::string_view bytes, std::uint32_t index);

// Whether FreeType may be asked to open face `index` of the bytes, as far as the face's own tables
// tell (Measure::opens_within): not when FreeType's open alone would cost it more than a glyph load
// may. Bytes of no face the tables can be read from are FreeType's to open or refuse.
bool opens_within(std::string_view bytes, std::uint32_t index);

constexpr std::uint32_t tag(std::string_view t) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// Measures the loads of one face. Costs are kept between calls (a glyph's components are measured
// once for all glyphs that use them, a composite record or a glyph's variations once for all glyphs
// whose data they are), until the coordinates change.
class Measure {
 public:
  // A budget only bounds the work of measuring: costs are exact up to it and reported past it.
  explicit Measure(Source& source, const Budget& budget = BUDGET);
  ~Measure();
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;

  // Design coordinates, one per axis of the face in its order (as FreeType takes them); none, or all
  // at their defaults, for the default instance, where no variation is applied. The costs kept so
  // far are let go.
  void set_coordinates(std::span<const float> design);
  // Whether the face's glyphs are outlines this measure reads (TrueType, CFF or CFF2); faces of
  // bitmap strikes alone cost their image sizes, which the toolkit bounds itself.
  bool has_outlines() const;
  // Whether FreeType runs other glyphs' loads when it first hints one: its auto-hinter, which takes
  // TrueType outlines, measures the face's standard characters first.
  bool hints_from_other_glyphs() const;
  // False for a face of a CFF or CFF2 table that cannot be read within the steps, or whose Private
  // DICTs FreeType would parse past what a DICT may hold, or whose subroutines it would load past a
  // million entries (it parses a Private DICT and loads its subroutines again for each Font DICT
  // that names it): every load of it counts as past the budget, however many glyphs FreeType finds
  // in it, and opening it may cost FreeType seconds and gigabytes, so it is not to be opened.
  bool readable() const;
  // Whether FreeType's open of the face costs it no more than some milliseconds and megabytes: its
  // CFF or CFF2 table readable, and the charmaps it builds (a subtable validated again for each
  // encoding record that names it) within a bound. The `cmap` records read are counted as steps.
  // A face that is not is never to be opened.
  bool opens_within();
  std::uint32_t glyph_count() const;

  Cost glyph(std::uint32_t glyph);
  bool glyph_within(std::uint32_t glyph) { return this->glyph(glyph).within(budget_); }
  // The largest cost of any glyph of the face, each measured on its own; unknown past FACE_WALK_STEPS.
  // The walk stops at the first glyph past the budget: the others cannot bring the face back.
  Cost face();
  bool face_within() { return face().within(budget_); }
  // The reading steps this measure has taken over all its calls: what measuring has cost so far.
  std::uint64_t steps_taken() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Budget budget_;
};

}  // namespace tovrin_glyph_work::cost
