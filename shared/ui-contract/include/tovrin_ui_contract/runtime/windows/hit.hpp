#pragma once
// Window parts that behave like a title bar: components declare them while they are laid out,
// and each pass end turns a window's parts into its caption regions, with holes wherever
// interactive content lies over a drag area. The regions of the previous pass answer hit tests.

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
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

  // A synthetic pointer action the platform asks for, replayed by the next input hook; a kind past
  // SecondaryClick ends the list.
  struct Action {
    enum class Kind : std::uint8_t {
      MoveTo,          // to the centre of the caption button `region`
      Gone,            // the pointer left
      Press,           // move to the button and press
      Release,         // release at the button
      ReleaseOutside,  // release outside the window
      DoubleClick,     // at `point` (platform pixels)
      SecondaryClick,  // at `point`
    };
    Kind action = Kind::MoveTo;
    Button region = Button::Minimize;
    gui::Pos2 point{};
    friend bool operator==(const Action&, const Action&) = default;
  };

  HitSink(const gui::Context& ctx, gui::ViewportId viewport);
  std::optional<WindowHit> answer(float x, float y) const;
  void publish(std::optional<Published> published);
  std::optional<Published> published() const;
  std::vector<tovrin_window::native::CaptionEvent> take_events();
  void act(Action action);
  std::vector<Action> take_actions();

  std::optional<tovrin_window::native::Zone> zone_at(tovrin_behavior::geom::Pos2 pixel) const override;
  void caption(tovrin_window::native::CaptionEvent event) override;

 private:
  std::shared_ptr<std::pair<std::mutex, std::optional<Published>>> published_;
  std::shared_ptr<std::pair<std::mutex, std::vector<tovrin_window::native::CaptionEvent>>> events_;
  std::shared_ptr<std::pair<std::mutex, std::vector<Action>>> actions_;
  gui::WeakContext ctx_;  // the sink lives in the context's own window record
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

// The pointer events of a sink's actions, in action order; an action above 6 ends the list. Region
// centres come from `regions` (the last pass's), points of actions 5 and 6 count only inside one
// of the published rectangles.
std::vector<gui::Event> sink_events(std::span<const HitSink::Action> actions, const std::optional<CaptionRegions>& regions,
                                    const std::optional<CaptionRegions>& published, float pixels_per_point);
// The input hook's step: the viewport's sink actions go before the raw input's own events. True
// when the sink had actions.
bool replay_sink(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass, float pixels_per_point,
                 std::vector<gui::Event>& events);

}  // namespace tovrin_ui_contract::runtime::windows::hit
