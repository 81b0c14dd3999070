#pragma once
// What a component's own measure reads: the width it has for its content, its environment, style,
// look and value, the room of the call, and the means to lay out text and measure a child.

#include <gui/ui.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

#include <tovrin_theme/color.hpp>

#include "tovrin_ui_contract/contract/run/rooms.hpp"
#include "tovrin_ui_contract/contract/steps/value.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"

namespace tovrin_ui_contract::runtime::commands {
struct ResolvedCommand;
}  // namespace tovrin_ui_contract::runtime::commands
namespace tovrin_ui_contract::runtime::theme::tokens {
struct UiTokens;
}  // namespace tovrin_ui_contract::runtime::theme::tokens

namespace tovrin_ui_contract::primitives::text {
struct TextLayout;
struct TextRun;
}  // namespace tovrin_ui_contract::primitives::text

namespace tovrin_ui_contract::contract::cx::measure {

// The tone of text content in the environment, unmultiplied; opaque black where none is set.
struct TextTone {
  tovrin_theme::color::Rgba colour = tovrin_theme::color::Rgba::rgba(0, 0, 0, 255);
};

// The part of the measure context that does not depend on the component type.
class MeasureBase {
 public:
  MeasureBase(gui::Ui& ui, const run::ContentRoom& room, float content_width)
      : ui(ui), room(room_of(room)), call_(room), width_(content_width), ui_(&ui) {}
  // A context over a room alone, in the ui's environment: for measuring a component by hand.
  MeasureBase(const gui::Ui& ui, const run::MeasureRoom& room);

  // Whether the parent offered a width, and the width left for the content inside paddings.
  bool has_width() const { return call_.width.has_value(); }
  float width() const { return width_; }
  // The width the parent's room offers the component: the room its environment was offered
  // (infinite where that is unbounded), else what is left of the parent's flow.
  float offered_width() const;
  const runtime::env::Env& env() const { return *call_.env; }
  const run::Look& look() const { return call_.look; }
  // The theme's tokens: a run never starts without a theme.
  const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens() const { return *env().inherited().tokens; }
  const run::CallRoom& call() const { return call_.call; }
  gui::Id id() const { return call_.id; }
  tovrin_theme::color::Rgba tone() const;
  // The inside label of this context's environment, which its child measures are taken under.
  run::InsideRecord inside_record() const;

  // The component's label as its run resolved it; empty without one.
  std::string_view label() const { return label_; }
  void set_label(std::string_view label) { label_ = label; }
  // The command the run resolved from the common props (in an open menu, from the menu's vantage);
  // null without one. It lasts the run.
  const runtime::commands::ResolvedCommand* command() const { return command_; }
  void set_command(const runtime::commands::ResolvedCommand* command) { command_ = command; }

  // A text run laid out at a wrap width with the environment's fonts and the text tone.
  primitives::text::TextLayout layout_at(const primitives::text::TextRun& run, float width) const;

  // The ui of the run, and the measure room as offered (its width and whether the leaf wraps).
  const gui::Ui& ui;
  run::MeasureRoom room;

 protected:
  // Child measures lay out in the ui's children.
  gui::Ui& ui_mut() const;

 private:
  static run::MeasureRoom room_of(const run::ContentRoom& c) {
    run::MeasureRoom r;
    r.width = c.width;
    r.wraps = c.wraps;
    return r;
  }

  run::ContentRoom call_;
  float width_;
  gui::Ui* ui_;
  runtime::env::Env own_env_{};
  std::string_view label_{};
  const runtime::commands::ResolvedCommand* command_ = nullptr;
};

template <class W>
class MeasureCx : public MeasureBase {
 public:
  using Style = typename W::Style;
  using Value = steps::value::ValueOf<W>;

  MeasureCx(gui::Ui& ui, const run::ContentRoom& room, float content_width, const Style& style, const Value* value)
      : MeasureBase(ui, room, content_width), style_(&style), value_(value) {}
  MeasureCx(const gui::Ui& ui, const Style& style, const run::MeasureRoom& room)
      : MeasureBase(ui, room), style_(&style), value_(nullptr) {}

  const Style& style() const { return *style_; }
  // The value the value step resolved; null when there is none.
  const Value* value() const { return value_; }

  // The size of a leaf child for an offered room, without running its steps; its id is keyed
  // under this component's id.
  template <class C>
  gui::Vec2 child(std::uint64_t key, C child, run::CallRoom room) const;
  // The same for a child of another shape, given its shape strategy.
  template <class C>
  gui::Vec2 child_in(std::uint64_t key, C child, ShapeHooks& hooks, run::CallRoom room) const;
  // The natural width of a component this one stamps at a part, measured as a child.
  template <class C>
  float stamp_width(std::uint64_t key, C stamp) const;

 private:
  const Style* style_;
  const Value* value_;
};

}  // namespace tovrin_ui_contract::contract::cx::measure

namespace tovrin_ui_contract::contract {
using cx::measure::MeasureCx;
}  // namespace tovrin_ui_contract::contract
