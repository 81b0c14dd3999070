/*
 * Runs a number field through the steps of one pass: measure sizes it, parts declares its text,
 * stepper and chevrons, update and scrub_by_label turn input into value edits, paint draws it,
 * overlay shows its popups and finish builds the response. These hooks work on the pass's own copy
 * of the field and settle it before reading its props. What has to last longer sits in memory
 * slots under ids made from the field's id: the wheel run, the text's resolver, the last commit's
 * outcome and a scrub's start value. The adornments are worked out anew in measure, parts and
 * paint, which must agree.
 */
#include "tovrin_ui_widgets/text/number/field.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_behavior/cursor.hpp>
#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/contract/collection/events.hpp"
#include "tovrin_ui_contract/widget_source.hpp"
#include "tovrin_ui_contract/contract/overlay/popup_handle.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/contract/overlay/ui.hpp"
#include "tovrin_ui_contract/contract/text/job.hpp"
#include "tovrin_ui_contract/contract/text/value.hpp"
#include "tovrin_ui_widgets/buttons/content.hpp"
#include "tovrin_ui_widgets/list/popup.hpp"
#include "tovrin_ui_widgets/list/row.hpp"
#include "tovrin_ui_widgets/list/view.hpp"
#include "text/words.hpp"
#include "tovrin_ui_widgets/value_drag/slider.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::text::number::NumberField);

namespace tovrin_ui_widgets::text::number {

using namespace tovrin_ui_contract::widget;

namespace number_field_local {
namespace ct = tovrin_ui_contract::contract::text;
namespace sensing = tovrin_ui_contract::runtime::sensing;
namespace memory = tovrin_ui_contract::runtime::memory;
namespace label_step = tovrin_ui_contract::contract::steps::label;
namespace intent = tovrin_behavior::intent;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;

constexpr PartRef UP{PartKey(STEP_UP), std::nullopt};
constexpr PartRef DOWN{PartKey(STEP_DOWN), std::nullopt};
constexpr PartRef PRESETS{PartKey(PRESETS_PART), std::nullopt};
constexpr PartRef SLIDER{PartKey(SLIDER_PART), std::nullopt};
constexpr PartRef INSIDE{PartKey(INSIDE_LABEL_PART), std::nullopt};
constexpr TextRole VALUE_ROLE = TextRole::Mono;
constexpr std::string_view EM_DASH = "\u2014";

// An empty environment answers the default units, so callers need no check of their own.
units::Units units_of(const Env& env) { return env ? env.units() : units::Units{}; }

AppValues values_of(const Env& env) { return env ? env.inherited().values : AppValues{}; }

// The span is made as static text, not owned, so the text has to live until the run has been laid
// out; value_width passes a temporary, which lasts through the layout call.
TextRun one_run(std::string_view text, TextRole role) {
  TextRun r;
  r.spans.push_back(Span::of_static(text));
  return TextRun::with_role(std::move(r), role);
}

// Settles the field's props against the environment of this pass. The hooks are const, but the
// field they run on is the pass's own copy: settling it in place keeps a steady frame from copying
// its presets and stepper every hook.
const NumberProps& settle_in(const NumberProps& props, const Env& env) {
  // Writing through the cast is defined only because the field held in show is not a const object;
  // calling these hooks on a const field would be undefined behaviour.
  auto& p = const_cast<NumberProps&>(props);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  p.settle(values_of(env), units_of(env));
  return props;
}

// Disabled and read-only fields take no steps, scrubs or picks.
bool editable_now(const RunCx& cx) { return cx.enabled() && !cx.read_only(); }

bool pressed(const sensing::PressState& p) {
  return p.phase == sensing::Phase::Pressed || p.phase == sensing::Phase::Held ||
         p.phase == sensing::Phase::DragStarted || p.phase == sensing::Phase::Dragging;
}

// What the field keeps beside the framework's gesture slot: whether the open gesture is a wheel
// run's, committed when the run ends.
struct WheelRun {
  // Set when the wheel proposes a value and cleared when the run ends, or when a step or a value
  // from assistive technology cuts in.
  bool open = false;
  friend bool operator==(WheelRun, WheelRun) = default;
};
gui::Id wheel_key(gui::Id field) { return field.with(std::string_view("number.wheel")); }

// The outcome of the text's last commit, from the text step to the finish step that reports it.
struct CommitNote {
  std::optional<rule::Outcome> outcome{};
  friend bool operator==(const CommitNote&, const CommitNote&) = default;
};
gui::Id note_key(gui::Id field) { return field.with(std::string_view("number.commit")); }

// The text's rule with the resolver that reads through it; the resolver points into the rule, so
// the record lives on the heap and is never moved.
struct KeptText {
  Ruled rule{};
  ct::Resolver base{};
  gui::Id id{};

  static std::shared_ptr<KeptText> make() {
    auto k = std::make_shared<KeptText>();
    // Built after the record is on the heap, because the resolver borrows the rule inside it.
    // Later passes assign a new rule to the same member, so the borrowed address stays valid.
    k->base = ct::resolver(k->rule.borrowed_text_rule(), {});
    return k;
  }

  ct::Resolved resolve(const gui::Context& ctx, ct::TextState& state, const ct::SharedValue& bound, bool commit,
                       bool keeps) const {
    // Copied before the base resolver runs, since the state is passed to it by reference and may
    // be changed there.
    const std::optional<std::string> typed = state.edit_text;
    ct::Resolved r = base(state, bound, commit, keeps);
    for (const ct::TextEvent& e : r.events) {
      // Only a commit with typed text leaves a note. The text is parsed here against the bound
      // value so that finish can report an out-of-range number and the unit that was typed.
      if (e.kind != ct::TextEvent::Kind::Commit || !typed) continue;
      const std::optional<double>* prev = bound ? bound->get<std::optional<double>>() : nullptr;
      auto stage = MemoryStage::open_after(ctx, note_key(id), id);
      stage.shown<CommitNote>(note_key(id)).outcome = rule.parse(*typed, prev != nullptr ? *prev : std::nullopt);
      std::move(stage).write_back();
    }
    return r;
  }
};
gui::Id text_key(gui::Id field) { return field.with(std::string_view("number.text")); }

gui::Id popup_of(gui::Id field, std::string_view name) {
  return popup_id(field, name);
}

// The width the shown value's text takes, with one caret: the unit follows right after it.
float value_width(const gui::Ui& ui, const Ruled& rule, const std::optional<double>* record) {
  // Zero stands for "no number to make room for", and unit_after_number then leaves the unit at
  // the position it was given.
  if (record == nullptr || !record->has_value()) return 0.0F;
  const tovrin_ui_contract::contract::run::MeasureRoom room;
  const MeasureBase m(ui, room);
  return m.layout_at(one_run(rule.format(*record), VALUE_ROLE), std::numeric_limits<float>::infinity()).width() +
         caret_width(ui.ctx());
}

namespace cg = tovrin_ui_contract::layout::column_group;
// Inside a column group: the group's width for the key with `own` reported to it; none outside one.
std::optional<float> column_width(const gui::Context& ctx, std::string_view key, float own) {
  return cg::ambient_width(ctx, cg::ColumnKey::named(key), own);
}
// The same width read without a report, for the passes that show what measuring settled.
std::optional<float> column_read(const gui::Context& ctx, std::string_view key) {
  const cg::ColumnKey k = cg::ColumnKey::named(key);
  const auto group = cg::report_beyond(ctx, std::span<const cg::ColumnKey>(&k, 1));
  if (!group) return std::nullopt;
  const auto width = cg::current_width(ctx, group->first, k);
  if (!width) return std::nullopt;
  // Outside a group the answer is empty, while a group that has no width for the key yet gives 0,
  // which has no effect in the callers' fmax.
  return width->value_or(0.0F);
}
constexpr std::string_view VALUES_COLUMN = "number_values";
constexpr std::string_view UNITS_COLUMN = "number_units";

// The unit after the number takes its column's width, so the units of one column line up.
void widen_unit(const gui::Context& ctx, Adornments& trail, bool reports) {
  if (trail.empty()) return;
  // The unit, if there is one, is the first trailing piece, so a button at the front means there
  // is no unit to widen.
  auto* unit = std::get_if<adorn::kind::Text>(&trail.front().kind);
  if (unit == nullptr) return;
  const auto w = reports ? column_width(ctx, UNITS_COLUMN, unit->size.x) : column_read(ctx, UNITS_COLUMN);
  // A unit of width 12 in a column of 20 takes 20; a wider one keeps its own width.
  if (w) unit->size.x = std::fmax(unit->size.x, *w);
}

// The room of the number before its unit: inside a column group the widest number's, so that the
// units after numbers of different widths start at one x.
float needed_in_column(const gui::Context& ctx, float needed) {
  if (needed <= 0.0F) return needed;
  const auto w = column_read(ctx, VALUES_COLUMN);
  return w ? std::fmax(needed, *w) : needed;
}

}  // namespace number_field_local
using namespace number_field_local;

NumberField::NumberField(Label label, Bind<std::optional<double>> bind) : value(std::move(bind)) {
  common_mut().label = std::move(label);
}

Styled<NumberStyle> NumberField::style(const NumberFieldStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  NumberStyle s;
  s.field = FieldStyle::at(cx);
  if (key.percent) {
    // The percent look: a plain well of one colour in every state.
    const StyleColor plain = token(t, ColorToken::SurfaceControl);
    s.field.surface_look.fill = StateColors::all(plain);
    s.field.surface_look.ring = StateColors::all(plain);
    s.field.surface_look.ring_width = 0.0F;
  }
  const StyleColor muted = token(t, ColorToken::TextMuted);
  const StyleColor normal = token(t, ColorToken::TextNormal);
  const StyleColor disabled = token(t, ColorToken::TextDisabled);
  s.adornment = StateColors{muted, normal, normal, disabled, {}, {}};
  s.unit = StateColors{muted, muted, muted, disabled, {}, {}};
  s.standard_width = cx.by_size(t.size.length.field.sm, t.size.length.field.md);
  return {s, false};
}

Sense NumberField::sense() const { return Sense::CLICK | Sense::DRAG | Sense::FOCUS | Sense::TAKE_FOCUS | Sense::WHEEL_Y; }

KeyFacts NumberField::keys() const {
  KeyFacts k;
  k.key_kind = tovrin_ui_contract::runtime::focus::registration::KeyOwner::Text;
  // Page Up and Page Down with the command modifier arrive as page moves too.
  k.takes_end = true;
  return k;
}

// Alt with Up or Down steps finely; a field with a popup keeps Alt+Down and Alt+Up for opening
// and closing it, as its chevrons' key notes say. Alt with Left or Right stays the text's own.
KeySettings NumberField::key_settings() const {
  KeySettings s;
  s.accepts.alt_moves = !presets && !slider;
  s.accepts.caret_text = true;
  return s;
}

// One entry per popup, presets first. They are appended in this order as the last trailing pieces,
// and measure counts on that when it cuts list.size() pieces off the end.
Chevrons NumberField::chevrons(const Env& env) const {
  Chevrons out;
  const auto w = words::of(env.words());
  if (presets) out.push_back({PRESETS_PART, w->presets});
  if (slider) out.push_back({SLIDER_PART, w->slider});
  return out;
}

// Pieces are listed in reading order: the stepper is outermost and the inside label lies next to
// the text.
Adornments NumberField::before_text(const Env& env) const {
  Adornments out;
  if (shows_stepper) out.push_back(adorn::Adornment::steps(STEP_UP, STEP_DOWN));
  if (env) {
    if (const auto& inside = env->item.inside_label) {
      if (const auto* icon = inside->glyph.icon()) {
        out.push_back(adorn::Adornment::icon(icon->spec()));
      } else {
        // The inside label lives in the environment for the whole pass.
        out.push_back(adorn::Adornment::text(Label::text(inside->glyph.text())));
      }
    }
  }
  return out;
}

Adornments NumberField::after_text(const Env& env, const std::optional<double>* record, const Chevrons& list) const {
  Adornments out;
  const bool derived = shows_derived_text && record != nullptr && *record && std::isfinite(**record);
  // Three cases drop the unit piece: the text already contains units, a derived value carries its
  // unit inside the parentheses, or the values are mixed and there is no record.
  if (!units_in_text && !derived && !(record == nullptr && mixed)) {
    if (auto label = unit_label_of(units_of(env))) out.push_back(adorn::Adornment::text(std::move(*label), true));
  }
  for (const Chevron& c : list) out.push_back(adorn::Adornment::button(c.label, adorn::chevron_icon(), c.part));
  return out;
}

namespace {
// A unit text among the trailing pieces sits right after the number rather than at the far edge.
adorn::Placed unit_after_number(adorn::Placed placed, const Adornments& trail, float needed, float gap, bool rtl) {
  if (trail.empty() || !std::holds_alternative<adorn::kind::Text>(trail.front().kind) || needed <= 0.0F) return placed;
  gui::Rect& unit = placed.trailing.front();
  const float w = unit.width();
  if (!rtl) {
    // With the text starting at 10, 30 needed and a gap of 4, the unit starts at 44. The min keeps
    // it from moving past the place it was given.
    const float x = std::min(unit.min.x, placed.text.min.x + needed + gap);
    unit = gui::Rect{{x, unit.min.y}, {x + w, unit.max.y}};
  } else {
    // Mirrored, the unit is held by its right edge, and max plays the same part.
    const float x = std::max(unit.max.x, placed.text.max.x - needed - gap);
    unit = gui::Rect{{x - w, unit.min.y}, {x, unit.max.y}};
  }
  return placed;
}
}  // namespace

// Tries up to three layouts, giving way a little more each time: the plain one, one with the first
// further size set to 0, and one whose content is widened by what the paddings give up. The unit
// is pulled to the number only in the first, where there may be room to spare.
adorn::Placed NumberField::laid_out(const FieldStyle& s, gui::Rect content, bool rtl, const Adornments& lead,
                                    const Adornments& trail, float needed) const {
  adorn::Placed placed = adorn::place(content, s, lead, trail, rtl);
  if (placed.text.width() >= needed) return unit_after_number(std::move(placed), trail, needed, s.gap(), rtl);
  FieldStyle tight = s;
  tight.sizes.further[0] = 0.0F;
  placed = adorn::place(content, tight, lead, trail, rtl);
  const float room = placed.text.width();
  // Stops as well when there is no padding left to give, even if the text is still short of room.
  if (room >= needed || tight.pad_left() + tight.pad_right() <= 0.0F) return placed;
  const auto [l, r] = paddings_giving_way(tight.pad_left(), tight.pad_right(), needed, room);
  // The paddings give way: the content grows by what each of them gave.
  const float left = rtl ? r : l;
  const float right = rtl ? l : r;
  gui::Rect wider = content;
  wider.min.x -= left;
  wider.max.x += right;
  return adorn::place(wider, tight, lead, trail, rtl);
}

gui::Vec2 NumberField::measure(MeasureCx<NumberField>& m) const {
  const NumberStyle& s = m.style();
  const NumberProps& p = settle_in(*this, m.env());
  const units::Units u = units_of(m.env());
  const auto& words = m.env().words();
  const Ruled rule = p.ruled(u, words, false);
  const std::optional<double>* record = m.value();
  const bool has_number = record != nullptr && *record && std::isfinite(**record);
  std::string sample;
  TextRole role = p.units_in_text ? TextRole::Label : VALUE_ROLE;
  // An empty percent field is sized for the dash, in the value's role even where units_in_text
  // would pick Label.
  if (percent && !has_number) {
    sample = std::string(EM_DASH);
    role = VALUE_ROLE;
  } else {
    sample = rule.sample(record != nullptr ? *record : std::nullopt);
    if (record != nullptr && shows_derived_text && has_number) sample = p.derived_text(sample, u, words);
  }
  const TextLayout laid = m.layout_at(one_run(sample, role), std::numeric_limits<float>::infinity());
  // The caret's room is added here as in value_width, so a caret after the last character still
  // fits.
  float w = laid.width() + caret_width(m.ui.ctx());
  const float h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
  // Inside a column group the numbers of one column take the widest one's room.
  const std::optional<float> column = column_width(m.ui.ctx(), VALUES_COLUMN, w);
  // The field's own width was reported to the column before this line widens it; reporting the
  // widened one would feed the column's width back into itself.
  if (column) w = std::fmax(w, *column);
  const Chevrons list = chevrons(m.env());
  Adornments lead;
  for (const auto& a : before_text(m.env())) lead.push_back(a.measured(m));
  Adornments trail;
  for (const auto& a : after_text(m.env(), record, list)) trail.push_back(a.measured(m));
  // The one place that reports the unit's width to its column; parts and paint pass false and read
  // the settled width.
  widen_unit(m.ui.ctx(), trail, true);
  // Cuts off the chevrons: with a unit and two chevrons the trail has 3 pieces and the list 2, so
  // what remains is the unit.
  const std::span<const adorn::Adornment> own(trail.data(), trail.size() - list.size());
  const float own_room = adorn::reserve(s.field, {}, own);
  const float all = adorn::reserve(s.field, lead, trail);
  // The standard width is for the whole field; without the paddings it can be compared with
  // content widths such as w.
  const float standard = s.standard_width - s.field.pad_left() - s.field.pad_right();
  // A field of a column is as wide as its column needs, not the standard width.
  std::optional<float> standard_room;
  // Stays empty for a NaN width as well, which then counts as no standard width.
  if (!column) standard_room = std::isnan(standard) ? std::nullopt : std::optional<float>(standard);
  return {measured_width(w, own_room, all - own_room, standard_room), h};
}

void NumberField::parts(PartsCx& p, Cx<NumberField>& cx) const {
  const NumberProps& props = settle_in(*this, cx.env());
  // The scrub parts live in pass_, which const hooks write, so each parts step starts from an
  // empty record.
  pass_ = Pass{};
  const NumberStyle& s = cx.style();
  const std::optional<double>* record = cx.value();
  const units::Units u = units_of(cx.env());
  const auto& words = cx.env().words();
  const Chevrons list = chevrons(cx.env());
  Adornments lead = before_text(cx.env());
  {
    tovrin_ui_contract::contract::run::MeasureRoom room;
    room.width = p.content().width();
    const MeasureBase m(p.ui(), room);
    for (auto& a : lead) a = a.measured(m);
  }
  Adornments trail = after_text(cx.env(), record, list);
  // Buttons take their width from the style, so only a unit text needs measuring here.
  if (!trail.empty() && std::holds_alternative<adorn::kind::Text>(trail.front().kind)) {
    tovrin_ui_contract::contract::run::MeasureRoom room;
    const MeasureBase m(p.ui(), room);
    trail.front() = trail.front().measured(m);
    widen_unit(p.ui().ctx(), trail, false);
  }
  // The room the value's text needs, so the unit sits right after the number.
  const Ruled shown_rule = props.ruled(u, words, false);
  const bool has_value = record != nullptr && record->has_value();
  // Only a unit after the number needs the value's width.
  const bool unit_text = !trail.empty() && std::holds_alternative<adorn::kind::Text>(trail.front().kind);
  const float needed = unit_text ? needed_in_column(p.ui().ctx(), value_width(p.ui(), shown_rule, record)) : 0.0F;
  // The paint step calls laid_out again from inputs it works out itself; hit areas and drawing
  // match only as long as both calls agree.
  const adorn::Placed placed = laid_out(s.field, p.content(), p.mirrored(), lead, trail, needed);

  // The inside label and the stepper among the leading pieces.
  bool stepper_done = false;
  bool inside_done = false;
  const auto& inside = cx.env() ? cx.env()->item.inside_label : nullptr;
  for (std::size_t i = 0; i < lead.size(); ++i) {
    const gui::Rect r = placed.leading[i];
    if (std::holds_alternative<adorn::kind::Steps>(lead[i].kind)) {
      // A second stepper piece would declare the same UP and DOWN parts again, so only the first
      // one counts.
      if (stepper_done) continue;
      stepper_done = true;
      // The halves match the split Adornment::paint uses for the arrows.
      const float mid = (r.min.y + r.max.y) * 0.5F;
      (void)p.part(UP, gui::Rect{r.min, {r.max.x, mid}})
          .sense(Sense::CLICK | Sense::KEEP_FOCUS)
          .kind(sensing::PartKind::Step)
          .command("ArrowUp and ArrowDown step the value");
      (void)p.part(DOWN, gui::Rect{{r.min.x, mid}, r.max})
          .sense(Sense::CLICK | Sense::KEEP_FOCUS)
          .kind(sensing::PartKind::Step)
          .command("ArrowUp and ArrowDown step the value");
    } else if (!inside_done && inside) {
      inside_done = true;
      const bool scrubs = inside->scrub;
      auto b = p.part(INSIDE, r)
                   .sense(scrubs ? Sense::CLICK | Sense::DRAG : Sense::HOVER)
                   .priority(3)
                   .command("the control's own keys change its value as the label's drag does");
      (void)b;
    }
  }

  // The placeholder, when the caller gave none.
  tovrin_ui_contract::primitives::text_input::TextOptions options;
  options.role = VALUE_ROLE;
  options.placeholder = placeholder_text;
  // The tests run in order and the first to give a text wins: the caller's, then placeholder(),
  // then "mixed" without a record, then "automatic" for a record without a value. A percent field
  // gets no "automatic".
  if (!options.placeholder) options.placeholder = placeholder(record != nullptr, has_value ? **record : std::optional<double>());
  if (!options.placeholder && record == nullptr && mixed) options.placeholder = words::of(words)->mixed;
  if (!options.placeholder && record != nullptr && !has_value && automatic && !percent) {
    options.placeholder = words::of(words)->automatic;
  }

  // The well goes beneath the text, which the sense steps paint before the paint step runs.
  const gui::Painter painter = p.ui().painter();
  // Empty shapes hold the places in the paint order, and paint_well later swaps the real ones in.
  // Adding the well only in the paint step would put it over the text.
  for (gui::ShapeIdx& at : well_slots_) at = painter.add(gui::Shape{gui::shape::Noop{}});

  ct::TextDecl decl;
  decl.options = options;
  // Without a record the text starts empty, which lets the mixed placeholder show.
  decl.text = record != nullptr ? shown_rule.format(*record) : std::string();
  // A derived value shows in parentheses, with its unit inside them.
  if (record != nullptr && shows_derived_text && has_value && std::isfinite(**record)) {
    decl.text = props.derived_text(decl.text, u, words);
  }
  decl.name = TEXT_PART;
  // The text's rule needs a value only when there is no record; otherwise it is the shown one.
  // The commit's outcome is kept for the finish step's range alert and unit.
  if (cx.memory() != nullptr) {
    // Kept across passes and refilled in place, so a steady pass builds no callbacks: the
    // resolver below holds only pointers, which fit in the callback's own storage.
    std::shared_ptr<KeptText>& kept = cx.memory()->slot<memory::TRANSIENT, std::shared_ptr<KeptText>>(text_key(cx.id()));
    if (kept == nullptr) kept = KeptText::make();
    if (record == nullptr) {
      kept->rule = props.ruled(u, words, true);
    } else {
      kept->rule = shown_rule;
    }
    kept->id = cx.id();
    // Here k is a plain pointer, valid because the memory slot owns the record; the slot must not
    // be reset while the text job can still call the resolver.
    decl.resolver = [k = kept.get(), ctx = &p.ui().ctx()](ct::TextState& state, const ct::SharedValue& bound, bool commit,
                                                           bool keeps) { return k->resolve(*ctx, state, bound, commit, keeps); };
  } else {
    // Without memory nothing else owns the record, so the callback holds the shared pointer and
    // its own copy of the context.
    auto held = KeptText::make();
    held->rule = record == nullptr ? props.ruled(u, words, true) : shown_rule;
    held->id = cx.id();
    decl.resolver = [held, ctx = p.ui().ctx()](ct::TextState& state, const ct::SharedValue& bound, bool commit, bool keeps) {
      return held->resolve(ctx, state, bound, commit, keeps);
    };
  }
  decl.value_ops = ct::ValueOps::of<std::optional<double>>();
  ct::TextJob job = ct::TextJob::of<std::optional<double>>(std::move(decl));
  job.submits = true;
  p.text(std::move(job), placed.text);

  // The chevrons, each opening its popup.
  for (std::size_t i = 0; i < trail.size(); ++i) {
    const std::string_view part = trail[i].part();
    // A unit text answers an empty part name and is passed over here.
    if (part != PRESETS_PART && part != SLIDER_PART) continue;
    const PartRef ref{PartKey(part), std::nullopt};
    std::string_view note = "Alt+Down opens the list";
    if (part == SLIDER_PART) note = presets ? "Alt+Down opens the presets list; the slider opens by pointer" : "Alt+Down opens the slider";
    const auto* b = std::get_if<adorn::kind::Button>(&trail[i].kind);
    (void)p.part(ref, placed.trailing[i])
        .sense(Sense::CLICK | Sense::DRAG | Sense::KEEP_FOCUS)
        .priority(3)
        .command(note)
        .tooltip(b->label)
        .access(b->label);
    // The field opens and closes its popups itself on every activation of their chevron.
    cx.declare_popup({std::nullopt, std::string(part), 0, false, false});
  }
}

// Ends an open wheel run before setting the new value, so the step becomes an edit of its own and
// not the tail of the wheel's gesture. The sign of count carries the direction: -1 steps down.
void NumberField::step_by(Cx<NumberField>& cx, std::int32_t count, double multiplier) const {
  if (cx.memory() != nullptr) {
    WheelRun& run = cx.memory()->slot<memory::TRANSIENT, WheelRun>(wheel_key(cx.id()));
    if (run.open && cx.gesture_open()) cx.commit();
    // The flag is cleared even when no gesture is open, so a stale run cannot later commit a
    // gesture it did not start.
    run.open = false;
  }
  const std::optional<double>* v = cx.value();
  cx.set(stepped(v != nullptr ? *v : std::nullopt, count, multiplier));
}

void NumberField::update(gui::Ui& ui, Cx<NumberField>& cx) const {
  const NumberProps& props = settle_in(*this, cx.env());
  const gui::Context& ctx = ui.ctx();
  const bool editable = editable_now(cx);

  // A press on the slider chevron that ended without a click was a drag: its popup closes.
  if (const auto* r = cx.part(SLIDER); r != nullptr && r->press.phase == sensing::Phase::Released && !r->press.clicked) {
    tovrin_ui_contract::contract::overlay::popups::PopupHandle{popup_of(cx.id(), SLIDER_PART)}.close_in(ctx, cx.id());
  }

  // A chevron's activation toggles its popup.
  if (cx.memory() != nullptr) {
    for (const auto& [ref, name] : {std::pair{PRESETS, PRESETS_PART}, std::pair{SLIDER, SLIDER_PART}}) {
      if (cx.part(ref) == nullptr || cx.part_activated(ref) == PartActivation::None || !editable) continue;
      const tovrin_ui_contract::contract::overlay::popups::PopupHandle popup{popup_of(cx.id(), name)};
      // Whether the popup is open is asked at the moment of the activation, so the same chevron
      // closes a popup it opened in an earlier pass.
      if (tovrin_ui_contract::contract::overlay::popups::open_now(*cx.memory(), popup.id)) {
        popup.close_in(ctx, cx.id());
      } else {
        popup.open_in(ctx, cx.id());
      }
    }
  }

  // The chevrons: a press steps once, a held one repeats.
  const double clock = cx.clock();
  const double interval = pass_interval(ctx);
  for (const auto& [ref, direction] : {std::pair{UP, 1}, std::pair{DOWN, -1}}) {
    const auto* r = cx.part(ref);
    if (r == nullptr || !editable) continue;
    const bool now = r->press.phase == sensing::Phase::Pressed;
    // Drag phases count as held, so a pointer that moves while pressed keeps the steps repeating.
    const bool held = r->press.phase == sensing::Phase::Held || r->press.phase == sensing::Phase::DragStarted ||
                      r->press.phase == sensing::Phase::Dragging;
    // A press and release within one pass still steps once.
    const bool quick = r->press.phase == sensing::Phase::Released && r->press.clicked && r->press.time >= clock - interval &&
                       interval > 0.0 && r->press.time > clock - interval;
    if (!now && !held && !quick) continue;
    const double t0 = r->press.time;
    // Without a running clock the press's own time stands in and the interval is 0, so no time has
    // passed since the press.
    const double t = clock > 0.0 ? clock : t0;
    const double dt = clock > 0.0 ? interval : 0.0;
    const ChevronRun run = chevron_run(t0, t, dt, now || quick);
    const double m = props.step_multiplier(r->press.mods.shift, r->press.mods.alt, false);
    for (std::uint64_t i = 0; i < run.steps; ++i) step_by(cx, direction, m);
    // A button held still gives no new input, so a pass is requested for the moment the next step
    // is due; a finished quick press needs none.
    if (held || now) repaint_after(ctx, run.next_in);
  }

  // The navigation moves routed here.
  for (auto& [item, taken] : cx.intents().items) {
    if (taken) continue;
    const auto* mv = std::get_if<intent::Intent::Move>(&item.kind);
    if (mv == nullptr) continue;
    Move move{};
    switch (mv->move) {
      case intent::NavMove::Left: move = Move::Left; break;
      case intent::NavMove::Right: move = Move::Right; break;
      case intent::NavMove::Up: move = Move::Up; break;
      case intent::NavMove::Down: move = Move::Down; break;
      case intent::NavMove::PageUp: move = Move::PageUp; break;
      case intent::NavMove::PageDown: move = Move::PageDown; break;
      case intent::NavMove::Home: move = Move::Home; break;
      case intent::NavMove::End: move = Move::End; break;
    }
    // Marked before the editable test: a read-only field still consumes the moves routed to it, it
    // just does not step.
    taken = true;
    if (!editable) continue;
    const KeyStep k = props.key_step(move, mv->mods.extend != 0, mv->mods.alt != 0);
    // Direction 0 means the move does not step the value, though it has been taken.
    if (k.direction != 0) step_by(cx, k.direction, k.multiplier);
  }

  // The wheel: one gesture per run, committed when the run ends or another begins.
  if (cx.memory() != nullptr) {
    WheelRun& run = cx.memory()->slot<memory::TRANSIENT, WheelRun>(wheel_key(cx.id()));
    if (const auto share = cx.value_wheel(); share && editable) {
      // Deltas that are not finite count as no movement, so they cannot reach the value.
      const float dy = std::isfinite(share->wheel.delta.y) ? share->wheel.delta.y : 0.0F;
      const float dx = std::isfinite(share->wheel.delta.x) ? share->wheel.delta.x : 0.0F;
      const double d = wheel_delta(dx, dy, ui.layout().prefer_right_to_left());
      // Vertical movement takes precedence; the raw x amount is used when dy is 0.
      const float raw = dy != 0.0F ? share->raw.y : share->raw.x;
      // A wheel without phases sends no explicit end, so a zero delta ends the run for it.
      const bool ends = share->phase ? share->phase->ends() : d == 0.0;
      if (ends) {
        if (run.open && cx.gesture_open()) cx.commit();
        run.open = false;
      } else {
        // A new start while a run is still open commits the old run first, so two gestures become
        // two edits.
        if (share->phase && share->phase->touch == gui::TouchPhase::Start && run.open && cx.gesture_open()) cx.commit();
        // A line delta of 3.7 counts as 3 notches and one of 0.4 as 1. Other units, and a raw
        // amount that is not finite, count as 1; the direction comes from d.
        const double notches =
            share->unit == WheelUnit::Lines && std::isfinite(raw) ? std::max(1.0, std::floor(std::fabs(static_cast<double>(raw)))) : 1.0;
        const std::optional<double>* v = cx.value();
        // Entries 3 and 2 go where the stepper passes shift and alt.
        const double m = props.step_multiplier(share->wheel.mods[3] != 0, share->wheel.mods[2] != 0, true);
        if (const auto next = wheeled(v != nullptr ? *v : std::nullopt, d, notches, m)) {
          // Proposes rather than sets, so the events of a run gather in one gesture until its
          // commit.
          cx.propose(*next);
          // While the pointer is down the run is not marked open, so the end of the wheel does not
          // commit a gesture that the press may own.
          run.open = !cx.states().down_on;
        }
      }
    }
  }

  // A value set by assistive technology, in shown units.
  if (cx.intents().numeric_value) {
    const double requested_shown = cx.intents().numeric_value->second;
    // Consumed even if the field is not editable or the value is refused, so it cannot be applied
    // later.
    cx.intents().numeric_value.reset();
    if (cx.memory() != nullptr) {
      WheelRun& run = cx.memory()->slot<memory::TRANSIENT, WheelRun>(wheel_key(cx.id()));
      if (run.open && cx.gesture_open()) cx.commit();
      run.open = false;
    }
    if (const auto v = requested(requested_shown); v && editable) cx.set(*v);
  }
}

// The spec's span points into pass_, so it holds only while this field stays where it is and until
// parts resets the record.
std::optional<contract::steps::label::ScrubSpec> NumberField::scrub() const {
  contract::steps::label::ScrubSpec spec;
  spec.active = true;
  pass_.scrub_count = 0;
  // Without a positive width the slider chevron is no scrub part, and the label is all that is
  // left to scrub by.
  if (slider && slider_width > 0.0F) {
    pass_.scrub_parts[0] = {SLIDER, 1.0F};
    pass_.scrub_count = 1;
  }
  spec.parts = std::span<const contract::steps::label::ScrubPart>(pass_.scrub_parts.data(), pass_.scrub_count);
  spec.by_label = true;
  return spec;
}

void NumberField::scrub_by_label(Cx<NumberField>& cx) const {
  const NumberProps& props = settle_in(*this, cx.env());
  const bool editable = editable_now(cx);
  if (!editable) {
    // Editing can be switched off in the middle of a drag; the open gesture is then cancelled
    // instead of committed.
    if (cx.gesture_open()) cx.cancel(tovrin_behavior::value::CancelReason::Abandoned);
    return;
  }
  // Which labels scrub: the environment's switch, then the field's own.
  using value::ScrubLabels;
  const ScrubLabels sources = cx.env() ? cx.env().get<value::ScrubSources>().value : ScrubLabels::SideAndInside;
  const bool side_ok = sources != ScrubLabels::Neither && scrubs_by_side_label;
  // While the text has the focus, a press on the inside label does not scrub; the side label has
  // no such limit.
  const bool inside_ok =
      sources == ScrubLabels::SideAndInside && !text_has_focus(cx.ctx(), cx.id(), TEXT_PART);
  // The scrub method answers a value on every path, so the dereference holds.
  contract::steps::label::ScrubSpec spec = *scrub();
  const auto* inside_part = cx.part(INSIDE);
  // One flag serves both kinds of label: an inside label, when declared, puts its own rule in
  // place of the side label's.
  spec.by_label = inside_part != nullptr ? inside_ok : side_ok;
  using tovrin_behavior::cursor::Cursor;
  using tovrin_behavior::cursor::CursorIcon;
  const bool hovering = (cx.part(SLIDER) != nullptr && cx.part(SLIDER)->lit && spec.parts.size() > 0) ||
                        (spec.by_label && inside_part != nullptr && inside_part->lit);
  if (hovering) push_cursor(cx.ctx(), Cursor{CursorIcon::ResizeHorizontal}, 2);
  const std::optional<label_step::ScrubPress> press = label_step::scrub_press(cx, spec);
  if (!press) return;
  // A press that came through a scrub part carries that part's rate, and the slider chevron is the
  // one part listed; a press by label has none.
  const bool by_slider = press->rate.has_value();
  const std::optional<tovrin_behavior::value_drag::ValueDrag> drag = by_slider ? props.slider_drag() : props.label_drag();
  if (!drag) return;
  const gui::Id start_key = cx.id().with(std::string_view("number.scrub_start"));
  const sensing::PressState& ps = press->press;
  if (ps.phase == sensing::Phase::DragStarted || ps.phase == sensing::Phase::Dragging) {
    if (cx.memory() == nullptr || !press->pos) return;
    auto& start = cx.memory()->slot<memory::TRANSIENT, label_step::ScrubStart>(start_key);
    if (ps.phase == sensing::Phase::DragStarted) {
      const std::optional<double>* v = cx.value();
      // The start is stored once, at the beginning, and each later pass applies the whole movement
      // to it, so rounding does not add up from pass to pass.
      start.value = props.to_drag(v != nullptr ? *v : std::nullopt);
      cx.begin();
    }
    push_cursor(cx.ctx(), Cursor{CursorIcon::ResizeHorizontal}, 3);
    const gui::Vec2 offset = label_step::scrub_warp(cx.ctx(), cx.id(), spec, *press->pos);
    tovrin_behavior::value_drag::DragReport report;
    report.phase = ps.phase == sensing::Phase::DragStarted ? tovrin_behavior::value_drag::DragReport::Phase::DragStarted
                                                           : tovrin_behavior::value_drag::DragReport::Phase::Dragging;
    report.pos = {press->pos->x + offset.x, press->pos->y + offset.y};
    report.origin = {ps.origin.x, ps.origin.y};
    report.fine = ps.mods.alt;
    report.coarse = ps.mods.shift;
    const bool rtl = cx.mirrored();
    // The drag may count in another scale than the stored value, so to_drag at the start and
    // from_drag here have to stay a matching pair.
    if (const auto v = drag->value_shifted(report, rtl, start.value, {})) cx.propose(props.from_drag(*v));
  } else if (ps.phase == sensing::Phase::Released) {
    // A press released before any drag began has opened no gesture here, so there is nothing to
    // commit.
    if (cx.gesture_open()) cx.commit();
  } else if (ps.phase == sensing::Phase::Cancelled) {
    // Escape from the key routing cancels with no reason of its own.
    using tovrin_behavior::press::PressCancel;
    // A cancel without details is treated as one from key routing, and both are passed on as no
    // reason.
    const std::uint8_t reason = ps.cancel ? ps.cancel->reason : PressCancel::KEY_ROUTING;
    const auto given = reason == PressCancel::KEY_ROUTING ? std::nullopt : std::optional<std::uint8_t>(reason);
    if (cx.gesture_open()) cx.cancel(scrub_cancel_reason(given));
  }
}

void NumberField::paint(PaintUi& p, Cx<NumberField>& cx) const {
  const NumberProps& props = settle_in(*this, cx.env());
  const NumberStyle& s = cx.style();
  // The well comes before the early return below, so a field without adornments still gets its
  // surface.
  paint_well(p, cx);
  const std::optional<double>* record = cx.value();
  const Chevrons list = chevrons(cx.env());
  tovrin_ui_contract::contract::run::MeasureRoom room;
  room.width = cx.content_rect().width();
  const MeasureBase m(p.ui(), room);
  Adornments lead;
  for (const auto& a : before_text(cx.env())) lead.push_back(a.measured(m));
  Adornments trail;
  for (const auto& a : after_text(cx.env(), record, list)) trail.push_back(a.measured(m));
  if (lead.empty() && trail.empty()) return;
  widen_unit(p.ui().ctx(), trail, false);
  const bool rtl = p.ui().layout().prefer_right_to_left();
  const bool unit_text = !trail.empty() && std::holds_alternative<adorn::kind::Text>(trail.front().kind);
  const float needed =
      unit_text ? needed_in_column(p.ui().ctx(), value_width(p.ui(),
                                                             props.ruled(units_of(cx.env()), cx.env().words(), false), record))
                : 0.0F;
  const adorn::Placed placed = laid_out(s.field, cx.content_rect(), rtl, lead, trail, needed);
  const Motion mo = cx.motion();
  const tovrin_theme::stateful::Mix mix{mo.hover, mo.press, mo.on};
  const gui::Color32 adorn_ink = s.adornment.resolve(mo.mode, {}, mix);
  const gui::Color32 unit_ink = s.unit.resolve(mo.mode, {}, mix);
  const units::Units u = units_of(cx.env());
  const bool has_record = record != nullptr;
  // A unit may have room in the layout without being painted: painted_unit decides for this value.
  if (!trail.empty() && std::holds_alternative<adorn::kind::Text>(trail.front().kind) &&
      props.painted_unit(u, has_record, has_record ? *record : std::optional<double>())) {
    trail.front().paint(p, placed.trailing.front(), unit_ink, VALUE_ROLE);
  }
  bool stepper = false;
  bool other = false;
  for (std::size_t i = 0; i < lead.size(); ++i) {
    const bool steps = std::holds_alternative<adorn::kind::Steps>(lead[i].kind);
    // Paints the first stepper and the first other piece, the same ones parts declares.
    if (steps ? stepper : other) continue;
    (steps ? stepper : other) = true;
    lead[i].paint(p, placed.leading[i], adorn_ink, VALUE_ROLE);
  }
  for (std::size_t i = 0; i < trail.size(); ++i) {
    if (!std::holds_alternative<adorn::kind::Button>(trail[i].kind)) continue;
    trail[i].paint(p, placed.trailing[i], s.field.icon.ink.resolve(mo.mode, {}, mix), VALUE_ROLE);
  }
}

void NumberField::paint_well(PaintUi& p, Cx<NumberField>& cx) const {
  const Motion m = cx.motion();
  const bool focused = text_has_focus(p.ui().ctx(), cx.id(), TEXT_PART);
  adorn::paint_well(p, cx.style().field, cx.rect(), well_slots_, NO_SLOT, focused, m.hover, m.press, m.on, m.mode);
}

// Shows the popups that are open and returns the ids of those that closed while they were shown.
std::vector<gui::Id> NumberField::overlay(const contract::OverlayCx& o, Cx<NumberField>& cx) const {
  std::vector<gui::Id> close;
  if (o.ctx == nullptr || o.ui == nullptr || cx.memory() == nullptr || (!presets && !slider)) return close;
  const NumberProps& props = settle_in(*this, cx.env());
  namespace ou = tovrin_ui_contract::contract::overlay::ui;
  const gui::Context& ctx = *o.ctx;
  const gui::Id id = cx.id();
  const auto showing = [&](gui::Id popup) {
    // A popup may be listed twice, as declared and as opened this pass: any open listing counts.
    bool listed = false;
    for (const auto& [pid, is_open] : o.open) {
      if (pid != popup) continue;
      if (is_open) return true;
      listed = true;
    }
    // A popup listed as closed may still have its layer open, and it then keeps showing; one that
    // is not listed at all is not shown.
    return listed && tovrin_ui_contract::contract::overlay::popups::popup_layer_open(ctx, popup).has_value();
  };
  const std::optional<double>* record = cx.value();
  const std::optional<double> current = record != nullptr ? *record : std::nullopt;
  // The label as the caller gave it, which the popups resolve as the field did; a copy of the
  // resolved text only when none was given (a command's label).
  Label label = cx.given_label();
  if (label.empty() && !cx.label().empty()) {
    label = Label::shared(std::make_shared<const std::string>(std::string(cx.label())));
  }

  if (presets && showing(popup_of(id, PRESETS_PART))) {
    const gui::Id popup = popup_of(id, PRESETS_PART);
    const popups::Presets items(*presets, cx.env().words());
    const std::optional<std::size_t> selected = popups::current_preset(*presets, current);
    ou::OverlayUi oui{.context = ctx};
    oui.owner = id;
    if (o.env != nullptr) oui.env = *o.env;
    for (const auto& [pid, is_open] : o.open) oui.popups[pid] = is_open;
    ou::PopupBody body;
    // Used twice, as the focus policy's list target and as the list's id; the two must match for
    // the keys to reach the list.
    const gui::Id list_id = id.with(std::string_view("number.presets"));
    auto overlay = list::popup::anchored_overlay(std::nullopt).opened_by(
        ctx, tovrin_ui_contract::contract::overlay::opener::ResponseFacts::of(*cx.toolkit_response()),
        tovrin_ui_contract::contract::overlay::opener::Trigger::Handle);
    // A dropdown of the field: the focus stays in the text, the list takes the list keys, and the
    // field's own keys (Alt+Up closing the list) still reach it.
    namespace policy = tovrin_ui_contract::runtime::focus::policy;
    overlay.focus = policy::FocusPolicy{};
    overlay.focus.initial = policy::Initial::Anchored;
    overlay.focus.list_target = list_id;
    overlay.focus.entry_enter = true;
    body.props = list::popup::body_props(std::move(overlay));
    auto out = oui.show_container_with(*o.ui, popup, std::move(body), [&](gui::Ui& b, contract::BodyCx&) {
      list::view::List<std::size_t> view;
      view.list_box = true;
      auto response = std::move(view)
                          .label(Label(label))
                          .id(list_id)
                          .show_items(b, items, [&](const std::size_t& i, contract::cx::item::ItemCx&) {
                            const auto t = items.text(i);
                            const std::string text = t ? std::string(t->view()) : std::string();
                            list::row::ListRow row(Label::shared(std::make_shared<const std::string>(text)));
                            row = std::move(row).card().lead_role(VALUE_ROLE).text_style(VALUE_ROLE);
                            row = std::move(row).checked(selected && *selected == i);
                            return row;
                          });
      // The body only hands back the activated indices; the edit is made after the container
      // returns.
      std::vector<std::size_t> activated;
      using Event = contract::collection::events::CollectionEvent<std::size_t, list::row::RowEvent>;
      for (const auto& e : response.out.events) {
        if (const auto* a = e.template as<typename Event::Activated>()) activated.push_back(a->key);
      }
      return activated;
    });
    if (out && out->inner) {
      if (const auto pick = popups::first_pick(*presets, *out->inner)) {
        // Kept for finish to report even when the entry holds no number; the value itself changes
        // only for a number.
        picked_ = *pick;
        if (const auto* n = std::get_if<double>(&*pick)) cx.set(props.clamped_stored(*n));
      }
    }
    for (const auto& [pid, reason] : oui.closed) close.push_back(pid);
  }

  if (slider && showing(popup_of(id, SLIDER_PART))) {
    const gui::Id popup = popup_of(id, SLIDER_PART);
    ou::OverlayUi oui{.context = ctx};
    oui.owner = id;
    if (o.env != nullptr) oui.env = *o.env;
    for (const auto& [pid, is_open] : o.open) oui.popups[pid] = is_open;
    ou::PopupBody body;
    body.props = list::popup::body_props(list::popup::anchored_overlay(std::nullopt).opened_by(
        ctx, tovrin_ui_contract::contract::overlay::opener::ResponseFacts::of(*cx.toolkit_response()),
        tovrin_ui_contract::contract::overlay::opener::Trigger::Handle));
    // Without a start value the slider begins at its minimum; this alone does not change the
    // field.
    const double start = props.slider_start(current).value_or(slider->min);
    auto out = oui.show_container_with(*o.ui, popup, std::move(body), [&](gui::Ui& b, contract::BodyCx&) {
      // The slider holds a copy of the start value, not the field's binding, so its edits arrive
      // as events and are replayed on the field below.
      auto shown = value_drag::slider::Slider(Bind<double>::held(start), slider->min, slider->max)
                       .step(props.slider_popup_step())
                       .scale(slider->kind)
                       .label(Label(label))
                       .id(id.with(std::string_view("number.slider")))
                       .show(b);
      return std::move(shown.events);
    });
    if (out && out->inner) {
      using Event = tovrin_behavior::value::EditEvent<double>;
      // Each event is mapped to the matching call, so a slider drag stays one gesture of the
      // field; proposed and set values are clamped first.
      for (const Event& e : *out->inner) {
        if (std::holds_alternative<typename Event::Begin>(e.kind)) {
          cx.begin();
        } else if (const auto* pr = std::get_if<typename Event::Propose>(&e.kind)) {
          cx.propose(props.clamped_stored(pr->value.get()));
        } else if (const auto* st = std::get_if<typename Event::Set>(&e.kind)) {
          cx.set(props.clamped_stored(st->value.get()));
        } else if (std::holds_alternative<typename Event::Commit>(e.kind)) {
          cx.commit();
        } else if (const auto* c = std::get_if<typename Event::Cancel>(&e.kind)) {
          cx.cancel(c->reason);
        }
      }
    }
    for (const auto& [pid, reason] : oui.closed) close.push_back(pid);
  }
  return close;
}

void NumberField::access(Access& a, const Cx<NumberField>& cx) const {
  const NumberProps& props = settle_in(*this, cx.env());
  ValueFacts facts;
  const Bounds f = props.bounds().finite();
  facts.min = f.lo;
  facts.max = f.hi;
  facts.step = props.effective_step();
  const std::optional<double>* record = cx.value();
  // Reported in shown units: a stored 0.25 with a scale of 100 becomes 25. A record that is empty
  // or not finite reports no value.
  if (record != nullptr && *record && std::isfinite(**record)) facts.value = **record * props.scale;
  if (const auto unit = props.painted_unit(units_of(cx.env()), record != nullptr, record != nullptr ? *record : std::optional<double>())) {
    facts.text = unit->text(cx.env().words());
  }
  a.value = std::move(facts);
  namespace access = tovrin_ui_contract::runtime::access;
  const auto w = words::of(cx.env().words());
  if (presets)
    a.node(PartKey(PRESETS_PART), Role::Button).name.kind = access::Name::Text{w->presets.text(cx.env().words())};
  if (slider)
    a.node(PartKey(SLIDER_PART), Role::Button).name.kind = access::Name::Text{w->slider.text(cx.env().words())};
}

// The outer level says whether a default exists, the inner one whether that default is a number: a
// default of "no value" can still be reset to.
std::optional<std::optional<double>> NumberField::reset_value() const {
  if (value.default_value) return *value.default_value;
  return std::nullopt;
}

// Formats with the same rule that parts uses for the shown text.
std::string NumberField::reset_text(const std::optional<double>& v, const Cx<NumberField>& cx) const {
  const NumberProps& props = settle_in(*this, cx.env());
  return props.ruled(units_of(cx.env()), cx.env().words(), false).format(v);
}

NumberOutput NumberField::finish(Cx<NumberField>&& cx) && {
  const NumberProps& props = settle_in(*this, cx.env());
  std::optional<rule::Outcome> committed;
  {
    auto stage = MemoryStage::open_after(cx.ctx(), note_key(cx.id()), cx.id());
    // Taken rather than read, so one commit is reported in one pass.
    if (auto note = stage.take<CommitNote>(note_key(cx.id()))) committed = note->outcome;
    std::move(stage).write_back();
  }
  const std::optional<double>* record = cx.value();
  // Copied before the next statement moves from cx, after which record must not be read.
  const std::optional<double> now = record != nullptr ? *record : std::nullopt;
  NumberOutput out{std::move(cx).edit_response(*this)};
  out.picked = picked_;
  if (committed && committed->kind == rule::Outcome::Kind::Number) {
    if (committed->out_of_range) {
      // When the field has no value now, the committed one stands in; the scale turns either into
      // shown units.
      out.alert = props.range_alert(now.has_value(), committed->typed, now.value_or(committed->value) * props.scale);
    }
    // The tag is checked against the count before the cast, so an unknown tag leaves the output's
    // unit as it was.
    if (committed->unit_tag && *committed->unit_tag < units::UNIT_COUNT) {
      out.unit = static_cast<units::Unit>(*committed->unit_tag);
    }
  }
  return out;
}

// Consumes the field: the hooks run on the object moved into the slot, which is not const and
// which settle_in may therefore write to.
NumberOutput NumberField::show(gui::Ui& ui) && {
  std::optional<NumberField> slot(std::move(*this));
  return show_leaf_in_flow(slot, ui);
}

}  // namespace tovrin_ui_widgets::text::number
