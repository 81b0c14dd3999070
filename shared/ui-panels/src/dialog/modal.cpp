// The modal dialog: its overlay, open state and Enter rule, header with drag strips, footer with
// its close reasons, error notice, accessibility and finish; and the drag strips themselves.

#include "tovrin_ui_panels/dialog/modal.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <array>
#include <compare>
#include <memory>

#include <tovrin_ui_contract/contract/kept_open.hpp>
#include <tovrin_ui_contract/widget_source.hpp>

#include "tovrin_ui_panels/sections/words.hpp"
#include "tovrin_ui_contract/widget_window.hpp"

#include <tovrin_ui_widgets/edit/outer.hpp>
#include <tovrin_ui_widgets/notices/notice.hpp>

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_panels::dialog::modal::Dialog);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_panels::dialog::modal::ModalDragStrip);

namespace tovrin_ui_panels::dialog::modal {

using namespace tovrin_ui_contract::widget;

namespace modal_local {

namespace rt = tovrin_ui_contract::runtime;
namespace ov = tovrin_ui_contract::contract::overlay;
using Mount = tovrin_ui_contract::contract::body::mount::Mount;
using sections::footer::FooterBar;

// Edges are inclusive, so a rectangle contains itself; `covered_strips` therefore tests for
// equality before it asks this.
bool contains(const gui::Rect& outer, const gui::Rect& inner) {
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}
bool meets(const gui::Rect& a, const gui::Rect& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// The overlay settings of a mount that carries them, for changing in place.
ov::props::Overlay* overlay_of(Mount& m) {
  // The pointer leads into the mount itself and is good only until the mount is replaced. Null
  // means the mount carries no overlay settings; the settings builders then install a fresh modal
  // layer.
  if (auto* o = std::get_if<Mount::Overlay>(&m.kind)) return &o->overlay;
  if (auto* w = std::get_if<Mount::Window>(&m.kind)) return &w->overlay;
  return nullptr;
}

// The index of the first button of the role; none when there is none.
std::optional<std::size_t> first_of(const std::vector<FooterButton>& buttons, FooterRole role) {
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].role == role) return i;
  }
  return std::nullopt;
}

// The first reason wins. Extras that share the bar run while it is shown, so a reason they set
// comes before that of a button pressed in the same pass.
void note(std::optional<CloseReason>& cell, CloseReason reason) {
  if (!cell) cell = reason;
}

}  // namespace modal_local
using namespace modal_local;

// The base settings of dialogs and, after several resets, of drag strips. Whether Enter dismisses
// is not decided here; `route_enter` sets that once the buttons are known.
ov::props::Overlay modal_overlay(Initial initial) {
  ov::props::Overlay o;
  o.rank = rt::overlay::Rank::modal(true);
  o.dismiss.on_opener_gone = true;
  o.dismiss.outside = ov::props::Outside::Close;
  o.max_size.kind = ov::place_request::SizeMode::Fraction{0.8F, 0.9F};
  o.place.kind = ov::place_request::Fixed{std::nullopt, ov::place_request::Align::Centre, ov::place_request::Align::Centre};
  o.focus.initial = initial;
  o.focus.trap = true;
  o.focus.returns_focus = true;
  o.focus.escape_mode = EscapeMode::Eager;
  return o;
}

container::ContainerProps dialog_props() {
  container::ContainerProps p;
  p.with_mount(Mount::layer(modal_overlay(Initial::First)))
      .with_header(container::HeaderRegion{})
      .with_footer(container::FooterRegion{})
      .with_spacing(container::GAP_STACK)
      // The theme's dialog padding around title, body and footer: the overlay's surface pads nothing.
      .with_pad(4);
  p.instance_scope = "Application";
  return p;
}

// ---- Settings ----

Dialog Dialog::initial_focus(Initial target) && {
  // A mount that has overlay settings keeps the rest of them and changes only its focus target.
  // Any other mount is replaced by a modal layer.
  if (auto* o = overlay_of(props.mount)) {
    o->focus.initial = target;
  } else {
    props.with_mount(Mount::layer(modal_overlay(target)));
  }
  return std::move(*this);
}

// Enter closes the dialog itself only when Enter is routed and no enabled primary button could
// take it. With a single, disabled primary button, `enabled_primary` stays false and Enter closes.
// The buttons are read as they stand now, so call this after they are set; what the button
// adjuster changes later is not counted.
Dialog Dialog::route_enter() && {
  bool enabled_primary = false;
  for (const FooterButton& b : buttons) enabled_primary = enabled_primary || (b.role == FooterRole::Primary && b.enabled);
  const bool closes = routes_enter && !enabled_primary;
  if (auto* o = overlay_of(props.mount)) {
    o->dismiss.on_enter = closes;
  } else {
    ov::props::Overlay o2 = modal_overlay(Initial::First);
    o2.dismiss.on_enter = closes;
    props.with_mount(Mount::layer(std::move(o2)));
  }
  return std::move(*this);
}

// ---- Open state around the run ----

gui::Id Dialog::own_id(const gui::Ui& ui) const { return id_of(ui, common().id, FACTS, false); }

// Runs before the container and copies an outside binding's value into the container's kept open
// state. Without a binding, or with a kept one, there is nothing to copy: the answer is true and
// the kept state is left alone.
bool Dialog::open_before(gui::Ui& ui, gui::Id id) const {
  if (!open_binding) return true;
  const BindMut<bool> b = open_binding->binding();
  if (b.is_kept()) return true;
  // The binding decides; an undecided one counts as closed.
  const bool* v = b.peek();
  const bool open = v != nullptr && *v;
  using container::OpenState;
  // Written on each call, so the binding overrules whatever the container kept from the pass
  // before.
  container::with_open_state(ui, id, std::nullopt,
                             [&](OpenState& kept) { kept = open ? OpenState::open() : OpenState::closed(); });
  return open;
}

// The counterpart of `open_before`, run after the container. `was` must be that method's answer:
// the difference between it and the kept state is what the run itself changed.
void Dialog::open_after(gui::Ui& ui, gui::Id id, bool was, std::optional<Bind<bool>>& binding, const Label& title) {
  if (!binding || binding->binding().is_kept()) return;
  bool now = false;
  // Any state other than closed counts as open.
  container::with_open_state(ui, id, std::nullopt,
                             [&](container::OpenState& kept) { now = kept != container::OpenState::closed(); });
  // Without a change no edit is sent. If the run closed an open dialog, `was` is true and `now`
  // false, and the binding gets a Set to false with true as the old value.
  if (now == was) return;
  BindMut<bool> b = binding->binding();
  EditEvent<bool> e;
  e.kind = EditEvent<bool>::Set{values::Shared<bool>(now), was, {}};
  (void)title;
  (void)b.apply(e);
  // The binding changed after this pass had read it, so another pass is asked for to draw from the
  // new value.
  tovrin_ui_contract::widget::repaint_soon(ui.ctx());
}

// Narrower than `overlay_of`: a window mount carries overlay settings too but answers false here,
// and so gets no drag strips.
bool Dialog::modal_mount() const {
  const auto* o = std::get_if<Mount::Overlay>(&props.mount.kind);
  return o != nullptr && o->overlay.rank.is_modal();
}

// ---- Steps ----

void Dialog::update(gui::Ui&, Cx<Dialog>& cx) {
  // The header and footer steps receive no component context, so the id and the memory are kept
  // here for them. This step has to run before they do.
  id_ = cx.id();
  stage_ = cx.memory();
  if (outer_edit) label_text_ = std::string(cx.label());
}

void Dialog::header(gui::Ui& ui, BodyCx& b) {
  // Measuring does not count as a run; `finish` passes this flag on when it settles the outer
  // edit.
  if (!b.measuring) header_ran = true;
  // The bracket opens in the pass the overlay opens; a non-modal overlay keeps none.
  const bool non_modal_overlay = props.overlay() != nullptr && !props.overlay()->rank.is_modal();
  if (outer_edit && !non_modal_overlay && stage_ != nullptr && !b.measuring) {
    tovrin_ui_widgets::edit::outer::keep(ui.ctx(), *stage_, {id_, {id_.value(), 0}, label_text_});
  }
  static constexpr std::array<frame::TitleAction, 1> CLOSE{frame::TitleAction::Close};
  // Both must agree: the dialog's own setting and the flag kept for the whole context.
  const bool closes = close_button && frame::close_button(ui.ctx());
  frame::header(ui, b, title_, closes ? std::span<const frame::TitleAction>(CLOSE) : std::span<const frame::TitleAction>(),
                subtitle, header_icon);
  if (!b.measuring) keep_window_draggable(ui, b);
}

// Lays drag strips over those parts of the window's caption that are wholly covered by a hole, so
// the window can still be moved while the dialog is open. It gives up quietly when the mount is
// not modal, the layer is not the top one or the window reports no caption.
void Dialog::keep_window_draggable(gui::Ui& ui, BodyCx&) {
  if (!modal_mount()) return;
  const auto layer = window::layers::top_drawing(ui);
  // With two dialogs stacked, only the upper one gets past this point, so the strips are not laid
  // twice.
  if (!layer) return;
  const auto caption = window::host::caption(ui);
  if (!caption) return;
  // The window buttons and the dialog's own rectangle are cut out of the strips, so that a strip
  // does not lie over either of them.
  std::vector<gui::Rect> covers = caption->buttons;
  covers.push_back(layer->rect);
  const std::vector<gui::Rect> strips = covered_strips(covered_regions(*caption), covers);
  for (std::size_t i = 0; i < strips.size(); ++i) {
    // The index keeps the ids of one layer's strips apart. The body is empty because the strip
    // does its work in its header step.
    std::optional<ModalDragStrip> slot(std::move(ModalDragStrip(strips[i]).id(layer->id.with("drag_strip").with(i))));
    (void)contract::show_container(slot, ui, [](gui::Ui&, BodyCx&) {});
  }
}

// Settles which buttons this pass shows, draws them with the extras, and gathers at most one close
// reason in `close`, which is handed to the dialog at the end.
void Dialog::footer(gui::Ui& ui, BodyCx& b) {
  const gui::Context& ctx = ui.ctx();
  std::optional<CloseReason> close;
  // 1. Reported mode: one "Close" button in place of the dialog's own.
  const auto cancel = first_of(buttons, FooterRole::Cancel);
  bool reported = false;
  // The single button replaces a pair, so both a cancel and a primary button must exist, and a
  // memory stage to recall the flag from.
  if (close_after_report && cancel && first_of(buttons, FooterRole::Primary) && b.stage != nullptr) {
    reported = b.stage->recall<Reported>(id_).value;
  }
  // The dialog's own list stands unless the pass changes it; the bar gets one copy either way.
  std::vector<FooterButton> changed;
  if (reported) {
    const auto env = b.env != nullptr ? *b.env : Env::of(ui);
    const tovrin_i18n::words::Words& words = env.words();
    const auto common = words.set<CommonWords>();
    changed.emplace_back(Label::shared(std::make_shared<const std::string>(common->close.text(words))), FooterRole::Cancel);
  } else if (button_adjuster) {
    changed = buttons;
  }
  // 2. The caller may change this pass's copy.
  if (button_adjuster) (*button_adjuster)(b, changed);
  // Both choices are named vectors, so this refers to one of them without a copy and stays good
  // for the press handling below.
  const std::vector<FooterButton>& shown = reported || button_adjuster ? changed : buttons;
  const frame::FooterExtras* extras = footer_extras ? &*footer_extras : nullptr;
  if (shown.empty()) {
    // 3. Extras only; nothing can be pressed.
    frame::footer_in(extras_own_bar, ui, b, extras, close);
  } else {
    // 4. The bar of buttons, shared with the extras unless they have a bar of their own.
    FooterBar bar(shown);
    bar.routes_enter = routes_enter;
    std::optional<std::size_t> index;
    if (extras_own_bar || extras == nullptr) {
      bar.own_bar = extras_own_bar;
      index = std::move(bar).show_footer(ui).activated;
    } else {
      index = std::move(bar)
                  .show_footer_with(ui, [&](gui::Ui& in, BodyCx& bb) { frame::shared_extras(in, bb, b, *extras, close); })
                  .first.activated;
    }
    // 5. What the press does.
    if (index && !b.measuring) {
      // The index counts in the list shown this pass, which an adjuster may have made different
      // from the dialog's own.
      const FooterButton& pb = shown.at(*index);
      // Called for cancel buttons too, and before the close decider, which therefore sees whatever
      // this callback changed.
      if (on_press) (*on_press)(pb, b);
      // A cancel button closes without regard to `keeps_open` or the decider. For other buttons
      // `keeps_open` is tested first, so the decider is not asked about a button that stays open
      // anyway.
      if (pb.role == FooterRole::Cancel) {
        note(close, CloseReason::Cascade);
      } else if (!pb.keeps_open && (!close_decider || (*close_decider)(pb, b))) {
        note(close, CloseReason::Activated);
      }
      // 8. The single "Close" stands for the first cancel button.
      pressed = reported ? cancel : index;
    }
    // 6. The extras' own bar after the buttons'.
    if (extras_own_bar) frame::footer_in(true, ui, b, extras, close);
  }
  (void)ctx;
  // 7. The footer's reason becomes the close request, unless one is asked already.
  if (close && !b.measuring && !b.close_request) b.close_request = close;
}

// The callback is asked each time the step runs, so the notice goes away as soon as it returns no
// message.
void Dialog::body_end(gui::Ui& ui, BodyCx& b) {
  if (!error_notice) return;
  const std::optional<Label> message = (*error_notice)(b);
  if (!message) return;
  const auto env = b.env != nullptr ? *b.env : Env::of(ui);
  tovrin_ui_widgets::notices::notice::Notice n(tovrin_ui_widgets::notices::notice::Tone::Bad,
                                                env.text_of(*message));
  n.kind = tovrin_ui_widgets::notices::notice::NoticeKind::Inline;
  n.icon = tovrin_ui_widgets::notices::notice::NoticeIcon::by_tone();
  std::optional<tovrin_ui_widgets::notices::notice::Notice> slot(std::move(n));
  (void)show_leaf_in_flow(slot, ui);
}

void Dialog::note_description(const gui::Ui& ui) {
  const Label& d = common().description;
  // Only text that has to be looked up is resolved here. For an empty or static description
  // `description_` stays unset, and `access` then leaves the description it was given untouched.
  if (d.empty() || d.static_text() != nullptr) return;
  description_ = (Env::of(ui)).text_of(d);
}

void Dialog::access(Access& a, Cx<Dialog>&) const {
  if (alert) a.role = gui::access::Role::AlertDialog;
  if (description_) a.description = description_;
}

// Gathers the run's result and settles the outer edit under the same mount rule that `header` used
// to open it, so the two conditions must be changed together.
DialogOutput Dialog::finish(Cx<Dialog>&& cx) && {
  const std::optional<CloseReason> closed = close_reason;
  const bool non_modal_overlay = props.overlay() != nullptr && !props.overlay()->rank.is_modal();
  if (outer_edit && !non_modal_overlay) {
    std::optional<bool> outcome;
    // No outcome while the dialog has not closed. Activated and IntentTaken give false; any other
    // reason, such as the Cascade of a cancel button, gives true.
    if (closed) outcome = !(*closed == CloseReason::Activated || *closed == CloseReason::IntentTaken);
    tovrin_ui_widgets::edit::outer::settle(cx.ctx(), cx.memory(), cx.id(), header_ran, outcome);
  }
  // The context is given up only here, since settling the edit above still needs its memory and
  // id.
  return DialogOutput{pressed, std::move(cx).response().toolkit, closed};
}

// ---- Drag strips ----

std::vector<gui::Rect> covered_regions(const window::host::Caption& regions) {
  std::vector<gui::Rect> out;
  // The shorter list sets the bound, so an area without a hole list, or the reverse, is skipped
  // and not read past the end.
  const std::size_t n = std::min(regions.areas.size(), regions.holes.size());
  for (std::size_t i = 0; i < n; ++i) {
    const gui::Rect& caption = regions.areas[i];
    // One hole must cover the area alone; two holes that each cover half of it do not count.
    if (std::any_of(regions.holes[i].begin(), regions.holes[i].end(),
                    [&](const gui::Rect& hole) { return contains(hole, caption); })) {
      out.push_back(caption);
    }
  }
  return out;
}

// First drops rectangles that lie inside others, then cuts the covers out of those left, along x
// only. A strip from 0 to 100 with covers at 30 to 60 and 50 to 70 yields 0 to 30 and 70 to 100,
// each at the strip's full height.
std::vector<gui::Rect> covered_strips(std::span<const gui::Rect> covered, std::span<const gui::Rect> covers) {
  std::vector<gui::Rect> kept;
  for (std::size_t i = 0; i < covered.size(); ++i) {
    const gui::Rect& r = covered[i];
    bool drop = false;
    for (std::size_t j = 0; j < covered.size() && !drop; ++j) {
      if (i == j) continue;
      // Inside a different rectangle, or a later copy of an equal one.
      if (covered[j] == r) {
        drop = j < i;
      } else {
        drop = contains(covered[j], r);
      }
    }
    if (!drop) kept.push_back(r);
  }
  std::vector<gui::Rect> strips;
  std::vector<std::pair<float, float>> spans;
  for (const gui::Rect& r : kept) {
    spans.clear();
    for (const gui::Rect& c : covers) {
      // Clipped to the strip, so no piece cut from these spans can reach outside it.
      if (meets(c, r)) spans.emplace_back(std::max(c.min.x, r.min.x), std::min(c.max.x, r.max.x));
    }
    // The sweep below moves only to the right and needs the spans by their start. The strong order
    // ranks all float values, NaN included, as the sort requires; a plain less-than would not.
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
      return std::strong_order(a.first, b.first) == std::strong_ordering::less;
    });
    float cursor = r.min.x;
    for (const auto& [from, to] : spans) {
      if (from > cursor) strips.push_back(gui::Rect{{cursor, r.min.y}, {from, r.max.y}});
      // The maximum matters for nested covers: after 0 to 80, a cover at 20 to 40 must not pull
      // the cursor back to 40 and free what is still covered.
      cursor = std::max(cursor, to);
    }
    // The rest after the last cover. A strip that meets no cover comes out whole here.
    if (cursor < r.max.x) strips.push_back(gui::Rect{{cursor, r.min.y}, {r.max.x, r.max.y}});
  }
  return strips;
}

// Starts from the dialog's overlay and puts focus, size and place back to their defaults, because
// the fixed rectangle decides where the strip lies. The header region is there because the header
// step handles the double press.
ModalDragStrip::ModalDragStrip(gui::Rect r) : rect(r) {
  ov::props::Overlay o = modal_overlay(Initial::None);
  o.focus = FocusPolicy{};
  o.max_size = {};
  o.place = {};
  o.rank = rt::overlay::Rank::modal_chrome();
  o.fixed_rect = r;
  o.kind = rt::overlay::OwnerClass::Popup;
  o.movable = false;
  o.window_parts = true;
  props.with_mount(Mount::layer(std::move(o))).with_header(container::HeaderRegion{});
}

// A system frame gets an empty action. An overlay frame follows the user's setting: minimise,
// toggle, or an empty action for any other value. The remaining frames toggle whatever the setting
// says, so a maximised window gets SetMaximized with false.
StripAction strip_action(const tovrin_window::policy::Frame& frame, tovrin_host::target::TitleBarAction caption_setting,
                         bool maximized) {
  using tovrin_host::target::TitleBarAction;
  if (std::holds_alternative<tovrin_window::policy::frame::System>(frame)) return {};
  if (std::holds_alternative<tovrin_window::policy::frame::Overlay>(frame)) {
    if (caption_setting == TitleBarAction::Minimize) return {StripAction::Kind::Minimize, false};
    if (caption_setting != TitleBarAction::ToggleMaximize) return {};
  }
  return {StripAction::Kind::SetMaximized, !maximized};
}

void ModalDragStrip::header(gui::Ui& ui, BodyCx& b) {
  // The window's facts are fetched only on a double press, so the toggle goes by the state at that
  // moment.
  if (b.band_double_pressed()) {
    const window::host::CaptionFacts facts = window::host::caption_facts(ui);
    const StripAction a = strip_action(facts.frame, facts.double_press, facts.maximized);
    if (a.kind == StripAction::Kind::Minimize) window::host::minimize(ui);
    if (a.kind == StripAction::Kind::SetMaximized) window::host::set_maximized(ui, a.on);
  }
  // Nothing is drawn in the strip, so it is given the rectangle's size here to fill it.
  ui.set_min_width(rect.max.x - rect.min.x);
  ui.set_min_height(rect.max.y - rect.min.y);
}

}  // namespace tovrin_ui_panels::dialog::modal
