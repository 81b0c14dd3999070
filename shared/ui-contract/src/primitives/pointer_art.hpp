#pragma once
// Pointer art: the mouse pointers the framework draws itself, as lists of vector marks in pointer
// space (hot spot at the origin, one unit per point), painted into the UI or rasterised into a
// cursor image.

#include <gui/geometry.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <tovrin_behavior/cursor.hpp>

#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/runtime/cursor.hpp"

namespace gui {
class Painter;
}  // namespace gui

namespace tovrin_ui_contract::runtime::theme::tokens {
struct UiTokens;
}  // namespace tovrin_ui_contract::runtime::theme::tokens

namespace tovrin_ui_contract::primitives::pointer_art {

using tovrin_behavior::cursor::CursorBadge;
using tovrin_behavior::cursor::PaintedCursor;

namespace art {

// Colours are premultiplied; widths and radii in points.
struct Icon {
  icon::SvgIcon icon{};
  gui::Rect rect{};
  gui::Color32 tint{};
  friend bool operator==(const Icon&, const Icon&) = default;
};
struct Segment {
  gui::Pos2 a{};
  gui::Pos2 b{};
  float width = 0.0F;
  gui::Color32 colour{};
  friend bool operator==(const Segment&, const Segment&) = default;
};
// A straight line snapped to whole device pixels.
struct Crisp {
  gui::Pos2 a{};
  gui::Pos2 b{};
  float width = 0.0F;
  gui::Color32 colour{};
  friend bool operator==(const Crisp&, const Crisp&) = default;
};
struct Ring {
  gui::Pos2 centre{};
  float width = 0.0F;
  gui::Color32 colour{};
  float radius = 0.0F;
  friend bool operator==(const Ring&, const Ring&) = default;
};
struct Frame {
  gui::Rect rect{};
  float width = 0.0F;
  gui::Color32 colour{};
  friend bool operator==(const Frame&, const Frame&) = default;
};
struct Disc {
  gui::Pos2 centre{};
  float radius = 0.0F;
  gui::Color32 colour{};
  friend bool operator==(const Disc&, const Disc&) = default;
};
struct Block {
  gui::Rect rect{};
  float rounding = 0.0F;
  gui::Color32 colour{};
  friend bool operator==(const Block&, const Block&) = default;
};
struct Polygon {
  std::vector<gui::Pos2> points{};
  float width = 0.0F;
  gui::Color32 outline{};
  gui::Color32 fill{};
  friend bool operator==(const Polygon&, const Polygon&) = default;
};
struct Polyline {
  std::vector<gui::Pos2> points{};
  float width = 0.0F;
  gui::Color32 colour{};
  bool closed = false;
  friend bool operator==(const Polyline&, const Polyline&) = default;
};

struct Mark {
  std::variant<Icon, Segment, Crisp, Ring, Frame, Disc, Block, Polygon, Polyline> v{};

  // What the mark may cover (strokes included); none for an empty point list.
  std::optional<gui::Rect> bounds() const;
  friend bool operator==(const Mark&, const Mark&) = default;
};

// The device rect of a crisp line at `ppp` pixels per point, in device pixels; none when it paints
// nothing (no valid density, no width, transparent).
std::optional<gui::Rect> crisp_pixels(const Crisp& line, float ppp);

class Art final : public runtime::cursor::CursorArt {
 public:
  std::vector<Mark> marks{};

  Art() = default;
  explicit Art(std::vector<Mark> m) : marks(std::move(m)) {}

  bool empty() const { return marks.empty(); }
  // The union of the marks' bounds; none when no mark has any.
  std::optional<gui::Rect> bounds() const;
  // Every mark moved by `origin` (the screen position of the hot spot), one shape each.
  void paint(const gui::Painter& painter, gui::Pos2 origin) const;

  std::optional<runtime::cursor::CursorBitmap> rasterise(std::uint16_t largest_side, float scale) const override;
  std::unique_ptr<runtime::cursor::CursorArt> clone() const override;
  runtime::type_id::TypeId type() const override;
  bool same_as(const runtime::cursor::CursorArt& other) const override;

  friend bool operator==(const Art& a, const Art& b) { return a.marks == b.marks; }
};

}  // namespace art

using art::Art;
using art::Mark;

namespace line {
struct Segment {
  gui::Pos2 a{};
  gui::Pos2 b{};
};
struct Crisp {
  gui::Pos2 a{};
  gui::Pos2 b{};
};
struct Ring {
  gui::Pos2 centre{};
  float radius = 0.0F;
};
struct Frame {
  gui::Rect rect{};
};
struct Polyline {
  std::vector<gui::Pos2> points{};  // always open
};
}  // namespace line

// What a pen draws: each becomes the mark of the same name with the pen's width and colour.
struct Line {
  using Segment = line::Segment;
  using Crisp = line::Crisp;
  using Ring = line::Ring;
  using Frame = line::Frame;
  using Polyline = line::Polyline;
  std::variant<Segment, Crisp, Ring, Frame, Polyline> v{};
};

// The drawing state while one art is built: every line goes down twice, wide in the halo colour and
// then in its own colour, so the pointer reads on any background.
struct Pen {
  Art art{};
  gui::Color32 ink{};
  gui::Color32 halo{};  // transparent: no halo pass
  float width = 1.0F;   // halo beyond each side of a line, and the default line width
  bool mirrored = false;

  void lines(gui::Color32 colour, const std::vector<Line>& lines, float line_width);
  // A line with round ends: a segment 2·radius wide and a disc at each end.
  void capsule(gui::Color32 colour, gui::Pos2 a, gui::Pos2 b, float radius);
  // Filled with ink, outlined in halo.
  void polygon(std::vector<gui::Pos2> points);
  void add(Mark mark) { art.marks.push_back(std::move(mark)); }
};

// The art of a painted cursor. `pressed`: the primary button is held (the hand closes); `bare`
// drops the large outline of Circle and Outline and keeps their centre cross and badge.
Art pointer_art(const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, bool rtl, const PaintedCursor& cursor, bool pressed, bool bare);

// The pointer arrow with its tip on the hot spot, turned toward `toward` when that is usable.
void arrow(Pen& pen, bool hollow, std::optional<gui::Vec2> toward);
// A tool icon standing on a halo: eight halo copies around it, then the icon in ink.
void icon_on_halo(Pen& pen, gui::Rect rect, const icon::SvgIcon& icon);
// A badge glyph centred at (x, y).
void badge(Pen& pen, CursorBadge badge, float x, float y);

}  // namespace tovrin_ui_contract::primitives::pointer_art
