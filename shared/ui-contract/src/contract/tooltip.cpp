/*
 * Decides whether a component's tooltip shows, with what text, where and when, and hosts it as an
 * overlay layer. The report function turns a finished component run into Facts and hands them to
 * run, which picks a target with choose, composes text with tip_text and lets decide work out the
 * next state from the stored one. Two records carry over between passes: a TipState for the
 * component, and a Grace that the tips of a context share. The memory stage is written back before
 * the layer is forgotten or hosted. TipText is the small component drawn inside the layer when no
 * custom content is given.
 */
#include "tovrin_ui_contract/contract/tooltip.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/overlay/host.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access/patch.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

TOVRIN_UI_CONTRACT_SOURCE(tovrin_ui_contract::contract::tooltip::TipText);

namespace tovrin_ui_contract::contract::tooltip {

namespace {

using runtime::overlay::Rank;

// A validity message gives its text only when it is no word to translate.
std::optional<std::string> message_text(const props::Label& label) {
  // An empty label and a null shared text both give an empty string, which still counts as a
  // value. The nullopt at the end means there is no text at all, and tip_text passes that on as it
  // is.
  if (label.empty()) return std::string();
  if (const auto* s = label.static_text()) return std::string(*s);
  if (const auto* s = label.shared_text()) return *s ? **s : std::string();
  return std::nullopt;
}

// Name and index must both match, so a search without an index finds only a member that has none.
// The result points into the span and lives no longer than the caller's members.
const Member* member_with(std::span<const Member> members, std::string_view name, std::optional<std::uint64_t> index) {
  for (const Member& m : members) {
    if (m.name == name && m.index == index) return &m;
  }
  return nullptr;
}

// Gives 0 on macOS and 1 elsewhere; text_of turns the number into the flag that the chord's
// display takes.
std::uint8_t key_style_of(const gui::Context& ctx) {
  return runtime::windows::shell::os_of(ctx) != tovrin_host::target::Os::MacOs ? 1 : 0;
}

// True when at least one menu that is not exiting is open and none of those menus holds the
// centre. With a menu and its submenu both open, a tip anchored inside either one is not blocked.
// With no entries or no open menu the answer is false.
bool menu_open_elsewhere(const gui::Context& ctx, gui::Pos2 centre) {
  // The open entries of the last complete pass; a fading one counts no more.
  bool any = false;
  bool holds = false;
  const auto entries = runtime::overlay::family_in(ctx, runtime::toolkit::pass::current_viewport(ctx));
  if (!entries) return false;
  for (const auto& e : *entries) {
    if (e.kind != runtime::overlay::OwnerClass::Menu || e.exiting) continue;
    any = true;
    if (runtime::overlay::holds(e.rect, centre)) holds = true;
  }
  return any && !holds;
}

// The anchor is the pointer only when the chosen spec asks for it; a null spec, as with text taken
// from a label or command, anchors to the chosen rectangle.
overlay::props::Overlay tip_overlay(const Chosen& chosen) {
  overlay::props::Overlay o;
  o.dismiss.on_opener_gone = true;
  o.dismiss.on_commands = true;
  o.dismiss.outside = overlay::props::Outside::Note;
  overlay::place_request::Anchored a;
  a.anchor = chosen.spec != nullptr && chosen.spec->at_pointer ? overlay::place_request::Anchor::pointer()
                                                               : overlay::place_request::Anchor::rectangle(chosen.rect);
  a.side = overlay::place_request::Side::Below;
  o.place.kind = a;
  o.max_size.kind = overlay::place_request::SizeMode::Fraction{0.4F, 1.0F};
  o.opacity = 1.0F;
  o.motion = {};
  o.scroll = true;
  o.reports = true;
  o.report_kind = gui::access::HasPopup::Dialog;
  o.rank = Rank::tooltip();
  o.kind = runtime::overlay::OwnerClass::PassivePopup;
  return o;
}

}  // namespace

// Both ids derive from the component's id with different suffixes, so the layer and the stored
// state are found again in the next pass without any table and do not collide with each other.
gui::Id tip_layer_id(gui::Id component) { return component.with("tooltip.layer"); }
gui::Id tip_state_key(gui::Id component) { return component.with("tooltip.state"); }

// A disabled component shows its disabled text only if one is given; otherwise the main text
// serves for both states.
std::string resolve_spec(const runtime::env::Env& env, const TooltipSpec& spec, bool enabled) {
  if (!enabled && !spec.disabled.empty()) return env.text_of(spec.disabled);
  return env.text_of(spec.main);
}

// Without a command or a chord the text comes back unchanged. With the text "Save" and a chord
// displayed as Ctrl+S the result is "Save (Ctrl+S)".
std::string text_of(const std::optional<CommandTip>& command, std::uint8_t key_style, std::string text) {
  if (!command || !command->chord) return text;
  text += " (";
  text += command->chord->display_key_with(key_style != 0, std::nullopt, false);
  text += ")";
  return text;
}

// The order of the cases is the priority: a hovered member with a spec, then the member tip, then
// the focused part while focus is shown, and last the component itself. Among hovered members the
// first in the list wins, so the order of the members matters.
Chosen choose(const Facts& f) {
  const bool press = f.pressed;
  for (const Member& m : f.members) {
    if (m.spec == nullptr || !m.sensed || !m.hovered) continue;
    Chosen c{m.target(), m.spec, m.rect, true, press};
    // The press of the whole component is replaced by the member tip's own press when both name
    // the same target.
    if (f.member_tip && f.member_tip->target == c.target) c.pressed = f.member_tip->pressed;
    return c;
  }
  if (f.member_tip) return {f.member_tip->target, &f.member_tip->spec, f.member_tip->rect, true, f.member_tip->pressed};
  if (f.focused_part && f.focus_shown) {
    const Member* m = member_with(f.members, f.focused_part->first, f.focused_part->second);
    if (m != nullptr && m->spec != nullptr && m->sensed) return {m->target(), m->spec, m->rect, f.focus_shown, press};
  }
  // The spec may be null here. That does not mean there is no tip, since tip_text can still draw
  // on a label or a command for the component target.
  return {Target{}, f.tooltip, f.rect, f.focus_shown || f.hovered, press};
}

// A nullopt result means no tip is wanted. A target other than the component has only its spec to
// draw on, while the component goes on to validity, command and label.
std::optional<std::string> tip_text(const runtime::env::Env& env, const Facts& f, const Chosen& chosen,
                                    std::uint8_t key_style) {
  if (chosen.target.kind != Target::Kind::Component) {
    if (chosen.spec == nullptr) return std::nullopt;
    return resolve_spec(env, *chosen.spec, f.enabled);
  }
  // A validity message marked as a tip replaces everything below it, including an explicit tooltip
  // and the command's chord.
  if (f.validity && f.validity->tip) return message_text(f.validity->text);

  std::optional<std::string> d;
  if (f.command && f.command->description && !f.command->description->empty()) d = std::string(*f.command->description);
  std::optional<std::string> t;
  // The first matching source gives the title. An explicit tooltip wins even with auto_tips_off,
  // which only cuts off the tip label and the plain label. It leaves d alone, so a command's
  // description can still show.
  if (f.tooltip != nullptr) {
    t = resolve_spec(env, *f.tooltip, f.enabled);
  } else if (f.auto_tips_off) {
  } else if (f.tip_label) {
    t = std::string(*f.tip_label);
  } else if (!f.label.empty()) {
    bool serves = !f.shows_label;
    // A label already visible on the component is repeated in the tip only if label_tip asks for
    // it, or if it is needed as the title above a command's description and the command does not
    // want its hint alone.
    if (f.shows_label) serves = f.label_tip || (d && f.command && !f.command->hint_alone);
    if (serves) t = std::string(f.label);
  }
  if (!t && !d) return std::nullopt;
  // With no title the description moves up to the first line and takes the chord. With both, a
  // title "Save", a chord Ctrl+S and a description "Writes the file" give "Save (Ctrl+S)", a line
  // break, then "Writes the file".
  if (!t) return text_of(f.command, key_style, *d);
  std::string out = text_of(f.command, key_style, *t);
  if (d) {
    out += "\n";
    out += *d;
  }
  return out;
}

Timing decide(const TipState& stored_in, const Target& target, double now, bool wanting, bool pressed, bool blocked,
              bool instant, const Grace& grace) {
  TipState stored = stored_in;
  // A new target starts from nothing. Clearing wanting makes the delay count from now, and
  // clearing dismissed lets the new target show a tip although the last one was pressed away.
  if (!(stored.target == target)) {
    stored.wanting = false;
    stored.visible = false;
    stored.dismissed = false;
    stored.target = target;
  }
  const double delay = instant ? 0.0 : SHOW_DELAY;
  bool suppressed = wanting ? (pressed || stored.dismissed) : pressed;
  if (!suppressed) suppressed = blocked;
  // A press while the tip is wanted latches: the tip stays away after the button is released,
  // until the pointer or focus leaves and wanting turns false, or the target changes.
  const bool dismissed = wanting && (pressed || stored.dismissed);
  const double since = stored.wanting ? stored.since : now;
  const double show_at = since + delay;
  Timing out;
  // An open grace period skips the rest of the delay but never a suppression.
  out.visible = wanting && !suppressed && (now >= show_at || grace.open_at(now));
  // A repaint is asked for only when time alone holds the tip back. A blocked or dismissed tip
  // would gain nothing from waking up.
  if (wanting && !suppressed && !out.visible && show_at > now) out.repaint_after = show_at - now;
  // The visible flag was cleared above on a change of target, so moving from one member to another
  // does not count as going away.
  out.went_away = stored.visible && !out.visible;
  out.state.wanting = wanting;
  out.state.since = wanting ? since : stored.since;
  out.state.target = stored.target;
  out.state.visible = out.visible;
  out.state.dismissed = dismissed;
  return out;
}

void run(const gui::Context& ctx, const runtime::env::Env& env, gui::Id component, gui::LayerId owner, const Facts& facts,
         std::optional<run::TooltipContent> custom) {
  const Chosen chosen = choose(facts);
  const bool component_target = chosen.target.kind == Target::Kind::Component;
  // Only a hovered component asks for its text, so the others never read the shell.
  std::optional<std::optional<std::string>> text_cache;
  // The outer optional says whether the text was worked out yet, the inner one whether there is
  // any, so a missing text is not composed twice.
  auto text = [&]() -> const std::optional<std::string>& {
    if (!text_cache) text_cache = tip_text(env, facts, chosen, key_style_of(ctx));
    return *text_cache;
  };
  // Custom content belongs to the component's own target. When a member is chosen instead, its
  // spec gives the text.
  const bool has_custom = component_target && custom.has_value();
  const bool wanting = chosen.hover && (has_custom || text().has_value());

  const gui::Id key = tip_state_key(component);
  // Most components want no tip and keep none: they stage nothing.
  using Kept = runtime::memory::Wrapped<runtime::memory::TRANSIENT, TipState>;
  if (!wanting && !runtime::toolkit::memory::contains(ctx, runtime::toolkit::memory::key_of<Kept>(key))) return;
  auto stage = runtime::memory::MemoryStage::open_after(ctx, key, component);
  std::optional<TipState> kept = stage.take<TipState>(key);
  if (!wanting && !kept) {
    std::move(stage).write_back();
    return;
  }
  const double now = runtime::frame::clock(ctx);
  // The chosen rectangle is in the owner layer's coordinates, while menus and the overlay host are
  // given screen positions, so the layer's transform is applied first.
  const gui::Rect screen_rect =
      runtime::toolkit::areas::transform_of(ctx, owner).value_or(gui::TSTransform{}).apply(chosen.rect);
  const bool blocked = menu_open_elsewhere(ctx, screen_rect.center()) || runtime::pointer::press_captured(ctx) ||
                       runtime::drag::running(ctx);
  // This is a copy, so the grace written further down when this tip goes away cannot affect the
  // decision made in this pass.
  const Grace grace = runtime::pass_state::with<Grace>(ctx, [](Grace& g) noexcept { return g; });
  const bool instant = chosen.spec != nullptr && chosen.spec->instant;
  const Timing t = decide(kept.value_or(TipState{}), chosen.target, now, wanting, chosen.pressed, blocked, instant, grace);
  if (t.repaint_after) {
    runtime::toolkit::repaint::request_after(ctx, runtime::toolkit::pass::current_viewport(ctx), *t.repaint_after);
  }
  if (t.went_away) runtime::pass_state::with<Grace>(ctx, [&](Grace& g) noexcept { g = Grace{true, now}; });

  const gui::Id layer = tip_layer_id(component);
  const runtime::motion::Presence p = runtime::motion::layer_presence(
      ctx, layer, component, env.inherited().motion,
      std::min(env.inherited().motion_mode, runtime::motion::MotionLevel::Off), t.visible,
      runtime::motion::AnimSpec{});
  const bool present = p.shown;
  // Nothing is left to remember once the tip is unwanted, undismissed and done fading, so the
  // state is not set again and the layer is forgotten.
  if (!t.visible && !t.state.dismissed && !wanting && !present) {
    std::move(stage).write_back();
    overlay::host::forget_layer(ctx, layer, component);
    return;
  }
  stage.shown<TipState>(key) = t.state;
  std::move(stage).write_back();
  if (!present) {
    overlay::host::forget_layer(ctx, layer, component);
    return;
  }

  // The request holds a pointer to this object, so it must stay alive until the host call returns.
  const overlay::props::Overlay o = tip_overlay(chosen);
  overlay::host::LayerRequest request;
  request.anchor = screen_rect;
  request.id = layer;
  request.layer = owner.id;
  request.overlay = &o;
  request.environment = env;
  request.presence = p.progress;
  request.fading = !t.visible;
  (void)overlay::host::host(ctx, request, [&](gui::Ui& ui) {
    if (has_custom) {
      (*custom)(ui);
      return;
    }
    // After the pointer has left, wanting was settled without asking for the text, so a fading
    // layer may compose it here for the first time. If there is none, nothing is put into the
    // layer.
    if (!text()) return;
    const gui::Id text_id = layer.with("text");
    (void)TipText(*text()).id(text_id).show(ui);
    // Links the tip's text to the component as its description for assistive technology. A
    // member's tip gets no such link here.
    if (component_target) {
      runtime::toolkit::access::patch::write_label_patch(
          ctx, runtime::toolkit::access::patch::DescribedBy{component, text_id});
    }
  });
}

void report(const contract::run::RunRecord& r, const gui::Ui& ui, const runtime::env::Env& env) {
  // Sizing passes are left out, so measuring a component neither starts a delay nor shows a layer.
  if (r.sizing || ui.is_sizing_pass() || r.pass == nullptr || r.run_facts == nullptr) return;
  const CxCore& core = r.pass->core();
  if (!core.response) return;
  const contract::run::RunFacts& rf = *r.run_facts;
  Facts f;
  if (rf.tooltip) f.tooltip = &*rf.tooltip;
  f.hovered = core.response->hovered();
  f.rect = core.response->rect();
  // A click that has just completed also counts as a press, so the tip is dismissed even if press
  // and release fall in the same pass.
  f.pressed = core.response->is_pointer_button_down_on() || core.clicked;
  f.label = rf.label;
  f.enabled = rf.enabled;
  f.shows_label = r.pass->shows_label();
  // Text that was cut short on the component is offered in full as its tip. This view and the
  // others in Facts borrow from the run, so they must be used before the run's data goes away.
  if (core.paint.elided_text) f.tip_label = std::string_view(*core.paint.elided_text);
  if (rf.command) {
    CommandTip c;
    if (rf.command->hint && !rf.command->hint->empty()) c.description = std::string_view(*rf.command->hint);
    c.chord = rf.command->chord;
    c.hint_alone = rf.command->hint_alone;
    f.command = c;
  }
  f.custom = r.tooltip != nullptr && r.tooltip->has_value();
  std::optional<contract::run::TooltipContent> custom;
  // The exchange empties the caller's slot, so the custom content is handed over once.
  if (f.custom) custom = std::exchange(*r.tooltip, std::nullopt);
  tooltip::run(r.ctx, env, r.id, ui.layer_id(), f, std::move(custom));
}

// ---- The tip's text ----

style::cache::Styled<TipTextStyle> TipText::style(const TipTextKey&, const style::cx::StyleCx& cx) {
  TipTextStyle s;
  const auto& t = cx.tokens();
  const float gap = t.space.gap.inline_;
  s.block.pad = {gap, gap, 0.0F, 0.0F};
  // The least height is the scaled hit slop less the groove, held at zero or above before the
  // extra is added. At scale 1, a slop of 24, a groove of 4 and an extra of 0 give 20; a slop of 2
  // would give 0, not -2.
  s.block.min_height = std::max(cx.scale() * t.size.hit.slop - t.size.groove, 0.0F) + cx.size_extra();
  s.block.further[0] = t.size.pointer_tip.y;
  return {s, false};
}

namespace {

// Wrapped at a given width; one piece per line of its own without one.
primitives::text::TextRun tip_run(const std::string& text, bool wraps) {
  primitives::text::TextRun run;
  run.spans.push_back(style::span::Span::owned(text));
  run.role = primitives::text::role::LABEL;
  run.overflow = wraps ? primitives::text::overflow::WRAP : primitives::text::overflow::SINGLE_LINE;
  return run;
}

// Null when the environment or its tokens are missing. In that case measure reports no size and
// paint draws nothing.
const tovrin_ui_contract::runtime::theme::tokens::UiTokens* tip_tokens(const gui::Ui& ui) {
  const runtime::env::Env env = runtime::env::Env::of(ui);
  if (!env || !env.inherited().tokens || !env.inherited().tokens->tokens) return nullptr;
  return env.inherited().tokens.get();
}

}  // namespace

gui::Vec2 TipText::measure(MeasureCx<TipText>& m) const {
  const auto* tokens = tip_tokens(m.ui);
  if (tokens == nullptr) return {};
  primitives::draw::SharedNotes notes;
  const primitives::draw::Draw draw{m.ui.painter(), notes, *tokens};
  // The measure step adds the style's padding and least height around the text.
  const auto& pad = m.style().block.pad;
  // The text gets what is left after the side padding: a room of 200 with a padding of 8 on each
  // side leaves 184. Without a given width the text is not wrapped, and its natural width becomes
  // the tip's width.
  const float width = m.room.width ? *m.room.width - pad[0] - pad[1] : std::numeric_limits<float>::infinity();
  const bool wraps = std::isfinite(width);
  // Padding wider than the room would give a negative width, so a finite width is held at zero.
  const auto laid = draw.layout(tip_run(text, wraps), wraps ? std::max(width, 0.0F) : width);
  const float height = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
  return {laid.width(), height};
}

void TipText::paint(gui::Ui& ui, Cx<TipText>& cx) const {
  const auto* tokens = tip_tokens(ui);
  if (tokens == nullptr) return;
  primitives::draw::SharedNotes notes;
  const primitives::draw::Draw draw{ui.painter(), notes, *tokens};
  const gui::Rect r = cx.rect();
  draw.surface(r, style::surface::SurfaceKind::Tooltip, style::surface_shapes::Corners::All);
  const gui::Rect inner = cx.content_rect();
  // The tip stands on the panel surface: its text takes the normal ink, which reads on it.
  primitives::text::TextRun run = tip_run(text, true);
  run.colour = runtime::theme::color::premultiply(tokens->tokens->color.text.normal);
  const auto [laid, at] = draw.place_text(inner, run);
  draw.galley(laid, at);
}

}  // namespace tovrin_ui_contract::contract::tooltip
