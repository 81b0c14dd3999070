/*
 * Implements one row of a menu: a pickable item, a heading or the opener of a submenu, with
 * optional mark, icon, detail line, sample and key caps. measure finds the widths and keeps that
 * of the key caps, which parts and paint read back, so it has to come first. update turns key
 * moves, activation and hover into flags that state_bits and finish report. Rows of one menu work
 * together through the locked MenuLevel, which holds the highlight, the open submenu and a pick
 * handed from one row to another, and through shared column widths.
 */
#include "menu/item.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <tovrin_behavior/columns.hpp>
#include <tovrin_theme/parts.hpp>

#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/widget_source.hpp"
#include "tovrin_ui_widgets/controls/disclosure.hpp"
#include "tovrin_ui_widgets/list/row_style.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::menu::item::MenuItem);

namespace tovrin_ui_widgets::menu::item {

using namespace tovrin_ui_contract::widget;

namespace menu_item_local {

namespace color = tovrin_ui_contract::runtime::theme::color;
namespace draw = tovrin_ui_contract::primitives::draw;
namespace cg = tovrin_ui_contract::layout::column_group;
using tovrin_behavior::columns::ColumnKey;
using tovrin_theme::color::Rgba;
using tovrin_theme::stateful::Flags;
using tovrin_theme::tokens::color::ColorToken;

constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();

// A NaN loses to the other side.
float fmax_n(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b)); }

// The key caps' width as the last measure found it, for the parts and paint steps of the pass.
struct KeysWidth {
  float width = 0.0F;
};
// A derived id keeps this width apart from what is stored under the item's own id.
gui::Id keys_memory_id(gui::Id item) { return item.with("menu-item-keys"); }

bool dotted_i(const level::MenuLevel& level) {
  const auto s = level.lock();
  return s && (*s)->folding[0] == level::DOTTED_I;
}

float icon_size_of(const StyleCx& cx) { return cx.by_size(cx.tokens().size.icon.sm, cx.tokens().size.icon.md); }

ColumnKey key_of(std::string_view name) { return ColumnKey::named(name); }

// Passes in the row's own width and takes the group's if there is one; otherwise the row's own
// width stands. A row with no mark passes 0 and can still be given a column, which keeps its label
// in line with its neighbours.
float shared_or_own(const gui::Context& ctx, std::string_view name, float own) {
  return cg::ambient_width(ctx, key_of(name), own).value_or(own);
}

// Measuring and painting both build their runs here, so they agree on role and line handling.
// Painting then replaces the single-line overflow with truncation at the end.
TextRun run_of(std::string_view text, TextRole role, std::optional<std::size_t> underline) {
  TextRun r = underline ? TextRun::mnemonic(text, underline) : TextRun::mnemonic(text, std::nullopt);
  r.overflow = overflow::SINGLE_LINE;
  return TextRun::with_role(std::move(r), role);
}

// With an empty Env the result is a default level, so callers can go straight on to lock() or
// present() and handle a missing level there.
level::MenuLevel level_of(const Env& env) {
  return env ? env.inherited().values.get<level::MenuLevel>() : level::MenuLevel{};
}

// The widths of everything but the three shared columns.
struct Measured {
  gui::Vec2 label{};
  gui::Vec2 detail{};
  float band = 0.0F;
  ItemColumns columns{};
  float text_width = 0.0F;
  float trailing_part = 0.0F;
};

}  // namespace menu_item_local
using namespace menu_item_local;

// The `on` colours repeat the ordinary ink in the first three entries, so a checked or current
// item is written in the same colour as an unchecked one; only the disabled entry differs.
StateColors item_ink(const StyleCx& cx, Rgba colour) {
  const StyleColor ink = premultiply(colour);
  StateColors out = list::row::row_ink_of(cx.tokens(), cx.app_values(), ink, list::row::LookKind::Menu);
  const StyleColor disabled = token(cx.tokens(), ColorToken::TextDisabled);
  out.on = std::array<StyleColor, 4>{ink, ink, ink, disabled};
  return out;
}

Styled<MenuItemStyle> MenuItem::style(const MenuItemStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  Rgba first = t.color.get(ColorToken::TextNormal);
  Rgba second = t.color.get(ColorToken::TextMuted);
  StyleColor fill{};
  if (key.tint) {
    const Rgba tint = Rgba::rgba((*key.tint)[0], (*key.tint)[1], (*key.tint)[2], (*key.tint)[3]);
    // The last argument is true only above a minimum contrast of 5.0: 4.5 leaves it false, 7.0
    // sets it.
    const auto derived = tovrin_theme::parts::MenuTint::derive(tint, t.color.get(ColorToken::SurfacePanel), t.color,
                                                               cx.min_contrast() > 5.0);
    first = derived.text;
    second = derived.muted;
    fill = premultiply(derived.fill);
  }
  MenuItemStyle s;
  s.surface_look.fill = list::row::fill_of(t, cx.app_values(), list::row::fill_flags(false, false, list::row::LookKind::Menu));
  // Replaces the list row's rest, hover and pressed fills with the tint's fill, or the default one
  // without a tint, so hovering alone does not change the background. The states not assigned here
  // keep what fill_of gave them, and the menu's highlight reaches the style as a state flag from
  // state_bits.
  s.surface_look.fill.rest = s.surface_look.fill.hover = s.surface_look.fill.pressed = fill;
  s.surface_look.fill.disabled = {};
  s.surface_look.fill.on = std::array<StyleColor, 4>{fill, fill, fill, StyleColor{}};
  s.surface_look.radius = {};
  s.text_looks[0] = TextLook{item_ink(cx, first), std::nullopt, TextRole::Body};
  s.text_looks[1] = TextLook{item_ink(cx, second), std::nullopt, TextRole::Caption};
  s.icon_look = IconLook{item_ink(cx, first), std::nullopt, icon_size_of(cx)};
  s.trailing_gap = t.space.gap.section;
  s.tight_gap = t.space.gap.tight;
  s.inline_gap = t.space.gap.inline_;
  s.check_stroke = t.stroke.medium;
  s.ring_stroke = t.stroke.thin;
  // The first two entries are horizontal and the last two vertical: measure adds the former to the
  // width it reports and takes the latter from the row height.
  s.block.pad = {t.space.pad.regular, t.space.pad.regular, 0.0F, 0.0F};
  s.block.min_width = 0.0F;
  // A key with natural_height drops the minimum, so the row is as tall as its content; otherwise
  // the control or row height applies, plus the growth of the label text.
  s.block.min_height =
      key.natural_height
          ? 0.0F
          : cx.label_growth() + cx.by_size(t.size.control.sm, t.size.row.menu);
  s.block.further = {s.inline_gap, 0.0F};
  return {s, false};
}

// The first source that is set wins: selected, checked, the command's checked state, then current.
// A mark that is off is still a mark, so `selected = false` reserves the column and paints an open
// ring. `current = false` does so only where the level holds values; elsewhere it gives no mark at
// all.
std::optional<Mark> MenuItem::mark(const ResolvedCommand* command, const level::MenuLevel& level) const {
  if (selected) return Mark{Mark::Kind::Radio, *selected};
  if (checked) return Mark{Mark::Kind::Check, *checked};
  if (command != nullptr && command->checked) return Mark{Mark::Kind::Check, *command->checked};
  if (!current) return std::nullopt;
  if (level.values()) return Mark{Mark::Kind::Radio, *current};
  if (*current) return Mark{Mark::Kind::Check, true};
  return std::nullopt;
}

// no_icon beats everything, then the item's own icon, then the command's. The result also decides
// whether the row asks for an icon column, so measuring and painting must both use it.
std::optional<IconSpec> MenuItem::lead_icon(const ResolvedCommand* command) const {
  if (no_icon) return std::nullopt;
  if (icon) return icon;
  if (command != nullptr && command->icon) {
    IconSpec spec;
    spec.source = IconSource{IconSource::Named{std::string(command->icon->view())}};
    return spec;
  }
  return std::nullopt;
}

std::optional<display::kbd::Kbd> MenuItem::keys(const ResolvedCommand* command) const {
  switch (shortcut.kind) {
    case MenuShortcut::Kind::FromCommand:
      // A command without a chord shows no caps. The reference is checked as well, because the Kbd
      // is built from it and not from the resolved command.
      if (command == nullptr || !command_ref || !command->chord) return std::nullopt;
      return display::kbd::Kbd{}.command(command_ref);
    case MenuShortcut::Kind::Text: {
      display::kbd::Kbd k = display::kbd::Kbd::of_text(shortcut.text);
      k.common_mut().label = shortcut.text;
      return k;
    }
    case MenuShortcut::Kind::Hidden:
      return std::nullopt;
  }
  return std::nullopt;
}

// measure and geometry both take the two leading widths from here, so the columns that were
// measured are the ones that get cut. The gap is part of a column's width: with an icon of 16 and
// a gap of 6, a row with a mark asks for 22.
std::pair<float, float> MenuItem::lead_columns(const gui::Context& ctx, const ResolvedCommand* command,
                                               const level::MenuLevel& level, float icon_size, float gap) const {
  const float own = icon_size + gap;
  const float mark_w = shared_or_own(ctx, MARKS, mark(command, level) ? own : 0.0F);
  const float icon_w = shared_or_own(ctx, ICONS, lead_icon(command) ? own : 0.0F);
  return {mark_w, icon_w};
}

// Measured with no width limit, so the detail stays on one line and a long one widens the row;
// paint truncates it if the row ends up narrower.
gui::Vec2 detail_size(const MenuItem& item, const MeasureCx<MenuItem>& m) {
  if (!item.detail) return {};
  const TextRole role = m.style().detail_look().role;
  const std::string text = m.env().text_of(*item.detail);
  const auto laid = m.layout_at(run_of(text, role, std::nullopt), UNBOUNDED);
  return laid.laid_out ? laid.laid_out->rect.size() : gui::Vec2{};
}

tovrin_behavior::sense::Sense MenuItem::sense() const {
  using tovrin_behavior::sense::Sense;
  // A heading senses nothing, so it can be neither clicked nor focused.
  if (heading) return Sense{};
  return Sense{Sense::CLICK.bits | Sense::FOCUS.bits};
}

KeyFacts MenuItem::keys() const {
  KeyFacts k;
  if (!heading) {
    // Keeping the arrows is what lets update see them as Move intents on the focused item.
    k.keeps_keys = KeptKeys::Arrows;
    // Enter and Space pick the focused item.
    k.enter_activates = true;
    k.space_activates = true;
  }
  return k;
}

std::uint32_t MenuItem::state_bits() const {
  std::uint32_t bits = 0;
  if (checked.value_or(false) || selected.value_or(false) || current.value_or(false)) bits |= Flags::CHECKED;
  // A row leads when it has the highlight, or when its submenu is open and the keyboard is in this
  // menu with focus on another row. An open submenu without either gives only the weaker emphasis.
  if (highlighted || open_parent) {
    bits |= Flags::LEAD;
  } else if (submenu_open) {
    bits |= Flags::EMPHASIZED;
  }
  return bits;
}

gui::Vec2 MenuItem::measure(MeasureCx<MenuItem>& m) const {
  const MenuItemStyle& s = m.style();
  const Env& env = m.env();
  const auto& t = *m.tokens().tokens;
  const gui::Context& ctx = m.ui.ctx();
  const level::MenuLevel lvl = level_of(env);
  // The command the run resolved from the common props (the item's own reference).
  const ResolvedCommand* command = command_ref ? m.command() : nullptr;
  if (!heading) {
    // Entered as enabled here; update enters the item again with its real enabled state. Headings
    // are never entered.
    lvl.register_entry(pass_number(ctx), level::LevelEntry{std::string(m.label()), m.id().value(), mnemonic, true});
  }
  // The label is measured in its display form, the same one that paint draws and access announces.
  const auto marked = tovrin_keymap::mnemonic::marked_at(m.label(), dotted_i(lvl));
  const TextRole role = heading ? s.detail_look().role : s.label_look().role;
  gui::Vec2 label{};
  if (!marked.display.empty()) {
    const auto laid = m.layout_at(run_of(marked.display, role, std::nullopt), UNBOUNDED);
    if (laid.laid_out) label = laid.laid_out->rect.size();
  }
  const gui::Vec2 detail = detail_size(*this, m);
  const float icon_size = s.icon_look.size > 0.0F ? s.icon_look.size : t.size.icon.md;
  const float gap = s.inline_gap;
  // The band is the upper part of the row, holding everything but the detail. It takes what the
  // row height leaves after padding and detail, but never less than the label or icon needs. With
  // no padding, a row of 24 and a detail of 14 leave 10, so a label of 16 sets the band to 16 and
  // the row grows to 30.
  const float band = fmax_n(fmax_n(label.y, icon_size), s.row_height() - s.block.pad[2] - s.block.pad[3] - detail.y);
  ItemColumns c;
  std::tie(c.mark, c.icon) = lead_columns(ctx, command, lvl, icon_size, gap);
  // The sample's width follows the band's height: a band of 20, a ratio of 2 and a gap of 6 ask
  // for 46.
  c.sample = shared_or_own(ctx, SAMPLES, sample ? band * sample_ratio + gap : 0.0F);
  // A submenu item has a chevron in place of key caps, so its trailing column is one icon wide.
  if (opens_submenu) {
    c.keys = icon_size;
  } else if (!hide_keys && !heading) {
    if (auto k = keys(command)) c.keys = m.stamp_width(0x6b657973, std::move(*k));
  }
  // parts and paint do not measure the caps again; they read this width back through
  // keys_width_of.
  keep_value_in_place<KeysWidth>(ctx, keys_memory_id(m.id()), [&](KeysWidth& k) { k.width = c.keys; });
  // With sample_only the label is not drawn, so only the detail can ask for text width.
  const float text_w = fmax_n((sample_only && sample) ? 0.0F : label.x, detail.x);
  // geometry repeats this sum; the two must stay alike, or the label is cut at a different place
  // than was measured.
  const float trailing = c.keys > 0.0F ? c.keys + fmax_n(s.trailing_gap, gap) : 0.0F;
  const std::array<ColumnKey, 3> shared{key_of(MARKS), key_of(ICONS), key_of(SAMPLES)};
  if (const auto group = cg::report_beyond(ctx, shared)) {
    // Every item spans the same columns: one report per thread, its width set for each call.
    thread_local cg::Report span = cg::Report::span(cg::Keys(shared.begin(), shared.end()), 0.0F);
    // The mark, icon and sample widths are left out, because the span already names those three
    // columns by their keys.
    span.width = s.block.pad[0] + s.block.pad[1] + text_w + trailing;
    cg::report(ctx, group->second, span);
  }
  float width = c.mark + c.icon + c.sample + text_w + trailing;
  // A given width caps the row but does not stretch it.
  if (m.has_width()) width = std::min(width, m.width());
  return {width, band + detail.y};
}

namespace menu_item_local {

// The columns of a laid-out row, cut from the leading edge; mirrored when `rtl`.
struct Cuts {
  gui::Rect mark{};
  gui::Rect icon{};
  gui::Rect text{};
  gui::Rect sample{};
  gui::Rect label_column{};
  gui::Rect trailing{};
};

// Each take is limited to the room left, so no column leaves the row. In a row of 200 with mark
// 20, icon 20, sample 46, trailing 30 and trailing_part 50, the mark gets 0 to 20, the icon 20 to
// 40, the label column 40 to 150 and the caps 170 to 200. The sample then takes the end of the
// label column, leaving the text 40 to 104.
Cuts cut_row(gui::Rect r, float band_bottom, float mark_w, float icon_w, float sample_w, float trailing_w,
             float trailing_part, bool rtl) {
  float left = 0.0F;
  float room = std::max(r.width(), 0.0F);
  const auto take = [&](float want) {
    const float w = std::min(room, std::max(want, 0.0F));
    const float from = left;
    left += w;
    room -= w;
    return std::pair<float, float>{from, from + w};
  };
  const auto mk = take(mark_w);
  const auto ic = take(icon_w);
  const auto lc = take(room - std::max(trailing_part, 0.0F));
  // Skips the gap before the trailing column, which puts that column flush with the far edge. In a
  // narrow row the label gives way first: with 20 left and a trailing_part of 50 it gets nothing,
  // and the caps get the 20.
  take(room - std::max(trailing_w, 0.0F));
  const auto tr = take(trailing_w);
  // Offsets count from the leading edge, so mirroring only measures them from the right side
  // instead; every column ends at band_bottom, above the detail.
  const auto at = [&](std::pair<float, float> x) {
    return rtl ? gui::Rect{{r.max.x - x.second, r.min.y}, {r.max.x - x.first, band_bottom}}
               : gui::Rect{{r.min.x + x.first, r.min.y}, {r.min.x + x.second, band_bottom}};
  };
  Cuts c;
  c.mark = at(mk);
  c.icon = at(ic);
  c.label_column = at(lc);
  // The sample can use up the label column but not reach past it, so the text width never turns
  // negative.
  const float sw = std::min(std::max(sample_w, 0.0F), lc.second - lc.first);
  c.text = at({lc.first, lc.second - sw});
  c.sample = at({lc.second - sw, lc.second});
  c.trailing = at(tr);
  return c;
}

float keys_width_of(const gui::Context& ctx, gui::Id id) {
  const auto k = kept_value<KeysWidth>(ctx, keys_memory_id(id));
  // Zero when no width is kept for the item, which callers treat as having no caps.
  return k ? k->width : 0.0F;
}

// The leading box of side `s` of a column, centred in the band.
gui::Rect glyph_box(gui::Rect column, float s, bool rtl) {
  // A column includes its gap, so the glyph sits at the leading side and not in the column's
  // middle: in a column of 22 a glyph of 16 leaves 6 free after it. If the column is narrower than
  // the glyph, the box keeps its full size and is centred on the column.
  const float w = std::min(column.width(), s);
  const float x0 = rtl ? column.max.x - w : column.min.x;
  const float cx = x0 + w * 0.5F;
  const float cy = (column.min.y + column.max.y) * 0.5F;
  return gui::Rect{{cx - s * 0.5F, cy - s * 0.5F}, {cx + s * 0.5F, cy + s * 0.5F}};
}

struct Geometry {
  Cuts cuts{};
  float band_bottom = 0.0F;
  float detail_h = 0.0F;
  float icon_size = 0.0F;
};

}  // namespace menu_item_local

namespace {
// What the parts and paint steps lay out alike.
menu_item_local::Geometry geometry(const MenuItem& item, const gui::Context& ctx, const Env& env,
                                   const MenuItemStyle& s, gui::Rect r, bool rtl, const ResolvedCommand* command,
                                   float trailing_w) {
  using namespace menu_item_local;
  Geometry g;
  const auto& t = *env.inherited().tokens->tokens;
  g.icon_size = s.icon_look.size > 0.0F ? s.icon_look.size : t.size.icon.md;
  if (item.detail) {
    const std::string text = env.text_of(*item.detail);
    RunLook look;
    look.tokens = env.inherited().tokens.get();
    look.stack_facts = font_stack_facts(ctx);
    // Laid out like detail_size, with the same role and no width limit, so the height taken off
    // the band matches the measured one.
    const auto laid = run_of(text, s.detail_look().role, std::nullopt).layout(ctx, look, UNBOUNDED);
    g.detail_h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
  }
  // If the row is shorter than its detail, the band shrinks to zero height rather than turning
  // inside out.
  g.band_bottom = std::max(r.max.y - g.detail_h, r.min.y);
  const level::MenuLevel lvl = level_of(env);
  const auto [mark_w, icon_w] = item.lead_columns(ctx, command, lvl, g.icon_size, s.inline_gap);
  const float band = g.band_bottom - r.min.y;
  const float sample_w = shared_or_own(ctx, SAMPLES, item.sample ? band * item.sample_ratio + s.inline_gap : 0.0F);
  const float trailing_part = trailing_w > 0.0F ? trailing_w + fmax_n(s.trailing_gap, s.inline_gap) : 0.0F;
  g.cuts = cut_row(r, g.band_bottom, mark_w, icon_w, sample_w, trailing_w, trailing_part, rtl);
  return g;
}
}  // namespace

void MenuItem::parts(PartsCx& p, Cx<MenuItem>& cx) const {
  if (heading || opens_submenu) return;
  const float w = keys_width_of(cx.ctx(), cx.id());
  // With no width there is no shortcut part, and paint and access take the missing part to mean
  // that there are no caps to draw or describe.
  if (w <= 0.0F) return;
  const auto* command = cx.command();
  const auto g = geometry(*this, cx.ctx(), cx.env(), cx.style(), p.content(), p.mirrored(), command, w);
  (void)p.part(tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey(SHORTCUT), std::nullopt}, g.cuts.trailing).sense(tovrin_behavior::sense::Sense::HOVER);
}

void MenuItem::update(gui::Ui& /*ui*/, Cx<MenuItem>& cx) {
  if (heading) return;
  const gui::Context& ctx = cx.ctx();
  const level::MenuLevel lvl = level_of(cx.env());
  const gui::Id id = cx.id();
  const bool enabled = cx.enabled();
  // Entered before the moves and the highlight are worked out, since both ask the level.
  lvl.register_entry(pass_number(ctx), level::LevelEntry{std::string(cx.label()), id.value(), mnemonic, enabled});

  // Left and Right moves; the others move the menu's highlight, and focus goes with it.
  bool left = false;
  bool right = false;
  level::ItemKey moved_to = 0;
  // Intents already taken are skipped, and each one handled is marked as taken. Up, Down and the
  // like are taken whenever there is a level, even if the move leads nowhere; Left and Right are
  // taken in any case.
  for (auto& [intent, taken] : cx.intents().items) {
    if (taken) continue;
    const auto* move = std::get_if<tovrin_behavior::intent::Intent::Move>(&intent.kind);
    if (move == nullptr) continue;
    using tovrin_behavior::intent::NavMove;
    if (move->move == NavMove::Left) {
      left = true;
      taken = true;
    } else if (move->move == NavMove::Right) {
      right = true;
      taken = true;
    } else if (auto s = lvl.lock()) {
      taken = true;
      if (const level::ItemKey to = (*s)->moved(move->move); to != 0) {
        (*s)->active = to;
        moved_to = to;
      }
    }
  }
  if (moved_to != 0) {
    repaint_soon(ctx);
    // Focus follows the highlight to the other row; a move that ends on this row needs no request.
    if (moved_to != id.value()) {
      (void)request_focus(ctx, gui::Id::from_hash(moved_to));
    }
  }
  const bool rtl = cx.mirrored();
  // Left in a nested menu sets the level's `chosen`. In a menu that is not nested, Left, or Right
  // on a row without a submenu, leaves a direction in pending_flag that depends on the reading
  // order: it is true for Right when unmirrored and for Left when mirrored, and false for the
  // other two.
  if (auto s = lvl.lock()) {
    if (left && (*s)->nested) {
      (*s)->chosen = true;
    } else if (left) {
      (*s)->pending_flag = rtl;
    } else if (right && !opens_submenu && !(*s)->nested) {
      (*s)->pending_flag = !rtl;
    }
  }
  if (left || (right && !opens_submenu)) repaint_soon(ctx);

  // Focus bookkeeping.
  auto& rest = cx.memory()->template shown<Rest>(id);
  // `rest` remembers focus and keyboard presence from the item's last update, so the steps below
  // can act on the change and not on the lasting state. Both old values must be read before they
  // are overwritten.
  const bool focused = cx.focused();
  const bool newly_focused = focused && !rest.was_focused;
  rest.was_focused = focused;
  bool keyboard_inside = false;
  if (auto s = lvl.lock()) keyboard_inside = (*s)->keyboard_in_menu;
  const bool came_in = keyboard_inside && !rest.keyboard_was_inside;
  rest.keyboard_was_inside = keyboard_inside;

  // A keyboard activation that arrived as the keyboard came in goes to the highlighted item.
  redirected = false;
  const bool keyboard_act = cx.activation().kind == Activation::Kind::Keyboard;
  // Focus may still be on this row while the highlight is on another. The pick is then left in
  // mnemonic_target under the highlighted row's key, for that row's take_pick, and `redirected`
  // stops this row from acting on it too.
  if (lvl.present() && focused && came_in && keyboard_act) {
    const level::ItemKey active = lvl.active_enabled();
    if (active != 0 && active != id.value()) {
      if (auto s = lvl.lock()) (*s)->mnemonic_target = active;
      redirected = true;
    }
  }

  // Highlight.
  highlighted = false;
  if (lvl.present() && enabled) {
    // The highlight follows focus only at the moment focus or the keyboard arrives. A move handled
    // above may just have set `active` to another row while this one still has focus; without the
    // edge test that move would be undone here.
    if (keyboard_inside && focused && !redirected && (newly_focused || came_in)) {
      bool changed = false;
      if (auto s = lvl.lock()) {
        changed = (*s)->active != id.value();
        (*s)->active = id.value();
      }
      if (changed) repaint_soon(ctx);
    }
    if (auto s = lvl.lock()) highlighted = (*s)->active == id.value();
  }

  const auto take_pick = [&] {
    auto s = lvl.lock();
    // Clearing the target after a match makes the pick count once; a pick meant for another row is
    // left alone.
    if (!s || (*s)->mnemonic_target != id.value()) return false;
    (*s)->mnemonic_target = 0;
    return true;
  };
  const bool own_activation = cx.activation().kind != Activation::Kind::None && !redirected;

  if (opens_submenu) {
    activated = false;
    wants_submenu = false;
    if (enabled && lvl.present()) {
      // take_pick comes first so that a pick waiting for this row is used up even when the row was
      // also activated directly.
      const bool act = take_pick() || own_activation;
      wants_submenu = act || right || cx.hovered();
      bool opened_now = false;
      bool sibling = false;
      if (wants_submenu) {
        // Has to be asked before open_submenu is overwritten below, or the sibling's submenu would
        // no longer be found.
        sibling = lvl.sibling_submenu_open(id.value());
        if (auto s = lvl.lock()) {
          // A submenu that is already open under this key is left as it is, so resting the pointer
          // on the row neither replaces it nor asks for repaints.
          if (!(*s)->open_submenu || (*s)->open_submenu->key != id.value()) {
            (*s)->open_submenu = level::OpenSubmenu{id.value()};
            opened_now = true;
          }
        }
      }
      if (opened_now) {
        repaint_soon(ctx);
        // Replacing a sibling's submenu also repeats the pass where that is possible, since rows
        // updated earlier had still seen the old one open.
        if (sibling && pass_rerunnable(ctx)) rerun_pass(ctx, Rerun::App{"menu: a sibling replaced the open submenu"});
      }
    }
    // The activation only opens the submenu.
    if (cx.activation().kind != Activation::Kind::None) cx.activate(Activation{});
    // Read back from the level and not from wants_submenu: the submenu stays open after the
    // pointer has left the row.
    submenu_open = false;
    if (auto s = lvl.lock()) submenu_open = (*s)->open_submenu && (*s)->open_submenu->key == id.value();
    open_parent = false;
    // While focus is elsewhere in the menu, the parent of an open submenu gives up `highlighted`
    // and becomes open_parent. state_bits draws both alike, but finish reports only the former.
    if (submenu_open && keyboard_inside && !focused) {
      highlighted = false;
      open_parent = enabled;
    }
    return;
  }

  // A disabled item does not even look at the pick, so it leaves mnemonic_target as it was.
  const bool handed_on = enabled && take_pick();
  activated = enabled && (handed_on || own_activation);
  // Clears the activation, so that a disabled row, or one that passed its key press on, does not
  // act as picked.
  if (!enabled || redirected) cx.activate(Activation{});
  // Hovering a row without a submenu closes whichever submenu the level has open; a repaint is
  // asked for only if there was one.
  if (cx.hovered()) {
    bool closed = false;
    if (auto s = lvl.lock()) {
      closed = (*s)->open_submenu.has_value();
      (*s)->open_submenu.reset();
    }
    if (closed) repaint_soon(ctx);
  }
  // A handed-on pick closes the menus as the item's own activation would.
  if (handed_on && cx.activation().kind == Activation::Kind::None) {
    cx.activate(Activation{Activation::Kind::Keyboard, 0});
  }
  if (activated && keeps_open) cx.keep_menus_open();
}

void MenuItem::paint(PaintUi& p, Cx<MenuItem>& cx) const {
  const Draw d = p.draw(Ink::Normal, {}, PaintUi::Reading::Mirrored);
  const Env& env = p.env();
  const gui::Context& ctx = cx.ctx();
  const MenuItemStyle& s = cx.style();
  const bool rtl = cx.mirrored();
  const auto* command = cx.command();
  const auto* keys_part = cx.part(tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey(SHORTCUT), std::nullopt});
  // The chevron uses the icon look's size with no fallback to the tokens, so a size of 0 means no
  // chevron. Key caps count only if parts made their part in this layout.
  const float trailing_w = opens_submenu ? (s.icon_look.size > 0.0F ? s.icon_look.size : 0.0F)
                                         : (keys_part != nullptr ? keys_width_of(ctx, cx.id()) : 0.0F);
  const Geometry g = geometry(*this, ctx, env, s, cx.content_rect(), rtl, command, trailing_w);
  const float side = g.icon_size;
  const Motion motion = cx.motion();
  const Flags flags{cx.state_flags()};
  const tovrin_theme::stateful::Mix mix{motion.hover, motion.press, motion.on};
  const gui::Color32 icon_ink = s.icon_look.ink.resolve(motion.mode, flags, mix);
  const gui::Painter& painter = p.ui().painter();
  const level::MenuLevel lvl = level_of(env);

  // Mark.
  if (g.cuts.mark.width() > 0.0F) {
    // The column can have width without a mark in this row, because another row of the menu may
    // need it.
    if (const auto mk = mark(command, lvl)) {
      const gui::Rect box = glyph_box(g.cuts.mark, side, rtl);
      const gui::Pos2 c = box.center();
      if (mk->kind == Mark::Kind::Radio) {
        if (mk->on) {
          // Sizes are fractions of the icon side: at 16 the dot has a radius of 4 and the open
          // ring one of about 6.
          painter.circle_filled(c, 0.25F * side, icon_ink);
        } else {
          painter.circle_stroke(c, 0.38F * side, gui::Stroke{s.ring_stroke, icon_ink});
        }
      } else if (mk->on) {
        // Points are fractions of the box, with x counted from the leading side, so the tick is
        // flipped in a mirrored menu. At a side of 20 it runs through (4.4, 10.4), (8.4, 14.4) and
        // (15.6, 6).
        const auto at = [&](float fx, float fy) {
          const float x = rtl ? box.max.x - fx * side : box.min.x + fx * side;
          return gui::Pos2{x, box.min.y + fy * side};
        };
        painter.add(gui::Shape::line(gui::Points{at(0.22F, 0.52F), at(0.42F, 0.72F), at(0.78F, 0.30F)},
                                     gui::PathStroke{s.check_stroke, icon_ink}));
      }
    }
  }

  // Lead icon.
  if (g.cuts.icon.width() > 0.0F) {
    if (auto spec = lead_icon(command)) {
      // An icon that brings its own colour keeps it, and so does not follow the row's state.
      if (!spec->colour) spec->colour = icon_ink;
      d.icon(glyph_box(g.cuts.icon, side, rtl), *spec);
    }
  }

  // Label, with the access letter underlined while the keyboard is in the menu or Alt is held.
  const auto marked = tovrin_keymap::mnemonic::marked_at(cx.label(), dotted_i(lvl));
  bool show_letter = false;
  if (auto st = lvl.lock()) show_letter = (*st)->keyboard_in_menu;
  show_letter = show_letter || ctx.input([](const gui::InputState& i) { return i.modifiers.alt; });
  std::optional<std::size_t> underline;
  if (show_letter && !heading) {
    // The level hands out the letters; only a letter in the FOUND state has a position to
    // underline.
    if (const auto letter = lvl.mnemonic_of(cx.id().value()); letter && letter->state == level::AssignedLetter::FOUND) {
      underline = letter->position;
    }
  }
  const TextLook& text_look = heading ? s.detail_look() : s.label_look();
  const gui::Rect band_text{g.cuts.text.min, {g.cuts.text.max.x, g.band_bottom}};
  // The same test as in measure: a row that shows only its sample draws no label, though access
  // still announces it.
  if (!(sample_only && sample) && !marked.display.empty()) {
    TextRun r = run_of(marked.display, text_look.role, underline);
    r.overflow = overflow::TRUNCATE_END;
    r.colour = text_look.ink.resolve(motion.mode, flags, mix);
    const auto laid = d.text_on_centre_line(band_text, r);
    p.note_elided(laid);
  }
  // Detail under the band.
  if (detail) {
    const std::string text = env.text_of(*detail);
    TextRun r = run_of(text, s.detail_look().role, std::nullopt);
    r.overflow = overflow::TRUNCATE_END;
    r.colour = s.detail_look().ink.resolve(motion.mode, flags, mix);
    const gui::Rect under{{g.cuts.text.min.x, g.band_bottom}, {g.cuts.text.max.x, cx.content_rect().max.y}};
    const auto [laid, pos] = d.place_text(under, r);
    // Only the horizontal place is taken from place_text; the top is pinned to the band's lower
    // edge so that the detail starts right under the label.
    d.galley(laid, gui::Pos2{pos.x, g.band_bottom});
  }
  // Sample.
  if (sample && *sample) {
    // An empty callable draws nothing, though its column was reserved.
    const float band = g.band_bottom - cx.content_rect().min.y;
    gui::Rect at = g.cuts.sample;
    if (sample_only) {
      at = g.cuts.label_column;
    } else {
      const float w = band * sample_ratio;
      // Drawn at its own width, one gap after the text, even if the shared column is wider. With
      // text ending at 104, a gap of 6, a band of 20 and a ratio of 2, it covers 110 to 150.
      at = rtl ? gui::Rect{{g.cuts.text.min.x - s.inline_gap - w, at.min.y}, {g.cuts.text.min.x - s.inline_gap, at.max.y}}
               : gui::Rect{{g.cuts.text.max.x + s.inline_gap, at.min.y}, {g.cuts.text.max.x + s.inline_gap + w, at.max.y}};
    }
    (*sample)(painter.with_clip_rect(painter.clip_rect().intersect(cx.rect())), at);
  }
  // Trailing column: the chevron of a submenu item, else the key caps.
  if (opens_submenu && trailing_w > 0.0F) {
    const gui::Rect tr = g.cuts.trailing;
    const float mid = (tr.min.y + tr.max.y) * 0.5F;
    // The chevron sits against the row's far edge, which is the left one when mirrored.
    const float x0 = rtl ? tr.min.x : tr.max.x - side;
    const gui::Rect box{{x0, mid - side * 0.5F}, {x0 + side, mid + side * 0.5F}};
    const controls::disclosure::DisclosureGlyph chevron{0.0F, draw::StrokeWidth::Medium,
                                                        controls::disclosure::DisclosureShape::Chevron};
    chevron.paint(painter, *d.tokens.tokens, box, icon_ink, rtl);
  } else if (keys_part != nullptr) {
    if (auto k = keys(command)) stamp(p, tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey(SHORTCUT), std::nullopt}, std::move(*k));
  }
}

void MenuItem::access(Access& a, Cx<MenuItem>& cx) const {
  namespace access = tovrin_ui_contract::runtime::access;
  const level::MenuLevel lvl = level_of(cx.env());
  const auto marked = tovrin_keymap::mnemonic::marked_at(cx.label(), dotted_i(lvl));
  a.name.kind = access::Name::Text{marked.display};
  if (heading) {
    a.role = access::RoleOverride{gui::access::Role::Heading};
  } else if (const auto mk = mark(cx.command(), lvl)) {
    a.role = access::RoleOverride{mk->kind == Mark::Kind::Radio ? gui::access::Role::MenuItemRadio
                                                                 : gui::access::Role::MenuItemCheckBox};
  }
  if (!heading) {
    if (opens_submenu) a.has_popup = access::PopupKind::Menu;
    // The access key is given whether or not its underline is showing at the moment.
    if (const auto letter = lvl.mnemonic_of(cx.id().value()); letter && letter->has_letter()) {
      a.access_key = static_cast<char32_t>(letter->letter);
    }
    // A command's shortcut is left as it already stands in `a`. Text replaces it, and Hidden
    // removes it and sets no_shortcut.
    if (shortcut.kind == MenuShortcut::Kind::Text) {
      a.shortcut = cx.env().text_of(shortcut.text);
    } else if (shortcut.kind == MenuShortcut::Kind::Hidden) {
      a.shortcut.reset();
      a.no_shortcut = true;
    }
  }
  // A description already set on the item wins over the detail, and an empty detail text sets
  // none.
  if (detail && !cx.description()) {
    std::string text = cx.env().text_of(*detail);
    if (!text.empty()) a.description = std::move(text);
  }
  if (!heading && !opens_submenu && cx.part(tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey(SHORTCUT), std::nullopt}) != nullptr) {
    SubNode& n = a.node(tovrin_behavior::part::PartKey(SHORTCUT), gui::access::Role::Label);
    // Only a text shortcut names its node here.
    if (shortcut.kind == MenuShortcut::Kind::Text) n.name.kind = access::Name::Text{cx.env().text_of(shortcut.text)};
  }
}

MenuItemOutput MenuItem::finish(Cx<MenuItem>&& cx) && {
  const level::MenuLevel lvl = level_of(cx.env());
  float pad = 0.0F;
  if (auto s = lvl.lock()) pad = (*s)->item_inset;
  // The anchor reaches past the row by the level's inset on all sides, and by a tight gap more at
  // left and right. With an inset of 4 and a gap of 2 it grows by 6 at each side and by 4 above
  // and below.
  const float side = pad + cx.style().tight_gap;
  const gui::Rect r = cx.rect();
  MenuItemOutput out;
  out.anchor = gui::Rect{{r.min.x - side, r.min.y - pad}, {r.max.x + side, r.max.y + pad}};
  if (lvl.present()) out.level = lvl;
  out.id = cx.id();
  out.activated = activated;
  out.wants_submenu = wants_submenu;
  out.submenu_open = submenu_open;
  out.highlighted = highlighted;
  // Gives up `cx`, so everything read from it has to come before this line.
  out.response = std::move(cx).response();
  return out;
}

}  // namespace tovrin_ui_widgets::menu::item
