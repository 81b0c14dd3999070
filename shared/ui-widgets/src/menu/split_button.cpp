/*
 * Draws a button cut into a main part and an arrow part, and shows the menu the arrow belongs to.
 * style_of turns the theme into one SplitButtonStyle that measure, parts and paint all read, so
 * size, hit area and drawing agree. Inline, parts and paint both cut the rect with inline_split;
 * stacked, parts works out the arrow's band and paint takes it back from the part's result. update
 * opens the popup from the keyboard, and show_menu later builds its body and hands back the picked
 * entry. Steps holds no open flag: update asks the UI memory and overlay_open searches the list it
 * is given.
 */
#include "tovrin_ui_widgets/menu/split_button.hpp"

#include <gui/painter.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <tovrin_ui_contract/contract/overlay/popup_handle.hpp>
#include <tovrin_ui_contract/contract/overlay/ui.hpp>
#include <tovrin_ui_contract/widget_source.hpp>

#include "buttons/buttons.hpp"
#include "tovrin_ui_widgets/controls/disclosure.hpp"
#include "tovrin_ui_widgets/menu/popup.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::menu::split_button::SplitButton<bool>);

namespace tovrin_ui_widgets::menu::split_button::detail {

using namespace tovrin_ui_contract::widget;

namespace {
namespace draw = tovrin_ui_contract::primitives::draw;
namespace popups = tovrin_ui_contract::contract::overlay::popups;
namespace oui = tovrin_ui_contract::contract::overlay::ui;
using tovrin_behavior::intent::Intent;
using tovrin_behavior::intent::NavMove;

buttons::content::ContentText content_text(const gui::Context& ctx, const Env& env, bool rtl) {
  buttons::content::ContentText ft;
  ft.ctx = &ctx;
  // A bare pointer into the environment's tokens, as ctx is into the context, so the result is for
  // use within the current call.
  ft.look.tokens = env.inherited().tokens.get();
  ft.look.stack_facts = font_stack_facts(ctx);
  ft.look.rtl = rtl;
  return ft;
}

buttons::content::ContentSpec content_spec(const Steps& s, std::string_view label) {
  buttons::content::ContentSpec f;
  f.label = label;
  // Points into the Steps itself, so the spec must not outlive it.
  f.icon = s.icon ? &*s.icon : nullptr;
  f.stacked = s.stacked;
  // Stacked, the arrow sits in the content's trailing glyph slot under the label.
  if (s.stacked) f.trailing_icon = &arrow_glyph();
  f.align = Align::Centre;
  return f;
}

gui::Rect to_gui(const PartResult& r) { return {{r.rect.min.x, r.rect.min.y}, {r.rect.max.x, r.rect.max.y}}; }

// A part's colours: the state's mode with the state's amounts.
gui::Color32 resolve(const StateColors& c, tovrin_theme::stateful::State mode, std::uint32_t flags, float hover,
                     float press, float on) {
  return c.resolve(mode, tovrin_theme::stateful::Flags{flags}, tovrin_theme::stateful::Mix{hover, press, on});
}
}  // namespace

// Cuts the arrow strip of width w off the trailing edge. For r from 0 to 100 and w = 24, the main
// part is 0 to 76 and the arrow 76 to 100; mirrored, the arrow is 0 to 24 and the main part 24 to
// 100.
Split inline_split(gui::Rect r, float w, bool rtl) {
  // With no room for both, the arrow takes the whole rect and the main part keeps zero width,
  // which paint tests before drawing. The negated comparison sends a NaN width here too.
  if (!(r.width() > w)) return {gui::Rect{r.min, {r.min.x, r.max.y}}, r};
  if (rtl) return {gui::Rect{{r.min.x + w, r.min.y}, r.max}, gui::Rect{r.min, {r.min.x + w, r.max.y}}};
  return {gui::Rect{r.min, {r.max.x - w, r.max.y}}, gui::Rect{{r.max.x - w, r.min.y}, r.max}};
}

// The arrow's band runs from just below the icon to the bottom edge. With r from 0 to 60, an icon
// row ending at 30 and a gap of 4, it is 34 to 60. Without an icon it starts at the content's top.
gui::Rect stacked_band(gui::Rect r, gui::Rect content, const std::optional<gui::Rect>& icon_row, float gap) {
  float top = icon_row ? icon_row->max.y + gap : content.min.y;
  // Keeps the band inside the button when the content overflows it; r must not be upside down,
  // since clamp needs its low bound first.
  top = std::clamp(top, r.min.y, r.max.y);
  return {{r.min.x, top}, r.max};
}

// Finds the two ends of a horizontal line at height y that stays inside the rounded outline, or
// nothing when no length is left.
std::optional<std::pair<float, float>> stacked_divider(gui::Rect r, gui::CornerRadius c, float y, float inset) {
  // The outline's radii as the painter takes them: each at most half the smaller side.
  const float half = std::max(0.0F, std::min(r.width(), r.height()) * 0.5F);
  const auto radius = [&](std::uint8_t b) { return std::clamp(static_cast<float>(b), 0.0F, half); };
  // How far a corner of radius `k` pulls the outline in at distance `d` from its edge.
  const auto pulled = [](float k, float d) {
    // At or beyond the corner's radius the side is straight. This also covers square corners,
    // where k is 0.
    if (!(d < k)) return 0.0F;
    // Circle geometry: for k = 8 and d = 2, e is 6 and the outline is pulled in by 8 - sqrt(64 -
    // 36), about 2.7. A negative d counts as 0 and gives the full radius.
    const float e = k - std::max(d, 0.0F);
    return k - std::sqrt(std::max(k * k - e * e, 0.0F));
  };
  const float from_top = y - r.min.y;
  const float from_bottom = r.max.y - y;
  // A low button can have its top and bottom corners both reach y, so the deeper pull of the two
  // counts on each side.
  const float left = std::max(pulled(radius(c.nw), from_top), pulled(radius(c.sw), from_bottom));
  const float right = std::max(pulled(radius(c.ne), from_top), pulled(radius(c.se), from_bottom));
  const float a = r.min.x + std::max(inset, left);
  const float b = r.max.x - std::max(inset, right);
  if (!(b > a)) return std::nullopt;
  return std::pair{a, b};
}

// The glyph is built on first use and lives until the program ends, which lets content_spec keep
// its address. It is shared by all split buttons, so a caller that wants a colour must tint a
// copy.
const IconSpec& arrow_glyph() {
  static const IconSpec SPEC = [] {
    IconSpec s;
    s.source.v = tovrin_ui_contract::primitives::icon::source::Art{std::make_shared<const controls::disclosure::DisclosureGlyph>(
        1.0F, draw::StrokeWidth{draw::StrokeWidth::Medium}, controls::disclosure::DisclosureShape::Chevron)};
    return s;
  }();
  return SPEC;
}

SplitButtonStyle style_of(const StyleCx& given, bool stacked) {
  const StyleCx& cx = buttons::placed(given);
  const auto& t = cx.tokens();
  const buttons::content::VariantParts parts = cx.variant_look();
  SplitButtonStyle s;
  s.content_look = buttons::content::ContentLook::of(cx);
  s.divider = rule_look(t, RuleKind::Divider);
  s.fills = parts.fill;
  s.inks = parts.text;
  // A variant without a border still needs ink for the divider, so it gets the theme's divider
  // line colour in every state.
  s.borders = parts.border ? *parts.border : StateColors::all(token(t, ColorToken::LineDivider));
  auto [text_look, icon_look] = buttons::content::ink(cx);
  s.text_look = text_look;
  s.icon_look = icon_look;
  s.surface_look = buttons::content::surface(cx, parts);
  s.block = buttons::content::metrics(cx, static_cast<float>(parts.radius.nw));
  // Stacked, the top and bottom pads shrink to the inline gap. The side pads stay as they were, so
  // arrow_outer below is the same in both layouts.
  if (stacked) {
    s.block.pad[2] = t.space.gap.inline_;
    s.block.pad[3] = t.space.gap.inline_;
  }
  s.focus_ring = {t.stroke.focus, token(t, ColorToken::LineFocus), 0.0F};
  s.divider_inset = t.space.gap.inline_;
  s.corners = parts.radius;
  s.arrow_inner = s.divider_inset;
  s.arrow_outer = s.block.pad[0];
  return s;
}

gui::Vec2 Steps::measure(const MeasureBase& m, const SplitButtonStyle& s, std::string_view label) const {
  buttons::content::ContentText ft = content_text(m.ui.ctx(), m.env(), m.ui.layout().prefer_right_to_left());
  ft.look.ink = premultiply(m.tone());
  // A missing width stays missing instead of becoming 0, so the content can tell unbounded room
  // from none.
  const buttons::content::Room room{m.has_width() ? std::optional<float>(m.width()) : std::nullopt, m.call().kind == contract::run::RoomKind::Least};
  gui::Vec2 size = buttons::content::measure(ft, room, content_spec(*this, label), s.content_look, s.icon_look.size);
  // Inline, the arrow strip stands beside the content and is added here. Stacked, the arrow is
  // already counted as the content's trailing icon.
  if (!stacked) size.x += s.arrow_strip();
  return size;
}

// Registers the arrow as a part of its own, with its own click sense, over the same area that
// paint later fills.
void Steps::parts(PartsCx& p, const SplitButtonStyle& s, const Env& env, std::string_view label) const {
  using tovrin_behavior::sense::Sense;
  const gui::Rect r = p.rect();
  gui::Rect at = inline_split(r, s.arrow_strip(), p.mirrored()).arrow;
  // The band depends on where the icon ends, so the content is laid out here once more, in the
  // final content rect, just to find the icon's row.
  if (stacked) {
    const buttons::content::ContentText ft = content_text(p.ui().ctx(), env, p.mirrored());
    const buttons::content::ContentStack st =
        buttons::content::stacked_in(ft, content_spec(*this, label), s.content_look, p.content(), p.mirrored(), s.arrow_width());
    at = stacked_band(r, p.content(), st.icon, s.content_look.gap);
  }
  auto part = p.part(ARROW, at).sense(Sense::CLICK).kind(tovrin_ui_contract::runtime::sensing::PartKind::Step).command("Alt+Down and Down open the menu").stop();
  if (arrow_label) (void)std::move(part).tooltip(*arrow_label);
}

// Registers the popup on each run, even when no key was pressed, then opens it on a downward move.
void Steps::update(const RunCx& cx, gui::Id id) const {
  const popups::PopupHandle handle{popup_id(id, "menu", 0)};
  popups::register_popup(cx.ctx(), id, handle.id);
  // With the menu open, the moves are left untaken here. Without memory the open state can't be
  // asked, so nothing is opened.
  if (cx.memory() == nullptr || popups::open_now(*cx.memory(), handle.id)) return;
  bool down = false;
  for (auto& [intent, taken] : cx.intents().items) {
    if (taken) continue;
    const auto* move = std::get_if<Intent::Move>(&intent.kind);
    if (move == nullptr) continue;
    const NavMove m = move->move;
    if (m != NavMove::Up && m != NavMove::Down && m != NavMove::Left && m != NavMove::Right) continue;
    // All four directions are consumed, though only Down opens the menu; Up, Left and Right then
    // do nothing.
    taken = true;
    down = down || m == NavMove::Down;
  }
  // Opening waits until the loop is done, so several Down moves in one run open the menu once and
  // are all consumed.
  if (down) handle.open_in(cx.ctx(), id);
}

void Steps::paint(PaintUi& p, const SplitButtonStyle& s, const RunCx& cx, const Motion& motion, gui::Rect rect,
                  gui::Rect content, const PartResult* arrow, std::string_view label) const {
  const DataMode data = p.disabled_look() ? DataMode::Disabled : DataMode::Plain;
  const Draw d = p.draw(p.ink(), data, PaintUi::Reading::Mirrored);
  const bool rtl = cx.mirrored();
  const float w = s.arrow_width();
  Split split = inline_split(rect, s.arrow_strip(), rtl);
  if (stacked) {
    // Without a part result the band is the whole rect. The main part then has zero height and
    // fill leaves it out.
    const gui::Rect band = arrow != nullptr ? to_gui(*arrow) : rect;
    split = {gui::Rect{rect.min, {rect.max.x, band.min.y}}, band};
  }

  // The main part, not shown pressed by a press on the arrow.
  const bool arrow_pressed = arrow != nullptr && (arrow->press.phase == tovrin_ui_contract::runtime::sensing::Phase::Pressed ||
                                                  arrow->press.phase == tovrin_ui_contract::runtime::sensing::Phase::Held);
  tovrin_theme::stateful::State mode = motion.mode;
  float press = motion.press;
  // The button's own motion also reports a press on the arrow. The main fill drops back to hovered
  // and its press amount to 0, so only the arrow looks pressed.
  if (arrow_pressed && mode == tovrin_theme::stateful::State::Pressed) mode = tovrin_theme::stateful::State::Hovered;
  if (arrow_pressed) press = 0.0F;
  const std::uint32_t flags = cx.state_flags();
  const gui::CornerRadius c = s.corners;
  // The outer corners keep the button's radii and the corners at the split are square, so the two
  // fills meet in a straight edge.
  gui::CornerRadius main_r{};
  gui::CornerRadius arrow_r{};
  if (stacked) {
    main_r = {c.nw, c.ne, 0, 0};
    arrow_r = {0, 0, c.sw, c.se};
  } else if (rtl) {
    main_r = {0, c.ne, 0, c.se};
    arrow_r = {c.nw, 0, c.sw, 0};
  } else {
    main_r = {c.nw, 0, c.sw, 0};
    arrow_r = {0, c.ne, 0, c.se};
  }
  const gui::Painter& painter = p.ui().painter();
  // Stacked, each part is the button's whole outline cut at the split: a band shorter than the
  // corners still follows the outline's curve, so no square corner shows outside it.
  const auto fill = [&](gui::Rect part, gui::CornerRadius r, gui::Color32 colour) {
    if (!(part.width() > 0.0F && part.height() > 0.0F)) return;
    if (stacked) {
      painter.with_clip_rect(part).rect_filled(rect, c, colour);
    } else {
      painter.rect_filled(part, r, colour);
    }
  };
  fill(split.main, main_r, resolve(s.fills, mode, flags, motion.hover, press, motion.on));
  // The arrow has its own hover, press and on amounts, apart from the main part's motion. Without
  // a part result it counts as not lit.
  const PartState lit =
      cx.part_state_lit(tovrin_behavior::part::PartRef{ARROW, std::nullopt}, arrow != nullptr && arrow->lit);
  fill(split.arrow, arrow_r, resolve(s.fills, lit.mode, lit.flags, lit.hover, lit.press, lit.on));

  const buttons::content::ContentState state{motion.mode, tovrin_theme::stateful::Flags{flags},
                              tovrin_theme::stateful::Mix{motion.hover, motion.press, motion.on}};
  const buttons::content::ContentSpec spec = content_spec(*this, label);
  if (stacked) {
    buttons::content::paint(d, state, s.text_look, s.icon_look, s.content_look, spec, content);
  } else {
    const auto& pad = s.block.pad;  // left, right, top, bottom
    // The two swaps cancel out: pad[0] always ends up on the left and pad[1] on the right, in both
    // reading directions.
    const float lead = rtl ? pad[1] : pad[0];
    const float trail = rtl ? pad[0] : pad[1];
    const gui::Rect m = split.main;
    const gui::Rect content_at{{m.min.x + (rtl ? trail : lead), content.min.y}, {m.max.x - (rtl ? lead : trail), content.max.y}};
    if (content_at.width() > 0.0F) buttons::content::paint(d, state, s.text_look, s.icon_look, s.content_look, spec, content_at);
    // A copy, because the colour set next must not reach the shared glyph.
    IconSpec glyph = arrow_glyph();
    glyph.colour = state.resolve(s.inks);
    const gui::Pos2 mid = split.arrow.center();
    // The glyph keeps the divider's inset from the divider; the strip's rest is the edge's pad.
    const float x = rtl ? split.arrow.max.x - s.arrow_inner - w : split.arrow.min.x + s.arrow_inner;
    d.icon({{x, mid.y - w / 2.0F}, {x + w, mid.y + w / 2.0F}}, glyph);
  }

  // The divider at the split, in the border colour of the state.
  RuleLook rule = s.divider;
  const gui::Color32 ink = state.resolve(s.borders);
  // The rule's look is a variant; whichever kind it holds, only the colour is replaced.
  std::visit([&](auto& k) { k.color = ink; }, rule.kind);
  const float ppp = p.ui().ctx().pixels_per_point();
  const float inset = s.divider_inset;
  if (stacked) {
    const float y = split.arrow.min.y;
    // A band of zero height has no split to mark, and stacked_divider may itself find no room
    // between the corners.
    const auto ends = split.arrow.height() > 0.0F ? stacked_divider(rect, c, y, inset) : std::nullopt;
    if (ends) painter.add(Rule::shapes(rule, {ends->first, y}, {ends->second, y}, ppp));
  } else if (split.main.width() > 0.0F && rect.height() > 2.0F * inset) {
    // Reached only when a main part is left and the height exceeds both insets, so the line has a
    // positive length.
    const float x = rtl ? split.arrow.max.x : split.arrow.min.x;
    painter.add(Rule::shapes(rule, {x, rect.min.y + inset}, {x, rect.max.y - inset}, ppp));
  }
}

void Steps::access(Access& a, const Env& env, std::string_view label) const {
  namespace access = tovrin_ui_contract::runtime::access;
  SubNode& n = a.node(ARROW);
  // Falls back to the button's label, so the arrow's node is named even when no arrow label was
  // set.
  n.name.kind = access::Name::Text{arrow_label ? env.text_of(*arrow_label) : std::string(label)};
}

bool Steps::overlay_open(const tovrin_ui_contract::contract::OverlayCx& o, gui::Id popup) const {
  // A menu at rest costs nothing: it is shown while open, or while its layer is still up.
  return std::any_of(o.open.begin(), o.open.end(), [&](const auto& e) {
    return e.first == popup &&
           (e.second || (o.ctx != nullptr &&
                         tovrin_ui_contract::contract::overlay::popups::popup_layer_open(*o.ctx, popup).has_value()));
  });
}

// Shows the menu in a popup layer for this run and returns the index that content reported, if
// any. o.ctx and o.ui must be set, as both are dereferenced; o.env may be null. Ids to close are
// appended to close, and what it already holds stays.
std::optional<std::size_t> show_menu(const tovrin_ui_contract::contract::OverlayCx& o, gui::Id owner, gui::Id popup,
                                     const Label& title,
                                     const std::function<std::optional<std::size_t>(gui::Ui&, BodyCx&)>& content,
                                     bool custom, std::vector<gui::Id>& close, std::optional<gui::Rect> anchor) {
  oui::OverlayUi overlay{.context = *o.ctx};
  overlay.owner = owner;
  if (o.env != nullptr) overlay.env = *o.env;
  // The open flags are copied into a local overlay, so the caller learns of closings only through
  // the close list.
  for (const auto& [id, open] : o.open) overlay.popups[id] = open;
  oui::PopupBody body;
  // The menu's own overlay, placed under the button; the button, not an opener record, owns it.
  auto placed = menu::popup::menu_overlay();
  placed.dismiss.on_opener_gone = false;
  if (auto* a = placed.place.anchored()) {
    // An explicit anchor replaces the button's rect, and applies only if the placement is of the
    // anchored kind.
    const gui::Rect r = anchor.value_or(o.rect);
    a->anchor = tovrin_ui_contract::contract::overlay::place_request::Anchor::rectangle(r);
  }
  body.props.with_mount(tovrin_ui_contract::contract::body::mount::Mount::layer(std::move(placed)));
  std::optional<std::size_t> picked;
  (void)overlay.show_container_with(*o.ui, popup, std::move(body), [&](gui::Ui& in, BodyCx&) {
    menu::popup::Menu m = menu::popup::Menu::inline_menu(title);
    std::optional<menu::popup::Menu> slot(std::move(m));
    auto shown = contract::show_container(slot, in, [&](gui::Ui& b, BodyCx& bc) { return content(b, bc); });
    // There are two optionals to pass: the container may give no inner result, and content may
    // report no pick. Only a real index overwrites picked.
    if (shown.inner && *shown.inner) picked = *shown.inner;
    // A hosted custom menu that asks to close closes the popup.
    if (custom && shown.output && shown.output->closed) overlay.closed.emplace_back(popup, *shown.output->closed);
  });
  // Only the ids are passed on; the reasons for closing are dropped.
  for (const auto& [id, reason] : overlay.closed) close.push_back(id);
  return picked;
}

// Shows one row and returns true only for an item, with whatever show_described reports. The
// divider flag is tested first, so it wins even if item is also set.
bool show_entry(gui::Ui& ui, std::size_t at, const Label& label, const std::optional<IconSpec>& icon, bool enabled,
                bool item, bool divider) {
  if (divider) {
    menu::popup::pick_detail::show_divider(ui, at);
    return false;
  }
  if (!item) {
    menu::popup::pick_detail::show_label(ui, at, label);
    return false;
  }
  return menu::popup::pick_detail::show_described(ui, at, label, icon, enabled, std::nullopt);
}

}  // namespace tovrin_ui_widgets::menu::split_button::detail
