// Environments of ui regions: own and inherited facts, disabled regions, installations, derivations
// and their keys, built from root environments with and without a host.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context_state.hpp>
#include <gui/style.hpp>
#include <gui/ui.hpp>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "env_support.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "runtime/env/kept.hpp"
#include "tovrin_ui_contract/runtime/env/overrides.hpp"
#include "tovrin_ui_contract/runtime/env/view.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/word_sets/common.hpp"
#include "runtime/word_sets/header.hpp"

namespace env_scopes_test {
namespace {

using namespace tovrin_ui_contract::runtime::env;
using tovrin_ui_contract::runtime::words::common::CommonWords;
using tovrin_ui_contract::runtime::words::header::HeaderWords;
using tovrin_host::target::Os;
namespace windows = tovrin_ui_contract::runtime::windows;

// Changes of the window shell input (shell facts with the safe area) counted in the current viewport.
std::uint64_t shell_changes(const gui::Context& ctx) {
  namespace inputs = tovrin_ui_contract::runtime::inputs;
  using tovrin_ui_contract::runtime::frame::PerViewport;
  // with_existing does not create the record, so asking before the first observation changes
  // nothing and counts as 0.
  return PerViewport<inputs::Generations>::with_existing(
             ctx, tovrin_ui_contract::runtime::toolkit::pass::current_viewport(ctx),
             [](inputs::Generations& g) noexcept { return g[inputs::Kind::Shell].count; })
      .value_or(0);
}

// A styling value of the test.
struct Tint {
  // Having a style_hash is what brings a value into the key of a scope: a root with Tint{3} gets
  // another key than one without it.
  std::uint64_t v = 0;
  static std::optional<std::uint64_t> style_hash(const Tint& t) { return t.v; }
};
// It has no style_hash, so it travels with the scope's values but leaves the key as it was.
struct Plain {
  int v = 0;
};

// A top-level region as a toolkit container makes it: one with a kind.
gui::Ui page(const gui::Context& ctx) {
  // The kind is what keeps Env::of from marking the region as passed_plain. The ids are fixed, so
  // each call in each frame stands for the same region.
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  return gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("env page")}, gui::Id::make("env page"), b);
}

// Builds a root environment and stores it as the root viewport's, so that later lookups in the
// pass start from it. The handle returned and the stored one share one record, which is why tests
// can compare a lookup with it by same().
Env root_of(const gui::Context& ctx, const root::RootEnv& r = {}, std::shared_ptr<const tovrin_host::Host> host = nullptr,
            float ppp = 1.0F) {
  Env env = Env::from_root(ctx, r, std::move(host), ppp);
  Env::set_root(ctx, gui::ViewportId::ROOT, env);
  return env;
}

// The bare harness leaves the context without a stored root, so each lookup has to make its own
// fallback.
TEST(EnvOf, FallbackBeforeTheFirstRootIsFreshAndUnstored) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  h.frame([&](const gui::Context& ctx) {
    auto ui = page(ctx);
    const Env a = Env::of(ui);
    const Env b = Env::of_root(ctx);
    EXPECT_FALSE(a.same(b));
    EXPECT_FALSE(a.inherited().host);
    EXPECT_FALSE(a.inherited().token_inputs->dark);
    EXPECT_EQ(a->key, b->key);  // the same fallback root, so the same key
    // Without a host there is no catalog to ask, so the word comes out as the English text given
    // with its key.
    EXPECT_EQ(a.inherited().words->get({"common.cancel", "Cancel", ""}).view(), "Cancel");
    // A repeated lookup for the same region gives yet another record, which shows that the first
    // lookup stored nothing.
    EXPECT_FALSE(Env::of(ui).same(a));
  });
}

TEST(EnvOf, OwnAndInheritedFactsAndPlainRegions) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    auto ui = page(ctx);
    const Env root = root_of(ctx);
    EXPECT_TRUE(Env::of(ui).same(root));  // nothing to clear: the root itself
    auto bare = gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("bare")}, gui::Id::make("bare"), {});
    EXPECT_TRUE(Env::of(bare)->passed_plain);  // a region no container made

    // An Env is a handle to a shared record. Editing this copy through local_mut gives it a record
    // of its own and leaves the root as it is.
    Env own = root;
    // One item fact and one room fact: the first belongs to the region it is installed for and is
    // dropped further down, the second is passed on to the regions below.
    own.local_mut().item.row_height = 5.0F;
    own.local_mut().room.room_mark = 9;
    // The guard takes the installation back at the end of the scope. It has to stay a named
    // variable: a temporary would restore at once, and the lookups below would find the root.
    Restore guard(ctx, Env::install_for(ui, own));
    EXPECT_TRUE(Env::of(ui).same(own));

    auto plain = ui.new_child({});
    const Env inherited = Env::of(plain);
    EXPECT_FALSE(inherited->item.row_height);
    EXPECT_EQ(inherited->room.room_mark, 9U);
    EXPECT_TRUE(inherited->passed_plain);
    // Dropping the item facts and setting the passed_plain mark do not touch the key, so the child
    // still shares it with its source.
    EXPECT_EQ(inherited->key, own->key);

    // A region with a kind is not marked, while a child without one below it is marked again: the
    // mark follows the region looked up.
    gui::UiBuilder framed;
    framed.kind(gui::UiKind::Frame);
    auto kinded = ui.new_child(framed);
    EXPECT_FALSE(Env::of(kinded)->passed_plain);
    auto below = kinded.new_child({});
    EXPECT_TRUE(Env::of(below)->passed_plain);
  });
}

TEST(EnvOf, DisabledRegionsOutsideSizingPasses) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    auto ui = page(ctx);
    root_of(ctx);
    // Checks the starting point: the root scope is enabled, so the disabled state below comes from
    // the region and not from the root.
    EXPECT_TRUE(Env::of(ui)->enabled);
    ui.add_enabled_ui(false, [&](gui::Ui& off) {
      EXPECT_FALSE(Env::of(off)->enabled);
      // The state reaches further regions too: this child was not disabled itself but lies in a
      // disabled one.
      auto inner = off.new_child({});
      EXPECT_FALSE(Env::of(inner)->enabled);
      gui::UiBuilder sizing;
      // A region that only measures is given an enabled scope, even though it lies in the disabled
      // region.
      sizing.make_sizing_pass();
      auto measured = off.new_child(sizing);
      EXPECT_TRUE(Env::of(measured)->enabled);
    });
    // An own installation is cleared too.
    auto own = ui.new_child({});
    // The installed scope is the root's, whose enabled fact is true. The region is disabled only
    // after the installation, so the lookup has to take in the region's present state and not just
    // hand back the record.
    Restore guard(ctx, Env::install_for(own, Env::of_root(ctx)));
    own.disable();
    EXPECT_FALSE(Env::of(own)->enabled);
  });
}

// A region below an installation gets the installed scope without its item facts: the same copy
// again, pass after pass, while the installed scope is the same record, and a copy of its own for
// another.
TEST(EnvOf, AnInheritedCopyIsTheSameRecordWhileItsSourceStays) {
  tovrin_ui_testing::Harness h;
  // Both scopes live outside the frames, because the test is about one record installed pass after
  // pass.
  Env first;
  Env second;
  std::vector<Env> seen;
  for (int frame = 0; frame < 4; ++frame) {
    h.frame([&](const gui::Context& ctx) {
      auto ui = page(ctx);
      const Env root = root_of(ctx);
      // Runs in the first frame only. Building the scopes anew in each frame would install a new
      // record each time, and the inherited copies would rightly differ.
      if (!first) {
        first = root;
        first.local_mut().item.row_height = 5.0F;
        second = root;
        second.local_mut().item.row_height = 6.0F;
      }
      // Frames 0 to 2 install the first scope and frame 3 the second. With two lookups a frame,
      // seen[0] to seen[5] come from the first and seen[6] and seen[7] from the second.
      Restore guard(ctx, Env::install_for(ui, frame < 3 ? first : second));
      auto plain = ui.new_child({});
      seen.push_back(Env::of(plain));
      seen.push_back(Env::of(plain));
    });
  }
  ASSERT_EQ(seen.size(), 8U);
  for (std::size_t i = 1; i < 6; ++i) EXPECT_TRUE(seen[i].same(seen[0])) << "lookup " << i;
  // The source has a row height of 5 and the copy has none: these lookups return the derived copy,
  // not the installed record itself.
  EXPECT_FALSE(seen[0]->item.row_height);
  EXPECT_TRUE(seen[0]->passed_plain);
  EXPECT_FALSE(seen[6].same(seen[0])) << "another installed scope, another copy";
  EXPECT_TRUE(seen[7].same(seen[6]));
}

// A site's copy of its parent's scope serves while the parent is the same record and the site sets
// the same; a site no pass reaches lets its copy and the parent it holds go.
constexpr std::uint64_t KEPT_SITE = 0x51'7e;

TEST(EnvKept, ACopyServesWhileItsParentAndWhatTheSiteSetsStay) {
  tovrin_ui_testing::Harness h;
  // The strong handle lets the second frame use the very same parent record; the weak one keeps
  // nothing alive and later tells whether somebody else still does.
  std::shared_ptr<const Scoped> held_parent;
  std::weak_ptr<const Scoped> parent_seen;
  int made = 0;
  // The word plays two parts: it is the first of the four numbers that tell what the site sets,
  // and it is the row height the new copy gets. A copy served for the wrong word would therefore
  // show the wrong height.
  const auto copy = [&](const gui::Context& ctx, const Env& parent, std::uint64_t word, std::uint64_t site = KEPT_SITE) {
    // The function passed in runs only if the site has no fitting copy, so the counter tells
    // copies made from copies served.
    return kept::copy_of(ctx, site, parent, {word, 0, 0, 0}, [&] {
      ++made;
      Env c = parent;
      c.local_mut().item.row_height = static_cast<float>(word);
      return c;
    });
  };
  std::vector<Env> out;
  h.frame([&](const gui::Context& ctx) {
    Env parent = root_of(ctx);
    parent.local_mut().room.room_mark = 3;  // a record of the test's own
    held_parent = parent.ptr();
    parent_seen = parent.ptr();
    out.push_back(copy(ctx, parent, 7));
    out.push_back(copy(ctx, parent, 7));
  });
  h.frame([&](const gui::Context& ctx) {
    // Wraps the record held from the last frame. A new root with equal facts would be another
    // record and would call for another copy.
    const Env parent(held_parent);
    out.push_back(copy(ctx, parent, 7));
    out.push_back(copy(ctx, parent, 8));
    // Editing this handle splits it off into a record of its own. The word 8 is the same as in the
    // call before, so only the parent can be the reason for a new copy.
    Env other = parent;
    other.local_mut().room.room_mark = 4;
    out.push_back(copy(ctx, other, 8));
  });
  ASSERT_EQ(out.size(), 5U);
  EXPECT_TRUE(out[1].same(out[0]));
  EXPECT_TRUE(out[2].same(out[0])) << "the next pass serves the same record";
  EXPECT_FALSE(out[3].same(out[0])) << "what the site sets changed";
  EXPECT_EQ(out[3]->item.row_height, 8.0F);
  EXPECT_FALSE(out[4].same(out[3])) << "another parent record";
  // Five calls make three copies: word 7, word 8, and word 8 under the other parent. The two
  // repeats of word 7 are served.
  EXPECT_EQ(made, 3);

  // The test gives up its own hold on the parent and on the copies, so that only what the site
  // keeps could still hold the parent.
  held_parent.reset();
  out.clear();
  // These passes use a neighbouring site, so the first one goes unreached long enough to be let
  // go. The passes have to run: the release comes with them and not with the reset above.
  for (int i = 0; i < 4; ++i) {
    h.frame([&](const gui::Context& ctx) { (void)copy(ctx, root_of(ctx), 9, KEPT_SITE + 1); });
  }
  EXPECT_TRUE(parent_seen.expired()) << "the unused copy let its parent go";
}

// A frame's measuring sweeps and its shown pass may reach one site with two edits: the site keeps a
// copy for each, and a third edit replaces the copy used least lately.
TEST(EnvKept, ASiteKeepsItsTwoLatestCopies) {
  tovrin_ui_testing::Harness h;
  std::shared_ptr<const Scoped> held_parent;
  int made = 0;
  const auto copy = [&](const gui::Context& ctx, std::uint64_t word) {
    // A new handle on the same record each time. The parent thus stays the same throughout, and
    // only the word decides whether a copy fits.
    const Env parent(held_parent);
    return kept::copy_of(ctx, KEPT_SITE + 2, parent, {word, 0, 0, 0}, [&] {
      ++made;
      Env c = parent;
      c.local_mut().item.row_height = static_cast<float>(word);
      return c;
    });
  };
  struct Step {
    const char* what;
    std::vector<std::uint64_t> words;  // the edits of one frame, in order
    // Copies made since the start of the test, not in this step alone.
    int made_after;
  };
  // The third step ends with 7, so 8 is the copy used least lately and gives way to 9: three made.
  // The fifth step finds both 7 and 9. The last asks for 8, which is gone, and brings the count to
  // four.
  const Step steps[] = {
      {"both edits are made once", {7, 8, 7}, 2},
      {"a steady frame makes none", {7, 8, 7}, 2},
      {"in either order", {8, 7, 8, 7}, 2},
      {"a third edit replaces the one used least lately (8)", {9}, 3},
      {"the other stays", {7, 9}, 3},
      {"the replaced one is made again", {8}, 4},
  };
  std::vector<std::pair<std::uint64_t, Env>> seen;
  for (const Step& step : steps) {
    h.frame([&](const gui::Context& ctx) {
      // The parent is built once, in the first step, because a root needs the context of a pass.
      // Later steps reuse it.
      if (!held_parent) {
        Env parent = root_of(ctx);
        parent.local_mut().room.room_mark = 5;
        held_parent = parent.ptr();
      }
      for (const std::uint64_t w : step.words) {
        const Env got = copy(ctx, w);
        EXPECT_EQ(got->item.row_height, static_cast<float>(w)) << step.what;
        // Keeping the handles keeps the records alive, so comparing them later compares records
        // that all still exist.
        seen.emplace_back(w, got);
      }
    });
    EXPECT_EQ(made, step.made_after) << step.what;
  }
  // Within the steady steps every copy of one edit is one record.
  for (std::size_t i = 0; i < 7; ++i) {
    // Entries 0 to 5 come from the first two steps and entry 6 is the first lookup of the third.
    // Two lookups must share a record exactly when their words are equal: entries 0 and 2 (both 7)
    // do, entries 0 and 1 (7 and 8) do not.
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_EQ(seen[i].second.same(seen[j].second), seen[i].first == seen[j].first) << i << " and " << j;
    }
  }
}

TEST(EnvOf, InstallationsNestAndRestore) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    auto ui = page(ctx);
    const Env root = root_of(ctx);
    // Two records derived from one root, so that same() can tell which of them is installed.
    Env x = root.capture();
    Env y = root.new_room();
    const Installed first = Env::install_for(ui, x);
    // The region finds the root by lookup, but nothing was installed for it, so there is nothing
    // to put back.
    EXPECT_FALSE(first.previous);
    const Installed second = Env::install_for(ui, y);
    EXPECT_EQ(second.previous, x.ptr());
    EXPECT_TRUE(Env::of(ui).same(y));
    // Each restore puts back what its own installation found, so they have to run in reverse
    // order: the second brings back x, the first leaves the region with no installation. The other
    // way round, x would remain installed.
    Env::restore(ctx, second);
    EXPECT_TRUE(Env::of(ui).same(x));
    Env::restore(ctx, first);
    EXPECT_TRUE(Env::of(ui).same(root));

    bool ran = false;
    Env::run_in(ui, x, [&](gui::Ui& inside) {
      ran = Env::of(inside).same(x);
      return 0;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Env::of(ui).same(root));
    // The scope has to be taken back while the exception unwinds as well. Otherwise x would stay
    // installed, and the lookup after it would no longer find the root.
    EXPECT_THROW(Env::run_in(ui, x, [](gui::Ui&) -> int { throw std::runtime_error("unwinds"); }), std::runtime_error);
    EXPECT_TRUE(Env::of(ui).same(root));
  });
}

TEST(EnvDerivations, RebaseCaptureAndNewRoom) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const Env root = root_of(ctx);
    // Differs from the root only in its scale, which is enough for another key.
    const Env other = Env::from_root(ctx, root::RootEnv{}, nullptr, 2.0F);
    EXPECT_NE(root->key, other->key);
    // The rebased scope takes over the inherited facts of the other one, and its key with them.
    const Env moved = root.rebase(other);
    EXPECT_EQ(moved.inherited().pixels_per_point, 2.0F);
    EXPECT_EQ(moved->key, other->key);
    EXPECT_EQ(root.inherited().pixels_per_point, 1.0F);  // the root is untouched

    Env busy = root;
    // Marks something in each group of local facts (item, room and layer) and sets two single
    // flags, so that each derivation shows what it clears and what it keeps.
    auto& s = busy.local_mut();
    s.item.grid_mark = 1;
    s.room.slot_c = 2;
    s.layer.label_mark = 3;
    s.passed_plain = true;
    s.derived.computed = true;
    // A capture starts a new layer and clears all three groups and both flags.
    const Env layer = busy.capture();
    EXPECT_EQ(layer->item.grid_mark, 0U);
    EXPECT_FALSE(layer->room.slot_c);
    EXPECT_EQ(layer->layer.label_mark, 0U);
    EXPECT_FALSE(layer->passed_plain);
    EXPECT_FALSE(layer->derived.computed);
    EXPECT_FALSE(layer.get<values::InBar>().value);

    // A new room clears the item and room facts only. It stays in the same layer, so the layer's
    // mark of 3 is still there.
    const Env room = busy.new_room();
    EXPECT_EQ(room->item.grid_mark, 0U);
    EXPECT_FALSE(room->room.slot_c);
    EXPECT_EQ(room->layer.label_mark, 3U);
    EXPECT_EQ(room->key, busy->key);  // no bar to leave: the key stays

    Env in_bar = root;
    in_bar.local_mut().extend_values(app_values::AppValues{}.with(values::InBar{true}));
    // The key is stored in the record and does not follow an edit by itself, so it is computed
    // again once the values have changed. The comparison with the root's key depends on it.
    in_bar.local_mut().recompute_key();
    EXPECT_NE(in_bar->key, root->key);
    // Leaving the bar changes an inherited value, so unlike the room above this one gets a new
    // key.
    const Env left = in_bar.new_room();
    EXPECT_FALSE(left.get<values::InBar>().value);
    EXPECT_NE(left->key, in_bar->key);
    // The derivation worked on values of its own: the scope it came from is still in the bar.
    EXPECT_TRUE(in_bar.get<values::InBar>().value);

    // A layer opened in a bar leaves it; one opened elsewhere shares the inherited values.
    const Env bar_layer = in_bar.capture();
    EXPECT_FALSE(bar_layer.get<values::InBar>().value);
    EXPECT_TRUE(in_bar.get<values::InBar>().value);
    // Compares addresses: with no bar to leave, the capture uses the very same inherited object
    // instead of a copy.
    EXPECT_EQ(&layer.inherited(), &busy.inherited());
  });
}

TEST(EnvKeys, EqualScopesShareAKeyThatFollowsScaleAndStylingValues) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    root::RootEnv r;
    const Env a = Env::from_root(ctx, r, nullptr, 1.0F);
    // A second record with the same contents, which separates equal keys from the same record.
    const Env b(std::make_shared<Scoped>(*a));
    // The record was created non-const by make_shared, so the constness may be cast away here. The
    // key came along with the copy; computing it again shows that it follows from the contents.
    const_cast<Scoped&>(*b).recompute_key();
    EXPECT_FALSE(a.same(b));
    EXPECT_EQ(a->key, b->key);
    EXPECT_NE(Env::from_root(ctx, r, nullptr, 1.5F)->key, a->key);
    root::RootEnv plain = r;
    plain.values.set(Plain{3});
    EXPECT_EQ(Env::from_root(ctx, plain, nullptr, 1.0F)->key, a->key);
    root::RootEnv styled = r;
    // Differs from the plain case only in the type of its value: Tint has a style_hash and Plain
    // has none.
    styled.values.set(Tint{3});
    EXPECT_NE(Env::from_root(ctx, styled, nullptr, 1.0F)->key, a->key);
  });
}

TEST(EnvKeys, OperatingSystemOfTheWindowShell) {
  tovrin_ui_testing::Harness h;
  std::vector<std::uint64_t> keys;
  h.frame([&](const gui::Context& ctx) {
    // No shell installed: the default shell's, macOS.
    EXPECT_EQ(Env::from_root(ctx, {}, nullptr, 1.0F).inherited().os, Os::MacOs);
    // Each shell keeps its defaults apart from the operating system, so differing keys can only
    // come from that.
    for (const auto os : {Os::MacOs, Os::Windows, Os::Linux}) {
      tovrin_host::target::ShellInfo shell;
      shell.os = os;
      windows::install(ctx, windows::Installation{.shell = shell});
      const Env env = Env::from_root(ctx, {}, nullptr, 1.0F);
      EXPECT_EQ(env.inherited().os, os);
      EXPECT_EQ(env.inherited().shell->os, os);
      keys.push_back(env->key.value);
    }
  });
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_NE(keys[1], keys[2]);
}

TEST(EnvFromRoot, TheShellAndSafeAreaAreObservedAsOneInput) {
  tovrin_ui_testing::Harness h;
  std::vector<std::uint64_t> counts;
  h.frame([&](const gui::Context& ctx) {
    // Building a root is what observes the shell input. The environment itself is dropped, and
    // only the count afterwards matters.
    auto observed = [&] {
      static_cast<void>(Env::from_root(ctx, {}, nullptr, 1.0F));
      counts.push_back(shell_changes(ctx));
    };
    tovrin_host::target::ShellInfo shell;
    shell.os = Os::Linux;
    windows::install(ctx, windows::Installation{.shell = shell});
    observed();
    observed();  // nothing changed
    // Written straight into the toolkit's state in the middle of the pass: the top moves down by
    // 24 and the bottom stays at 600 (24 + 576). The shell is untouched, so the safe area alone
    // must raise the count.
    ctx.write([](gui::ContextState& s) { s.viewport().input.screen_rect = gui::Rect::from_min_size({0, 24}, {800, 576}); });
    observed();  // the safe area moved
    // Only the flags differ from the shell installed before; the operating system is still Linux.
    shell.flags = 0x07F;
    windows::install(ctx, windows::Installation{.shell = shell});
    observed();  // the shell changed
    observed();
  });
  // Counted from the first value, because what was observed earlier in the frame decides where the
  // count starts. Over the five observations it moves by 0, 0, 1, 2 and 2: each change adds one
  // and each repeat nothing.
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{counts[0], counts[0], counts[0] + 1, counts[0] + 2, counts[0] + 2}));
}

// A root built while the shell and key layout stay as they were shares them with the last root.
TEST(EnvFromRoot, AnUnchangedShellAndLayoutAreSharedWithTheLastRoot) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto viewport = tovrin_ui_contract::runtime::toolkit::pass::current_viewport(ctx);
    const Env first = Env::from_root(ctx, {}, nullptr, 1.0F);
    // Storing the root is what makes it the last one. The next from_root takes its shell and key
    // layout from there if they have not changed.
    Env::set_root(ctx, viewport, first);
    const Env again = Env::from_root(ctx, {}, nullptr, 1.0F);
    EXPECT_EQ(again.inherited().shell, first.inherited().shell);
    EXPECT_EQ(again.inherited().key_layout, first.inherited().key_layout);
    tovrin_host::target::ShellInfo shell;
    shell.os = Os::Linux;
    windows::install(ctx, windows::Installation{.shell = shell});
    const Env moved = Env::from_root(ctx, {}, nullptr, 1.0F);
    // The two parts are shared independently: the new shell gets an object of its own, while the
    // key layout is still the first root's.
    EXPECT_NE(moved.inherited().shell, first.inherited().shell);
    EXPECT_EQ(moved.inherited().shell->os, Os::Linux);
    EXPECT_EQ(moved.inherited().key_layout, first.inherited().key_layout);
  });
}

TEST(EnvFromRoot, AnUnchangedRootServesAgainAndAnyChangeMakesANewOne) {
  tovrin_ui_testing::Harness h;
  std::vector<Env> roots;
  // The test stores no root in these frames. The harness's default runtime provides it, and steady
  // frames must keep handing out the same record.
  for (int pass = 0; pass < 3; ++pass) h.frame([&](const gui::Context& ctx) { roots.push_back(Env::of_root(ctx)); });
  EXPECT_TRUE(roots[1].same(roots[0])) << "a steady pass keeps the root record";
  EXPECT_TRUE(roots[2].same(roots[0]));

  h.frame([&](const gui::Context& ctx) {
    const auto viewport = tovrin_ui_contract::runtime::toolkit::pass::current_viewport(ctx);
    auto host = std::make_shared<tovrin_host::Host>();
    host->app_id = "ai.brevant.example";
    root::RootEnv r;
    r.values.set(Plain{1});
    const Env stored = Env::from_root(ctx, r, host, 1.0F);
    Env::set_root(ctx, viewport, stored);
    // Checks the premise of the table below: the same four inputs give back the stored record, so
    // a new record in a row comes from that row's change.
    EXPECT_TRUE(Env::from_root(ctx, r, host, 1.0F).same(stored));

    // Each row changes one input of the stored root. The row "host" passes a copy with equal
    // contents, which still counts as a change, because it is another object. None of the new
    // roots is stored, so all rows are measured against the same one.
    const struct {
      const char* what;
      root::RootEnv root;
      std::shared_ptr<const tovrin_host::Host> host;
      float ppp;
    } changes[] = {
        {"scale", r, host, 2.0F},
        {"dark", [&] { auto d = r; d.mode = root::Appearance::Dark; return d; }(), host, 1.0F},
        {"values", [&] { auto v = r; v.values.set(Plain{2}); return v; }(), host, 1.0F},
        {"control size", [&] { auto f = r; f.control_size = tovrin_ui_contract::runtime::theme::ControlSize::Medium; return f; }(), host, 1.0F},
        {"host", r, std::make_shared<tovrin_host::Host>(*host), 1.0F},
        {"no host", r, nullptr, 1.0F},
        {"a NaN scale", r, host, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : changes) {
      const Env made = Env::from_root(ctx, c.root, c.host, c.ppp);
      EXPECT_FALSE(made.same(stored)) << c.what;
      // A new record is not enough: these checks make sure that it carries the row's own inputs
      // and nothing left over from the stored root.
      EXPECT_EQ(made.inherited().host, c.host) << c.what;
      EXPECT_EQ(made.inherited().values.get<Plain>().v, c.root.values.get<Plain>().v) << c.what;
      EXPECT_EQ(made.inherited().token_inputs->dark, c.root.mode == root::Appearance::Dark) << c.what;
      EXPECT_EQ(made->presentation.control_size, c.root.control_size) << c.what;
    }
    // The scale is checked here and not in the loop, because the NaN row could not pass a test for
    // equality: NaN is not equal even to itself.
    EXPECT_EQ(Env::from_root(ctx, changes[0].root, host, 2.0F).inherited().pixels_per_point, 2.0F);
    // An app id of the same text keeps the stored record: the host's own object is compared.
    auto same_text = std::make_shared<tovrin_host::Host>(*host);
    EXPECT_EQ(Env::from_root(ctx, r, same_text, 1.0F).inherited().token_inputs->app_id,
              stored.inherited().token_inputs->app_id);
  });
}

TEST(EnvFromRoot, MotionAndAppearance) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    // One root description is changed step by step, so each check also carries the choices made
    // before it.
    root::RootEnv r;
    r.motion = root::MotionChoice::System;
    EXPECT_EQ(Env::from_root(ctx, r, nullptr, 1.0F).inherited().motion_mode, tovrin_ui_contract::runtime::motion::MotionLevel::Full);  // unknown: full motion
    r.motion = root::MotionChoice::Reduced;
    EXPECT_EQ(Env::from_root(ctx, r, nullptr, 1.0F).inherited().motion_mode, tovrin_ui_contract::runtime::motion::MotionLevel::Reduced);
    r.motion = root::MotionChoice::Full;
    // An animation time of zero in the toolkit's style turns motion off even though the root asks
    // for full motion.
    gui::all_styles_mut(ctx, [](gui::Style& s) { s.animation_time = 0.0F; });
    EXPECT_EQ(Env::from_root(ctx, r, nullptr, 1.0F).inherited().motion_mode, tovrin_ui_contract::runtime::motion::MotionLevel::Off);
    r.mode = root::Appearance::System;  // the system's, unknown here: light
    EXPECT_FALSE(Env::from_root(ctx, r, nullptr, 1.0F).inherited().token_inputs->dark);
    r.mode = root::Appearance::Dark;
    EXPECT_TRUE(Env::from_root(ctx, r, nullptr, 1.0F).inherited().token_inputs->dark);
  });
}

TEST(EnvFromRoot, HostWordsFormatsAndFolder) {
  tovrin_ui_testing::Harness h;
  tovrin_host::HostBuilder b;
  b.app_id = "tovrin.test";
  b.i18n = env_support::catalog();
  b.lang = env_support::DE;
  // build() uses up the builder, so everything has to be set on it before this point.
  const auto de = std::make_shared<const tovrin_host::Host>(std::move(b).build());
  // The same host in another language, so what differs between the two environments below comes
  // from the language.
  const auto en = std::make_shared<const tovrin_host::Host>(de->with_lang(tovrin_i18n::ENGLISH));
  h.frame([&](const gui::Context& ctx) {
    const Env a = Env::from_root(ctx, {}, de, 1.0F);
    const Env again = Env::from_root(ctx, {}, de, 1.0F);
    EXPECT_EQ(a.inherited().words, again.inherited().words);  // once per host generation
    EXPECT_EQ(a.inherited().host, de);
    EXPECT_EQ(*a.inherited().token_inputs->app_id, "tovrin.test");
    const auto common = a.inherited().words->set<CommonWords>();
    // The set of words is made once for each handle, so asking again gives the same object.
    EXPECT_EQ(common, again.inherited().words->set<CommonWords>());
    EXPECT_EQ(common->cancel.text(*a.inherited().words), "Abbrechen");
    // The text comes out in German although it is asked for with empty Words: the translation was
    // settled when the set was made, not when the text is read.
    EXPECT_EQ(a.inherited().words->set<HeaderWords>()->header_tip.text(tovrin_i18n::words::Words()), "Klicken zum Sortieren.");
    EXPECT_EQ(a.units().symbol(units::MILLIMETRES), "Millimeter");
    EXPECT_EQ(a.units().words(), a.units().words());  // unit words once per handle

    const Env b2 = Env::from_root(ctx, {}, en, 1.0F);
    EXPECT_NE(b2.inherited().words, a.inherited().words);
    EXPECT_NE(b2->key, a->key);  // the words' stamp enters the key
    EXPECT_EQ(b2.inherited().words->set<CommonWords>()->cancel, tovrin_ui_contract::runtime::env::label::Label::text("Cancel"));
    // The unit words follow the language as well: the German host gives "Millimeter" where the
    // English one falls back to "mm".
    EXPECT_EQ(b2.units().symbol(units::MILLIMETRES), "mm");

    const view::EnvView view(*a);
    // The count of 1 picks the singular form, and the number takes the place of {n}, which gives
    // "1 file". A count of 2 would use "{n} files".
    EXPECT_EQ(view.counted({{"", "{n} files", ""}, "{n} file"}, 1), "1 file");
    EXPECT_FALSE(view.get<values::InBar>().value);

    // The host's language, a folder of "en" without a catalog.
    EXPECT_FALSE(a->language_folder().split_words);
    const Env bare = Env::from_root(ctx, {}, nullptr, 1.0F);
    EXPECT_FALSE(bare->language_folder().split_words);
  });
}

TEST(EnvEndToEnd, ThemeScopeBelowARegionLeavesItsSiblingsLight) {
  tovrin_ui_testing::Harness h;
  tovrin_host::HostBuilder b;
  b.i18n = env_support::catalog();
  b.lang = env_support::DE;
  const auto host = std::make_shared<const tovrin_host::Host>(std::move(b).build());
  h.frame([&](const gui::Context& ctx) {
    auto ui = page(ctx);
    const Env root = root_of(ctx, {}, host, 1.0F);
    // Both regions are children of the same one, so they start from the same scope and any
    // difference between them comes from the installation on the first.
    auto dark_region = ui.new_child({});
    auto sibling = ui.new_child({});
    Env scoped = Env::of(dark_region);
    overrides::ThemeScope scope;
    scope.dark = true;
    // The order matters: the override is applied to the scope's own record first, then the key is
    // computed from the result, and only then is the scope installed. Without the new key the dark
    // region would share the key of the light ones.
    scope.apply(ctx, scoped.local_mut());
    scoped.local_mut().recompute_key();
    Restore guard(ctx, Env::install_for(dark_region, scoped));

    // Looks one level below the installation, so the dark theme has to arrive by inheritance.
    auto inside = dark_region.new_child({});
    EXPECT_TRUE(Env::of(inside).inherited().token_inputs->dark);
    EXPECT_NE(Env::of(inside).inherited().tokens, root.inherited().tokens);
    EXPECT_FALSE(Env::of(sibling).inherited().token_inputs->dark);
    EXPECT_NE(Env::of(inside)->key, Env::of(sibling)->key);
    // The sibling's lookup is a derived copy as well, but its key is still the root's: the scope
    // reaches down from its region and not sideways.
    EXPECT_EQ(Env::of(sibling)->key, root->key);
    // The theme scope replaces the theme's parts of the inherited facts; the words are still
    // shared with the root.
    EXPECT_EQ(Env::of(inside).inherited().words, root.inherited().words);

    ui.add_enabled_ui(false, [&](gui::Ui& off) {
      auto leaf = off.new_child({});
      EXPECT_FALSE(Env::of(leaf)->enabled);
      // Being disabled does not enter the key, so a disabled leaf and an enabled one can share it.
      EXPECT_EQ(Env::of(leaf)->key, root->key);
    });
    // The disabled state ends with its region and leaves the sibling enabled.
    EXPECT_TRUE(Env::of(sibling)->enabled);
  });
}

}  // namespace
}  // namespace env_scopes_test
