// Font stack installation: the provider list after one and two installations in each of the three
// registration modes, the installed definitions, the system UI placeholders, an arrived served face
// at two family weights, and a stack left pending for the next pass.

#include <gtest/gtest.h>

#include <tovrin_ui_testing/harness.hpp>

#include <string>
#include <vector>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "fonts/served/loader.hpp"
#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/fonts/stack/stack.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "text_support.hpp"

namespace tovrin_ui_contract::fonts::stack {
namespace stack_test {
namespace {

namespace toolkit_fonts = runtime::toolkit::fonts;
using runtime::toolkit::memory::Service;
using V = std::vector<std::string>;

const gui::FontFamily PROPORTIONAL = gui::FontFamily::proportional();
const gui::FontFamily SEMIBOLD = gui::FontFamily::named("semibold");

// Overrides nothing. It stands in the provider list as a pointer that tests can recognise, or find
// gone.
class Nothing final : public gui::FontProvider {};

// Returns a copy of the list, so a test can keep it and compare it with the list after another
// installation.
std::vector<std::shared_ptr<gui::FontProvider>> registered(const gui::Context& ctx) {
  return Service<toolkit_fonts::Providers>::run(ctx, [](toolkit_fonts::Providers& p) noexcept { return p.registered; });
}

std::shared_ptr<faces::Installed> installed(const gui::Context& ctx) {
  return Service<install::State>::run(ctx, [](install::State& s) noexcept { return s.installed; });
}

Stack defaults_stack() {
  Stack s;
  s.definitions = defaults::deflated_default_definitions();
  return s;
}

// split_fallbacks keeps its default here, and in that mode the provider registered beforehand is
// dropped. The stack has no fetcher and no served faces, so no loader is created either.
TEST(StackInstall, TheLaunchersStackGetsTheInstalledFacesAloneAndNoLoader) {
  gui::Context ctx;
  Service<toolkit_fonts::Providers>::run(ctx, [](toolkit_fonts::Providers& p) noexcept {
    p.registered.push_back(std::make_shared<Nothing>());
  });
  const Stack s = defaults_stack();
  s.install(ctx);
  const auto first = installed(ctx);
  ASSERT_TRUE(first);
  EXPECT_EQ(registered(ctx), (std::vector<std::shared_ptr<gui::FontProvider>>{first}));
  EXPECT_FALSE(first->fallback());
  EXPECT_FALSE(Service<served::loader::Slot>::run(ctx, [](served::loader::Slot& l) noexcept { return l.loader; }));

  s.install(ctx);
  // The second installation reuses the same object, so the registered list neither grows nor
  // points at a stale one.
  EXPECT_EQ(installed(ctx), first);
  EXPECT_EQ(registered(ctx), (std::vector<std::shared_ptr<gui::FontProvider>>{first}));
  EXPECT_GT(runtime::font_facts::stack_facts(ctx).row_height, 1.0F);
}

// The three earlier providers are replaced by two entries: the application's provider, wrapped in
// RegularWeight, and then the installed faces.
TEST(StackInstall, AnApplicationProviderLeadsTheListWhenProvidersAreAllowed) {
  gui::Context ctx;
  Service<toolkit_fonts::Providers>::run(ctx, [](toolkit_fonts::Providers& p) noexcept {
    p.registered = {std::make_shared<Nothing>(), std::make_shared<Nothing>(), std::make_shared<Nothing>()};
  });
  Stack s = defaults_stack();
  s.split_fallbacks = false;
  s.provider = std::make_shared<Nothing>();
  s.install(ctx);
  s.install(ctx);
  const auto list = registered(ctx);
  // Still two after the second installation; adding to the list each time would have given four.
  ASSERT_EQ(list.size(), 2U);
  EXPECT_TRUE(std::dynamic_pointer_cast<faces::RegularWeight>(list[0]));
  EXPECT_EQ(list[1], installed(ctx));
}

// With no application provider in the stack, an earlier registration keeps its place and the
// installed faces go behind it. The second installation finds them there and leaves the list as it
// was.
TEST(StackInstall, WithoutAnApplicationProviderTheFirstInstallationAppends) {
  gui::Context ctx;
  const auto earlier = std::make_shared<Nothing>();
  Service<toolkit_fonts::Providers>::run(ctx, [&](toolkit_fonts::Providers& p) noexcept { p.registered = {earlier}; });
  Stack s = defaults_stack();
  s.split_fallbacks = false;
  s.install(ctx);
  const auto once = registered(ctx);
  s.install(ctx);
  EXPECT_EQ(registered(ctx), once);
  EXPECT_EQ(once, (std::vector<std::shared_ptr<gui::FontProvider>>{earlier, installed(ctx)}));
}

TEST(StackInstall, ListsLoseNamesWithoutDataAndTheTwoMainFamiliesAlwaysExist) {
  gui::Context ctx;
  Stack s;
  s.definitions = defaults::deflated_default_definitions();
  s.definitions.families.clear();
  // "missing" has no font data and is dropped, while the two names around it keep their order.
  s.definitions.families[gui::FontFamily::named("code")] = {"Hack", "missing", "Ubuntu-Light"};
  s.faces.insert("fallback", *s.definitions.font_data.at("Inter-Regular"));
  // The chain is kept apart from the definitions: the proportional list comes out empty, and
  // "fallback" is found in the installed faces' own list.
  s.faces.set_chain(PROPORTIONAL, {"fallback"});
  s.install(ctx);
  const auto defs = toolkit_fonts::definitions(ctx);
  EXPECT_EQ(defs.families.at(gui::FontFamily::named("code")), (V{"Hack", "Ubuntu-Light"}));
  EXPECT_EQ(defs.families.at(PROPORTIONAL), V{});
  EXPECT_EQ(defs.families.at(gui::FontFamily::monospace()), V{});
  EXPECT_EQ(installed(ctx)->list(), s.faces);
}

TEST(ProvideSystemUi, PlaceholdersWithoutDataLeaveEveryList) {
  Stack s = defaults_stack();
  s.definitions.families[PROPORTIONAL].insert(s.definitions.families[PROPORTIONAL].begin(), "system-ui");
  s.definitions.families[SEMIBOLD].insert(s.definitions.families[SEMIBOLD].begin(), "system-ui:semibold");
  s.definitions.families[gui::FontFamily::monospace()].push_back("system-ui");
  // Just the semibold placeholder gets data. "system-ui" has none, so it must leave both the
  // proportional and the monospace list, while "system-ui:semibold" stays at the front of its own.
  s.definitions.font_data["system-ui:semibold"] = s.definitions.font_data.at("Inter-SemiBold");
  s.system_ui_pending = true;
  s.provide_system_ui();
  EXPECT_FALSE(s.system_ui_pending);
  EXPECT_EQ(s.definitions.families[PROPORTIONAL], (V{"Inter-Regular", "Ubuntu-Light", "toolkit-icons"}));
  EXPECT_EQ(s.definitions.families[gui::FontFamily::monospace()], (V{"Hack", "Ubuntu-Light", "toolkit-icons"}));
  EXPECT_EQ(s.definitions.families[SEMIBOLD].front(), "system-ui:semibold");
}

const std::string_view LATIN[] = {"Latn"};

// One served face is named by two families and by the monospace chain. The weights ask for 400 in
// the proportional family and 600 in the semibold one, and monospace has no entry.
Stack served_inter_stack() {
  Stack s;
  s.served.push_back({.family = "Inter Var", .style = "Regular", .scripts = LATIN, .fetch_family = "inter", .fetch_style = "regular"});
  s.definitions.families[PROPORTIONAL] = {"Inter Var Regular"};
  s.definitions.families[SEMIBOLD] = {"Inter Var Regular"};
  s.faces.set_chain(gui::FontFamily::monospace(), {"Inter Var Regular"});
  s.weights = {{FontRef::proportional(), 400}, {FontRef::named("semibold"), 600}};
  return s;
}

TEST(ProvideFetched, AnArrivedFaceTakesEachFamilysWeight) {
  Stack s = served_inter_stack();
  const auto bytes = std::make_shared<const gui::FontBytes>(text_support::bytes_of(text_support::font_file("inter_variable")));
  // The fetch key finds the served face, and each list naming it is then given the face at its
  // family's weight. At 400 it keeps its plain name; at 600 the entry is renamed with the suffix "
  // @600" and gets its own font data with a wght variation.
  s.provide_fetched("inter", "regular", bytes);
  EXPECT_EQ(s.definitions.families[PROPORTIONAL], V{"Inter Var Regular"});
  EXPECT_EQ(s.definitions.families[SEMIBOLD], V{"Inter Var Regular @600"});
  const auto& regular = *s.definitions.font_data.at("Inter Var Regular");
  EXPECT_TRUE(regular.variations.empty());
  EXPECT_TRUE(regular.tweak.on_baseline);
  // Compares pointers: the font data shares the arrived bytes and makes no copy of them.
  EXPECT_EQ(regular.bytes, bytes);
  EXPECT_EQ(s.definitions.font_data.at("Inter Var Regular @600")->variations,
            (std::vector{gui::FontVariation::make("wght", 600)}));
  // The monospace chain has weight 400 as well.
  EXPECT_TRUE(s.faces.faces.contains("Inter Var Regular"));
  // Latin faces are not fitted into rows.
  EXPECT_FLOAT_EQ(regular.tweak.scale, 1.0F);
}

TEST(ProvideFetched, AnUnknownKeyOrAnUnnamedFaceChangesNothing) {
  Stack s = served_inter_stack();
  const Stack before = s;
  // The family is served but not in this style, so no served face matches the key.
  s.provide_fetched("inter", "bold", std::make_shared<const gui::FontBytes>(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(s.definitions, before.definitions);
  EXPECT_EQ(s.faces, before.faces);
  // Now the key matches, but no list and no chain names the face, so its data must not be added
  // either.
  s.definitions.families.clear();
  s.faces.chains.clear();
  s.provide_fetched("inter", "regular", std::make_shared<const gui::FontBytes>(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(s.definitions.font_data.empty());
  EXPECT_TRUE(s.faces.faces.empty());
}

TEST(UiDownloads, TheServedFacesNamedInDownloads) {
  Stack s = served_inter_stack();
  // "Nobody Regular" matches no served face and is skipped without an error.
  s.downloads = {"Nobody Regular", "Inter Var Regular"};
  const auto found = s.ui_downloads();
  ASSERT_EQ(found.size(), 1U);
  // The result points into the stack's own served vector, so it is valid only until that vector is
  // resized or destroyed.
  EXPECT_EQ(found[0], &s.served[0]);
}

TEST(StackInstall, AStackWaitingForTheSystemUiFontIsInstalledAtTheNextPass) {
  tovrin_ui_testing::Harness h;
  Stack s = defaults_stack();
  s.definitions.families[PROPORTIONAL].insert(s.definitions.families[PROPORTIONAL].begin(), "system-ui");
  s.system_ui_pending = true;
  // While the system UI font is pending, the stack is stored in the install state and not
  // installed. The next pass takes it out and installs it.
  s.install_faces(h.ctx(), nullptr);
  EXPECT_TRUE(Service<install::State>::run(h.ctx(), [](install::State& st) noexcept { return st.pending.has_value(); }));
  h.frame([](const gui::Context&) {});
  EXPECT_FALSE(Service<install::State>::run(h.ctx(), [](install::State& st) noexcept { return st.pending.has_value(); }));
  // "system-ui" has no data in these definitions, so the installed list comes out without the
  // placeholder.
  EXPECT_EQ(toolkit_fonts::definitions(h.ctx()).families.at(PROPORTIONAL), (V{"Inter-Regular", "Ubuntu-Light", "toolkit-icons"}));
}

}  // namespace
}  // namespace stack_test
}  // namespace tovrin_ui_contract::fonts::stack
