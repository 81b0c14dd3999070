#pragma once
// Window parts that behave like a title bar: components declare them while they are laid out,
// and each pass end turns a window's parts into its caption regions, with holes wherever
// interactive content lies over a drag area. The regions of the previous pass answer hit tests.

#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/part.hpp>
#include <tovrin_window/layout.hpp>
#include <tovrin_window/native.hpp>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"

namespace tovrin_ui_contract::runtime::windows::hit {

using tovrin_behavior::part::PartRef;
using tovrin_window::Button;

enum class ResizeEdge : std::uint8_t { Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };

struct Move {
  friend bool operator==(const Move&, const Move&) = default;
};
struct Resize {
  ResizeEdge edge = ResizeEdge::Top;
  friend bool operator==(const Resize&, const Resize&) = default;
};
struct Caption {
  Button button = Button::Close;
  friend bool operator==(const Caption&, const Caption&) = default;
};
// What a region does, in this order: drag the window, resize it, act as a caption button.
using WindowHit = std::variant<Move, Resize, Caption>;

struct ExclusivePart {
  gui::Id id{};
  PartRef part{};
  gui::Rect rect{};  // UI points
  WindowHit hit{};
};

struct CaptionRegions {
  std::vector<std::pair<Button, gui::Rect>> buttons{};
  std::vector<std::pair<ResizeEdge, gui::Rect>> edges{};
  std::vector<gui::Rect> captions{};           // drag areas
  std::vector<std::vector<gui::Rect>> holes{};  // per drag area, what inside it does not drag

  // Buttons first, then edges, then drag areas outside their holes; edges of a rectangle count.
  std::optional<WindowHit> hit(gui::Pos2 point) const;
  friend bool operator==(const CaptionRegions&, const CaptionRegions&) = default;
};

// One viewport's parts and regions of one pass.
struct Exclusive {
  std::vector<ExclusivePart> parts{};
  std::optional<CaptionRegions> regions{};
};
using ExclusiveStore = frame::PerViewport<frame::Stamped<Exclusive>>;

// Carries the regions to a platform's own hit testing, which asks from its event handling.
class HitSink final : public tovrin_window::native::Hits {
 public:
  struct Published {
    CaptionRegions regions;
    float scale = 1.0F;  // pixels per point
  };

  HitSink(const gui::Context& ctx, gui::ViewportId viewport);
  std::optional<WindowHit> answer(float x, float y) const;
  void publish(std::optional<Published> published);
  std::vector<tovrin_window::native::CaptionEvent> take_events();

  std::optional<tovrin_window::native::Zone> zone_at(tovrin_behavior::geom::Pos2 pixel) const override;
  void caption(tovrin_window::native::CaptionEvent event) override;

 private:
  std::shared_ptr<std::pair<std::mutex, std::optional<Published>>> published_;
  std::shared_ptr<std::pair<std::mutex, std::vector<tovrin_window::native::CaptionEvent>>> events_;
  gui::Context ctx_;
  gui::ViewportId viewport_;
};

// Declares a part of the current viewport's window for this pass; the same part declared again
// replaces the first.
void note_exclusive(const gui::Context& ctx, gui::Id id, const PartRef& part, WindowHit hit, gui::Rect rect);
// At the end of the viewport's pass: its caption regions from the parts it declared.
void publish_regions(const gui::Context& ctx, gui::ViewportId viewport);
// The regions built at the end of the pass before `pass`; none after a skipped pass.
std::optional<CaptionRegions> regions_for(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass);
bool hit_sink_installed(const gui::Context& ctx, gui::ViewportId viewport);

}  // namespace tovrin_ui_contract::runtime::windows::hit
