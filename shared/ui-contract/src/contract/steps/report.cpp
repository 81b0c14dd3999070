// The settle and report steps: the component settles, its parts move with a changed value, and
// the rest of the system learns its cursor, its tooltip and its activation.

#include <gui/ui.hpp>

#include <algorithm>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/cx/pointer.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/steps/access.hpp"
#include "contract/steps/steps.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "contract/steps/report.hpp"
#include "tovrin_ui_contract/contract/tooltip.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "runtime/memory/facts.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"

namespace tovrin_ui_contract::contract::steps {

namespace report {

void refresh_parts(ErasedPass& pass, gui::Ui& ui, const run::RunFacts& facts, const run::HostStep& host) {
  CxCore& core = pass.core();
  const std::array<float, 4> pad = pass.padding();
  const float inset = facts.edge_inset;
  const float left = inset + (host.mirrored ? pad[1] : pad[0]);
  const float right = inset + (host.mirrored ? pad[0] : pad[1]);
  const gui::Rect rect = host.rect;
  cx::PartsCx::Facts pf;
  pf.rect = rect;
  pf.content = {{rect.min.x + left, rect.min.y + inset + pad[2]}, {rect.max.x - right, rect.max.y - inset - pad[3]}};
  pf.mirrored = host.mirrored;
  pf.enabled = facts.enabled;
  pf.id = host.id;
  pf.padding = pad;
  cx::PartsStep fresh = cx::recycled_parts_step();
  {
    cx::PartsCx parts(fresh, ui, pf);
    pass.parts(parts);
  }
  for (const tovrin_ui_contract::runtime::sensing::PartDecl& d : fresh.decls.decls) {
    auto it = core.part_results.find(d.ref());
    if (it != core.part_results.end()) it->second.rect = d.shape.bounds();
  }
  cx::recycle(std::move(fresh));
}

bool counts_activated(bool reported, bool pending, bool enabled) { return enabled && (reported || pending); }

std::optional<runtime::commands::ShownFact> shown_fact(const CxCore& core, std::string_view label) {
  if (!core.command || !core.command_shown || !(*core.command_shown == core.rect)) return std::nullopt;
  runtime::commands::ShownFact f;
  const runtime::commands::SharedText& own = core.command->label;
  f.label = own && *own == label ? runtime::env::label::Label::shared(own)
                                 : runtime::env::label::Label::shared(std::string(label));
  f.command = core.command->command;
  f.layer = core.layer;
  f.rect = core.rect;
  return f;
}

std::optional<std::string> validity_message(const ErasedPass& pass, const gui::Context& ctx,
                                            const runtime::env::Env& env) {
  auto [message, severity] = pass.validity();
  if (!message) return std::nullopt;
  static const tovrin_i18n::words::Words NO_WORDS{};
  const tovrin_i18n::words::Words& words = env && env.inherited().words ? *env.inherited().words : NO_WORDS;
  std::string text = message->label.text(words);
  const auto tone = severity == ValidityKind::Warned ? tovrin_theme::variant::Tone::Warn : tovrin_theme::variant::Tone::Bad;
  runtime::access::scope::register_message(ctx, *message, tone, text);
  return text;
}

void write_positions(const gui::Context& ctx, gui::Id group) {
  for (const auto& [member, at] : runtime::focus::group_positions(ctx, group)) {
    if (at.index) runtime::toolkit::access::set_position(ctx, member, *at.index, at.size);
  }
}

std::optional<gui::Id> drawn_in_overlay(const gui::Context& ctx, gui::Id component) {
  const std::optional<gui::Id> parent = runtime::overlay::drawing_parent(ctx);
  if (!parent || *parent == component) return std::nullopt;
  return parent;
}

}  // namespace report

void report_steps(run::RunRecord& run, gui::Ui& ui, const runtime::env::Env& env, run::HostStep& host) {
  ErasedPass& pass = *run.pass;
  CxCore& core = pass.core();
  const gui::Context& ctx = run.ctx;
  run::record(ctx, run.id, run.inspecting, run.shape, run::Step::Settle);
  pass.settle();

  const bool declares = run.facts.flags.has(Flag::DeclaresParts) || pass.declares_parts() || pass.has_parts();
  if (declares && run.run_facts != nullptr && pass.parts_value_changed()) {
    report::refresh_parts(pass, ui, *run.run_facts, host);
  }

  run::record(ctx, run.id, run.inspecting, run.shape, run::Step::Report);
  if (run.run_facts != nullptr && !runtime::measure::active(ctx)) {
    report::AccessInputs in;
    in.sense = host.sense;
    in.live = pass.live();
    in.scrolls = pass.scrolls();
    in.expanded = report::expanded_fact(pass.expanded(), pass.shape_expanded());
    in.position = pass.position();
    in.parts = &host.parts;
    // A roving body names its group in its children's scope: the member takes its place in the set.
    if (const std::uint64_t group = env->layer.line_mark; group != 0) in.member_of = gui::Id::from_hash(group);
    in.validity = report::validity_message(pass, ctx, env);
    if (auto fact = report::shown_fact(core, run.run_facts->label)) {
      runtime::memory::Facts<runtime::commands::ShownFact>::register_fact(ctx, std::move(*fact));
    }
    report::report_access(pass, run, in);
    if (pass.roving() && runtime::toolkit::access::building(ctx)) {
      report::write_positions(ctx, update::roving_group_id(run.id));
    }
  }
  cx::pointer::write_cursor(core);
  tooltip::report(run, ui, env);

  // A disabled component that says it was activated is not; either way the pending source is used.
  const bool enabled = run.run_facts == nullptr || run.run_facts->enabled;
  const auto pending = std::exchange(core.activation_source, std::nullopt);
  const bool activated = report::counts_activated(pass.activated(), pending.has_value(), enabled);
  if (activated && !core.keep_menus_open && !runtime::measure::active(ctx)) {
    if (const auto overlay = report::drawn_in_overlay(ctx, run.id)) {
      const std::vector<gui::Id> closes = runtime::focus::menus_closed_from(ctx, *overlay);
      runtime::overlay::note_activated(ctx, run.id, closes);
    }
  }
  run.activated = run.activated || activated;
  if (activated && !run.activation_source) run.activation_source = pending;

  if (host.element_open) runtime::inspect::close_element(ctx, run.id, host.widened);
  if (host.saved_clip) ui.set_clip_rect(*std::exchange(host.saved_clip, std::nullopt));
}

}  // namespace tovrin_ui_contract::contract::steps
