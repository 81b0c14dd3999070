// Rerun requests: every request reaches the toolkit and the debug log, while each viewport's
// `Asked` keeps the reasons of the latest pass that asked, each once.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <gui/context.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::toolkit::sizing {
namespace sizing_test {
namespace {

const gui::ViewportId POPUP = gui::ViewportId::from_hash(0x808);

// The id is taken from the context, so the same call answers for the root or for a popup,
// depending on whose context is passed.
std::optional<Asked> asked(const gui::Context& ctx) { return memory::peek_clone<Asked>(ctx, asked_id(ctx)); }

// Equality looks at the variant first: an Input and an App with the same text "x" are different
// reasons. That rule decides which repeats `Asked` drops.
TEST(Rerun, AReasonIsItsVariantAndForTheCarryingOnesItsText) {
  const struct {
    Rerun a;
    Rerun b;
    bool same;
  } cases[] = {
      {Rerun::Layout{}, Rerun::Layout{}, true},
      {Rerun::Layout{}, Rerun::Edit{}, false},
      {Rerun::App{"x"}, Rerun::App{"x"}, true},
      {Rerun::App{"x"}, Rerun::App{"y"}, false},
      {Rerun::Input{"x"}, Rerun::App{"x"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.same) << fmt::format("{} vs {}", c.a, c.b);

  // Two renderings with separate readers: the debug form goes into the log line, and `text()` is
  // what the toolkit receives as the discard reason.
  const struct {
    Rerun reason;
    std::string_view debug;
    std::string_view text;
  } forms[] = {
      {Rerun::Layout{}, "Layout", "tovrin_ui: layout memory changed"},
      {Rerun::Edit{}, "Edit", "tovrin_ui: an edit changed the value"},
      {Rerun::HeldUpdate{}, "HeldUpdate", "tovrin_ui: an update is held for the next pass"},
      {Rerun::Input{"a key"}, "Input(\"a key\")", "a key"},
      {Rerun::App{"menu: a sibling replaced the open submenu"}, "App(\"menu: a sibling replaced the open submenu\")",
       "menu: a sibling replaced the open submenu"},
  };
  for (const auto& f : forms) {
    EXPECT_EQ(fmt::format("{}", f.reason), f.debug);
    EXPECT_EQ(f.reason.text(), f.text);
  }
}

TEST(RerunRequests, EachPassKeepsItsOwnReasonsOnceWhileEveryRequestReachesTheToolkit) {
  tovrin_ui_testing::Harness h;
  std::vector<std::optional<Asked>> seen;
  auto out = h.frame([&](const gui::Context& ctx) {
    // Only the frame's first pass asks, so the rerun shows what a pass without requests leaves
    // behind.
    if (ctx.current_pass_index() == 0) {
      request_discard(ctx, Rerun::Layout{});
      request_discard(ctx, Rerun::App{"x"});
      request_discard(ctx, Rerun::Input{"x"});
      // Repeats the first reason on purpose: the toolkit and the log get four entries, the record
      // only three.
      request_discard(ctx, Rerun::Layout{});
    }
    seen.push_back(asked(h.ctx()));
  });
  EXPECT_EQ(out.platform_output.num_completed_passes, 2U);
  EXPECT_EQ(out.platform_output.request_discard_reasons,
            (std::vector<std::string>{"tovrin_ui: layout memory changed", "x", "x", "tovrin_ui: layout memory changed"}));
  ASSERT_EQ(seen.size(), 2U);
  ASSERT_TRUE(seen[0]);
  // `pass` counts on across frames, while `current_pass_index()` starts again at 0 in each. The
  // first frame used passes 0 and 1, so the next frame's request is recorded under pass 2.
  EXPECT_EQ(seen[0]->pass, 0U);
  EXPECT_EQ(seen[0]->reasons, (std::vector<Rerun>{Rerun::Layout{}, Rerun::App{"x"}, Rerun::Input{"x"}}));
  // The rerun asked nothing: the record still tells the pass before it.
  EXPECT_EQ(seen[1]->pass, 0U);
  EXPECT_EQ(h.logs("tovrin_ui::rerun"),
            (std::vector<std::string>{"pass 0 asks for a rerun: Layout", "pass 0 asks for a rerun: App(\"x\")",
                                      "pass 0 asks for a rerun: Input(\"x\")", "pass 0 asks for a rerun: Layout"}));

  // The first request of a later pass replaces the list.
  h.frame([&](const gui::Context& ctx) {
    if (ctx.current_pass_index() == 0) request_discard(ctx, Rerun::Edit{});
    seen.push_back(asked(h.ctx()));
  });
  // Entry 2 is the second frame's first pass, as the first frame added two entries.
  EXPECT_EQ(seen[2]->pass, 2U);
  EXPECT_EQ(seen[2]->reasons, std::vector<Rerun>{Rerun::Edit{}});
}

TEST(RerunRequests, AFrameRerunsWithinTheToolkitsLimitOnly) {
  const struct {
    std::uint32_t max_passes;
    bool every_pass_asks;
    // With a limit of 2, one request and a request in each pass both end at two passes: the first
    // because the rerun asks for nothing, the second because the limit cuts it off. A limit of 1
    // leaves no room for a rerun at all.
    std::uint32_t passes;
  } cases[] = {{2, false, 2}, {2, true, 2}, {3, true, 3}, {1, true, 1}};
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    h.ctx().options_mut([&](gui::Options& o) { o.max_passes = c.max_passes; });
    std::uint32_t passes = 0;
    h.frame([&](const gui::Context& ctx) {
      ++passes;
      if (c.every_pass_asks || ctx.current_pass_index() == 0) request_discard(ctx, Rerun::HeldUpdate{});
    });
    EXPECT_EQ(passes, c.passes) << "max " << c.max_passes;
  }
}

TEST(RerunRequests, EachViewportKeepsItsOwnRecord) {
  tovrin_ui_testing::Harness h;
  h.open_viewport(POPUP);
  std::optional<Asked> root;
  std::optional<Asked> popup;
  h.frame([&](const gui::Context& ctx) {
    // The rerun that these requests cause must not ask again or overwrite what the first pass
    // read.
    if (ctx.current_pass_index() != 0) return;
    request_discard(ctx, Rerun::Layout{});
    // The popup's pass runs nested inside the root's, between the root's request and the reading
    // of its record.
    ctx.show_viewport_immediate(POPUP, {}, [&](const gui::Context& c, gui::ViewportClass) {
      request_discard(c, Rerun::Edit{});
      request_discard(c, Rerun::App{"popup"});
      popup = asked(c);
    });
    // Read after the popup has asked, so a popup reason landing in the root's record would show
    // here.
    root = asked(ctx);
  });
  // Both must be set before they are dereferenced; an empty `popup` would also mean that the
  // nested pass never ran.
  ASSERT_TRUE(root && popup);
  EXPECT_EQ(root->reasons, std::vector<Rerun>{Rerun::Layout{}});
  EXPECT_EQ(popup->reasons, (std::vector<Rerun>{Rerun::Edit{}, Rerun::App{"popup"}}));
}

}  // namespace
}  // namespace sizing_test
}  // namespace tovrin_ui_contract::runtime::toolkit::sizing
