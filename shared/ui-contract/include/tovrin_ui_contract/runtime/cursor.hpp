#pragma once
// Cursor choice: each party that wants a cursor in a pass pushes it with a priority; the end of the
// pass chooses one per viewport.

#include <gui/geometry.hpp>
#include <gui/shape.hpp>
#include <gui/texture.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/cursor.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::cursor {

using tovrin_behavior::cursor::Cursor;
using tovrin_behavior::cursor::CursorIcon;

// Where a painted cursor belongs: a rectangle on a layer (screen points). A shape that would leave
// it is painted on that layer, clipped to it.
struct CursorRegion {
  gui::Rect rect{};
  gui::LayerId layer{};
  friend bool operator==(const CursorRegion&, const CursorRegion&) = default;
};

// A cursor image: straight (not premultiplied) RGBA rows from the top.
struct CursorBitmap {
  std::shared_ptr<const gui::ColorImage> pixels{};
  std::array<std::uint16_t, 2> size{0, 0};
  std::array<std::uint16_t, 2> hot_spot{0, 0};
  friend bool operator==(const CursorBitmap&, const CursorBitmap&) = default;
};

// Anything the service can show as a cursor image: a value it can copy and compare, so an equal art
// at an equal scale is not rasterised again.
class CursorArt {
 public:
  virtual ~CursorArt() = default;
  // None when the art cannot be shown as an image: empty, or larger than `largest_side` pixels.
  virtual std::optional<CursorBitmap> rasterise(std::uint16_t largest_side, float scale) const = 0;
  virtual std::unique_ptr<CursorArt> clone() const = 0;
  virtual type_id::TypeId type() const = 0;
  // Called only with an art of the same type.
  virtual bool same_as(const CursorArt& other) const = 0;

 protected:
  CursorArt() = default;
  CursorArt(const CursorArt&) = default;
  CursorArt& operator=(const CursorArt&) = default;
  CursorArt(CursorArt&&) = default;
  CursorArt& operator=(CursorArt&&) = default;
};

struct State {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::CursorStates;

  std::vector<std::pair<Cursor, std::uint8_t>> requests{};  // this pass's, in push order
  std::vector<std::optional<CursorRegion>> request_regions{};
  std::optional<Cursor> chosen{};
  std::optional<CursorRegion> chosen_region{};
  // The last art shown as a custom cursor image, so showing it again draws nothing.
  struct Image {
    std::shared_ptr<const CursorArt> art{};
    float scale = 0.0F;
    std::optional<CursorBitmap> bitmap{};  // none: the art was declined
    std::uint16_t largest_side = 0;
  };
  std::optional<Image> image_cache{};
};

// Adds a request for the current viewport's pass.
void push(const gui::Context& ctx, Cursor cursor, std::uint8_t priority, std::optional<CursorRegion> region = {});
// The cursor chosen at the last end of pass.
std::optional<Cursor> current(const gui::Context& ctx);
std::optional<CursorRegion> current_region(const gui::Context& ctx);
// Chooses the pass's cursor: a blocking native modal forbids, the window's top edge band keeps the
// default, else the highest priority wins, the later push among equals; the requests are emptied.
std::optional<Cursor> end_pass(const gui::Context& ctx, bool modal_blocks, bool top_band);
// The end-pass hook's hand-over: chooses the cursor and gives an icon choice to the toolkit.
void hand_over(const gui::Context& ctx, bool modal_blocks, bool top_band);
// Shows the art as the viewport's cursor image for this pass; false when it was declined. The art
// is rasterised only when it or the scale differs from the last one shown.
bool show_image(const gui::Context& ctx, const CursorArt& art, std::uint16_t largest_side, float scale);

}  // namespace tovrin_ui_contract::runtime::cursor
