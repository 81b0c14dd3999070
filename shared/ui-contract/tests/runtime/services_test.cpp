// Per-context services in the toolkit's memory: found by type, shared by handles and by copies of
// the memory, never shared between contexts or types, and remade when the slot holds anything else.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <tovrin_notation/notation.hpp>

#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/wiring/install.hpp"

namespace tovrin_ui_contract::runtime::toolkit::memory {
namespace services_test {
namespace {

struct Counter {
  int n = 0;
};
struct Names {
  std::vector<std::string> list{"first"};
};

int count(const gui::Context& ctx) {
  return Service<Counter>::run(ctx, [](Counter& c) noexcept { return c.n; });
}

TEST(RuntimeServices, FirstUseMakesTheDefaultAndEveryHandleSeesOneValue) {
  gui::Context ctx;
  EXPECT_EQ(count(ctx), 0);
  auto a = Service<Counter>::of(ctx);
  a.lock([](Counter& c) noexcept { c.n = 7; });
  EXPECT_EQ(count(ctx), 7);
  EXPECT_TRUE(Service<Counter>::of(ctx) == a);
  EXPECT_EQ(Service<Names>::run(ctx, [](Names& n) noexcept { return n.list; }), std::vector<std::string>{"first"});
}

TEST(RuntimeServices, TypesAndContextsNeverMeet) {
  gui::Context one;
  gui::Context two;
  Service<Counter>::run(one, [](Counter& c) noexcept { c.n = 1; });
  Service<Names>::run(one, [](Names& n) noexcept { n.list.push_back("one"); });
  EXPECT_EQ(count(two), 0);
  EXPECT_EQ(Service<Names>::run(two, [](Names& n) noexcept { return n.list.size(); }), 1U);
  EXPECT_EQ(count(one), 1);
}

TEST(RuntimeServices, ACopiedMemorySharesTheServiceAndAClearedOneStartsAfresh) {
  gui::Context original;
  auto held = Service<Counter>::of(original);
  held.lock([](Counter& c) noexcept { c.n = 3; });

  gui::Context copy;
  const auto memory = original.read([](const gui::ContextState& s) { return s.memory.data; });
  copy.data_mut([&](gui::IdTypeMap& m) { m = memory; });
  Service<Counter>::run(copy, [](Counter& c) noexcept { c.n += 1; });
  EXPECT_EQ(count(original), 4);

  original.data_mut([](gui::IdTypeMap& m) { m.clear(); });
  EXPECT_EQ(count(original), 0);
  // A handle taken before keeps the old value alive.
  EXPECT_EQ(held.lock([](Counter& c) noexcept { return c.n; }), 4);
}

TEST(RuntimeServices, AStoredFormOrAValueOfAnotherTypeUnderTheKeyIsReplacedNotRead) {
  const auto key = gui::MemoryKey::of<Service<Counter>>(SERVICE_ID);
  {
    gui::Context ctx;
    // What a storage file restores: (id, type hash, value text), decoded on a typed read only.
    tovrin_notation::List stored;
    stored.items.emplace_back(tovrin_notation::Tuple{"", {SERVICE_ID.value(), key.type, std::string("(n: 9)")}});
    ctx.data_mut([&](gui::IdTypeMap& m) { (void)m.load_stored(stored); });
    ASSERT_TRUE(ctx.read([&](const gui::ContextState& s) { return s.memory.data.contains(key); }));
    EXPECT_EQ(count(ctx), 0);
    EXPECT_TRUE(contains(ctx, key));
  }
  {
    gui::Context ctx;
    ctx.data_mut([&](gui::IdTypeMap& m) { (void)m.put(key, gui::Boxed::temp(std::string("not a counter"))); });
    EXPECT_EQ(count(ctx), 0);
    Service<Counter>::run(ctx, [](Counter& c) noexcept { c.n = 2; });
    EXPECT_EQ(count(ctx), 2);
  }
}

// A pass keeps the handles it looked up; a service taken out of the memory between passes is made
// afresh by the next pass, and one made outside a pass is the one the pass finds.
TEST(RuntimeServices, APassKeepsItsHandlesAndTheNextPassLooksThemUpAgain) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  ASSERT_TRUE(tovrin_ui_contract::wiring::install::install(h.ctx(), {}).has_value());
  const auto before = Service<Counter>::of(h.ctx());
  before.lock([](Counter& c) noexcept { c.n = 5; });
  for (const int expected : {5, 0}) {
    h.frame([&](const gui::Context& ctx) {
      if (ctx.current_pass_index() > 0) return;  // a rerun finds what the first pass left
      const auto first = Service<Counter>::of(ctx);
      EXPECT_EQ(first == before, expected == 5);
      EXPECT_TRUE(Service<Counter>::of(ctx) == first);
      EXPECT_EQ(count(ctx), expected);
      first.lock([](Counter& c) noexcept { c.n += 1; });
      EXPECT_EQ(count(ctx), expected + 1);
    });
    (void)take_boxed(h.ctx(), gui::MemoryKey::of<Service<Counter>>(SERVICE_ID));
  }
}

}  // namespace
}  // namespace services_test
}  // namespace tovrin_ui_contract::runtime::toolkit::memory
