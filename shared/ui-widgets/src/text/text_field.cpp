/*
 * Implements the text field widget: it measures itself, declares its clear button and its text,
 * reacts to a press on the button, paints the well and the adornments, shows the edit menu and the
 * completions, and turns the pass's outcome into a response. parts and paint each build and place
 * the adornments, and they have to agree, or an icon would be painted away from the area that
 * takes its press. parts also reserves the painter slots that paint_well hands on later. A picked
 * completion goes through the text's editing state, which the overlay step shares with the text.
 */
#include "tovrin_ui_widgets/text/text_field.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <tovrin_behavior/codec.hpp>

#include "tovrin_ui_contract/widget_source.hpp"
#include "tovrin_ui_contract/contract/text/job.hpp"
#include "tovrin_ui_contract/contract/text/value.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/contract/overlay/ui.hpp"
#include "tovrin_ui_widgets/list/popup.hpp"
#include "menu/edit.hpp"
#include "tovrin_ui_widgets/menu/popup.hpp"
#include "menu/words.hpp"
#include "text/completions.hpp"
#include "text/words.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::text::text_field::TextField);

namespace tovrin_ui_widgets::text::text_field {

using namespace tovrin_ui_contract::widget;

namespace text_field_local {
namespace ct = tovrin_ui_contract::contract::text;
namespace registration = tovrin_ui_contract::runtime::focus::registration;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;

constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();
constexpr PartKey CLEAR{CLEAR_PART};

TextRun one_piece(std::string_view text, TextRole role, bool monospace) {
  TextRun r;
  Span s = Span::of_static(text);
  s.code = monospace;
  r.spans.push_back(std::move(s));
  // Monospace text takes the Label role whatever role was asked for. measure makes the same choice
  // for the body, so a line measured here matches the lines of the text.
  return TextRun::with_role(std::move(r), monospace ? TextRole::Label : role);
}

// A run that was not laid out counts as 0 high; measure tests for that before it divides by a
// line's height.
float height_of(const TextLayout& l) { return l.laid_out ? l.laid_out->rect.height() : 0.0F; }

// A layout in the ui's environment, as a measure lays one out.
TextLayout layout_in(const gui::Ui& ui, const Env& env, const TextRun& run, float width) {
  RunLook look;
  look.tokens = env.inherited().tokens.get();
  // Only the height of this layout is read, so the ink has no effect on the result.
  look.ink = gui::Color32{0, 0, 0, 255};
  look.stack_facts = font_stack_facts(ui.ctx());
  look.rtl = ui.layout().prefer_right_to_left();
  return run.layout(ui.ctx(), look, width);
}

float line_in(const gui::Ui& ui, const Env& env, bool monospace, TextRole role, float width) {
  return height_of(layout_in(ui, env, one_piece("M", role, monospace), width));
}

// The label a caller's string becomes.
Label shared_label(std::string text) { return Label::shared(std::make_shared<const std::string>(std::move(text))); }

// The leading pieces with their text measured at the content width.
Adornments measured_leading(const Adornments& leading, const gui::Ui& ui, std::optional<float> width) {
  Adornments out;
  bool texts = false;
  for (const Adornment& a : leading) texts = texts || std::holds_alternative<adorn::kind::Text>(a.kind);
  // Without a text piece there is nothing to measure, so the list is returned as it is and no
  // measure context is built.
  if (!texts) return leading;
  tovrin_ui_contract::contract::run::MeasureRoom room;
  room.width = width;
  const MeasureBase m(ui, room);
  for (const Adornment& a : leading) out.push_back(a.measured(m));
  return out;
}
// One resolver per limit and Escape rule, made once; the field hands out a pointer to it, which the
// declaration's function holds without allocating.
ct::Resolver shared_resolver(std::optional<std::size_t> max_chars, bool escape_clears) {
  // Nodes of a std::map stay in place when others are added, so the pointer captured below remains
  // valid as the map grows. The map belongs to the thread, so the returned function must not be
  // used after that thread has ended.
  thread_local std::map<std::pair<std::optional<std::size_t>, bool>, ct::Resolver> made;
  auto [at, fresh] = made.try_emplace({max_chars, escape_clears});
  // A new entry starts with an empty resolver and is filled here once; later calls with the same
  // limit and Escape rule find it ready.
  if (fresh) {
    ct::ResolverSettings<std::string> settings;
    settings.max_chars = max_chars;
    settings.escape_clears = escape_clears;
    at->second = ct::resolver(tovrin_behavior::codec::PlainText{}, std::move(settings));
  }
  return [r = &at->second](ct::TextState& state, const ct::SharedValue& bound, bool commit, bool keeps) {
    return (*r)(state, bound, commit, keeps);
  };
}
ct::ValueOps shared_value_ops() {
  // Made once per thread and reached by pointer, as in shared_resolver, with the same tie to the
  // thread's life.
  thread_local const ct::ValueOps made = ct::ValueOps::of<std::string>();
  return ct::ValueOps{[ops = &made](ct::TextState& state, const ct::SharedValue& current) { (*ops)(state, current); }};
}
// The completions popup: a dropdown layer of the field, below it and at least as wide. The focus
// stays in the text and its list keys go to the list.
tovrin_ui_contract::contract::overlay::props::Overlay completions_overlay(const gui::Context& ctx,
                                                                         const gui::Response& field, gui::Id list) {
  namespace place = tovrin_ui_contract::contract::overlay::place_request;
  namespace opener = tovrin_ui_contract::contract::overlay::opener;
  namespace policy = tovrin_ui_contract::runtime::focus::policy;
  tovrin_ui_contract::contract::overlay::props::Overlay out;
  out.focus.initial = policy::Initial::Anchored;
  out.focus.list_target = list;
  out.focus.entry_enter = true;
  out.focus.escape_mode = policy::EscapeMode::Eager;
  out.dismiss.on_intent = true;
  out.dismiss.outside = tovrin_ui_contract::contract::overlay::props::Outside::Close;
  if (auto* a = out.place.anchored()) {
    a->anchor = place::Anchor::opener_rect();
    a->side = place::Side::Below;
  }
  out.min_width.kind = place::MinWidth::MatchAnchor{};
  out.scroll = true;
  // Reported as the field's list-box popup, as the select reports its list: the field's node says
  // a list is shown, and the popup leaves its record for the pass.
  out.reports = true;
  out.report_kind = tovrin_ui_contract::runtime::access::PopupKind::Listbox;
  // Moved from here, so the settings above have to be complete before this call.
  return std::move(out).opened_by(ctx, opener::ResponseFacts::of(field), opener::Trigger::Handle);
}

}  // namespace text_field_local
using namespace text_field_local;

// nullopt means no limit. The default caps only a single-line text; a multiline one is capped only
// when AtMost asks for it.
std::optional<std::size_t> Limit::chars(bool multi) const {
  switch (kind) {
    case Kind::Default: return multi ? std::nullopt : std::optional<std::size_t>(DEFAULT_LIMIT);
    case Kind::None: return std::nullopt;
    case Kind::AtMost: return n;
  }
  return std::nullopt;
}

TextField::TextField(Label label, Bind<std::string> bind) : value(std::move(bind)) {
  common_mut().label = std::move(label);
}

TextField::TextField(std::string label, Bind<std::string> bind)
    : TextField(shared_label(std::move(label)), std::move(bind)) {}

// An ordinary text field with a magnifier in front, a clear button, and Escape set to clear. In
// parts, escape_clears also outranks keep_on_escape.
TextField TextField::search(Label label, Bind<std::string> bind) {
  TextField f(std::move(label), std::move(bind));
  IconSpec magnifier;
  magnifier.source.v = IconSource::Named{"search"};
  f.leading.push_back(Adornment::icon(std::move(magnifier)));
  f.options.escape_clears = true;
  f.clear_part = true;
  return f;
}

Styled<FieldStyle> TextField::style(const TextFieldStyleKey& key, const StyleCx& cx) {
  return style::text_field_style(key, cx);
}

Sense TextField::sense() const { return Sense::CLICK | Sense::FOCUS | Sense::TAKE_FOCUS; }

KeyFacts TextField::keys() const {
  KeyFacts k;
  k.key_kind = registration::KeyOwner::Text;
  return k;
}

// The same measurement as line_in, made through the measure context. The two must agree: measure
// builds the field's height from this one, and parts works out the text's inset from the other.
float TextField::line(const MeasureBase& m, bool monospace, TextRole role) {
  return height_of(m.layout_at(one_piece("M", role, monospace), m.has_width() ? m.width() : UNBOUNDED));
}

Adornments TextField::trailing(const std::string* shown, const Env& env) const {
  Adornments out;
  // A null or empty value gets no clear button. The button comes before the chevron, and callers
  // pair this list by index with the places computed for it, so the order matters.
  if (shown != nullptr && !shown->empty() && clear_part && clear_part_allowed) {
    IconSpec close;
    close.source.v = IconSource::Named{"close"};
    out.push_back(Adornment::button(words::of(env.words())->clear, std::move(close), CLEAR_PART));
  }
  if (chevron) out.push_back(Adornment::icon(adorn::chevron_icon()));
  return out;
}

// Returns the size of the content, without the paddings. A single line takes the placeholder's
// height; a multiline field works out its rows from the laid-out text and its row limits.
gui::Vec2 TextField::measure(MeasureCx<TextField>& m) const {
  const FieldStyle& s = m.style();
  const float p_l = s.sizes.pad[0];
  const float p_r = s.sizes.pad[1];
  const float p_t = s.sizes.pad[2];
  const float p_b = s.sizes.pad[3];
  const bool least = m.call().kind == contract::run::RoomKind::Least;
  // The measure context's width is already the content width inside the paddings and insets.
  const float avail = m.has_width() ? std::max(0.0F, m.width()) : UNBOUNDED;
  // Declared ahead of the view so that a text view_of has to build for it stays alive for as long
  // as the view is used.
  std::shared_ptr<const std::string> owned;
  const std::string_view placeholder =
      options.placeholder ? m.env().view_of(*options.placeholder, owned) : std::string_view{};
  TextRun ph;
  ph.spans.push_back(Span::of_static(placeholder));
  ph = TextRun::with_role(std::move(ph), options.role);
  const TextLayout laid = m.layout_at(ph, avail);
  const float ph_w = laid.width();
  const float ph_h = height_of(laid);
  float height = ph_h;
  if (multiline()) {
    const float r = static_cast<float>(*options.rows);
    const float l = line(m, options.monospace, options.role);
    TextRun body;
    const std::string* v = m.value();
    body.spans.push_back(Span::of_static(v != nullptr ? std::string_view(*v) : std::string_view{}));
    body.spans.back().code = options.monospace;
    body.overflow = overflow::WRAP;
    body = TextRun::with_role(std::move(body), options.monospace ? TextRole::Label : options.role);
    // A row cap no greater than the rows fixes the height: the text, however long, is not laid out.
    const bool fixed = max_rows && *max_rows <= *options.rows;
    const float h = !fixed ? height_of(m.layout_at(body, avail)) : 0.0F;
    float n = r;
    // Turns the laid-out height into a number of lines, but never fewer than the rows asked for:
    // with rows = 2, a height of 57 at 19 a line makes 3. Rounding absorbs small differences in
    // the layout, and the test on l avoids a division by 0.
    if (l > 0.0F) n = std::max(r, std::max(0.0F, std::round(h / l)));
    // The space that a field of the style's height leaves around one line. With a height of 28 and
    // lines of 18 it is 10, so three rows come to 3 * 18 + 10 = 64.
    const float v_inset = std::max(0.0F, s.height() - l);
    height = std::max(ph_h, n * l + v_inset);
    // A cap below the number of rows does not cut them off, since the greater of the two counts.
    // The cap also applies to a placeholder taller than the rows.
    if (max_rows) height = std::min(height, v_inset + l * std::max(r, static_cast<float>(*max_rows)));
  }
  // The least size leaves the text out and counts only the adornments. Otherwise the caret's width
  // is added, so that it fits after the last character.
  float width = least ? 0.0F : ph_w + caret_width(m.ui.ctx());
  Adornments trail;
  // Room for the clear button is kept whether or not there is text, unlike in trailing, so the
  // measured width doesn't jump when the first character is typed.
  if (clear_part && clear_part_allowed) {
    trail.push_back(Adornment::button(words::of(m.env().words())->clear, {}, CLEAR_PART));
  }
  if (chevron) trail.push_back(Adornment::icon(adorn::chevron_icon()));
  Adornments lead;
  for (const Adornment& a : leading) lead.push_back(a.measured(m));
  width += adorn::reserve(s, lead, trail);
  // Widths here are those of the content, so the paddings come off the short length before the two
  // are compared.
  if (!least) width = std::max(width, m.tokens().tokens->size.length.short_ - p_l - p_r);
  // Given a finite size, a multiline field fills it, less the paddings, instead of following its
  // rows.
  if (m.call().kind == contract::run::RoomKind::Size && multiline() && std::isfinite(m.call().a) && std::isfinite(m.call().b)) {
    return {std::max(0.0F, m.call().a - p_l - p_r), std::max(0.0F, m.call().b - p_t - p_b)};
  }
  return {width, height};
}

// Declares the clear button, reserves the well's shapes and then declares the text. The order of
// the last two is what puts the well behind the text.
void TextField::parts(PartsCx& p, Cx<TextField>& cx) const {
  const FieldStyle& s = cx.style();
  const std::string* v = cx.value();
  const gui::Rect content = p.content();
  const Adornments lead = measured_leading(leading, p.ui(), content.width());
  const Adornments trail = trailing(v, cx.env());
  const adorn::Placed placed = adorn::place(content, s, lead, trail, p.mirrored());
  // trail and placed.trailing run in parallel, so the index found here also gives the button's
  // rectangle. The chevron has no part of its own here and is only painted.
  for (std::size_t i = 0; i < trail.size(); ++i) {
    if (trail[i].part() != CLEAR_PART) continue;
    const auto* b = std::get_if<adorn::kind::Button>(&trail[i].kind);
    const Label& name = b->label;
    (void)p.part(CLEAR, placed.trailing[i])
        .sense(Sense::CLICK | Sense::KEEP_FOCUS)
        .command(CLEAR_KEY_NOTE)
        .tooltip(name)
        .access(name);
  }
  // The well goes beneath the text, which the sense steps paint before the paint step runs.
  const gui::Painter painter = p.ui().painter();
  // Each no-op shape just claims an index in the painter's list. paint_well passes these indices
  // on later, so what is set there is still drawn at this early position.
  for (gui::ShapeIdx& at : well_slots_) at = painter.add(gui::Shape{gui::shape::Noop{}});
  gui::Rect text_rect = placed.text;
  if (multiline()) {
    const float l = line_in(p.ui(), cx.env(), options.monospace, options.role, text_rect.width());
    // Shares the inset between top and bottom: a style height of 28 and lines of 18 give 5 on each
    // side. Half the rectangle's height is the most it can take, so a very low field can't turn
    // the rectangle inside out.
    const float d = std::min(text_rect.height() / 2.0F, std::max(0.0F, (s.height() - l) / 2.0F));
    text_rect.min.y += d;
    text_rect.max.y -= d;
  }
  // With neither a value nor an empty_text there is no string to edit, so no text is declared;
  // overlay stops on the same condition.
  if (v == nullptr && !empty_text) return;
  ct::TextDecl decl;
  decl.options = options;
  // Resolved here because the default limit depends on whether the field is multiline. The
  // resolver below gets the same number, so the two can't drift apart.
  decl.options.char_limit = limit.chars(multiline());
  // Drops any caret position that came with the options; only a bound caret whose value can be
  // read sets one.
  decl.options.caret_at = std::nullopt;
  if (caret_binding) {
    if (const std::size_t* at = caret_binding->binding().peek()) decl.options.caret_at = *at;
  }
  // The shown value is shared, not copied: a long text costs nothing a pass while it is unchanged.
  if (v != nullptr) {
    decl.shared_text = cx.edit_state().current;
  } else {
    decl.text = *empty_text;
  }
  decl.name = TEXT_PART;
  decl.resolver = shared_resolver(decl.options.char_limit, options.escape_clears);
  decl.value_ops = shared_value_ops();
  ct::TextJob job = ct::TextJob::of<std::string>(std::move(decl));
  job.completions = options.completion_source != nullptr;
  job.submits = !multiline() || options.multiline_submit;
  job.escape_holds = options.escape_clears;
  // Clearing wins when both are set: the text can't be kept on Escape and cleared by it.
  job.escape_keeps = options.keep_on_escape && !options.escape_clears;
  p.text(std::move(job), text_rect);
}

void TextField::access(Access& a, const Cx<TextField>& cx) const {
  if (!options.placeholder) return;
  std::shared_ptr<const std::string> owned;
  const std::string_view hint = cx.env().view_of(*options.placeholder, owned);
  // A placeholder that resolves to an empty text is left out rather than reported as an empty
  // hint.
  if (!hint.empty()) a.placeholder = std::string(hint);
}

void TextField::update(gui::Ui& ui, Cx<TextField>& cx) const {
  const std::string* v = cx.value();
  // Stands ahead of the early returns below, so it isn't limited to passes in which the clear
  // button is pressed.
  if (drives) registration::drive(ui.ctx(), cx.id(), *drives, v == nullptr || v->empty());
  const PartRef clear{CLEAR, std::nullopt};
  // The part is null when parts declared no clear button, as for an empty text, so that case has
  // to be ruled out along with a button that was not activated.
  if (cx.part(clear) == nullptr || cx.part_activated(clear) == PartActivation::None) return;
  // Clearing writes empty_text as the new value, so without one the press changes nothing.
  if (!empty_text) return;
  cx.set(*empty_text);
  // The press on the field moved the keyboard focus off its text: it goes back there.
  focus_text(ui.ctx(), cx.id(), TEXT_PART);
  // Another pass lets the field be built again from the value set above.
  rerun_pass(ui.ctx(), Rerun::Input{CLEAR_RERUN});
}

void TextField::paint(PaintUi& p, Cx<TextField>& cx) const {
  const FieldStyle& s = cx.style();
  paint_well(p, cx);
  const gui::Rect content = cx.content_rect();
  const Adornments lead = measured_leading(leading, p.ui(), content.width());
  Adornments trail;
  // Goes by the part that was declared, not by the text as it is now, so the painted icon keeps to
  // the area that takes the press even if the value has changed in between.
  const bool clear_shown = cx.part(PartRef{CLEAR, std::nullopt}) != nullptr;
  if (clear_shown) {
    // trailing only asks whether the string is empty, so any non-empty text brings back the list
    // that parts built with the button in it.
    const std::string some = "x";
    trail = trailing(&some, cx.env());
  } else {
    trail = trailing(nullptr, cx.env());
  }
  if (lead.empty() && trail.empty()) return;
  const bool rtl = p.ui().layout().prefer_right_to_left();
  // Takes the same content, style, pieces and direction as the call in parts; a change to one call
  // has to be made in the other as well.
  const adorn::Placed placed = adorn::place(content, s, lead, trail, rtl);
  const Motion m = cx.motion();
  const gui::Color32 colour = s.icon.ink.resolve(m.mode, {}, {m.hover, m.press, m.on});
  for (std::size_t i = 0; i < lead.size(); ++i) lead[i].paint(p, placed.leading[i], colour, options.role);
  for (std::size_t i = 0; i < trail.size(); ++i) trail[i].paint(p, placed.trailing[i], colour, options.role);
}

void TextField::paint_well(PaintUi& p, Cx<TextField>& cx) const {
  const Motion m = cx.motion();
  // The keyboard focus sits on the text part inside the field, so it is looked up there and not on
  // the field's own id.
  const bool focused = text_has_focus(p.ui().ctx(), cx.id(), TEXT_PART);
  adorn::paint_well(p, cx.style(), cx.rect(), well_slots_, NO_SLOT, focused, m.hover, m.press, m.on, m.mode);
}

// Shows the edit menu first and then the completions. The result names the popups that closed
// while being shown; the edit menu adds nothing to it, and every early return leaves it empty.
std::vector<gui::Id> TextField::overlay(const contract::OverlayCx& o, Cx<TextField>& cx) const {
  std::vector<gui::Id> close;
  if (o.ctx == nullptr || o.ui == nullptr || (cx.value() == nullptr && !empty_text)) return close;
  const gui::Context& ctx = *o.ctx;
  const gui::Id id = cx.id();
  const tovrin_i18n::words::Words& words = cx.env().words();

  // The edit menu, opened by a context request on the field or its text.
  if (!options.no_edit_menu && cx.toolkit_response()) {
    const auto part = context_part(ctx, id);
    // No part means that the request fell on the field itself. One on another part, such as the
    // clear button, opens no edit menu.
    if (!part || part->key.name == TEXT_PART) {
      const auto& title = tovrin_ui_widgets::menu::words::of(words)->edit;
      (void)menu::popup::Menu::make(title)
          .opened_by(*cx.toolkit_response(), menu::popup::Trigger::ContextMenu)
          .id(popup_id(id, EDIT_POPUP))
          .show(*o.ui, [](gui::Ui& body, contract::BodyCx& b) { return menu::edit::EditMenu::show(body, b); });
    }
  }

  // The completions of the text, while its editing state holds them.
  if (!options.completion_source || cx.memory() == nullptr) return close;
  namespace ou = tovrin_ui_contract::contract::overlay::ui;
  const gui::Id popup = completions::popup_id(id);
  bool open = false;
  bool listed = false;
  for (const auto& [p, is_open] : o.open) {
    if (p == popup) {
      listed = true;
      open = is_open;
    }
  }
  // listed and open are kept apart: a popup listed as closed still goes on to show_container_with
  // below, while one that is not listed ends here.
  if (!listed) return close;
  // Held by reference, so the pick written further down lands in the editing state itself and not
  // in a copy.
  auto& state = cx.memory()->slot<tovrin_ui_contract::runtime::memory::TRANSIENT, ct::TextState>(id);
  const completions::Shown shown = completions::Shown::of(state.completions.candidates, words, id);
  ou::OverlayUi oui{.context = ctx};
  oui.owner = id;
  oui.popups[popup] = open;
  ou::PopupBody body;
  const gui::Response* response = cx.toolkit_response();
  if (response == nullptr) return close;
  body.props = list::popup::body_props(completions_overlay(ctx, *response, shown.list));
  const Label label = cx.label().empty() ? Label{} : shared_label(std::string(cx.label()));
  auto out = oui.show_container_with(*o.ui, popup, std::move(body), [&](gui::Ui& b, contract::BodyCx& bcx) {
    return completions::show(b, bcx, shown, label);
  });
  if (out && out->inner) {
    if (const auto pick = completions::picked(*out->inner)) {
      // The pick is only left in the editing state; the value is not set here. The repaint asks
      // for a further pass, so the pick doesn't wait for the next input.
      state.completions.pick = *pick;
      repaint_soon(ctx);
    }
  }
  for (const auto& [p, reason] : oui.closed) close.push_back(p);
  return close;
}

std::optional<std::string> TextField::reset_value() const {
  if (value.default_value) return *value.default_value;
  return std::nullopt;
}

TextFieldResponse TextField::finish(Cx<TextField>&& cx) && {
  // The result and the events are read before edit_response, which takes cx by move; cx must not
  // be used after that.
  const std::optional<contract::TextResult> result = cx.text_result();
  std::optional<std::size_t> caret_value;
  if (result) caret_value = result->caret;
  using Event = tovrin_behavior::value::EditEvent<std::string>;
  bool escaped = false;
  if (const auto& raw = cx.edit_state().events; !raw.empty()) {
    // Only the last event counts, so an Escape followed by another edit in the same pass is not
    // reported as escaped.
    if (const auto* c = std::get_if<Event::Cancel>(&raw.back().kind)) escaped = c->reason == tovrin_behavior::value::CancelReason::Escaped;
  }
  // The text comes back only from a pass with edits: a long unchanged text costs no copy.
  TextFieldResponse out{std::move(cx).edit_response(*this, true)};
  out.escaped = escaped;
  // Without a text result, as when parts declared no text, these fields keep their defaults.
  if (result) {
    out.submitted = result->submitted;
    if (result->submitted) out.submit_mods = result->submit_mods;
    out.left_by_tab = result->left_by_tab;
    out.tab = result->tab;
    out.tabbed_off = result->tabbed_off;
    out.caret = result->caret;
    out.text_lost_focus = result->focus_lost;
  }
  if (caret_binding && caret_value) {
    auto& src = caret_binding->source;
    // The caret goes back only to a source that holds a plain pointer to the value; other kinds of
    // source are left as they are. Writing only on a difference leaves an unchanged position
    // untouched.
    if (auto* bound = std::get_if<values::bind::Value<std::size_t>>(&src); bound != nullptr && bound->value != nullptr) {
      if (*bound->value != *caret_value) *bound->value = *caret_value;
    }
  }
  return out;
}

TextFieldResponse TextField::show(gui::Ui& ui) && {
  // The field is moved into an optional that show_leaf_in_flow takes by reference, so this object
  // is spent after the call, as the && on show says.
  std::optional<TextField> slot(std::move(*this));
  return show_leaf_in_flow(slot, ui);
}

}  // namespace tovrin_ui_widgets::text::text_field
