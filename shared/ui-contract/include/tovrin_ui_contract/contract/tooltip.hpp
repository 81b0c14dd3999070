#pragma once
// Tooltips: the report step's decision whether a component's tip (or one of its members') shows,
// its text from the tooltip, the label and the command with its chord, the show delay and the
// grace window after a tip went away, and the tip layer with its text component. UI thread only.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::tooltip {

inline constexpr double SHOW_DELAY = 0.6;
inline constexpr double GRACE_WINDOW = 0.3;  // strictly less than

// Whose tip: a member part without index, one with an index, or the component.
struct Target {
  enum class Kind : std::uint8_t { Part, IndexedPart, Component };
  Kind kind = Kind::Component;
  std::uint64_t index = 0;
  std::string name{};
  friend bool operator==(const Target& a, const Target& b) {
    return a.kind == b.kind && a.name == b.name && (a.kind != Kind::IndexedPart || a.index == b.index);
  }
};

// A member part the component declared, with its tip and what sensing found.
struct Member {
  std::string_view name{};
  std::optional<std::uint64_t> index{};
  const TooltipSpec* spec = nullptr;
  bool sensed = false;  // a part result exists
  bool hovered = false;
  gui::Rect rect{};
  Target target() const {
    return {index ? Target::Kind::IndexedPart : Target::Kind::Part, index.value_or(0), std::string(name)};
  }
};

// The member tip a member step left for the report step.
struct MemberTip {
  Target target{};
  TooltipSpec spec{};
  gui::Rect rect{};
  bool pressed = false;
};

// What the component's command adds to its tip.
struct CommandTip {
  std::optional<std::string_view> description{};
  std::optional<tovrin_keymap::chord::Chord> chord{};
  std::uint8_t tip_flag = 0;
};

// The message of an invalid value, with whether it shows as the tip.
struct Validity {
  props::Label text{};
  bool tip = false;
};

// What the tooltip step reads of a component's pass.
struct Facts {
  std::span<const Member> members{};
  std::optional<MemberTip> member_tip{};
  std::optional<std::pair<std::string_view, std::optional<std::uint64_t>>> focused_part{};
  bool focus_shown = false;
  bool hovered = false;
  gui::Rect rect{};
  std::uint8_t press_phase = 0;  // 2 and 3 a press under way, 4 and 5 ended this pass
  const TooltipSpec* tooltip = nullptr;
  std::string_view label{};
  bool enabled = true;
  std::optional<CommandTip> command{};
  std::optional<std::string_view> tip_label{};
  bool label_tip = false;
  std::optional<Validity> validity{};
  bool custom = false;  // the component left content of its own for its tip
  bool shows_label = false;
  bool auto_tips_off = false;
};

struct Chosen {
  Target target{};
  const TooltipSpec* spec = nullptr;
  gui::Rect rect{};
  bool hover = false;
  bool pressed = false;
};

// The text of a spec: the disabled text when disabled and there is one.
std::string resolve_spec(const runtime::env::Env& env, const TooltipSpec& spec, bool enabled);
// The text followed by the command's chord in parentheses, when it has one.
std::string text_of(const std::optional<CommandTip>& command, std::uint8_t key_style, std::string text);
Chosen choose(const Facts& facts);
std::optional<std::string> tip_text(const runtime::env::Env& env, const Facts& facts, const Chosen& chosen,
                                    std::uint8_t key_style);

// Kept in the toolkit's temporary memory per component between passes.
struct TipState {
  bool wanting = false;
  double since = 0.0;
  Target target{};
  bool visible = false;
  bool dismissed = false;
};

// When a shown tip last went away; one per context.
struct Grace {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::TooltipGrace;
  bool has = false;
  double last = 0.0;
  bool open_at(double now) const { return has && now - last < GRACE_WINDOW; }
};

// What the timing decides for one pass.
struct Timing {
  TipState state{};
  bool visible = false;
  std::optional<double> repaint_after{};
  bool went_away = false;  // record the grace time
};

// `blocked`: a popup of kind 6 elsewhere, a captured press or a running drag.
Timing decide(const TipState& stored, const Target& target, double now, bool wanting, bool pressed, bool blocked,
              bool instant, const Grace& grace);

// The tooltip step of a component's report step. `owner` is the component ui's layer.
void run(const gui::Context& ctx, const runtime::env::Env& env, gui::Id component, gui::LayerId owner,
         const Facts& facts, std::optional<run::TooltipContent> custom);

// The tooltip step as the report step runs it for a component, from what its run knows.
void report(const contract::run::RunRecord& record, const gui::Ui& ui, const runtime::env::Env& env);

// The tooltip layer's id and the key its state is kept under.
gui::Id tip_layer_id(gui::Id component);
gui::Id tip_state_key(gui::Id component);

// The tip's text as a component.
struct TipTextStyle final : style::look::StyleOf<TipTextStyle> {
  // Sides padded by the inner gap, a least height for the size class, the chip offset kept for
  // drag chips drawn in the same surface.
  style::look::StyleMetrics block{};
  style::look::StyleMetrics metrics() const override { return block; }
};
struct TipTextKey {
  friend bool operator==(TipTextKey, TipTextKey) = default;
};

struct TipText : Component<TipText> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_contract::contract::tooltip::TipText", .role = gui::access::Role::Window};
  using Style = TipTextStyle;
  using StyleKey = TipTextKey;
  static style::cache::Styled<TipTextStyle> style(const TipTextKey&, const style::cx::StyleCx& cx);
  // The text is the label: the tooltip machinery does not repeat it.
  bool shows_label() const { return true; }

  explicit TipText(std::string t) : text(std::move(t)) {}
  std::string text;

  gui::Vec2 measure(MeasureCx<TipText>& m) const;
  void paint(gui::Ui& ui, Cx<TipText>& cx) const;
};

}  // namespace tovrin_ui_contract::contract::tooltip

TOVRIN_UI_CONTRACT_RUN(extern, tovrin_ui_contract::contract::tooltip::TipText);
