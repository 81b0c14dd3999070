// The footer bar: display order, button looks, the default button, arming, keys and the top divider.

#include "tovrin_ui_panels/sections/footer.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <numeric>

#include <tovrin_ui_contract/widget_source.hpp>

#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>

#include "tovrin_ui_panels/sections/words.hpp"
#include "tovrin_ui_contract/widget_window.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_panels::sections::footer::FooterBar);

namespace tovrin_ui_panels::sections::footer {

using namespace tovrin_ui_contract::widget;

namespace footer_local {

using tovrin_ui_contract::layout::body::BodyLayout;
using tovrin_ui_contract::layout::body::RowPlacement;
using tovrin_ui_widgets::buttons::button::Button;
using tovrin_ui_widgets::layout_components::Row;
using Variant = tovrin_theme::variant::Variant;

// Sort keys by role: macOS and Linux, Windows, stacked.
constexpr std::uint8_t ORDER[6][3] = {{4, 0, 0}, {1, 1, 4}, {2, 4, 2}, {0, 3, 1}, {0, 5, 4}, {3, 2, 3}};

// Keeps NaN delays out of the searches for the longest and the next delay; infinity passes as a
// number.
bool is_number(double v) { return !std::isnan(v); }

// The largest delay that is a number; none when there is none.
std::optional<double> largest(std::span<const double> delays) {
  std::optional<double> out;
  for (const double d : delays) {
    if (is_number(d) && (!out || d > *out)) out = d;
  }
  return out;
}

// A button at the bar's current place, disabled in a scope of its own when it cannot be used.
tovrin_ui_widgets::buttons::button::ButtonResponse show_button(gui::Ui& ui, Button b, bool usable) {
  std::optional<Button> slot(std::move(b));
  if (usable) return show_leaf_in_flow(slot, ui);
  // The disabled flag is set on a local environment that is installed just for this one call, so
  // the buttons shown next keep their own state.
  Env env = Env::of(ui);
  env.local_mut().enabled = false;
  return Env::run_in(ui, env, [&](gui::Ui& in) { return show_leaf_in_flow(slot, in); });
}

// What the button loop reads once per pass.
struct LoopFacts {
  // Seconds the time locks have run, compared with each button's arm_delay by clickable.
  double armed = 0.0;
  std::optional<std::size_t> default_index{};
  SecondaryLook secondary = SecondaryLook::Outline;
  bool keys_allowed = false;
  bool top_modal = false;
  bool mac = false;
  bool sizing = false;
};

// Records the button when its chord was pressed. There is one `activated` slot, so a later claim
// in the same pass replaces an earlier one.
void press_claim(const gui::Ui& ui, const Chord& chord, std::size_t i, Shown& shown) {
  if (take_captured(ui.ctx(), ui.id(), chord)) shown.activated = i;
}

// Shows the buttons in display order, while `i` stays the index in the caller's list, so an
// activation is reported in the caller's terms whatever the platform's order.
void button_loop(gui::Ui& ui, BodyCx& b, const std::vector<FooterButton>& buttons, std::span<const std::size_t> order,
                 bool stacked, const LoopFacts& f, Shown& shown) {
  for (const std::size_t i : order) {
    const FooterButton& fb = buttons.at(i);
    // One answer gates the look, the click and the keys, so a button that is disabled or still
    // waiting for its delay cannot be activated by any of them.
    const bool usable = clickable(fb, f.armed);
    // A button is not assignable: each builder's answer is a new value.
    Button button = [&] {
      Button b = Button(fb.label).variant(role_variant(fb.role, f.secondary)).stacked(stacked);
      // The chosen tip stands whether the button shows enabled or waits for its delay.
      const auto& tip = tooltip_of(fb);
      Button tipped = tip ? std::move(b).tooltip(*tip).tooltip_disabled(*tip) : std::move(b);
      Button filled = stacked ? std::move(tipped).fill(contract::props::Fill::Width) : std::move(tipped);
      return fb.mnemonic ? std::move(filled).access_letter(shown_letter(*fb.mnemonic)) : std::move(filled);
    }();
    const auto r = show_button(ui, std::move(button), usable);
    if (r.clicks > 0 && usable) shown.activated = i;
    // Keys are left alone in sizing and measuring passes, so a pass that just finds sizes does not
    // activate a button.
    if (!usable || f.sizing || b.measuring) continue;
    if (fb.mnemonic) {
      if (const auto key = tovrin_keymap::chord::key_from_char(shown_letter(*fb.mnemonic))) {
        // A mnemonic 's' is claimed as plain S while focus leaves the keys free, and as Alt+S when
        // this is the top modal and the platform is not macOS. Both claims can apply in the same
        // pass.
        if (f.keys_allowed) press_claim(ui, Chord{{}, *key}, i, shown);
        if (f.top_modal && !f.mac) {
          Chord alt{{}, *key};
          alt.mods.alt = true;
          press_claim(ui, alt, i, shown);
        }
      }
    }
    if (fb.shortcut && f.top_modal) press_claim(ui, *fb.shortcut, i, shown);
  }
}

// Shows the half-open range [from, to), forwards or backwards: from 1 to 4 descending shows 3, 2,
// 1. Clicks, drops and responses carry the action's own index, whichever way the range runs.
void show_action_range(gui::Ui& ui, const std::vector<FooterAction>& actions, std::size_t from, std::size_t to,
                       bool descending, Shown& shown) {
  const auto one = [&](std::size_t i) {
    const FooterAction& a = actions.at(i);
    const auto shown_response = [&]() -> std::pair<gui::Response, bool> {
      // A custom action draws itself and is not wrapped in a disabled scope here. It receives the
      // whole action, its `enabled` flag included, and its drop and click feed the same results as
      // the stock button.
      if (a.custom) {
        DropShown d = (*a.custom)(ui, a);
        if (d.drop) shown.dropped = std::make_pair(d.drop, i);
        if (d.hint && a.drop_hint) shown.drop_hint = a.drop_hint;
        const bool clicked = d.response.clicked();
        return {std::move(d.response), clicked};
      }
      std::optional<tovrin_ui_widgets::buttons::icon_button::IconButton> slot(a.icon_button(false));
      const auto shown_in = [&](gui::Ui& in) { return show_leaf_in_flow(slot, in); };
      if (a.enabled) {
        auto r = shown_in(ui);
        return {r.response.toolkit, r.clicks > 0};
      }
      Env env = Env::of(ui);
      env.local_mut().enabled = false;
      auto r = Env::run_in(ui, env, shown_in);
      return {r.response.toolkit, r.clicks > 0};
    };
    auto [response, clicked] = shown_response();
    if (clicked) shown.activated = i;
    shown.responses.emplace_back(i, std::move(response));
  };
  if (descending) {
    // The counter stays one above the index shown, so an unsigned `from` of 0 ends the loop
    // instead of wrapping round.
    for (std::size_t i = to; i > from; --i) one(i - 1);
  } else {
    for (std::size_t i = from; i < to; ++i) one(i);
  }
}

// The row of buttons after extra content: as wide as the rest of the bar, buttons at its end.
Row trailing_row() {
  Row r;
  r.props.with_fill(contract::props::Fill::Width);
  r.props.with_layout(BodyLayout{BodyLayout::Row{false, RowPlacement::End}});
  return r;
}

}  // namespace footer_local
using namespace footer_local;

// ---- Pure pieces ----

Order display_order(std::span<const FooterRole> roles, bool windows, bool stacked) {
  // Returns indices into `roles`, sorted by the column for the layout; stacked outranks the
  // platform. Roles with the values 0 and 3 have keys 4 and 0 in the first column, giving {1, 0},
  // but 1 and 3 in the Windows column, giving {0, 1}.
  Order out(roles.size());
  std::iota(out.begin(), out.end(), std::size_t{0});
  const std::size_t column = stacked ? 2 : windows ? 1 : 0;
  const auto key = [&](std::size_t i) {
    const auto r = static_cast<std::uint8_t>(roles[i]);
    // A role value beyond the table gets 255 and sorts last instead of reading out of bounds.
    return r < std::size(ORDER) ? ORDER[r][column] : std::uint8_t{255};
  };
  // The sort must be stable: buttons with equal keys, such as two of one role, keep the caller's
  // order.
  std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  return out;
}

// Primary and Destructive keep their solid looks whatever the secondary setting. Cancel and
// Alternate follow all three settings.
Variant role_variant(FooterRole role, SecondaryLook secondary) {
  const auto look = [](Emphasis e, Tone t) { return Variant{Variant::Look{e, t}}; };
  switch (role) {
    case FooterRole::Primary:
      return look(Emphasis::Solid, Tone::Accent);
    case FooterRole::Destructive:
      return look(Emphasis::Solid, Tone::Bad);
    case FooterRole::Cancel:
    case FooterRole::Alternate:
      return look(secondary == SecondaryLook::Ghost    ? Emphasis::Ghost
                  : secondary == SecondaryLook::Filled ? Emphasis::Filled
                                                       : Emphasis::Outline,
                  Tone::Neutral);
    case FooterRole::Help:
    case FooterRole::Secondary:
      break;
  }
  // Help and Secondary have no ghost form: the Ghost setting gives them an outline.
  return look(secondary == SecondaryLook::Filled ? Emphasis::Filled : Emphasis::Outline, Tone::Neutral);
}

// A delay of 1.5 refuses at 1.49 and accepts at exactly 1.5. The enabled flag is checked first, so
// waiting never unlocks a disabled button.
bool clickable(const FooterButton& b, double armed_for) {
  if (!b.enabled) return false;
  if (!b.arm_delay) return true;
  // A NaN compares false, so it never elapses.
  return *b.arm_delay <= armed_for;
}

// Takes the first Primary that can be clicked now, passing over ones that are disabled or still
// waiting. A Destructive button is not considered, so a bar without a Primary has no default.
std::optional<std::size_t> default_button(std::span<const FooterButton> buttons, double armed_for) {
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].role == FooterRole::Primary && clickable(buttons[i], armed_for)) return i;
  }
  return std::nullopt;
}

// Returns a reference into `b`, which must outlive its use. A button waiting for its delay is
// still enabled and so keeps its ordinary tip.
const std::optional<Label>& tooltip_of(const FooterButton& b) {
  if (!b.enabled && b.disabled_tip) return b.disabled_tip;
  return b.tooltip;
}

// Raises just the ASCII letters a to z; other characters, accented ones included, pass through
// unchanged.
char32_t shown_letter(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

// Gives the thickness in whole pixels, at least 1, and half of it converted back to points. A
// width of 1 at 2 pixels per point gives {2, 0.5}; 0.25 at the same scale rounds up to one pixel
// and gives {1, 0.25}. The tiny floor on the scale prevents a division by zero.
std::pair<float, float> divider_geometry(std::optional<float> width, float pixels_per_point) {
  float t = 1.0F;
  if (width) t = std::max(1.0F, std::round(*width * pixels_per_point));
  return {t, t / std::max(pixels_per_point, 1.1920929e-7F) * 0.5F};
}

container::ContainerProps footer_props(bool stacked, bool own_bar, bool buttons, bool extras) {
  container::ContainerProps p;
  p.with_fill(contract::props::Fill::Width).with_spacing(container::GAP_INLINE);
  // A stacked bar is a column whatever it holds, so the placement rules below concern rows alone.
  if (stacked) {
    p.with_layout(BodyLayout{BodyLayout::Column{}});
    return p;
  }
  // Buttons trail; extras alone lead; extras that share the bar lead with the buttons at the end.
  RowPlacement place = RowPlacement::End;
  if (extras && !buttons) place = RowPlacement::Start;
  if (extras && buttons && !own_bar) place = RowPlacement::Spread;
  p.with_layout(BodyLayout{BodyLayout::Row{false, place}});
  return p;
}

// Advances the time lock and returns the seconds until the next delay elapses, or nothing when
// none is left. With delays 1 and 2 and dt 0.5, a fresh slot reaches 0.5 and returns 0.5; the next
// frame reaches 1.0 and returns 1.0.
std::optional<double> arm(Arming& slot, const ArmingPass& pass, std::span<const double> delays) {
  // While a press is held the clock stands still until this longest delay has been reached, so
  // holding a press does not run out the lock.
  const double max = largest(delays).value_or(0.0);
  // Must be read before the slot's frame is overwritten below, or each pass would look like a
  // rerun.
  const bool same_frame = slot.tracking && pass.frame == slot.frame;
  // The count restarts for another dialog, a first use, an inactive pass or a skipped frame. The
  // same frame or the one right after it continues the count.
  if (slot.dialog != pass.dialog || !slot.tracking || !pass.active ||
      (pass.frame != slot.frame && pass.frame != slot.frame + 1)) {
    slot.armed_for = 0.0;
  }
  slot.tracking = true;
  slot.frame = pass.frame;
  slot.dialog = pass.dialog;
  // A rerun pass of the same frame adds nothing: a time-locked button would arm early.
  if (pass.active && !same_frame && !(pass.held && slot.armed_for < max)) slot.armed_for += pass.dt;
  std::optional<double> next;
  for (const double d : delays) {
    // Strictly greater matches the `<=` in clickable: a delay that has just elapsed already works
    // and needs no further wake-up.
    if (is_number(d) && d > slot.armed_for && (!next || d < *next)) next = d;
  }
  if (next) return *next - slot.armed_for;
  return std::nullopt;
}

// ---- Actions ----

tovrin_ui_widgets::buttons::icon_button::IconButton FooterAction::icon_button(bool enabled_override) const {
  tovrin_ui_widgets::buttons::icon_button::IconButton b(icon);
  b = std::move(b).label(label);
  // Tone, focusability and focus keeping are applied just when set, so an unset option leaves the
  // icon button's own default.
  if (tone) b = std::move(b).variant(Variant{Variant::Look{Emphasis::Ghost, *tone}});
  if (focusable) b = std::move(b).focusable(*focusable);
  if (keeps_focus) b = std::move(b).keeps_focus(*keeps_focus);
  // Whether it runs enabled is the showing scope's (`enabled`, or the override).
  (void)enabled_override;
  return b;
}

// ---- The bar ----

FooterBar::FooterBar(std::vector<FooterButton> buttons) {
  // The delays are copied out because run empties `content` before it shows the container, while
  // update and content_env still need them.
  for (const FooterButton& b : buttons) {
    if (b.arm_delay) arm_delays.push_back(*b.arm_delay);
  }
  content = std::move(buttons);
}

// The first `leading_count` actions form the leading group. A count beyond the list is accepted
// here and clamped in run.
FooterBar::FooterBar(std::vector<FooterAction> actions, std::size_t leading_count) : leading(leading_count) {
  content = std::move(actions);
}

Styled<FooterBarStyle> FooterBar::style(const FooterBarStyleKey& key, const StyleCx& cx) {
  FooterBarStyle s;
  // Padding and divider come together; without a divider the bar keeps the default block style.
  if (key.divider) {
    const float pad = cx.tokens().space.pad.control;
    s.block.pad = {pad, pad, pad, pad};
    s.divider = true;
  }
  return {s, false};
}

void FooterBar::update(gui::Ui& ui, Cx<FooterBar>& cx) {
  if (arm_delays.empty()) return;
  const auto running = window::host::running_pass(ui);
  // With no running pass or no memory the armed time is left as it was, so time locks do not
  // advance.
  if (!running || cx.memory() == nullptr) return;
  ArmingPass pass;
  pass.frame = running->frame;
  pass.dt = running->dt;
  pass.active = running->focused;
  pass.held = window::input::press_held(ui);
  pass.dialog = window::layers::running_dialog(ui);
  // The bar object is used up by each show, so the running count lives in kept memory under the
  // component's id.
  Arming& slot = cx.memory()->slot<tovrin_ui_contract::runtime::memory::KEPT, Arming>(cx.id());
  const std::optional<double> wait = arm(slot, pass, arm_delays);
  armed_for = slot.armed_for;
  // Asks for a frame when the next delay ends, so a button can unlock without any input arriving.
  if (wait) tovrin_ui_contract::widget::repaint_after(ui.ctx(), *wait);
}

void ArmedFor::write_key(const ArmedFor& v, KeySink sink) {
  // Writes the exact bit pattern in a fixed eight bytes, so even the smallest step in time gives a
  // different key.
  write_le(sink, std::bit_cast<std::uint64_t>(v.seconds), 8);
}

void FooterBar::content_env(BodyCx&, AppValues& values) const {
  // Without a time lock the armed time stays 0, which an absent value reads as: installing it
  // would only cost the content a fresh set every pass.
  if (!arm_delays.empty()) values.set(ArmedFor{armed_for});
}

void FooterBar::paint(PaintUi& p, Cx<FooterBar>& cx) const {
  if (!cx.style().divider) return;
  const auto look = rule_look(*p.tokens().tokens, RuleKind::Divider);
  // Stays empty when the look is not a plain line; the geometry then assumes one pixel.
  std::optional<float> width;
  if (const auto* line = std::get_if<RuleLine>(&look.kind)) width = line->width;
  const float ppp = p.ui().painter().pixels_per_point();
  const auto [t, below] = divider_geometry(width, ppp);
  (void)t;
  const gui::Rect r = p.rect();
  // Half the thickness below the top edge, so the line lies within the bar instead of straddling
  // its edge.
  const float y = r.min.y + below;
  p.ui().painter().add(Rule::shapes(look, {r.min.x, y}, {r.max.x, y}, ppp));
}

void FooterBar::access(Access& a, Cx<FooterBar>& cx) const {
  // A label given by the caller wins; the stock name fills in for an unlabelled bar.
  if (!cx.label().empty()) return;
  const auto w = cx.env().words().set<words::SectionWords>();
  a.name.kind = tovrin_ui_contract::runtime::access::Name::Text{w->footer_bar_actions.text(cx.env().words())};
}

FooterOutput FooterBar::show_footer(gui::Ui& ui) && { return run(ui, nullptr).first; }

std::pair<FooterOutput, bool> FooterBar::show_footer_with(gui::Ui& ui,
                                                          absl::FunctionRef<void(gui::Ui&, BodyCx&)> extras) && {
  // The callback is borrowed by address, which is enough because run finishes with it before
  // returning. The returned flag tells whether it was called.
  return run(ui, &extras);
}

std::pair<FooterOutput, bool> FooterBar::run(gui::Ui& ui, const absl::FunctionRef<void(gui::Ui&, BodyCx&)>* extras) {
  // Content and settings are taken into locals first: the bar itself moves into a slot further
  // down, and the body must not read the moved-from members.
  Content shown_content = std::exchange(content, Content{Empty{}});
  const std::size_t lead = leading;
  const bool stack = stacked;
  const bool enter = routes_enter;
  const bool has_buttons = std::holds_alternative<std::vector<FooterButton>>(shown_content);
  props = footer_props(stack, own_bar, has_buttons, extras != nullptr);
  // Action groups sit at the two edges.
  if (std::holds_alternative<std::vector<FooterAction>>(shown_content) && !stack) {
    props.with_layout(BodyLayout{BodyLayout::Row{false, RowPlacement::Spread}});
  }
  bool extras_ran = false;
  const auto run_extras = [&](gui::Ui& in, BodyCx& b) {
    if (extras == nullptr) return;
    (*extras)(in, b);
    extras_ran = true;
  };

  const auto body = [&](gui::Ui& in, BodyCx& b) -> Shown {
    Shown shown;
    if (auto* actions = std::get_if<std::vector<FooterAction>>(&shown_content)) {
      const std::size_t n = actions->size();
      // Clamped so that a leading count larger than the list cannot run past its end. With 5
      // actions and 2 leading, the groups show 0, 1 and then 4, 3, 2.
      const std::size_t l = std::min(lead, n);
      if (extras != nullptr) {
        run_extras(in, b);
        show_action_range(in, *actions, 0, l, false, shown);
        Row trailing = trailing_row();
        (void)std::move(trailing).show(in, [&](gui::Ui& r, BodyCx&) { show_action_range(r, *actions, l, n, true, shown); });
      } else if (l > 0) {
        (void)Row().show(in, [&](gui::Ui& r, BodyCx&) { show_action_range(r, *actions, 0, l, false, shown); });
        (void)Row().show(in, [&](gui::Ui& r, BodyCx&) { show_action_range(r, *actions, l, n, true, shown); });
      } else {
        show_action_range(in, *actions, 0, n, true, shown);
      }
      // The trailing group was shown backwards, so the responses are put back into the order of
      // the caller's list.
      std::stable_sort(shown.responses.begin(), shown.responses.end(),
                       [](const auto& a, const auto& b2) { return a.first < b2.first; });
      return shown;
    }
    auto* buttons = std::get_if<std::vector<FooterButton>>(&shown_content);
    if (buttons == nullptr) {
      run_extras(in, b);
      return shown;
    }
    absl::InlinedVector<FooterRole, 6> roles;
    for (const FooterButton& fb : *buttons) roles.push_back(fb.role);
    const auto os = window::host::os(in);
    LoopFacts f;
    const window::focus::InScope focus = window::focus::in_open_scope(in);
    const std::optional<gui::Id>& scope = focus.scope;
    const std::optional<bool>& inside = focus.inside;
    f.keys_allowed = focus.keys_free;
    const auto modal = window::layers::modal_drawing(in);
    f.top_modal = modal && window::layers::is_top_modal(in, *modal);
    f.mac = os == tovrin_host::target::Os::MacOs;
    const Env env = b.env != nullptr ? *b.env : Env::of(in);
    // Reads the value that content_env installs; a bar without time locks installs none and gets
    // 0.
    f.armed = env ? env.get<ArmedFor>().seconds : 0.0;
    f.default_index = default_button(*buttons, f.armed);
    f.secondary = env ? env.get<SecondaryEmphasis>().value : SecondaryLook::Outline;
    f.sizing = in.is_sizing_pass();
    const Order order = display_order(roles, os == tovrin_host::target::Os::Windows, stack);
    if (extras != nullptr) {
      // Extras are shown ahead of the buttons, which go into a row of their own that fills the
      // remaining width.
      run_extras(in, b);
      Row trailing = trailing_row();
      (void)std::move(trailing).show(in, [&](gui::Ui& r, BodyCx& rb) { button_loop(r, rb, *buttons, order, stack, f, shown); });
    } else {
      button_loop(in, b, *buttons, order, stack, f, shown);
    }
    // Enter presses the default button if nothing else was activated and focus is inside the open
    // scope or, when that is unknown, the scope is the top modal. Taking the confirm key comes
    // last in the chain, so the press is not used up when an earlier condition fails.
    if (enter && !shown.activated && !f.sizing && !b.measuring && f.default_index && scope &&
        (inside.value_or(false) || (!inside && window::layers::is_top_modal(in, *scope))) &&
        window::input::take_untaken_confirm(in)) {
      shown.activated = f.default_index;
    }
    return shown;
  };

  // From here on `this` is moved from; the body works on the locals captured above.
  std::optional<FooterBar> slot(std::move(*this));
  auto out = contract::show_container(slot, ui, body);
  Shown shown = out.inner ? std::move(*out.inner) : Shown{};
  // A container that did not run reports no activation, drop or response.
  if (!out.ran()) shown = Shown{};
  FooterOutput o{shown.activated, shown.drop_hint, {}, out.response, shown.dropped, {}};
  // The indices can be dropped because the list is sorted: entry k belongs to action k. Button
  // bars add no entries, so theirs stays empty.
  for (auto& [i, r] : shown.responses) o.responses.push_back(std::move(r));
  // Modifiers are noted just for a pass with an activation or a drop; otherwise they stay at their
  // default.
  if (o.activated || o.dropped) o.mods = window::input::note_press(ui);
  return {std::move(o), extras_ran};
}

}  // namespace tovrin_ui_panels::sections::footer
