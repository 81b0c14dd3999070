/*
 * Paints one component in fixed layers: surface, part highlights, own drawing, focus ring, nested
 * content, then whatever goes on top. paint_phase at the end drives the helpers above it and hands
 * each component a PaintUi to draw through. They share the CxCore, whose fade token and paint
 * record carry the veil, the first baseline and the elided text from one step to the next. A
 * veiled component's drawing is bracketed by fade and unfade, which lay a half-transparent sheet
 * over what was painted between them. Text painted ahead of its surface leaves a slot in a
 * per-thread list, and paint_surface later fills that slot.
 */
#include "tovrin_ui_contract/contract/steps/paint.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/contract/steps/access.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "contract/run/bar.hpp"
#include "contract/steps/steps.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "contract/steps/text_surface.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/text_adapter.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "runtime/toolkit/shapes.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/style/surface.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::contract::steps {

namespace paint {

namespace {

using tovrin_theme::stateful::Flags;

[[noreturn]] void fatal_paint_record_borrowed() {
  std::fputs("the paint record was borrowed twice\n", stderr);
  std::abort();
}

// Exclusive use of the core's paint record for one write.
class PaintRecordGuard {
 public:
  // Only one guard may live on a record at a time, and a second one ends the process. Keep each
  // guard's scope short and call nothing inside it that takes another.
  explicit PaintRecordGuard(PaintRecord& r) : r_(&r) {
    if (r_->borrowed) fatal_paint_record_borrowed();
    r_->borrowed = true;
  }
  ~PaintRecordGuard() { r_->borrowed = false; }
  PaintRecordGuard(const PaintRecordGuard&) = delete;
  PaintRecordGuard& operator=(const PaintRecordGuard&) = delete;
  PaintRecord* operator->() const { return r_; }

 private:
  PaintRecord* r_;
};

gui::Rect paint_rect_of(const gui::Rect& r) { return r; }

gui::Rect rect_from_hit(const tovrin_behavior::geom::Rect& r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

// Null means an empty environment or one without tokens; the painting steps then draw nothing, and
// fade keeps its token's initial colour.
const tovrin_theme::tokens::Tokens* paint_tokens(const runtime::env::Env& env) {
  if (!env || !env.inherited().tokens) return nullptr;
  return env.inherited().tokens->tokens.get();
}

// A core without facts counts as enabled.
bool paint_enabled(const CxCore& core) { return core.facts == nullptr || core.facts->enabled; }

// The focus bits as the state step sets them, else as the focus module reports them.
std::uint32_t paint_flags(CxCore& core) {
  // Bits are only added here, so a focus bit the state step has set stays even when the focus
  // module reports no focus.
  std::uint32_t bits = core.state_flags;
  const FocusCache& focus = cx::focus_facts(core);
  if (focus.focused) bits |= Flags::FOCUSED;
  if (focus.focused && focus.visible) bits |= Flags::FOCUS_VISIBLE;
  return bits;
}

// The state a veiled component paints in is its ordinary one. The amounts the state step animates
// carry the look from rest toward hover, press and on.
primitives::draw::LookState paint_look_state(CxCore& core) {
  primitives::draw::LookState s;
  s.flags = Flags{paint_flags(core)};
  s.mix = {core.steps.hover, core.steps.press, core.steps.on};
  // The order decides which state wins: disabled over pressed, pressed over hovered. A captured
  // press counts as pressed even while down_on is false.
  if (!paint_enabled(core) && !core.veiled) {
    s.state = tovrin_theme::stateful::STATE_DISABLED;
  } else if (core.states.down_on || core.press.captured) {
    s.state = tovrin_theme::stateful::STATE_PRESSED;
  } else if (core.states.hovered) {
    s.state = tovrin_theme::stateful::State::Hovered;
  }
  return s;
}

// The outline a ring follows for a recorded hit shape; none when the shape has no ring form.
std::optional<tovrin_ui_contract::style::focus_ring::Outline> outline_of(const tovrin_behavior::hit::HitShape& shape,
                                                          gui::Rect rect) {
  using H = tovrin_behavior::hit::HitShape;
  if (std::holds_alternative<H::Circle>(shape.kind)) {
    // The circle fits the shorter side: a 40 by 24 rectangle gives a radius of 12 around its
    // centre.
    return tovrin_ui_contract::style::focus_ring::CircleOutline{rect.center(), std::min(rect.width(), rect.height()) / 2.0F};
  }
  // The polygon's points are used as recorded; the rectangle plays no part in them.
  if (const auto* p = std::get_if<H::Polygon>(&shape.kind)) {
    tovrin_ui_contract::style::focus_ring::Polygon poly;
    poly.points.reserve(p->points.size());
    for (const auto& q : p->points) poly.points.push_back({q.x, q.y});
    return poly;
  }
  return tovrin_ui_contract::style::focus_ring::RoundedRect{rect, {}};
}

}  // namespace

std::size_t next_shape(const gui::Ui& ui) { return runtime::toolkit::shapes::count(ui.ctx(), ui.layer_id()); }

// Halves all four channels, alpha included, rounding to nearest: 255 gives 127.5 + 0.5 = 128, and
// 0 stays 0. An opaque fill therefore becomes a sheet that lets about half of the drawing through.
gui::Color32 veil_color(gui::Color32 fill) {
  const auto half = [](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(static_cast<float>(c) * 0.5F + 0.5F), 0, 255));
  };
  return {half(fill.r), half(fill.g), half(fill.b), half(fill.a)};
}

// Opens a veil bracket and adds no shape itself. The token is stored in the core as well as
// returned, because PaintUi copies it from there, so the call has to come before the PaintUi is
// built.
FadeToken fade(gui::Ui& ui, const runtime::env::Env& env, CxCore& core) {
  FadeToken token;
  if (!core.veiled) {
    core.fade = token;
    return token;
  }
  token.layer = ui.layer_id();
  const UnderVeil* under = env ? env.inherited().values.find<UnderVeil>() : nullptr;
  // Covered means a veiled ancestor on the same layer will lay its sheet over this component too,
  // and a second sheet would dim it twice. On a different layer the ancestor's sheet does not
  // count, so the component veils itself.
  token.state = under != nullptr && under->layer == token.layer ? VeilState::Covered : VeilState::Pending;
  // The index the next shape will get; unfade compares against it to see whether anything was
  // painted.
  token.start = next_shape(ui);
  if (const auto* tokens = paint_tokens(env)) {
    token.color = style::surface::surface_style(*tokens, style::surface::SurfaceKind::Background).fill;
  }
  core.fade = token;
  return token;
}

void unfade(gui::Ui& ui, CxCore& core, const FadeToken& token) {
  core.fade.state = VeilState::None;
  // No sheet is added when an ancestor's covers this one, when the layer has changed, or when the
  // bracket painted nothing.
  if (token.state != VeilState::Pending || ui.layer_id() != token.layer || next_shape(ui) == token.start) return;
  PaintRecordGuard record(core.paint);
  // A component can close two brackets, one around paint and one around paint_over. The earlier
  // sheet is blanked before the new one is added, so the first drawing is dimmed once and not
  // twice.
  if (record->veil) {
    (void)ui.ctx().repaint_shape(token.layer, *record->veil, gui::ClippedShape{ui.clip_rect(), gui::Shape{}});
  }
  // The sheet fills the current clip rectangle, so the caller must restore its own clip only after
  // this call, or the sheet would spread beyond the component.
  const gui::ShapeIdx at =
      ui.painter().add(gui::Shape::rect_filled(ui.clip_rect(), record->veil_radius, veil_color(token.color)));
  record->veil = at.index;
}

namespace {

// The text slots of the pass; a run's entry is found by its core, its component and the pass.
struct TextSlot {
  // Compared by address and never dereferenced; the component id and the pass number guard against
  // a later core at the same address.
  const CxCore* core = nullptr;
  gui::Id id{};
  std::uint64_t pass = 0;
  gui::LayerId layer{};
  std::size_t slot = 0;
};
thread_local std::vector<TextSlot> TEXT_SLOTS;

std::uint64_t slot_pass(const gui::Context& ctx) {
  return runtime::toolkit::pass::pass_nr(ctx, runtime::toolkit::pass::current_viewport(ctx));
}

}  // namespace

void keep_text_slot(const CxCore& core, gui::LayerId layer, std::size_t slot) {
  const std::uint64_t pass = slot_pass(core.ctx);
  const gui::Id id = apply::component_id(core);
  // Drops what other passes left behind and any earlier slot of the same run, so the list does not
  // grow from pass to pass and a run has one slot at most: the last it kept.
  std::erase_if(TEXT_SLOTS, [&](const TextSlot& t) { return t.pass != pass || (t.core == &core && t.id == id); });
  TEXT_SLOTS.push_back({&core, id, pass, layer, slot});
}

// Hands a slot out once, since a second surface would overwrite the first. The layer must match
// because a shape index means something only within its own layer.
std::optional<std::size_t> take_text_slot(const CxCore& core, gui::LayerId layer) {
  if (TEXT_SLOTS.empty()) return std::nullopt;
  const std::uint64_t pass = slot_pass(core.ctx);
  const gui::Id id = apply::component_id(core);
  for (auto it = TEXT_SLOTS.begin(); it != TEXT_SLOTS.end(); ++it) {
    if (it->core != &core || it->id != id || it->pass != pass || it->layer != layer) continue;
    const std::size_t slot = it->slot;
    TEXT_SLOTS.erase(it);
    return slot;
  }
  return std::nullopt;
}

// Without a surface look or tokens nothing is painted, and a text slot that was kept stays
// untaken.
void paint_surface(gui::Ui& ui, const runtime::env::Env& env, CxCore& core, const style::look::StyleView& style) {
  const style::look::SurfaceLook* look = style.surface();
  const auto* tokens = paint_tokens(env);
  if (look == nullptr || tokens == nullptr) return;
  // Saved for unfade, which has no style at hand and needs the radius to round the sheet like the
  // surface.
  if (core.veiled) core.paint.veil_radius = look->radius;
  // One list for every surface of the thread: a steady pass paints its surfaces without allocating.
  thread_local std::vector<gui::Shape> surface_shapes;
  surface_shapes.clear();
  primitives::draw::append_surface_look_shapes(surface_shapes, *tokens, *look, paint_look_state(core),
                                               paint_rect_of(core.rect), core.mirrored,
                                               ui.painter().pixels_per_point());
  style::surface_shapes::fit_to_frame(ui.ctx(), ui.layer_id(), surface_shapes);
  const gui::Painter painter = ui.painter();
  // A text of the component was painted already: its surface goes into the slot beneath it.
  if (const auto slot = take_text_slot(core, ui.layer_id()); slot && !surface_shapes.empty()) {
    if (surface_shapes.size() == 1) {
      painter.set(gui::ShapeIdx{ui.layer_id(), *slot}, std::move(surface_shapes.front()));
    } else {
      // A slot holds a single shape, so several are wrapped in one list shape. surface_shapes is
      // passed without a move and so keeps its storage for the next surface.
      painter.set(gui::ShapeIdx{ui.layer_id(), *slot}, gui::Shape{gui::shape::List{surface_shapes}});
    }
    surface_shapes.clear();
    return;
  }
  // With no slot to fill, the shapes are appended in order, beneath everything the component
  // paints after this.
  for (gui::Shape& s : surface_shapes) painter.add(std::move(s));
  surface_shapes.clear();
}

void paint_part_layers(gui::Ui& ui, const runtime::env::Env& env, CxCore& core) {
  if (core.layer_parts.empty()) return;
  const auto* tokens = paint_tokens(env);
  if (tokens == nullptr) return;
  const style::look::StateColors look = style::paint::state_layer_look(*tokens);
  const std::uint8_t radius = style::surface::radius_byte(tokens->shape.radius.sm);
  const gui::CornerRadius corners{radius, radius, radius, radius};
  for (const PartRef& part : core.layer_parts) {
    const cx::PartState st = cx::part_state_lit(core, part, false);
    const gui::Color32 c = look.resolve(st.mode, Flags{st.flags}, tovrin_theme::stateful::Mix{st.hover, st.press, st.on});
    // A part whose resolved colour is fully transparent adds no shape.
    if (c.a == 0) continue;
    const auto found = core.part_results.find(part);
    const gui::Rect rect = found != core.part_results.end() ? rect_from_hit(found->second.rect) : EMPTY_RECT;
    ui.painter().add(gui::Shape::rect_filled(rect, corners, c));
  }
}

void paint_focus_ring(gui::Ui& ui, const runtime::env::Env& env, CxCore& core, const style::look::StyleView& style,
                      std::span<const tovrin_ui_contract::runtime::sensing::PartDecl> decls) {
  const tovrin_ui_contract::style::focus_ring::FocusRing* ring = style.focus();
  if (ring == nullptr) return;
  const std::uint32_t flags = paint_flags(core);
  // Both bits are needed: a component that is focused without visible focus gets no ring.
  if ((flags & Flags::FOCUSED) == 0 || (flags & Flags::FOCUS_VISIBLE) == 0) return;
  const float ppp = ui.painter().pixels_per_point();
  const FocusCache& focus = cx::focus_facts(core);
  std::optional<tovrin_ui_contract::style::focus_ring::Outline> outline;
  if (focus.part) {
    const auto found = core.part_results.find(*focus.part);
    const gui::Rect rect = found != core.part_results.end() ? rect_from_hit(found->second.rect) : EMPTY_RECT;
    // A plain rectangle stands until a declaration with the same reference supplies the part's
    // real shape.
    outline = tovrin_ui_contract::style::focus_ring::RoundedRect{rect, {}};
    for (const tovrin_ui_contract::runtime::sensing::PartDecl& d : decls) {
      if (d.ref() == *focus.part) {
        outline = outline_of(d.shape, rect);
        break;
      }
    }
  } else {
    const style::look::SurfaceLook* look = style.surface();
    // A Field surface gets no ring when the component as a whole has focus; a focused part inside
    // it still gets one through the branch above.
    if (look != nullptr && look->kind == style::surface::SurfaceKind::Field) return;
    outline = tovrin_ui_contract::style::focus_ring::RoundedRect{core.rect, look != nullptr ? look->radius : gui::CornerRadius{}};
  }
  const bool halo = env && env.inherited().tokens && env.inherited().tokens->high_contrast();
  ui.painter().extend(ring->shapes(halo, *outline, ppp));
}

// Tells the focus module where the focused part lies. It reports only when the focused stop
// belongs to this component, names a part and that part has a recorded result, so another
// component's stop is never given a rectangle from here.
void note_focused_part(CxCore& core) {
  if ((paint_flags(core) & Flags::FOCUSED) == 0 || core.facts == nullptr) return;
  const gui::Id id = core.facts->id;
  const auto stop = runtime::focus::focused_stop(core.ctx);
  if (!stop || stop->id != id || !stop->part) return;
  const auto found = core.part_results.find(*stop->part);
  if (found == core.part_results.end()) return;
  runtime::focus::note_focused_part(core.ctx, id, rect_from_hit(found->second.rect));
}

// Takes a snapshot of the core's focus, flags and fade, so it must be built after fade and before
// unfade, which resets the state. It keeps pointers to the ui, the environment and the core, and
// these must outlive it.
PaintUi::PaintUi(gui::Ui& ui, const runtime::env::Env& env, CxCore& core, const style::look::StyleView* style,
                 std::span<const PartRef> selectable, primitives::draw::Ink ink)
    : ui_(&ui), env_(&env), core_(&core), selectable_(selectable), ink_(ink) {
  id_ = core.response ? core.response->id() : gui::Id{};
  rect_ = core.rect;
  const std::uint32_t flags = paint_flags(core);
  if ((flags & Flags::FOCUSED) != 0) {
    focused_part_ = cx::focus_facts(core).part;
    focus_visible_ = (flags & Flags::FOCUS_VISIBLE) != 0;
  }
  fade_ = core.fade;
  // At most the first two texts of the style are exposed, and none when the core has no part
  // results.
  if (style != nullptr && core.has_part_results) texts_ = style->texts().first(std::min<std::size_t>(2, style->texts().size()));
  invalid_ = (flags & Flags::INVALID) != 0;
  warn_ = (flags & Flags::WARN) != 0;
  enabled_ = paint_enabled(core);
  further_ = core.facts != nullptr && core.facts->further;
  // A veiled component keeps its ordinary ink although it is disabled, because the sheet already
  // dims it.
  disabled_look_ = !enabled_ && !core.veiled;
}

// Requires an environment that holds tokens; there is no fallback here.
const runtime::theme::tokens::UiTokens& PaintUi::tokens() const { return *env_->inherited().tokens; }

// Layout follows the ui's own direction and Mirrored follows the component; the remaining reading
// is left to right whatever the surroundings.
primitives::draw::Draw PaintUi::draw(primitives::draw::Ink ink, primitives::draw::DataMode data, Reading reading) {
  const bool rtl = reading == Reading::Layout     ? ui_->layout().prefer_right_to_left()
                   : reading == Reading::Mirrored ? core_->mirrored
                                                  : false;
  return primitives::draw::Draw{ui_->painter(), notes_, tokens(), ink, rtl, data, rtl};
}

// Inside a veil bracket, children get a copy marked with this layer, which is what makes fade
// choose Covered for them. Outside a bracket, or with an empty environment, they get the
// environment unchanged.
runtime::env::Env PaintUi::child_env() const {
  if (fade_.state == VeilState::None || !*env_) return *env_;
  runtime::env::Env child = *env_;
  child.local_mut().inherited_mut().values.set(UnderVeil{ui_->layer_id()});
  return child;
}

void PaintUi::note_elided(const primitives::text::TextLayout& layout) {
  if (!layout.truncated || !layout.full_text) return;
  PaintRecordGuard record(core_->paint);
  // The first truncated text wins here, whereas note_elided_text replaces whatever is recorded.
  if (!record->elided_text) record->elided_text = layout.full_text;
}

void PaintUi::note_elided_text(std::shared_ptr<const std::string> text) {
  PaintRecordGuard record(core_->paint);
  record->elided_text = std::move(text);
}

gui::Ui& PaintUi::child_area() {
  // Created on first use and then reused, so successive calls within one paint continue in the
  // same child ui.
  if (!child_ui_) child_ui_.emplace(ui_->new_child(gui::UiBuilder{}.rect(rect_)));
  return *child_ui_;
}

bool PaintUi::is_selectable(const PartRef& part) const {
  return std::any_of(selectable_.begin(), selectable_.end(), [&](const PartRef& p) { return p == part; });
}

void PaintUi::selectable_text(const PartRef& part, const primitives::text::TextRun& run, gui::Rect rect) {
  primitives::draw::SharedNotes notes;
  const primitives::draw::Draw draw{ui_->painter(), notes, tokens(),
                                    ink_,
                                    core_->mirrored, disabled_look_ ? primitives::draw::DataMode::Disabled
                                                                    : primitives::draw::DataMode::Plain,
                                    core_->mirrored};
  auto [layout, pos] = draw.place_text(rect, run);
  if (layout.laid_out && !layout.laid_out->rows.empty()) {
    // The guard has to end with this block, because note_elided below takes its own on the same
    // record. Only the first text with rows sets the baseline: placed at y 10 with a layout
    // baseline of 12, it records 22.
    PaintRecordGuard record(core_->paint);
    if (!record->baseline) record->baseline = pos.y + layout.baseline;
  }
  note_elided(layout);
  if (!is_selectable(part)) {
    draw.galley(layout, pos);
    return;
  }
  primitives::text_adapter::SelectableSpec spec;
  // The id combines component, part name and, for repeated parts, the index, so that two
  // selectable texts of one component do not share an editor id.
  gui::Id sel = id_.with("selection").with(part.key.name);
  if (part.index) sel = sel.with(*part.index);
  spec.editor_id = sel;
  spec.component_id = id_;
  // The layout is given away here, so its uses in note_elided and the plain drawing must come
  // before.
  spec.layout = std::move(layout);
  spec.run = &run;
  spec.rect = rect;
  spec.offset = pos - gui::Pos2{};
  spec.ink = draw.ink_color();
  spec.enabled = enabled_;
  primitives::text_adapter::show_selectable(*ui_, spec);
}

}  // namespace paint

// Runs both veil brackets with the nested content between them. The content runs after the first
// unfade, so it sees no open bracket in the core.
void paint_phase(run::RunRecord& run, gui::Ui& ui, run::HostStep& host) {
  run::record(run.ctx, run.id, run.inspecting, run.shape, run::Step::Paint);
  CxCore& core = run.pass->core();
  const runtime::env::Env& env = *run.env;
  // Must come before fade, the surface and PaintUi, since all three read the veiled flag. It only
  // ever turns the flag on.
  if (!core.veiled && run.run_facts != nullptr && !run.run_facts->enabled && run.facts.flags.has(Flag::Veiled)) {
    core.veiled = true;
  }
  // An inverted rectangle counts as not set, and the host's takes its place.
  if (core.rect.min.x > core.rect.max.x) core.rect = host.rect;
  const style::look::StyleView* style = run.style;

  const FadeToken a = paint::fade(ui, env, core);
  const bool holds_rule = host.bar_line && run.facts.flags.has(Flag::BarRule) && !host.bar_cut;
  // Taken before the surface so that the held range runs from there through the focus ring; nested
  // content and paint_over come later and stay outside it.
  const std::size_t rule_start = holds_rule ? paint::next_shape(ui) : 0;
  if (style != nullptr) paint::paint_surface(ui, env, core, *style);
  paint::paint_part_layers(ui, env, core);

  const gui::Rect saved = ui.clip_rect();
  const float outset = run.pass->paint_outset();
  // The component may draw past its rectangle by its outset: x from 10 to 50 with an outset of 2
  // becomes 8 to 52, which is then cut to the clip already in force.
  const gui::Rect grown{{core.rect.min.x - outset, core.rect.min.y - outset},
                        {core.rect.max.x + outset, core.rect.max.y + outset}};
  const bool saved_nan = std::isnan(saved.min.x) || std::isnan(saved.min.y) || std::isnan(saved.max.x) ||
                         std::isnan(saved.max.y);
  // A saved clip with a NaN side has no usable bounds to intersect with, so the grown rectangle is
  // used alone.
  const gui::Rect clip = saved_nan ? grown : grown.intersect(saved);
  const std::span<const paint::PartRef> selectable(host.parts.selection);
  ui.set_clip_rect(clip);
  {
    paint::PaintUi p(ui, env, core, style, selectable);
    run.pass->paint(p);
  }
  // Runs while the component's clip is still set, since the sheet takes its size from it.
  paint::unfade(ui, core, a);
  ui.set_clip_rect(saved);
  // Drawn after the clip is restored and the sheet is laid, so the ring is neither cut to the
  // component's grown rectangle nor dimmed.
  if (style != nullptr) paint::paint_focus_ring(ui, env, core, *style, host.parts.decls.decls);
  paint::note_focused_part(core);
  if (holds_rule) {
    const std::size_t end = paint::next_shape(ui);
    const gui::Context& ctx = ui.ctx();
    run::hold_rule(ctx, *host.bar_line,
                   {rule_start, end,
                    runtime::toolkit::pass::pass_nr(ctx, runtime::toolkit::pass::current_viewport(ctx)),
                    ui.layer_id()});
  }

  // The surrounding clip was put back for the ring, so the component's clip is set again for its
  // nested content.
  ui.set_clip_rect(clip);
  run::content_step(run, ui, run.pass->in_flow());
  ui.set_clip_rect(saved);

  ui.set_clip_rect(clip);
  // This bracket starts after the content. If paint_over draws nothing, the first sheet stays and
  // the content lies above it; if it draws, the new sheet covers the content as well.
  const FadeToken b = paint::fade(ui, env, core);
  {
    paint::PaintUi p(ui, env, core, style, selectable);
    run.pass->paint_over(p);
  }
  paint::unfade(ui, core, b);
  // Leaves the ui with the clip it came in with, so what is painted next is not cut to this
  // component.
  ui.set_clip_rect(saved);
}

}  // namespace tovrin_ui_contract::contract::steps
