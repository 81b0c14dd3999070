#pragma once
// The parts of a component: what it names for one pass (a face, rows, an edge, a scroll bar's
// track and thumb), how the sense steps hand each part a result, and the state that painting and
// styling read back from a part.

#include <array>
#include <cstdint>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_theme/state.hpp>

#include "tovrin_ui_contract/contract/cx/decls.hpp"
#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"

namespace gui {
class Painter;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::cx {

class PartsCx;
struct TextJob;
struct EditorRequest;

// Declaring a part answers a builder over its declaration and extras.
class PartBuilder {
 public:
  PartBuilder(PartDecl& decl, PartExtras& extras, gui::Painter* painter, const PartsCx& cx)
      : decl_(&decl), extras_(&extras), painter_(painter), cx_(&cx) {}

  PartBuilder sense(Sense s) && {
    decl_->sense = s;
    return *this;
  }
  // 1 a body part, 2 or more reaches past the component's edge.
  PartBuilder priority(std::uint8_t p) && {
    decl_->priority = tovrin_behavior::hit::HitPriority{static_cast<tovrin_behavior::hit::HitLevel>(p), 0};
    return *this;
  }
  // A level and a sub level within it; a higher sub level wins among parts of one level.
  PartBuilder priority(std::uint8_t p, std::uint8_t sub) && {
    decl_->priority = tovrin_behavior::hit::HitPriority{static_cast<tovrin_behavior::hit::HitLevel>(p), sub};
    return *this;
  }
  PartBuilder kind(tovrin_ui_contract::runtime::sensing::PartKind k) && {
    decl_->kind = k;
    return *this;
  }
  PartBuilder cursor(Cursor c) && {
    decl_->cursor = c;
    return *this;
  }
  PartBuilder flags(Flags f) && {
    decl_->flags = f;
    return *this;
  }
  PartBuilder stacking(std::uint32_t s) && {
    decl_->stacking = s;
    return *this;
  }
  PartBuilder over() && {
    decl_->over = true;
    return *this;
  }
  PartBuilder inactive(bool on = true) && {
    decl_->inactive = on;
    return *this;
  }
  PartBuilder held(bool on = true) && {
    decl_->held = on;
    return *this;
  }
  PartBuilder exact() && {
    decl_->exact = true;
    return *this;
  }
  PartBuilder drag_to_root() && {
    decl_->drag_to_root = true;
    return *this;
  }
  // Replaces a tooltip set before.
  PartBuilder tooltip(props::Label text) &&;
  PartBuilder stop() && {
    extras_->stop = true;
    return *this;
  }
  PartBuilder command(std::string_view name) && {
    extras_->command = name;
    return *this;
  }
  PartBuilder proxy(PartKey part) && {
    extras_->proxy = part;
    return *this;
  }
  PartBuilder layer() && {
    extras_->layer = true;
    return *this;
  }
  PartBuilder resettable() && {
    extras_->resettable = true;
    return *this;
  }
  // A stop the component registers itself in a later step.
  PartBuilder deferred_stop() && {
    extras_->stop = true;
    extras_->deferred = true;
    return *this;
  }
  // The current member of the component's focus group.
  PartBuilder current() && {
    extras_->current = true;
    return *this;
  }
  // A node of its own for the part, named `label`, unless a sub-node or a member describes it.
  PartBuilder access(props::Label label, std::uint8_t role = 255) && {
    extras_->access_label = std::move(label);
    extras_->access_role = role;
    return *this;
  }

  const PartDecl& decl() const { return *decl_; }
  gui::Painter* painter() const { return painter_; }
  const PartsCx& cx() const { return *cx_; }

 private:
  PartDecl* decl_;
  PartExtras* extras_;
  gui::Painter* painter_;
  const PartsCx* cx_;
};

// What a component's `parts` hook is given.
class PartsCx {
 public:
  struct Facts {
    gui::Rect rect{};
    gui::Rect content{};
    bool mirrored = false;
    bool enabled = true;
    bool gesture = false;  // an edit gesture is in progress
    std::optional<float> content_width{};
    std::array<float, 4> padding{};  // left, right, top, bottom
    gui::Id id{};
  };
  PartsCx(PartsStep& step, gui::Ui& ui, const Facts& facts) : step_(&step), ui_(&ui), facts_(facts) {}

  PartBuilder part(PartKey key, gui::Rect rect) { return part(PartRef{key, std::nullopt}, rect); }
  PartBuilder part(const PartRef& ref, gui::Rect rect);
  // Declares the bar's track and thumb as parts and keeps the bar for its proposal.
  void scroll_bar(const ScrollBarDecl& bar);
  // The component's text for this pass, placed at `at`: the sense steps run it through the text
  // step. Replaces an editor or text declared before in the pass.
  void text(TextJob job, gui::Rect at);
  // An editor of the component's own for this pass: the sense steps register it and collect its
  // inputs. Replaces a text or editor declared before in the pass.
  void editor(const EditorRequest& request);

  gui::Ui& ui() const { return *ui_; }
  const Facts& facts() const { return facts_; }
  gui::Rect rect() const { return facts_.rect; }
  gui::Rect content() const { return facts_.content; }
  bool mirrored() const { return facts_.mirrored; }
  bool enabled() const { return facts_.enabled; }
  // Declares the part's text as selectable: painted through `PaintUi::selectable_text`, it can be
  // selected and copied.
  void selectable(const PartRef& part) { step_->selection.push_back(part); }
  // The component's stops step in one focus group (arrow keys move among them).
  void focus_group(runtime::focus::registration::Group group = {}) { step_->focus_group = group; }

 private:
  friend struct internal::CoreAccess;
  TextStep& text_step();

  PartsStep* step_;
  gui::Ui* ui_;
  Facts facts_;
};

// The state that stateful colours are resolved against.
struct PartState {
  std::uint32_t flags = 0;
  float hover = 0.0F;
  float press = 0.0F;
  float on = 0.0F;
  tovrin_theme::stateful::State mode = tovrin_theme::stateful::State::Rest;
  friend bool operator==(const PartState&, const PartState&) = default;
};

inline constexpr std::uint32_t STATE_SELECTED = 0x1;
inline constexpr std::uint32_t STATE_CHECKED = 0x2;
inline constexpr std::uint32_t STATE_MIXED = 0x4;
inline constexpr std::uint32_t STATE_FOCUSED = 0x200;
inline constexpr std::uint32_t STATE_FOCUS_VISIBLE = 0x400;

// The focused part of the focused stop when the stop is this component's, kept in the core while
// the focus module's write counter stands; a part counts only when it was declared this pass.
const FocusCache& focus_facts(CxCore& core);
PartState part_state_lit(CxCore& core, const PartRef& part, bool lit);
PartState scroll_bar_state(CxCore& core, PartKey bar);
std::shared_ptr<const std::string> label_arc(const CxCore& core);

// The group under which a component registers its parts as focus stops.
gui::Id parts_group(const gui::Context& ctx, gui::Id component, std::optional<gui::Id> enclosing);

// The inspector finding of one part that the pointer reaches and the keyboard does not: none when
// the part is keyboard-reachable.
bool lacks_keyboard_path(const Decls& decls, std::size_t i);

}  // namespace tovrin_ui_contract::contract::cx
