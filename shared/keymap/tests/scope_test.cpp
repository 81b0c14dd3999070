/*
 * Pins down which scope names are accepted, how a set of scopes ranks a name against the current
 * focus, and how binding text splits into an optional scope and a trigger. The tests go from the
 * parts to the whole: names first, then the set that holds them, then the parser, whose results
 * are compared with values built directly through Scope::make and Trigger::parse.
 */
#include "tovrin_keymap/scope.hpp"

#include <gtest/gtest.h>

#include <string>

#include "print.hpp"
#include "tovrin_keymap/keymap/binding.hpp"

namespace tovrin_keymap {
namespace scope_test {

using keymap::binding::Binding;
using keymap::binding::BindingError;
using scope::Rank;
using scope::Scope;
using scope::Scopes;
using scope::Site;

TEST(KeymapScope, NameRules) {
  // The length limit lies between the 65 bytes refused here and the 64 accepted below. Spaces are
  // refused at the ends but allowed inside, and U+0085 shows that control characters beyond ASCII
  // are refused too.
  for (const std::string& bad : {std::string(), std::string(65, 'a'), std::string(" Canvas"), std::string("Canvas "),
                                std::string("a:b"), std::string("Layer\tlist"), std::string("x\x7f"),
                                std::string("x\u0085y")}) {
    EXPECT_FALSE(Scope::make(bad).has_value()) << bad;
  }
  for (const std::string& good : {std::string("Layer list"), std::string(64, 'a'), std::string("Ä"), std::string("x")}) {
    ASSERT_TRUE(Scope::make(good).has_value()) << good;
    EXPECT_EQ(Scope::make(good)->name(), good);
  }
}

TEST(KeymapScope, BuildersKnowAndShare) {
  // Adding a name twice must leave one entry, so callers may repeat a builder call.
  auto scopes = Scopes{}.with_panel("canvas").with_panel("canvas").with_context("modal").with_context("modal");
  scopes.shared.emplace_back("layers", "channels");
  EXPECT_EQ(scopes.panels, std::vector<std::string>{"canvas"});
  EXPECT_EQ(scopes.contexts, std::vector<std::string>{"modal"});
  // "layers" and "channels" are known through the shared pair alone, and "Application" without
  // being added.
  for (const auto name : {"Application", "canvas", "modal", "layers", "channels"}) EXPECT_TRUE(scopes.knows(name)) << name;
  EXPECT_FALSE(scopes.knows("elsewhere"));
  // Names are compared with case.
  EXPECT_FALSE(scopes.knows("application"));
  EXPECT_TRUE(scopes.shares("layers", "channels"));
  EXPECT_TRUE(scopes.shares("channels", "layers"));
  EXPECT_FALSE(scopes.shares("layers", "canvas"));
}

TEST(KeymapScope, RankIsNearnessToTheFocus) {
  auto scopes = Scopes{}.with_panel("canvas").with_panel("layers").with_context("modal").with_context("idle");
  scopes.shared.emplace_back("canvas", "layers");
  const std::vector<std::string> active{"modal"};
  const std::vector<std::string> further{"toolbar"};
  const Site site{active, "canvas", false};

  // A lower rank is nearer: active context 0, focused panel 1, further scope 2, panel sharing with
  // the focused one 3, Application 4. "idle" is known but not active, so it has no rank.
  const std::pair<std::string_view, std::optional<Rank>> cases[] = {
      {"modal", 0}, {"canvas", 1}, {"toolbar", 2}, {"layers", 3}, {"Application", 4}, {"idle", std::nullopt},
      {"elsewhere", std::nullopt},
  };
  for (const auto& [name, rank] : cases) EXPECT_EQ(scopes.rank_nested(name, site, further), rank) << name;

  scopes.fallback = true;
  // With the fallback on, an unknown name ranks just behind Application instead of being dropped.
  EXPECT_EQ(scopes.rank_nested("elsewhere", site, further), 5);
  // An inactive context never applies, fallback or not.
  EXPECT_EQ(scopes.rank_nested("idle", site, further), std::nullopt);
  // Without a focused panel nothing shares.
  EXPECT_EQ(scopes.rank_nested("layers", Site{}, further), 5);
  EXPECT_EQ(scopes.rank_nested("Application", Site{}, {}), 4);
}

TEST(KeymapBinding, ParsesScopeAndTrigger) {
  const auto plain = Binding::parse("Ctrl+K");
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->scope.has_value());
  EXPECT_EQ(plain->trigger, chord::Trigger::parse("Ctrl+K").value());

  const auto scoped = Binding::parse(" canvas: Space ");
  ASSERT_TRUE(scoped.has_value());
  EXPECT_EQ(scoped->scope, Scope::make("canvas"));
  EXPECT_EQ(scoped->trigger, chord::Trigger::parse("Space").value());

  const auto hold = Binding::parse("Layer list: Hold Shift+K");
  ASSERT_TRUE(hold.has_value());
  EXPECT_EQ(hold->scope, Scope::make("Layer list"));
  EXPECT_EQ(hold->trigger.kind, chord::TriggerKind::Hold);
}

TEST(KeymapBinding, Refusals) {
  using BK = BindingError::Kind;
  using PK = chord::ParseError::Kind;
  // A scope ends at a colon followed by a space. Without the space the whole text is read as a key
  // name, and the error carries all of it.
  const auto no_space = Binding::parse("canvas:Space");
  EXPECT_EQ(no_space.error(), (BindingError{BK::Parse, {PK::UnknownKey, "canvas:Space"}}));
  EXPECT_EQ(Binding::parse("bad:name: K").error().kind, BK::BadScope);
  EXPECT_EQ(Binding::parse(": K").error().kind, BK::BadScope);
  EXPECT_EQ(Binding::parse("canvas: Ctrl+Foo").error(), (BindingError{BK::Parse, {PK::UnknownKey, "Foo"}}));

  // 8 bytes of prefix, 119 spaces and the key make exactly 128.
  const std::string at_limit = "canvas: " + std::string(119, ' ') + "K";
  ASSERT_EQ(at_limit.size(), 128u);
  const auto read = Binding::parse(at_limit);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->scope, Scope::make("canvas"));
  EXPECT_EQ(read->trigger.chord.key, chord::Key::K);
  // The added space would be trimmed, yet it counts: the limit applies to the text as given.
  EXPECT_EQ(Binding::parse(at_limit + " ").error().kind, BK::TextTooLong);

  EXPECT_EQ((BindingError{BK::TextTooLong, {}}).to_string(), "binding text over 128 bytes");
  EXPECT_EQ((BindingError{BK::BadScope, {}}).to_string(), "bad scope name");
  EXPECT_EQ((BindingError{BK::Parse, {PK::NoKey, ""}}).to_string(), "shortcut has no key");
}

}  // namespace scope_test
}  // namespace tovrin_keymap
