#include "tovrin_ui_contract/contract/steps/stamp.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <string>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/contract/steps/access.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::contract::steps::stamp {

bool open(const PaintUi& host, const PartRef& part, Stamp& stamp) {
  CxCore& hc = internal::core_of(host);
  const auto found = hc.part_results.find(part);
  if (found == hc.part_results.end()) return false;
  const tovrin_ui_contract::runtime::sensing::PartResult& r = found->second;
  const gui::Context& ctx = host.ui().ctx();
  // "face": the salt stamps' ids have always taken, which kept state and reports are keyed by.
  const gui::Id id = host.id().with("face").with(part.key.name).with(part.index.value_or(~std::uint64_t{0}));
  const gui::Rect rect{{r.rect.min.x, r.rect.min.y}, {r.rect.max.x, r.rect.max.y}};
  stamp.env = host.env();
  stamp.stage.emplace(ctx, id, host.id(), runtime::measure::active(ctx));
  CxCore& c = stamp.core;
  c.parent = host.id();
  c.stage = &*stamp.stage;
  c.facts = hc.facts;
  c.env = &stamp.env;
  c.layer = host.ui().layer_id();
  c.mirrored = hc.mirrored;
  c.rect = rect;
  c.content_rect = rect;
  c.paint_rect = rect;
  c.response.emplace(ctx, runtime::toolkit::pass::current_viewport(ctx),
                     gui::WidgetRect{.id = id, .layer_id = host.ui().layer_id(), .rect = rect, .interact_rect = rect});
  // The part's pointer state; the stamp senses nothing of its own.
  const bool enabled = host.enabled() && !r.inactive;
  using tovrin_ui_contract::runtime::sensing::Phase;
  const Phase ph = r.press.phase;
  const bool pressed = r.held || ph == Phase::Pressed || ph == Phase::Held || ph == Phase::DragStarted ||
                       ph == Phase::Dragging;
  const bool hovered = r.lit;
  c.states.hovered = hovered;
  c.states.contains_pointer = hovered;
  c.states.down_on = pressed;
  c.states.clicked = r.press.clicked;
  c.steps.stamped = true;
  c.steps.hover = hovered ? 1.0F : 0.0F;
  c.steps.press = pressed ? 1.0F : 0.0F;
  using tovrin_theme::stateful::State;
  c.steps.mode = !enabled ? State::Disabled : pressed ? State::Pressed : hovered ? State::Hovered : State::Rest;
  c.steps.state_ran = true;
  // The host's focus on this part is the stamp's.
  FocusCache focus;
  focus.focused = host.focused_part() && *host.focused_part() == part;
  focus.visible = focus.focused && host.focus_visible();
  focus.stamp = runtime::focus::WRITES.load();
  c.focus = focus;
  c.state_flags = (focus.focused ? cx::STATE_FOCUSED : 0U) | (focus.visible ? cx::STATE_FOCUS_VISIBLE : 0U);
  c.has_part_results = true;
  return true;
}

bool reports_access(const PaintUi& host) { return runtime::toolkit::access::building(host.ui().ctx()); }

void note_access(const PaintUi& host, const PartRef& part, runtime::access::Access&& a, const props::Common& common,
                 gui::access::Role role_code, const Stamp& stamp) {
  namespace ra = runtime::access;
  if (!a.role && (role_code == role::NO_NODE || role_code == role::SCOPE_ONLY)) return;
  if (a.role && !std::holds_alternative<ra::Role>(*a.role)) return;
  ra::SubNode sub;
  sub.part = part;
  sub.role = a.role ? *a.role : ra::RoleOverride{report::tree_role(role_code)};
  if (std::holds_alternative<ra::Name::Auto>(a.name.kind)) {
    std::string text = stamp.env.text_of(common.label);
    if (!text.empty()) sub.name.kind = ra::Name::Text{std::move(text)};
  } else {
    sub.name = std::move(a.name);
  }
  if (a.description) {
    sub.description = std::move(a.description);
  } else if (std::string d = stamp.env.text_of(common.description); !d.empty()) {
    sub.description = std::move(d);
  }
  sub.value = a.value;
  sub.value_text = std::move(a.value_text);
  sub.shortcut = std::move(a.shortcut);
  sub.url = std::move(a.url);
  sub.custom_actions = std::move(a.custom_actions);
  sub.access_key = a.access_key;
  sub.expanded = a.expanded;
  sub.has_popup = a.has_popup;
  sub.bounds = stamp.core.rect;
  if (stamp.core.focus.focused) sub.states |= ra::state::FOCUSED;
  internal::core_of(host).steps.stamp_nodes.push_back(std::move(sub));
}

StyleRequest style_request(const PaintUi& host, const Stamp& stamp, const props::Common& common,
                           const Variants& variants) {
  const gui::Context& ctx = host.ui().ctx();
  const run::EnvStep step = steps::env::env(ctx, stamp.env, common, variants);
  return StyleRequest{&ctx, &*stamp.env, runtime::theme::style_key::EnvKey::folded_small(stamp.env->key, step.style_salt),
                      step.control_size, variants,
                      runtime::toolkit::pass::pass_nr(ctx, runtime::toolkit::pass::current_viewport(ctx))};
}

void paint_surface(const PaintUi& host, Stamp& stamp, const style::look::StyleView& style) {
  paint::paint_surface(host.ui(), stamp.env, stamp.core, style);
}

void close(Stamp& stamp) {
  if (stamp.stage) std::move(*stamp.stage).write_back();
  stamp.stage.reset();
}

}  // namespace tovrin_ui_contract::contract::steps::stamp
