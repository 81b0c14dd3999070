// Root environments, the system appearance, theme tokens with their cache, and theme scopes.

#include <gtest/gtest.h>

#include <memory>

#include <tovrin_platform/appearance.hpp>
#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/overrides.hpp"
#include "runtime/env/system.hpp"
#include "tovrin_ui_contract/runtime/theme/token_cache.hpp"

namespace env_tokens_test {
namespace {

using namespace tovrin_ui_contract::runtime::env;
using tovrin_ui_contract::runtime::pass_state::with;
using tovrin_theme::builtins::BUILTINS;

// Searches the built-in themes by id and returns a copy in a new object, so two calls with one id
// give equal definitions at different addresses. An unknown id gives null, which a caller has to
// rule out before dereferencing.
std::shared_ptr<const tovrin_theme::theme::ThemeDef> builtin(std::string_view id) {
  for (const auto& t : BUILTINS) {
    if (t.id.text() == id) return std::make_shared<const tovrin_theme::theme::ThemeDef>(t);
  }
  return nullptr;
}

// Carries over only the theme id, the library theme and the app sizes. Mode and accent of the root
// stay behind, so a test that needs a dark or accented input sets it on the result.
tovrin_ui_contract::runtime::theme::tokens::TokenInputs inputs_of(const root::RootEnv& r) {
  tovrin_ui_contract::runtime::theme::tokens::TokenInputs in;
  in.theme_id = r.theme_id;
  in.library_theme = r.library_theme;
  in.app_sizes = r.app_sizes;
  return in;
}

// Counts the entries of the token cache kept with this context; each harness has its own context,
// so counts do not carry over between tests.
std::size_t cache_size(const gui::Context& ctx) {
  return with<tovrin_ui_contract::runtime::theme::tokens::RootTokenCache>(ctx, [](tovrin_ui_contract::runtime::theme::tokens::RootTokenCache& c) noexcept { return c.entries.size(); });
}

TEST(RootTokens, UnknownThemesResolveAsTheDefault) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    root::RootEnv r = root::RootEnv::fallback(ctx);
    const auto palevo = tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, inputs_of(r));
    r.theme_id = std::make_shared<const std::string>("no.such.theme");
    const auto unknown = tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, inputs_of(r));
    // The results are compared as pointers here and by their key below: the unknown id gets its
    // own entry, but that entry resolves to the same tokens as the default theme.
    EXPECT_NE(palevo, unknown);  // another cache entry
    EXPECT_EQ(palevo->key, unknown->key);
    EXPECT_EQ(tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, inputs_of(r)), unknown);  // a hit
  });
}

TEST(RootTokens, SizesMatchByIdentityAndTheCacheEvictsTheOldestStamp) {
  // The exact counts below need a cache that holds nothing before the first lookup.
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  root::RootEnv r;
  // Held across both frames, so the pointer comparisons in the second frame cannot match a new
  // object that reused a freed address.
  std::shared_ptr<const tovrin_ui_contract::runtime::theme::tokens::UiTokens> first;
  h.frame([&](const gui::Context& ctx) {
    first = tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, inputs_of(r));
    EXPECT_EQ(cache_size(ctx), 1U);
    // Each round passes a new sizes object, so each one misses and adds an entry despite equal
    // contents: 1 + 8 = 9.
    for (int i = 0; i < 8; ++i) {
      auto in = inputs_of(r);
      in.app_sizes = root::default_app_sizes();  // equal, but a fresh object
      tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, in);
    }
    EXPECT_EQ(cache_size(ctx), 9U);  // used in this frame: nothing evicted
  });
  h.frame([&](const gui::Context& ctx) {
    // This lookup has to come before the dark one. It renews the stamp of the first entry, which
    // otherwise would be among the oldest when room is made.
    EXPECT_EQ(tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, inputs_of(r)), first);  // stamped now
    auto in = inputs_of(r);
    in.dark = true;
    tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, in);
    // The dark input adds an entry, which would make ten. Still nine means one entry last used in
    // the previous frame was dropped.
    EXPECT_EQ(cache_size(ctx), 9U);
    EXPECT_EQ(tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, inputs_of(r)), first);  // the fresh stamp kept it
  });
}

TEST(RootTokens, LibraryThemesAndAccents) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    auto def = builtin("tovrin.palevo");
    ASSERT_TRUE(def);
    root::RootEnv r;
    const auto plain = tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, inputs_of(r));
    r.set_library_theme(def);
    EXPECT_EQ(*r.theme_id, "tovrin.palevo");
    const auto library = tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, inputs_of(r));
    // The default theme reached by id and the same theme given as a definition produce the same
    // key.
    EXPECT_EQ(library->key, plain->key);
    // An equal definition in a new object finds the same entry.
    auto equal = std::make_shared<const tovrin_theme::theme::ThemeDef>(*def);
    // Unlike the sizes, which match by address, a library theme matches by content: the copy
    // differs only in its address and still hits the entry made for the original.
    auto in = inputs_of(r);
    in.library_theme = equal;
    EXPECT_EQ(tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, in), library);
    EXPECT_TRUE(tovrin_ui_contract::runtime::theme::tokens::same_def(def.get(), equal.get()));
    // Two missing definitions count as the same, while a missing one never equals a present one,
    // so null is a valid argument on either side.
    EXPECT_TRUE(tovrin_ui_contract::runtime::theme::tokens::same_def(nullptr, nullptr));
    EXPECT_FALSE(tovrin_ui_contract::runtime::theme::tokens::same_def(def.get(), nullptr));

    // Only the accent differs from the lookup before, so the changed key shows that the accent is
    // part of it.
    in.accent = tovrin_theme::color::Rgba::rgba(200, 30, 40, 255);
    EXPECT_NE(tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, in)->key, library->key);
  });
}

TEST(RootEnvMode, VariantsAndTheSystemDecide) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    root::RootEnv r;
    r.mode = root::Appearance::System;
    EXPECT_FALSE(r.effective_mode(ctx));  // unknown system: light
    system::note_dark(ctx, true);
    EXPECT_TRUE(r.effective_mode(ctx));
    // A mutable copy, because builtin() returns a pointer to const and the variants have to be
    // changed before the theme is set.
    auto dark_only = std::make_shared<tovrin_theme::theme::ThemeDef>(*builtin("tovrin.palevo"));
    dark_only->variants = tovrin_theme::theme::Variants::Dark;
    r.set_library_theme(dark_only);
    // The theme has the last word: the root asks for Light, but a definition with only a dark
    // variant still gives dark. The system's dark setting plays no part here, since the mode is no
    // longer System.
    r.mode = root::Appearance::Light;
    EXPECT_TRUE(r.effective_mode(ctx));
  });
}

TEST(SystemAppearance, TheReadersKnownFactsWin) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    EXPECT_EQ(system::system_appearance(ctx), (system::SystemAppearance{0, std::nullopt, std::nullopt, std::nullopt}));
    system::note_dark(ctx, false);
    EXPECT_EQ(system::system_appearance(ctx), (system::SystemAppearance{1, false, std::nullopt, std::nullopt}));
    // Noting the same value again is no change, so the revision stays at 1. It rises when a fact
    // changes, not with each call.
    system::note_dark(ctx, false);
    EXPECT_EQ(system::system_appearance(ctx).revision, 1U);

    auto reader = std::make_shared<tovrin_platform::appearance::Shared>();
    // Installing a reader does not erase what was noted. Until the reader publishes a scheme, the
    // noted value false still shows through.
    system::install_reader(ctx, reader);
    EXPECT_EQ(system::system_appearance(ctx).dark, false);  // the reader knows nothing yet
    using namespace tovrin_platform::appearance;
    reader->publish({Scheme::Dark, Contrast::High, Motion::Reduced});
    const auto a = system::system_appearance(ctx);
    // The published Dark now wins over the noted false.
    EXPECT_EQ(a.dark, true);
    EXPECT_EQ(a.contrast, true);
    EXPECT_EQ(a.reduce_motion, true);
    // The revision is a sum: 1 from the noted change plus the reader's own count of changes. A
    // change from either source therefore moves it.
    EXPECT_EQ(a.revision, 1U + reader->changes.load());
  });
}

TEST(ThemeScopes, OnlyWhatTheyNameChanges) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    root::RootEnv r;
    r.set_library_theme(builtin("tovrin.palevo"));
    r.accent = tovrin_theme::color::Rgba::rgba(10, 120, 200, 255);
    Env env = Env::from_root(ctx, r, nullptr, 1.0F);
    // Taken before the scope is applied, to compare with the value afterwards.
    const auto motion_mode = env.inherited().motion_mode;
    overrides::ThemeScope scope;
    // The one field this scope names. The others stay null or empty, which means the surrounding
    // value is kept, not cleared.
    scope.dark = true;
    scope.apply(ctx, env.local_mut());
    const auto& in = *env.inherited().token_inputs;
    EXPECT_TRUE(in.dark);
    // Compares pointers: the scope keeps the very same theme object as the root, not a copy of it.
    EXPECT_EQ(in.library_theme, r.library_theme);
    EXPECT_EQ(in.accent, r.accent);
    EXPECT_EQ(env.inherited().motion_mode, motion_mode);
    EXPECT_EQ(scope, (overrides::ThemeScope{nullptr, true, std::nullopt, std::nullopt}));
    EXPECT_NE(scope, (overrides::ThemeScope{nullptr, false, std::nullopt, std::nullopt}));
  });
}

}  // namespace
}  // namespace env_tokens_test
