// The container's label step: where its own side label goes, the room it reserves, and the scope
// the body's content runs in; after the body, the close step finishes the label's scope and keeps
// the body's first-line offset.
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "contract/body/plan.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "contract/label/step.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using M = mount::Mount;
namespace lm = runtime::layout_memory;

constexpr std::uint64_t LABEL_COLUMN_SALT = runtime::type_id::fnv1a("body.label_column");

[[noreturn]] void lb_fatal(std::string_view message) {
  tovrin_log::fatal("tovrin_ui_contract::contract::body::label", message);
}

bool lb_empty(gui::Rect r) { return !(r.max.y > r.min.y); }

// Whether the body's width is handed to it by its mount or its fill setting.
bool lb_width_given_by_mount(const ContainerProps& p, bool fills_mount) {
  if (const auto* pane = std::get_if<M::InPane>(&p.mount.kind)) {
    const bool side = pane->pane.side == mount::Pane::Side::Start || pane->pane.side == mount::Pane::Side::End;
    return !(pane->pane.own_ui && side);
  }
  if (std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::Window>(p.mount.kind)) {
    return fills_mount;
  }
  if (std::holds_alternative<M::FullWindow>(p.mount.kind) && fills_mount) return true;
  if (std::holds_alternative<M::Inline>(p.mount.kind) || std::holds_alternative<M::FullWindow>(p.mount.kind)) {
    return props::takes_width(p.width_fill);
  }
  return std::holds_alternative<M::WindowContent>(p.mount.kind);
}

// The axes on which the enclosing scope offers unbounded room.
std::array<bool, 2> lb_unbounded_of(const runtime::env::Scoped& s) { return s.offered_unbounded; }

// What the children read of the label step in their scope.
void lb_write_scope(runtime::env::Scoped& s, const plan::LabelStepped& stepped) {
  s.item.inside_label = stepped.inside_label;
  s.item.inside_label_column = stepped.inside_label_column;
  s.offered_room = stepped.offered_room;
  s.offered_unbounded = stepped.offered_unbounded;
  s.offered_width_open = stepped.width_open;
  s.offered_height_given = stepped.height_given;
}

}  // namespace

gui::Id label_column_key(gui::Id body) { return body.with(LABEL_COLUMN_SALT); }

namespace plan {
const LabelStepped& label_ran(const BodyPlan& plan) {
  if (!plan.stepped) lb_fatal("the label step ran");
  return *plan.stepped;
}
}  // namespace plan

void BodyHooks::label_step(gui::Ui& parent, const runtime::env::Env& env, bool enabled, plan::BodyPlan& plan) {
  const ContainerProps& p = *props;
  const gui::Context& ctx = parent.ctx();
  const bool rtl = plan.right_to_left;

  // 1. The regions: planning laid them out from the sizes the measure recorded.
  plan.content = plan.regions.content;
  const gui::Rect given_content = plan.regions.content;

  // 2. The label band beside a side header or along the end column.
  plan::LabelStepped stepped;
  const bool beside = p.header && p.header->beside() && !lb_empty(plan.regions.header);
  const bool footer_in_end = p.footer && p.footer->in_end_column();
  const bool at_end = p.end_region && !p.end_region->spans && !footer_in_end && !lb_empty(plan.regions.end);
  const float h1 = beside ? plan.regions.header.height() : 0.0F;
  const float h2 = at_end ? plan.regions.end.height() : 0.0F;
  const float band_height = beside ? (at_end ? std::max(h1, h2) : h1) : h2;
  stepped.band = band_height > 0.0F && (beside || at_end);
  stepped.band_height = stepped.band ? band_height : 0.0F;
  const bool single_line_row = height_given && row_line_flags[0] && !(p.scroll && p.scroll->axes != container::Axes::Horizontal);
  if (single_line_row) {
    stepped.band = true;
    stepped.band_height = std::max(stepped.band_height, plan.content.height());
  }

  // 3. The side label: decided, shown, and its room reserved.
  if (p.side_label) {
    const label::props::SideLabel& side = *p.side_label;
    float room_width = given_content.width();
    if (!lb_width_given_by_mount(p, fills_mount)) {
      const float least = plan.least_extent.value_or(0.0F);
      const auto reported = layout::column_group::ambient_width(ctx, layout::column_group::ColumnKey::named("labels"), least);
      room_width = reported ? std::max(least, *reported) : least;
    }
    const auto column = lm::measured(ctx, label_column_key(plan.id));
    const float column_width = column ? column->pair_b.x : 0.0F;

    plan::LabelResult result;
    result.column = side.place.column();
    result.room = room_width;
    result.row = given_content;
    result.rect = given_content;
    result.owner = plan.owner ? plan.id : gui::Id{};
    label::step::LabelRequest request;
    request.rect = given_content;
    request.field_id = plan.id;
    request.node_id = plan.id;
    if (plan.owner) request.access_parent = plan.id;
    request.own_label = p.label ? &*p.label : nullptr;
    request.side = &side;
    request.room = room_width;
    request.least = column_width;
    request.in_column = in_label_column;
    request.access_flag = enabled;
    request.keep_beside = p.footer.has_value() && p.footer->place != container::FooterPlace::Below;
    // The body keeps the width the last pass gave it beside its label.
    if (plan.label_facts && plan.label_facts->content.max.x >= plan.label_facts->content.min.x) {
      request.field_width = plan.label_facts->content.width();
    }
    result.request = request;

    if (plan.shown && request.own_label != nullptr) {
      label::step::Decided decided = label::step::decide_step(parent, env, request);
      plan.label = decided.label_rect;
      plan.content = decided.field_rect;
      plan.label_column_width = decided.column_width;
      result.width = decided.label_rect.width();
      label::step::show(parent, env, request, std::move(decided), std::nullopt);
    } else if (request.own_label != nullptr) {
      // A sizing pass places the label after the body, but opens its scope now, as a shown pass
      // does: the controls measured in it leave their least width there, and the measure keeps it.
      runtime::access::scope::begin(ctx, plan.id, plan.id,
                                    label::step::field_label(ctx, env, request, gui::Id{}, gui::Rect::nothing()));
      runtime::access::scope::place_controls(ctx, plan.id, given_content.min.y);
    }
    plan.label_result = std::move(result);
  }

  // 4. The room the label takes around the content.
  stepped.content_top = plan.content.min.y;
  plan.label_extra = regions::label_extra_of(given_content, plan.content, plan.label, !rtl);

  // 5-8. The content's scope, made of the body's scope that the line step left.
  const runtime::env::Env& base = plan.body_scope ? plan.body_scope : env;
  if (p.side_label && p.side_label->place.inside()) {
    stepped.inside_label = label::props::inside(env, *p.side_label, p.side_label->scrub);
  }
  if (p.side_label && p.side_label->place.column()) {
    const auto* scheme = base->inherited->values.find<label::props::LabelScheme>();
    stepped.inside_label_column = scheme != nullptr && scheme->value == label::props::LabelScheme::Kind::Column;
  }

  if (p.header && !p.header->beside()) {
    stepped.header_flag = p.header->rule;
  } else if (!p.header) {
    stepped.header_flag = std::holds_alternative<M::Inline>(p.mount.kind) && flow_start;
  }

  plan::ContentRecipe recipe;
  recipe.base = base.ptr();
  recipe.inside_label_column = stepped.inside_label_column;
  recipe.header_flag = stepped.header_flag;
  if (!std::holds_alternative<layout::body::BodyLayout::Column>(p.layout.value)) {
    const auto* floor = base->inherited->values.find<overlay::props::LayerFloor>();
    recipe.clears_floor = floor != nullptr && floor->width != 0.0F;
  }
  const auto* row = std::get_if<layout::body::BodyLayout::Row>(&p.layout.value);
  recipe.label_column_row =
      in_label_column && row != nullptr && !row->wrap && row->placement == layout::body::RowPlacement::Start;

  // The room offered to the children: limited by what measuring recorded, less the label.
  gui::Vec2 offered = given_room;
  if (!width_given && std::isfinite(given_room.x)) {
    const float widest = std::max(plan.regions.content.width(), least_extent.value_or(0.0F));
    offered.x = std::max(std::min(given_room.x, widest) - plan.label_extra.x - side_label_width, 0.0F);
  }
  stepped.offered_room = offered;
  stepped.width_open = !width_given;
  stepped.height_given = height_given;
  const bool scroll_x = p.scroll && !p.no_scroll && p.scroll->axes != container::Axes::Vertical;
  const bool scroll_y = p.scroll && !p.no_scroll && p.scroll->axes != container::Axes::Horizontal;
  const std::array<bool, 2> outer = lb_unbounded_of(*base);
  stepped.offered_unbounded[0] = scroll_x || (outer[0] && !std::isfinite(offered.x));
  stepped.offered_unbounded[1] = scroll_y || (outer[1] && !std::isfinite(offered.y));
  recipe.offered_room = stepped.offered_room;
  recipe.offered_unbounded = stepped.offered_unbounded;
  recipe.width_open = stepped.width_open;
  recipe.height_given = stepped.height_given;

  const auto make = [&] {
    auto scope = std::make_shared<runtime::env::Scoped>(*base);
    scope->inherited_mut().values.set(plan::HeaderGap{recipe.header_flag});
    if (recipe.clears_floor) scope->inherited_mut().values.set(overlay::props::LayerFloor{0.0F});
    if (recipe.label_column_row) layout::facts::set_label_column(*scope, true);
    lb_write_scope(*scope, stepped);
    scope->derived = {};
    scope->recompute_key();
    return runtime::env::Env(std::move(scope));
  };
  // A steady body runs its children in the scope it made last pass; an inside label is made anew
  // each pass, so its scope is too.
  stepped.content_scope = stepped.inside_label ? make() : plan::content_scope_of(ctx, plan.id, recipe, make);
  plan.stepped = std::move(stepped);
}

void BodyHooks::close_label(const gui::Context& ctx, plan::BodyPlan& plan) {
  const ContainerProps& p = *props;
  if (p.side_label && plan.shown) runtime::access::scope::finish(ctx, plan.id, std::nullopt);
  if (plan.shown) return;

  // A sizing pass keeps what the label's scope learned with the measure: the least width of the
  // label's controls, which later passes plan the label against as the body's column width.
  if (p.side_label) {
    if (const auto record = runtime::access::scope::take(ctx, plan.id)) {
      const float least = record->control_min.value_or(0.0F);
      lm::emit(ctx, label_column_key(plan.id), lm::Measured{given_room, {least, 0.0F}, 0});
    }
  }

  // The first-line offset of a sizing pass; a record nothing reported to holds no line.
  const std::optional<float> first = layout::body::close_first_line(ctx, plan.first_lines[0]).value_or(std::nullopt);
  const std::optional<float> second = layout::body::close_first_line(ctx, plan.first_lines[1]).value_or(std::nullopt);
  const float top = plan.regions.content.min.y;
  if (first) {
    first_line_known = true;
    first_line_at = *first - top;
  } else if (second) {
    // The line lies in the following region: count how far the content moved since the label.
    const float moved = plan.stepped ? plan.content.min.y - plan.stepped->content_top : 0.0F;
    first_line_known = true;
    first_line_at = *second + moved - top;
  } else {
    first_line_known = false;
    first_line_at = 0.0F;
  }
  swept_first_line = first_line_known ? std::optional<float>(first_line_at) : std::nullopt;
}

}  // namespace tovrin_ui_contract::contract::body
