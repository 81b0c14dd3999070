// The memory registry: owners shown in the passes of their viewport, eviction after 3 passes and
// half a second (or a closed viewport), ending an owner at once, adopted values, the deferred drops
// of evicted values, and facts kept for this pass and the one before.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovrin_ui_contract/runtime/memory/open_state.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "runtime/memory/facts.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::memory {
namespace memory_registry_test {
namespace {

using runtime::memory::open_state::OpenState;
using Shared = std::shared_ptr<int>;

const gui::ViewportId ROOT = gui::ViewportId::ROOT;
const gui::ViewportId SIDE = gui::ViewportId::from_hash(0x51DE);
const gui::Id OWNER = gui::Id::make("owner");
const gui::Id OTHER = gui::Id::make("other");

// Runs `f` as if inside the given pass of the viewport, at the given clock.
template <class F>
auto in_pass(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass, double clock, F&& f) {
  frame::push_running({ctx, viewport, pass, pass, clock, 0.0});
  struct Pop {
    const gui::Context& ctx;
    ~Pop() { frame::pop_running(ctx); }
  } pop{ctx};
  return f();
}

std::optional<OwnerRecord> record_of(const gui::Context& ctx, gui::Id owner) {
  return pass_state::with<Registry>(ctx, [&](Registry& r) noexcept -> std::optional<OwnerRecord> {
    auto it = r.owners.find(owner);
    if (it == r.owners.end()) return std::nullopt;
    return it->second;
  });
}

bool recorded(const gui::Context& ctx, const SlotKey& key) {
  return pass_state::with<Registry>(ctx, [&](Registry& r) noexcept { return r.slots.contains(key); });
}

TEST(MemoryRegistry, ShownLastPassFollowsTheOwnersPassesInOneViewport) {
  gui::Context ctx;
  auto shown = [&](gui::ViewportId v, std::uint64_t pass) {
    return in_pass(ctx, v, pass, 0.0, [&] { return shown_last_pass(ctx, OWNER); });
  };
  auto show = [&](gui::ViewportId v, std::uint64_t pass) {
    in_pass(ctx, v, pass, 0.0, [&] { register_owner(ctx, OWNER); });
  };
  EXPECT_FALSE(shown(ROOT, 10));
  EXPECT_EQ(owner_pass(ctx, OWNER), std::nullopt);
  show(ROOT, 10);
  EXPECT_FALSE(shown(ROOT, 10));
  EXPECT_TRUE(shown(ROOT, 11));
  show(ROOT, 11);
  show(ROOT, 11);  // twice in one pass: the first registration's previous pass stays
  EXPECT_EQ(record_of(ctx, OWNER)->previous_pass, 10U);
  EXPECT_TRUE(shown(ROOT, 11));
  EXPECT_TRUE(shown(ROOT, 12));
  EXPECT_FALSE(shown(ROOT, 13));  // skipped pass 12
  EXPECT_EQ(owner_pass(ctx, OWNER), 11U);

  // Another viewport: no previous pass there, before or after the first registration.
  EXPECT_FALSE(shown(SIDE, 12));
  show(SIDE, 12);
  EXPECT_FALSE(shown(SIDE, 12));
  EXPECT_EQ(record_of(ctx, OWNER)->previous_pass, std::nullopt);
  EXPECT_FALSE(shown(ROOT, 12));
}

// A run of the owner that keeps a value of each kind, each a shared counter whose drop shows.
struct Kept {
  std::weak_ptr<int> kinds[4];
};

Kept keep_all(const gui::Context& ctx, gui::Id owner) {
  Kept out;
  register_owner(ctx, owner);
  MemoryStage stage(ctx, owner, owner, false);
  Shared* slots[4] = {&stage.slot<TRANSIENT, Shared>(owner.with(0)), &stage.slot<PRESS, Shared>(owner.with(1)),
                      &stage.slot<KEPT, Shared>(owner.with(2)), &stage.slot<REMEMBERED, Shared>(owner.with(3))};
  for (int k = 0; k < 4; ++k) {
    *slots[k] = std::make_shared<int>(k);
    out.kinds[k] = *slots[k];
  }
  std::move(stage).write_back();
  return out;
}

// Which kinds' values are still alive, and which still have their records.
std::vector<bool> alive(const Kept& kept) {
  std::vector<bool> out;
  for (const auto& k : kept.kinds) out.push_back(!k.expired());
  return out;
}

std::vector<bool> records_of(const gui::Context& ctx, gui::Id owner) {
  std::vector<bool> out;
  for (std::uint8_t k = 0; k < 4; ++k) out.push_back(recorded(ctx, SlotKey{owner.with(k), static_cast<SlotKind>(k), type_id::of<Shared>()}));
  return out;
}

const std::vector<bool> KINDS_2_3{false, false, true, true};

TEST(MemoryRegistry, AnOwnerNotShownForThreePassesAndHalfASecondLosesItsTransientValues) {
  struct Case {
    double step;           // clock seconds per frame
    int evicted_after;     // frames after the last showing; -1: never within 8
  };
  const Case cases[] = {{1.0, 3}, {0.125, 4}, {0.0, -1}};
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    Kept kept;
    h.frame([&](const gui::Context& ctx) { kept = keep_all(ctx, OWNER); });
    const std::size_t queued_before = QUEUED.load();
    int evicted_after = -1;
    for (int n = 1; n <= 8 && evicted_after < 0; ++n) {
      h.advance(c.step);
      h.frame([](const gui::Context&) {});
      if (!record_of(h.ctx(), OWNER)) evicted_after = n;
    }
    EXPECT_EQ(evicted_after, c.evicted_after) << c.step;
    if (evicted_after < 0) continue;
    // Removed from memory with the owner's `Seen`, waiting for the next component run to be dropped.
    EXPECT_EQ(QUEUED.load(), queued_before + 3);
    EXPECT_EQ(records_of(h.ctx(), OWNER), KINDS_2_3);
    EXPECT_EQ(alive(kept), (std::vector<bool>{true, true, true, true}));
    const auto key0 = toolkit::memory::key_of<Wrapped<TRANSIENT, Shared>>(OWNER.with(0));
    EXPECT_FALSE(toolkit::memory::contains(h.ctx(), key0));
    h.frame([](const gui::Context& ctx) { dispose_evicted(ctx); });
    EXPECT_EQ(QUEUED.load(), queued_before);
    EXPECT_EQ(alive(kept), KINDS_2_3);
  }
}

TEST(MemoryRegistry, AnOwnerOfAClosedViewportGoesHalfASecondAfterItWasShown) {
  gui::Context ctx;  // no viewport is live
  Kept kept;
  in_pass(ctx, SIDE, 40, 1.0, [&] { kept = keep_all(ctx, OWNER); });
  in_pass(ctx, ROOT, 2, 1.4, [&] { evict(ctx); });
  EXPECT_TRUE(record_of(ctx, OWNER));
  in_pass(ctx, ROOT, 2, 1.5, [&] { evict(ctx); });
  EXPECT_FALSE(record_of(ctx, OWNER));
  dispose_evicted(ctx);
  EXPECT_EQ(alive(kept), KINDS_2_3);
  EXPECT_EQ(records_of(ctx, OWNER), KINDS_2_3);
}

TEST(MemoryRegistry, EndShownDropsTransientValuesAtOnce) {
  gui::Context ctx;
  EXPECT_FALSE(end_shown(ctx, OWNER));
  in_pass(ctx, ROOT, 1, 1.0, [&] { register_owner(ctx, OTHER); });
  EXPECT_TRUE(end_shown(ctx, OTHER));  // known, with no slots
  EXPECT_FALSE(record_of(ctx, OTHER));

  Kept kept;
  in_pass(ctx, ROOT, 1, 1.0, [&] { kept = keep_all(ctx, OWNER); });
  EXPECT_TRUE(end_shown(ctx, OWNER));
  EXPECT_EQ(alive(kept), KINDS_2_3);
  EXPECT_EQ(records_of(ctx, OWNER), KINDS_2_3);
  EXPECT_FALSE(end_shown(ctx, OWNER));
}

TEST(MemoryRegistry, AnAdoptedValueGoesWithItsLatestOwner) {
  gui::Context ctx;
  const gui::Id value = gui::Id::make("anim").with("fade");
  auto counter = std::make_shared<int>(1);
  std::weak_ptr<int> watch = counter;
  toolkit::memory::put(ctx, value, std::move(counter));
  in_pass(ctx, ROOT, 1, 1.0, [&] {
    register_owner(ctx, OWNER);
    register_owner(ctx, OTHER);
    adopt<Shared>(ctx, value, OWNER);
    adopt<Shared>(ctx, value, OTHER);
  });
  EXPECT_TRUE(end_shown(ctx, OWNER));
  EXPECT_FALSE(watch.expired());
  EXPECT_TRUE(end_shown(ctx, OTHER));
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(recorded(ctx, SlotKey::of<TRANSIENT, Shared>(value)));
}

TEST(MemoryRegistry, FactsKeepThisPassAndTheOneBefore) {
  gui::Context ctx;
  using F = Facts<int>;
  auto at = [&](std::uint64_t pass, int fact) { in_pass(ctx, ROOT, pass, 0.0, [&] { F::register_fact(ctx, fact); }); };
  auto record = [&] {
    return *F::Store::with_existing(ctx, ROOT, [](frame::Stamped<FactRecord<int>>& s) noexcept {
      return std::pair(s.value.current, s.value.last);
    });
  };
  using Lists = std::pair<std::vector<int>, std::vector<int>>;
  at(7, 1);
  at(7, 2);
  EXPECT_EQ(record(), (Lists{{1, 2}, {}}));
  at(8, 3);
  EXPECT_EQ(record(), (Lists{{3}, {1, 2}}));
  at(10, 4);  // pass 9 skipped
  EXPECT_EQ(record(), (Lists{{4}, {}}));
}

}  // namespace
}  // namespace memory_registry_test
}  // namespace tovrin_ui_contract::runtime::memory
