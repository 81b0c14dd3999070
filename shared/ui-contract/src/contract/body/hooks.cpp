// The container engine's state and its small geometry: padding, frame, inner rectangle, the axes a
// parent gives, and the size a content takes once the regions are added.
#include "tovrin_ui_contract/contract/body/hooks.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/runtime/memory/open_state.hpp"
#include "tovrin_ui_contract/contract/overlay/opener.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::contract::body {

namespace open_state = runtime::memory::open_state;

namespace {

// The salt under which a body's measured extent is kept in layout memory.
constexpr std::string_view MEASURED_SALT = "body.measured";

float hooks_max(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

bool single_line_row(const ContainerProps& p) {
  const auto* row = std::get_if<layout::body::BodyLayout::Row>(&p.layout.value);
  return row != nullptr && !row->wrap;
}

}  // namespace

const tovrin_ui_contract::runtime::sensing::PartResult* StepCx::part(std::string_view name, std::optional<std::uint64_t> index) const {
  if (parts == nullptr) return nullptr;
  return tovrin_ui_contract::runtime::sensing::part_state(*parts, tovrin_ui_contract::runtime::sensing::PartRef{tovrin_ui_contract::runtime::sensing::PartKey(name), index});
}

gui::Id region_id(gui::Id body, std::size_t region) { return body.with(regions::REGION_NAMES.at(region)); }

gui::Id measured_key(gui::Id body) { return body.with(MEASURED_SALT); }

void BodyHooks::write_open(const StepCx& cx) {
  if (open_wanted == open_written || cx.stage == nullptr) return;
  // The popup machinery owns the state of a layer it knows this pass.
  if (overlay::popups::popup_layer_open(*cx.ctx, cx.id)) {
    open_written = open_wanted;
    return;
  }
  const auto* o = props->overlay();
  if (o != nullptr && o->opener) {
    const overlay::opener::Opener openers = *o->opener;
    overlay::container_open::set_opener_open(*cx.stage, openers, open_wanted);
  } else {
    std::optional<runtime::memory::SaveKey> key;
    if (open_key) key = runtime::memory::SaveKey::owned(*open_key);
    open_state::open_slot(*cx.stage, cx.id, key ? &*key : nullptr) = open_wanted ? open_state::OpenState::open() : open_state::OpenState::closed();
  }
  open_written = open_wanted;
}

gui::Vec2 BodyHooks::padding(const Tokens& tokens) const {
  const ContainerProps& p = *props;
  const float t = size::pad_token(tokens, p.pad);
  std::uint8_t axes = p.pad_axes;
  if (height_given && height_fill_companion && single_line_row(p)) {
    bool keeps = false;
    if (!p.no_scroll) {
      if (!p.scroll) {
        const auto* o = p.overlay();
        keeps = o != nullptr && o->scroll;
      } else {
        keeps = p.scroll->axes != container::Axes::Horizontal;
      }
    }
    if (!keeps) axes = 2;
  }
  switch (axes) {
    case 1: return {0.0F, t};
    case 2: return {t, 0.0F};
    default: return {t, t};
  }
}

gui::Vec2 BodyHooks::frame_size(const Tokens& tokens, float caption) const {
  const gui::Vec2 pad = padding(tokens);
  return {2.0F * pad.x, hooks_max(caption - pad.y, 0.0F) + 2.0F * pad.y};
}

gui::Rect BodyHooks::inner_rect(const Tokens& tokens, gui::Rect frame, float caption) const {
  const gui::Vec2 pad = padding(tokens);
  const float top = hooks_max(frame.min.y + pad.y, frame.min.y + caption);
  return {{frame.min.x + pad.x, top}, {frame.max.x - pad.x, frame.max.y - pad.y}};
}

std::pair<bool, bool> BodyHooks::given_axes(const GivenFlags& flags) const {
  if (flags.fixed) return {true, true};
  const ContainerProps& p = *props;
  using M = body::mount::Mount;
  using props::Fill;
  Fill c = p.width_fill;
  const bool is_inline = std::holds_alternative<M::Inline>(p.mount.kind);
  if (const auto* pane = std::get_if<M::InPane>(&p.mount.kind)) {
    const auto side = pane->pane.side;
    if (pane->pane.own_ui) {
      c = side == body::mount::Pane::Side::Start || side == body::mount::Pane::Side::End ? Fill::Height : Fill::Width;
    } else {
      c = Fill::Both;
    }
  } else if (std::holds_alternative<M::WindowContent>(p.mount.kind)) {
    c = Fill::Both;
  } else if (std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::Window>(p.mount.kind)) {
    c = fills_mount ? Fill::Both : Fill::None;
  } else if (std::holds_alternative<M::FullWindow>(p.mount.kind)) {
    c = fills_mount ? Fill::Both : p.width_fill;
  }
  const bool r = c == Fill::Width && single_line_row(p) && flags.row_line;
  const bool f = p.in_bar_check && flags.in_bar ? false : true;
  const bool g = c == Fill::Width || c == Fill::None ? r : true;
  if (!is_inline) return {props::takes_width(c) && f, g};
  return {props::takes_width(c) && f && !flags.label_column && !flags.width_by_content, g && !flags.height_by_content};
}

bool BodyHooks::given_room_fits(const gui::Context& ctx, gui::Id id, bool fixed, bool height_flag,
                                const std::optional<runtime::env::values::RowLine>& row_line,
                                float pixels_per_point) const {
  const ContainerProps& p = *props;
  if (fixed || !std::holds_alternative<body::mount::Mount::Inline>(p.mount.kind) || !props::takes_height(p.width_fill) || !height_flag) {
    return false;
  }
  const float h = given_room.y;
  if (!std::isfinite(h)) return false;
  if (!(p.no_scroll || !p.scroll || p.scroll->axes == container::Axes::Horizontal)) return false;
  if (row_line && row_line->flag_a != 0 && row_line->first && *row_line->first > 0.0F && std::isfinite(*row_line->first)) {
    return true;
  }
  const float ppp = std::isfinite(pixels_per_point) && pixels_per_point > 0.0F ? pixels_per_point : 1.0F;
  const auto kept = runtime::layout_memory::read(ctx, measured_key(id));
  return kept && kept->y > h + 0.5F / ppp;
}

gui::Vec2 BodyHooks::regions_size(gui::Vec2 content, gui::Vec2 header, gui::Vec2 footer, gui::Vec2 end) const {
  const ContainerProps& p = *props;
  if (p.footer && p.footer->place == 3) footer = {};
  const bool joins = p.footer && p.end_region && (p.footer->place == 1 || p.footer->place == 2);
  gui::Vec2 end_col = end;
  gui::Vec2 foot = footer;
  if (joins) {
    end_col = {hooks_max(end.x, footer.x), end.y + footer.y};
    foot = {};
  }
  const bool side = p.header && p.header->beside();
  gui::Vec2 c = content;
  if (side) {
    c.x = content.x + (header.x > 0.0F ? base_gap + header.x : 0.0F);
    c.y = hooks_max(content.y, header.y);
  }
  const float end_band = end_col.x > 0.0F ? end_gap + rules.end_rule + end_col.x : 0.0F;
  gui::Vec2 out;
  if (joins || (p.end_region && p.end_region->spans_footer())) {
    out.x = end_band + hooks_max(c.x, foot.x);
    out.y = hooks_max(foot.y + c.y, end_col.y);
  } else {
    out.x = hooks_max(c.x + end_band, foot.x);
    out.y = foot.y + hooks_max(c.y, end_col.y);
  }
  out.y += rules.top_offset + rules.top_rule + rules.top_gap;
  if (!side) {
    out.x = hooks_max(out.x, header.x);
    out.y += header.y + (header.y > 0.0F ? header_gap * open_fraction : 0.0F) + rules.header_rule;
  }
  return out;
}

gui::Vec2 BodyHooks::gutters(const Tokens& tokens) const {
  const ContainerProps& p = *props;
  if (!p.scroll || p.scroll->bars != container::Bars::Gutters) return {};
  const float g = size::gutter_token(tokens, p.gutter);
  std::uint8_t side = p.gutter_side;
  if (height_given && p.capped && single_line_row(p) && p.scroll->axes == container::Axes::Horizontal) side = 2;
  return {side == 1 ? 0.0F : g, side == 2 ? 0.0F : g};
}

}  // namespace tovrin_ui_contract::contract::body
