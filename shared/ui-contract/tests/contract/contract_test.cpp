// The holder's invariants, the env step and the style variants.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <functional>
#include <memory>
#include <string>

#include <tovrin_ui_testing/harness.hpp>

#include "leaves.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace contract_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
using contract_leaves::TipText;
using tovrin_ui_testing::Harness;

// Checks the order a component holder demands, what the environment step resolves, and which style
// variant is chosen. A `Typed` holder works on a component in an optional slot and expects its
// style before passes, one `finish`, and output only after a run; the first group of functions
// each breaks one such rule, and a death test matches the text it stops with. The later tests call
// the steps directly or show a small leaf under a changed environment. This helper gives a body a
// `Ui` inside a central panel for one frame.
void in_frame(Harness& h, const std::function<void(gui::Ui&)>& body) {
  h.frame([&](const gui::Context& c) { gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { body(ui); }); });
}

// ---- Invariants ----

using Broken = std::function<void(Harness&)>;

// The slot is an empty optional, so `show_leaf` finds no component to show and must stop.
void empty_slot(Harness& h) {
  in_frame(h, [](gui::Ui& ui) {
    std::optional<TipText> slot;
    (void)contract::show_leaf(slot, ui);
  });
}

void asked_after_finish(Harness&) {
  std::optional<TipText> slot(TipText{});
  contract::LeafHooks hooks;
  contract::Typed<TipText> holder(slot, hooks);
  // The holder looks at the caller's slot and keeps no component of its own, so emptying the slot
  // leaves `common` with nothing to answer from.
  slot.reset();
  (void)holder.common();
}

// The extent depends on the style step, which is skipped here: the holder is asked straight after
// it was built.
void extent_before_style(Harness&) {
  std::optional<TipText> slot(TipText{});
  contract::LeafHooks hooks;
  contract::Typed<TipText> holder(slot, hooks);
  (void)holder.pass_extent();
}

void passes_without_style(Harness& h) {
  std::optional<TipText> slot(TipText{});
  contract::LeafHooks hooks;
  contract::Typed<TipText> holder(slot, hooks);
  // A blank core stands in for a run, so the missing style is the only thing `with_cx` can stop on
  // before it reaches the pass.
  contract::CxCore& core = contract::run::blank_core(h.ctx(), 0);
  holder.with_cx(core, [](contract::ErasedPass&) {});
}

// Output exists only after `finish`; this holder is built and then asked at once.
void output_of_a_holder_that_never_ran(Harness&) {
  std::optional<TipText> slot(TipText{});
  contract::LeafHooks hooks;
  contract::Typed<TipText> holder(slot, hooks);
  (void)std::move(holder).output();
}

void finished_twice(Harness& h) {
  std::optional<TipText> slot(TipText{});
  contract::LeafHooks hooks;
  contract::Typed<TipText> holder(slot, hooks);
  contract::CxCore& core = contract::run::blank_core(h.ctx(), 0);
  // No pipeline ran to fill in a response, so one is placed in the core by hand. The first
  // `finish` has to succeed, otherwise the process would stop with a text other than the one
  // expected for the second.
  core.response.emplace(h.ctx(), gui::ViewportId{}, gui::WidgetRect{});
  holder.finish(contract::Cx<TipText>(core, std::make_shared<const contract_leaves::TipStyle>()));
  holder.finish(contract::Cx<TipText>(core, std::make_shared<const contract_leaves::TipStyle>()));
}

void measuring_holder_finished(Harness& h) {
  std::optional<TipText> slot(TipText{});
  contract::LeafHooks hooks;
  // The kind is fixed at construction, and a measuring holder must refuse even its first `finish`.
  contract::Typed<TipText> holder(slot, hooks, contract::Typed<TipText>::Kind::Measuring);
  contract::CxCore& core = contract::run::blank_core(h.ctx(), 0);
  holder.finish(contract::Cx<TipText>(core, std::make_shared<const contract_leaves::TipStyle>()));
}

// Every step and hook takes the theme as given: a run in an environment without one stops at once.
void run_without_a_theme(Harness& h) {
  in_frame(h, [](gui::Ui& ui) {
    runtime::env::Env bare = runtime::env::Env::of(ui);
    // Only the theme tokens are taken out; the rest of the environment stays as the `Ui` had it.
    bare.local_mut().inherited_mut().tokens.reset();
    // The guard holds what `install_for` returned and restores it on leaving the scope, so it has
    // to stay alive across `show_leaf`.
    const runtime::env::Restore guard(ui.ctx(), runtime::env::Env::install_for(ui, bare));
    std::optional<TipText> slot(TipText{});
    (void)contract::show_leaf(slot, ui);
  });
}

TEST(ContractDeathTest, BrokenInvariantsStopWithTheirTexts) {
  // The threadsafe style runs the test binary again for each death check instead of continuing
  // from a plain fork, so a check does not depend on threads the parent may have started.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    Broken run;
    const char* text;
  };
  // Each text is matched as a regular expression against the error output, so rewording an
  // invariant's message means changing its entry here too.
  const Case cases[] = {
      {empty_slot, "the show's slot holds the component"},
      {asked_after_finish, "the component is held until `finish`"},
      {extent_before_style, "step 2 ran"},
      {passes_without_style, "the pipeline holds the style `Erased::style` gave"},
      {output_of_a_holder_that_never_ran, "the pipeline finishes every run"},
      {finished_twice, "`finish` runs once"},
      {measuring_holder_finished, "a measure never finishes the component"},
      {run_without_a_theme, "a component ran in an environment without a theme"},
  };
  for (const Case& c : cases) {
    // The harness is built inside the death statement, so it lives only in the child process, and
    // the parent goes on to the next case untouched.
    EXPECT_DEATH(
        {
          Harness h;
          c.run(h);
        },
        c.text)
        << c.text;
  }
}

// ---- Env step ----

TEST(EnvStep, LabelsAndInheritedSettings) {
  Harness h;
  in_frame(h, [](gui::Ui& ui) {
    const runtime::env::Env env = runtime::env::Env::of(ui);
    const auto shared = std::make_shared<const std::string>("Shared");
    // `label_shared` tells whether the step should hand out `label_text`, a pointer that is set
    // for shared text only; the other labels are read through `text()` alone.
    struct Case {
      const char* name;
      contract::props::Common common;
      std::string label;
      bool label_shared;
    };
    contract::props::Common none;
    contract::props::Common fixed;
    fixed.label = contract::props::Label::text("Fixed");
    contract::props::Common kept;
    kept.label = contract::props::Label::shared(shared);
    contract::props::Common word;
    // The key has no translation, so the second argument is what must be shown.
    word.label = contract::props::Label::key("test.untranslated", "Untranslated");
    const Case cases[] = {
        {"no label and no command", none, "", false},
        {"static text", fixed, "Fixed", false},
        {"shared text", kept, "Shared", true},
        {"a word key without a translation shows its default", word, "Untranslated", false},
    };
    for (const Case& c : cases) {
      const auto step = contract::steps::env::env(ui.ctx(), env, c.common, {});
      EXPECT_EQ(step.text(), c.label) << c.name;
      EXPECT_EQ(step.label_text != nullptr, c.label_shared) << c.name;
      EXPECT_EQ(step.command, nullptr) << c.name;
    }

    // Absent settings take the scope's; given ones are the component's own.
    using contract::props::ControlSize;
    // Neither size nor salt is set, so both must equal the values in the scope's presentation.
    contract::props::Common inherit;
    const auto from_env = contract::steps::env::env(ui.ctx(), env, inherit, {});
    EXPECT_EQ(from_env.control_size, env->presentation.control_size);
    EXPECT_EQ(from_env.style_salt, env->presentation.style_salt);
    contract::props::Common own;
    // With both set, the scope's values must not show through: the step gives Medium and 7.
    own.control_size = ControlSize::Medium;
    own.style_salt = 7;
    const auto from_props = contract::steps::env::env(ui.ctx(), env, own, {});
    EXPECT_EQ(from_props.control_size, ControlSize::Medium);
    EXPECT_EQ(from_props.style_salt, 7);
  });
}

TEST(EnvStep, ChildEnvironmentsOnlyClearTheFlag) {
  Harness h;
  in_frame(h, [](gui::Ui& ui) {
    const runtime::env::Env env = runtime::env::Env::of(ui);
    // The flag behaves like a logical and of parent and child: a set parent with false gives false
    // here, and the cleared parent with true below gives false again.
    const auto cleared = contract::steps::env::child_env(env, {nullptr, false});
    EXPECT_FALSE(cleared->first_on);
    // A parent whose flag is clear keeps it clear for a child that sets it.
    const auto again = contract::steps::env::child_env(cleared, {nullptr, true});
    EXPECT_FALSE(again->first_on);
    EXPECT_TRUE(env->first_on);  // the parent is unchanged
  });
}

// ---- Variants ----

TEST(StyleStep, VariantsComeFromATypedProviderAnswerElseTheDefault) {
  using tovrin_theme::variant::Variant;
  std::optional<TipText> slot(TipText{});
  contract::LeafHooks hooks;
  contract::Typed<TipText> holder(slot, hooks);
  // A custom variant known by its name; it differs from the default, so a wrong fallback would be
  // visible.
  const Variant named{tovrin_theme::variant::CustomVariant{"loud", nullptr}};

  // Without a provider the holder falls back to the default variant and says that no provider
  // supplied it.
  EXPECT_FALSE(holder.variants(nullptr).from_provider);
  EXPECT_EQ(holder.variants(nullptr).variant, contract::Variants::default_variant());

  // A provider may be present and still have no answer, which counts the same as having none.
  contract::VariantProvider silent{[](tovrin_ui_contract::runtime::type_id::TypeId) {
    return std::optional<std::pair<tovrin_ui_contract::runtime::type_id::TypeId, Variant>>{};
  }};
  EXPECT_FALSE(holder.variants(&silent).from_provider);

  // The answer carries the type it is meant for. This one is tagged with `int` instead of the type
  // asked about, so it is dropped although it holds a variant.
  contract::VariantProvider other_type{[&](tovrin_ui_contract::runtime::type_id::TypeId) {
    return std::optional(std::pair(tovrin_ui_contract::runtime::type_id::of<int>(), named));
  }};
  EXPECT_FALSE(holder.variants(&other_type).from_provider);

  // Handing back the asked type makes the answer match, and only then is its variant used.
  contract::VariantProvider typed{[&](tovrin_ui_contract::runtime::type_id::TypeId asked) {
    return std::optional(std::pair(asked, named));
  }};
  const contract::Variants got = holder.variants(&typed);
  EXPECT_TRUE(got.from_provider);
  EXPECT_EQ(got.variant, named);
  // A named variant never equals an unnamed one.
  EXPECT_NE(got.variant, contract::Variants::default_variant());
}

// A leaf whose style takes the plain looks only and notes the variant it was asked for.
std::optional<tovrin_theme::variant::Variant> g_styled_with;

// Wraps the style of `TipText` so that a test can see the variant chosen and provoke a refusal.
// `style` is static and has no instance to write to, hence the global it records into.
struct Toned : contract::Component<Toned> {
  static constexpr contract::TypeFacts FACTS{.type_name = "contract_test::Toned", .role = gui::access::Role::Window};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    g_styled_with = c.variant();
    auto plain = TipText::style(k, c);
    // Any custom variant is marked as refused, while a plain look passes. With "loud" the mark is
    // set, which is what leads to the warning counted in the test below.
    plain.variant_rejected = std::holds_alternative<tovrin_theme::variant::CustomVariant>(c.variant().kind);
    return plain;
  }
  gui::Vec2 measure(contract::MeasureCx<Toned>&) const { return {10, 10}; }
  contract::Response finish(contract::Cx<Toned>&& cx) && { return std::move(cx).response(); }
};

TEST(StyleStep, AComponentsOwnVariantWinsOverTheProviderAndARefusalIsWarnedOnce) {
  using tovrin_theme::variant::Variant;
  const Variant loud{tovrin_theme::variant::CustomVariant{"loud", nullptr}};
  const Variant odd{tovrin_theme::variant::CustomVariant{"odd", nullptr}};
  // The two numbers only need to form a plain look, which the leaf accepts, in contrast to the two
  // named variants.
  const Variant quiet{Variant::Look{static_cast<tovrin_theme::variant::Emphasis>(0),
                                    static_cast<tovrin_theme::variant::Tone>(1)}};
  struct Case {
    const char* name;
    std::optional<Variant> own;
    Variant styled;
    bool warned;
  };
  // The provider always offers "loud". The first two cases must keep their own variant regardless,
  // and only the third takes "loud", which the leaf then refuses as well.
  const Case cases[] = {
      {"its own plain look", quiet, quiet, false},
      {"its own custom look, refused", odd, odd, true},
      {"none of its own: the provider's", std::nullopt, loud, true},
  };
  for (const Case& c : cases) {
    // A new harness for each case keeps warnings logged by an earlier case out of the count.
    Harness h;
    // Clearing the global ensures that a variant left by the previous case cannot satisfy the
    // check if the style is never asked for.
    g_styled_with.reset();
    const contract::VariantProvider provider{[&](tovrin_ui_contract::runtime::type_id::TypeId asked) {
      return std::optional(std::pair(asked, loud));
    }};
    // Two frames show the same refused variant twice, yet one warning is expected, not two.
    for (int frame = 0; frame < 2; ++frame) {
      in_frame(h, [&](gui::Ui& ui) {
        // Works on a copy of the current scope, so the provider reaches only what runs inside
        // `run_in`.
        auto scope = std::make_shared<runtime::env::Scoped>(*runtime::env::Env::of(ui));
        scope->inherited_mut().values.set(provider);
        // The key must be computed after the provider is set, so that it matches the values the
        // scope now holds.
        scope->recompute_key();
        runtime::env::Env::run_in(ui, runtime::env::Env(std::move(scope)), [&](gui::Ui& in) {
          // `show` consumes the component, so each frame builds a new one.
          Toned t;
          if (c.own) {
            (void)std::move(t).variant(*c.own).show(in);
          } else {
            (void)std::move(t).show(in);
          }
        });
      });
    }
    EXPECT_EQ(g_styled_with, c.styled) << c.name;
    const auto warnings = h.logs("tovrin_ui_contract::style::cache");
    EXPECT_EQ(warnings.size(), c.warned ? 1U : 0U) << c.name;
    // `EXPECT_EQ` does not end the test on failure, so the emptiness check keeps `warnings[0]`
    // from reading past an empty list.
    if (c.warned && !warnings.empty()) {
      EXPECT_NE(warnings[0].find("does not accept the variant"), std::string::npos) << warnings[0];
    }
  }
}

}  // namespace
}  // namespace contract_test
