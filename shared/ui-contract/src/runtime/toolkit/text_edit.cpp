#include "runtime/toolkit/text_edit.hpp"

#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/text.hpp>
#include <gui/text_edit.hpp>
#include <gui/text_key.hpp>
#include <gui/text_edit_style.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <variant>

#include "tovrin_ui_contract/runtime/font_facts.hpp"
#include "runtime/toolkit/text_layout.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/runtime/theme/text_role.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::runtime::toolkit::text_edit {

namespace {

namespace theme_colour = ::tovrin_ui_contract::runtime::theme::color;
using tovrin_theme::tokens::type_motion::FontSlot;
using tovrin_theme::tokens::type_motion::TypeStyle;
using tovrin_theme::tokens::type_motion::TypeTokens;

constexpr std::string_view EDIT_BULLET = "\u2022";
// A text too long to lay out within this much of a pass (a licence of a megabyte) is laid out a
// piece a pass, its first rows shown meanwhile, so that no pass stalls on it.
constexpr std::chrono::microseconds EDIT_LAYOUT_SHARE{4000};

bool edit_is_char_boundary(std::string_view text, std::size_t at) {
  if (at == 0 || at == text.size()) return true;
  if (at > text.size()) return false;
  return (static_cast<unsigned char>(text[at]) & 0xC0U) != 0x80U;
}

std::size_t edit_char_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// Text the toolkit already masked is all bullets; anything else is clear text.
bool edit_all_bullets(std::string_view text) {
  if (text.size() % EDIT_BULLET.size() != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += EDIT_BULLET.size()) {
    if (text.substr(i, EDIT_BULLET.size()) != EDIT_BULLET) return false;
  }
  return true;
}

bool edit_enter_pressed(const gui::InputState& in) {
  return std::any_of(in.raw.events.begin(), in.raw.events.end(), [](const gui::Event& e) {
    const auto* k = std::get_if<gui::event::Key>(&e);
    return k != nullptr && k->pressed && k->key == gui::Key::Enter;
  });
}

std::string edit_mask(std::size_t chars) {
  std::string out;
  if (chars == 0) return out;
  out.reserve(chars * EDIT_BULLET.size());
  out.append(EDIT_BULLET);
  // Doubling: a long password costs a few copies instead of one append per character.
  while (out.size() * 2 <= chars * EDIT_BULLET.size()) out.append(out);
  out.append(out, 0, chars * EDIT_BULLET.size() - out.size());
  return out;
}

// What the layouter needs; lives on `show`'s stack for as long as the toolkit widget runs.
struct EditLayout {
  const Spec* spec = nullptr;
  gui::TextFormat format{};
  bool whole = true;  // every layout of the pass was whole
};

// A job over storage kept from the last layout on this thread: a steady field's layout is a cache
// hit that allocates nothing.
class EditScratchJob {
 public:
  EditScratchJob() {
    job_.text.swap(text_store());
    job_.text.clear();
    job_.sections.swap(section_store());
    job_.sections.clear();
  }
  ~EditScratchJob() {
    job_.text.swap(text_store());
    job_.sections.swap(section_store());
  }
  EditScratchJob(const EditScratchJob&) = delete;
  EditScratchJob& operator=(const EditScratchJob&) = delete;
  gui::LayoutJob& job() { return job_; }

 private:
  static std::string& text_store() {
    thread_local std::string text;
    return text;
  }
  static decltype(gui::LayoutJob::sections)& section_store() {
    thread_local decltype(gui::LayoutJob::sections) sections;
    return sections;
  }
  gui::LayoutJob job_{};
};

std::shared_ptr<const gui::Galley> edit_lay_out(EditLayout& l, const gui::Context& ctx, std::string_view text,
                                                float wrap_width, std::uint64_t key) {
  const Spec& spec = *l.spec;
  if (spec.laid_out) return spec.laid_out;
  std::string masked;
  if (spec.password && !edit_all_bullets(text)) {
    masked = edit_mask(edit_char_count(text));
    text = masked;
  }
  EditScratchJob scratch;
  gui::LayoutJob& job = scratch.job();
  job.wrap.max_width = spec.multiline ? wrap_width : std::numeric_limits<float>::infinity();
  const auto& range = spec.underlined;
  const bool underline = range && !spec.password && range->first <= range->second && range->second <= text.size() &&
                         edit_is_char_boundary(text, range->first) && edit_is_char_boundary(text, range->second);
  if (key != 0 && !underline && masked.empty()) {
    // The text stays where it is: the cache finds its layout by the key, and copies it only to lay
    // it out.
    job.sections.push_back({0.0F, 0, text.size(), l.format});
    auto piece = text_layout::layout_in_pieces_keyed_with(ctx, *gui::fonts(ctx), ctx.pixels_per_point(), job, text, key,
                                                          EDIT_LAYOUT_SHARE);
    l.whole = l.whole && piece.whole;
    return std::move(piece.galley);
  }
  if (underline) {
    gui::TextFormat marked = l.format;
    marked.underline = gui::Stroke{spec.underline_width, spec.color};
    job.append(text.substr(0, range->first), 0.0F, l.format);
    job.append(text.substr(range->first, range->second - range->first), 0.0F, std::move(marked));
    job.append(text.substr(range->second), 0.0F, l.format);
  } else {
    job.append(text, 0.0F, l.format);
  }
  auto piece =
      text_layout::layout_in_pieces_with(ctx, *gui::fonts(ctx), ctx.pixels_per_point(), job, EDIT_LAYOUT_SHARE);
  l.whole = l.whole && piece.whole;
  return std::move(piece.galley);
}

// The editor's rectangle: a single line is centred on the field's middle, or put on the baseline,
// and never lower than its text.
gui::Rect edit_placement(const gui::Context& ctx, const Spec& spec, const gui::TextFormat& format) {
  if (spec.laid_out || spec.multiline) return spec.rect;
  EditScratchJob scratch;
  gui::LayoutJob& job = scratch.job();
  job.wrap.max_width = std::numeric_limits<float>::infinity();
  job.append("x", 0.0F, format);
  const auto x = text_layout::layout_with(ctx, *gui::fonts(ctx), ctx.pixels_per_point(), job);
  const float h = x->rect.height();
  float centre = spec.rect.center().y;
  if (spec.baseline && !x->rows.empty() && !x->rows.front().glyphs.empty()) {
    // Glyph positions are on the baseline, in the laid-out text's space.
    centre = 0.5F * h + (*spec.baseline - x->rows.front().glyphs.front().pos.y);
  }
  const float height = std::isnan(h) ? spec.rect.height() : std::max(spec.rect.height(), h);
  return {{spec.rect.min.x, centre - 0.5F * height}, {spec.rect.max.x, centre + 0.5F * height}};
}

}  // namespace

Shown show(gui::Ui& ui, const ::tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens, const Spec& spec) {
  const gui::Context& ctx = ui.ctx();
  const tovrin_theme::tokens::Tokens* t = tokens != nullptr ? tokens->tokens.get() : nullptr;

  // The font: the style kind's size and weight, or the code ones.
  const auto facts = ::tovrin_ui_contract::runtime::font_facts::stack_facts(ctx);
  float size = ui.style().font_of(gui::TextStyle::body()).size;
  FontSlot slot = spec.mono ? FontSlot::Mono : FontSlot::Ui;
  if (t != nullptr) {
    const TypeStyle& type = spec.mono ? t->typography.mono : theme::type_style(t->typography, spec.style_kind);
    size = type.size;
    slot = type.font;
  }
  gui::FontFamily family = gui::FontFamily::proportional();
  if (slot == FontSlot::Mono) family = gui::FontFamily::monospace();
  else if (slot == FontSlot::UiSemibold && facts.has_semibold) family = gui::FontFamily::named("semibold");

  EditLayout layout{&spec, {}};
  layout.format.font_id = gui::FontId{size, std::move(family)};
  layout.format.color = spec.color;
  layout.format.valign = gui::Align::Max;
  if (facts.has_system_ui && slot != FontSlot::Mono) {
    layout.format.variations.push_back(gui::FontVariation::make("opsz", size));
  }

  const std::optional<gui::FocusedWidget> before = ctx.focused_widget();
  const bool was_focused = before && before->id == spec.id;
  const bool enter = was_focused && ctx.input([](const gui::InputState& in) { return edit_enter_pressed(in); });

  const gui::Rect placed = edit_placement(ctx, spec, layout.format);
  gui::Rect area = placed;
  if (spec.multiline && spec.scroll > 0.0F && !spec.laid_out) {
    area = {{placed.min.x, placed.min.y - spec.scroll}, {placed.max.x, placed.max.y - spec.scroll}};
  }

  gui::UiBuilder builder;
  builder.max_rect = area;
  gui::Ui child = ui.new_child(std::move(builder));
  if (!spec.laid_out) child.shrink_clip_rect(placed);

  // The look: theme colours over the child's style; a field neither enabled nor in the primary
  // colour is disabled but not faded.
  gui::TextEditStyle look = gui::text_edit_style(child.visuals());
  if (t != nullptr) {
    look.text_color = theme_colour::token(*t, spec.primary_color ? theme_colour::ColorToken::TextNormal
                                                                 : theme_colour::ColorToken::TextMuted);
    look.selection_fill = theme_colour::token(*t, theme_colour::ColorToken::StateTextSelection);
    look.selection_stroke.color = theme_colour::token(*t, theme_colour::ColorToken::LineFocus);
  } else if (!spec.primary_color) {
    look.text_color = child.visuals().weak_text_color();
  }
  if (!spec.enabled && !spec.primary_color) {
    look.disabled_opacity = 1.0F;
    child.disable();
  }
  look.text_cursor.blink = false;
  if (spec.caret_width > 0.0F) look.text_cursor.stroke.width = spec.caret_width;
  const gui::Color32 caret = spec.caret_colour.value_or(look.selection_stroke.color);
  look.text_cursor.stroke.color = spec.caret_visible ? caret : gui::Color32{};

  const std::string_view view = spec.text != nullptr ? std::string_view(*spec.text) : spec.view;
  gui::TextEdit edit = spec.read_only || spec.text == nullptr
                           ? gui::TextEdit::read_only(view, spec.multiline)
                           : (spec.multiline ? gui::TextEdit::multiline(*spec.text) : gui::TextEdit::singleline(*spec.text));
  edit.id(spec.id)
      .font(layout.format.font_id)
      .layouter([&layout](const gui::Context& c, std::string_view text, float wrap, std::uint64_t key) {
        return edit_lay_out(layout, c, text, wrap, key);
      })
      .content_key(spec.content_key)
      .desired_width(area.width())
      .interactive(spec.interactive && spec.enabled && !child.is_sizing_pass())
      .enabled(child.is_enabled())
      .password(spec.password)
      .event_filter(gui::EventFilter{spec.keys.tab, spec.keys.horizontal, spec.keys.vertical, spec.keys.escape})
      .return_key(spec.multiline ? std::optional(spec.return_modifiers) : std::nullopt)
      .frame(false)
      .margin(gui::Margin::same(0.0F))
      .style(std::move(look));
  // The hint keeps only the field's size; its family is the toolkit's default.
  if (spec.hint) edit.hint_view(*spec.hint).hint_font(gui::FontId::proportional(layout.format.font_id.size));
  if (spec.char_limit) edit.char_limit(*spec.char_limit);
  if (const auto parent = child.access_parent()) edit.access_parent(*parent);
  if (spec.laid_out) {
    edit.horizontal_align(gui::Align::Min).vertical_align(gui::Align::Min);
  } else {
    gui::Align h = gui::Align::Min;
    if (spec.align_centre) h = gui::Align::Center;
    else if (spec.align_end != spec.mirrored) h = gui::Align::Max;
    edit.horizontal_align(h).vertical_align(spec.multiline ? gui::Align::Min : gui::Align::Center);
  }
  const gui::TextEditOutput out =
      edit.show(ctx, child.layer_id(), area, child.is_visible() ? child.clip_rect() : gui::Rect::nothing());

  // A field that takes no edits (a selectable text) keeps the focus the focus model gave it: the
  // toolkit widget would drop it.
  if (spec.enabled && !(spec.interactive && child.is_enabled())) {
    if (ctx.is_above_modal_layer(child.layer_id())) ctx.interested_in_focus(spec.id, child.layer_id());
    if (was_focused) ctx.request_focus_with(*before);
  }

  Shown shown;
  shown.laid_out = out.galley;
  shown.laid_out_pos = out.galley_pos;
  shown.focused = ctx.has_focus(spec.id);
  if (out.cursor_range && out.galley) {
    std::size_t at = out.cursor_range->primary.index;
    // The laid-out text holds the composition, spliced in before the caret's later characters.
    if (const auto& c = out.state.composition; c && at > c->start) at += edit_char_count(c->preedit);
    const gui::Rect r = gui::pos_from_cursor(*out.galley, gui::CCursor{at, out.cursor_range->primary.prefer_next_row});
    const gui::Vec2 d = out.galley_pos - gui::Pos2{};
    shown.caret = gui::Rect{r.min + d, r.max + d};
  }
  shown.lost_focus = out.response.lost_focus() || (was_focused && !shown.focused);
  shown.changed = out.response.changed();
  shown.whole = layout.whole;
  shown.enter = enter;
  shown.clicked = out.response.clicked();
  shown.height = out.response.rect().height();
  return shown;
}

std::uint64_t new_content_key() { return gui::new_text_key(); }

void select(const gui::Context& ctx, gui::Id id, std::size_t anchor, std::size_t caret) {
  gui::text_edit_select(ctx, id, anchor, caret);
}

std::optional<Selection> selection(const gui::Context& ctx, gui::Id id) {
  const auto state = gui::TextEditState::load(ctx, id);
  if (!state || !state->cursor_range) return std::nullopt;
  return Selection{state->cursor_range->primary.index, state->cursor_range->secondary.index};
}

std::optional<History> history(const gui::Context& ctx, gui::Id id, std::optional<std::string_view> text) {
  auto state = gui::TextEditState::load(ctx, id);
  if (!state) return std::nullopt;
  const bool redo = state->undoer.has_redo();
  if (!text) return History{state->undoer.has_undo(), redo};
  // The loaded state is a copy: stepping it back only asks whether a step exists.
  const gui::TextEditUndoer::Entry current{state->cursor_range.value_or(gui::CCursorRange::one(0)), std::string(*text)};
  return History{state->undoer.undo(current).has_value(), redo};
}

std::optional<std::string> step_history(const gui::Context& ctx, gui::Id id, const std::string& text, bool undo) {
  auto state = gui::TextEditState::load(ctx, id);
  if (!state) return std::nullopt;
  const gui::TextEditUndoer::Entry current{state->cursor_range.value_or(gui::CCursorRange::one(0)), text};
  auto yielded = undo ? state->undoer.undo(current) : state->undoer.redo(current);
  if (!yielded) return std::nullopt;
  state->cursor_range = yielded->range;
  state->store(ctx, id);
  return std::move(yielded->text);
}

std::size_t char_count(std::string_view text) { return gui::text_cursor::char_count(text); }
std::size_t byte_of_char(std::string_view text, std::size_t char_index) {
  return gui::text_cursor::byte_of_char(text, char_index);
}
std::string char_slice(std::string_view text, std::size_t from, std::size_t to) {
  return gui::text_cursor::char_slice(text, from, to);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::text_edit
