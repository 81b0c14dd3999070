/*
 * Opens a component's run by gathering what the later steps read: facts, shape, scoped
 * environment, variants, style and id. The order matters, as each result feeds the next: the theme
 * scope shapes the environment, the environment yields variants and text, and these make up the
 * style request. A component with a command scope also gets an environment of its own with that
 * scope on the chain.
 */
#include "tovrin_ui_contract/contract/run.hpp"

#include <gui/ui.hpp>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "runtime/env/kept.hpp"
#include "tovrin_ui_contract/runtime/env/overrides.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::contract::run {

namespace {
// The site of a run's command scope, kept from pass to pass.
constexpr std::uint64_t BEGIN_COMMAND_SITE_SALT = runtime::type_id::fnv1a("run.command_scope");
}  // namespace

// Without a theme the parent is shared as it is. With one, the parent must not be null, and the
// change goes on a clone, so other holders of the parent don't see it.
runtime::env::Env scoped_env(const gui::Context& ctx, const runtime::env::Env& parent,
                             const runtime::env::overrides::ThemeScope* theme) {
  if (theme == nullptr) return parent;
  auto clone = std::make_shared<runtime::env::Scoped>(*parent);
  theme->apply(ctx, *clone);
  // Values derived under the old theme are dropped, and the key is recomputed last so that it
  // covers the new state; the style request is keyed by it.
  clone->derived = {};
  clone->recompute_key();
  return runtime::env::Env(std::move(clone));
}

Begun begin(Erased& holder, gui::Ui& ui) {
  const gui::Context& ctx = ui.ctx();
  Begun b{.ctx = ctx};
  b.facts = holder.facts();
  runtime::memory::dispose_evicted(ctx);
  b.shape = holder.shape();
  b.sizing = ui.is_sizing_pass();
  b.inspecting = !b.sizing && runtime::inspect::records_nodes(ctx);

  b.scoped = scoped_env(ctx, runtime::env::Env::of(ui), holder.theme_scope());
  // Decided here once: every step and hook of a run reads the theme and takes it as given.
  if (!b.scoped.inherited().tokens) {
    tovrin_log::fatal("tovrin_ui_contract::contract::run", "a component ran in an environment without a theme");
  }
  b.common = holder.take_common();
  const Variants variants = holder.variants(b.scoped.inherited().values.find<VariantProvider>());
  b.env = steps::env::env(ctx, b.scoped, b.common, variants);
  holder.set_label_text(b.env.text());
  holder.set_command(b.env.command.get());

  const gui::ViewportId viewport = runtime::toolkit::pass::current_viewport(ctx);
  // The style key folds the scope's key with the component's own salt.
  const StyleRequest request{&ctx, &*b.scoped, runtime::theme::style_key::EnvKey::folded_small(b.scoped->key, b.env.style_salt),
                             b.env.control_size, variants, runtime::toolkit::pass::pass_nr(ctx, viewport)};
  b.style = holder.style(request);

  b.id = steps::id::id(ui, b.common.id, !b.sizing, true, b.facts, b.facts.type_name);

  // Inspection is keyed by id, so the steps that ran before the id was known are recorded here,
  // after the fact.
  if (b.inspecting) {
    runtime::inspect::begin(ctx, b.id);
    for (Step s : {Step::Env, Step::Style, Step::Id}) record(ctx, b.id, true, b.shape, s);
  }

  if (auto scope = holder.instance_scope()) {
    // Kept while the run's scope stays the same record, so a steady pass pushes no new chain.
    const runtime::env::kept::Edit edit{b.id.value(), runtime::type_id::fnv1a(scope->name()), 0, 0};
    b.command_env = runtime::env::kept::copy_of(ctx, b.id.with(BEGIN_COMMAND_SITE_SALT).value(), b.scoped, edit, [&] {
      auto clone = std::make_shared<runtime::env::Scoped>(*b.scoped);
      runtime::env::Inherited& in = clone->inherited_mut();
      steps::env::Commands commands;
      // The outer chain is copied and extended, or started empty when there is none. The scoped
      // environment itself stays without the new scope.
      if (const steps::env::Commands* c = in.values.find<steps::env::Commands>()) commands = *c;
      commands.chain = commands.chain.pushed(*scope, b.id);
      in.values.set(std::move(commands));
      return runtime::env::Env(std::move(clone));
    });
  }
  return b;
}

}  // namespace tovrin_ui_contract::contract::run
