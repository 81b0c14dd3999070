#pragma once
// Text layout: a job of formatted sections laid out into a galley of rows of glyph quads, with
// the glyph positions kept for cursors. Layouts are cached per viewport and pixels-per-point for
// as long as some pass keeps asking for them.

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/fonts.hpp"
#include "gui/recycling.hpp"
#include "gui/shape.hpp"

namespace gui {

enum class Align : std::uint8_t { Min, Center, Max };

struct TextFormat {
  FontId font_id{};
  float extra_letter_spacing = 0.0F;  // points added after every character
  std::optional<float> line_height{};  // points; the font's row height when unset
  Color32 color = PLACEHOLDER_COLOR;   // the painter's colour when left as the placeholder
  Color32 background{};
  bool italics = false;
  Stroke underline{};
  Stroke strikethrough{};
  // Where smaller text sits in a taller row; at the bottom, sections share one baseline.
  Align valign = Align::Max;
  std::vector<FontVariation> variations{};  // "opsz" at the font size, for instance
  std::vector<FontFeature> features{};      // "tnum" for figures of equal width
  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

struct LayoutSection {
  float leading_space = 0.0F;
  std::size_t byte_begin = 0;
  std::size_t byte_end = 0;
  TextFormat format{};
  friend bool operator==(const LayoutSection&, const LayoutSection&) = default;
};

struct TextWrapping {
  float max_width = std::numeric_limits<float>::infinity();
  std::size_t max_rows = std::numeric_limits<std::size_t>::max();
  // Breaks between any two characters instead of at word boundaries.
  bool break_anywhere = false;
  // Ends the last row when text is cut; none cuts without a mark.
  std::optional<char32_t> overflow_character = U'\u2026';
  friend bool operator==(const TextWrapping&, const TextWrapping&) = default;
};

struct LayoutJob {
  std::string text{};
  // Most jobs have one section: its room is recycled rather than taken from the heap every pass.
  std::vector<LayoutSection, detail::Recycling<LayoutSection>> sections{};
  TextWrapping wrap{};
  bool break_on_newline = true;
  Align halign = Align::Min;
  float first_row_min_height = 0.0F;
  // The galley's size rounded up to whole points, so that widgets sized by it stay on the grid.
  bool round_output_to_gui = true;
  // Paragraph direction; unset takes it from each paragraph's first strong character.
  std::optional<bool> right_to_left{};

  // One section over the whole text.
  static LayoutJob simple(std::string text, FontId font, Color32 color, float wrap_width);
  static LayoutJob single_line(std::string text, FontId font, Color32 color);
  void append(std::string_view text, float leading_space, TextFormat format);
  friend bool operator==(const LayoutJob&, const LayoutJob&) = default;
};

// A character position in a galley: the index of the character (not byte) it stands before.
// At a wrap the same index ends one row and begins the next; `prefer_next_row` picks the second.
struct CCursor {
  std::size_t index = 0;
  bool prefer_next_row = false;
  friend bool operator==(const CCursor&, const CCursor&) = default;
};

// The cursor nearest a point in galley space.
CCursor cursor_from_pos(const Galley& galley, Vec2 pos);
// A zero-width rectangle, one row tall, where the cursor stands.
Rect pos_from_cursor(const Galley& galley, CCursor cursor);
// Characters in the galley (the overflow character included when the text was cut).
std::size_t char_count(const Galley& galley);

// Lays out in the current viewport at its pixels-per-point, through the per-pass cache.
std::shared_ptr<const Galley> layout(const Context& ctx, const LayoutJob& job);

// The same for a text that may be too long to lay out in one pass: paragraphs are laid out for about
// `budget` of each pass that asks, and until the text is whole the rows of the first piece stand in
// for it (a galley of the text they hold) and the context asks for another pass. A text that fits
// the budget, or whose rows a later paragraph could still move (a row cap, alignment to the widest
// row), comes back whole at once.
struct PiecewiseLayout {
  std::shared_ptr<const Galley> galley;
  bool whole = true;
};
PiecewiseLayout layout_in_pieces(const Context& ctx, const LayoutJob& job, std::chrono::microseconds budget);

}  // namespace gui
