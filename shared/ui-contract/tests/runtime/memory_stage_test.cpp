// The memory stage of a component run and the slot operations of (kind, type) pairs: what a run
// finds again, what write-back registers, `Seen` runs of frames, read-only stages, recall, take,
// forgetting, stages dropped without write-back, and drops that wait until the lock is released.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/geometry.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::runtime::memory {
namespace memory_stage_test {
namespace {

const gui::Id WIDGET = gui::Id::make("widget");
const gui::Id OWNER = gui::Id::make("owner");
const gui::Id COUNT = WIDGET.with("count");
const gui::Id NAME = WIDGET.with("name");
const gui::Id OTHER = WIDGET.with("other");

// Runs a pass of the root viewport with the given frame number for the length of the scope.
class Pass {
 public:
  Pass(const gui::Context& ctx, std::uint64_t frame) : ctx_(ctx) {
    frame::push_running({ctx, gui::ViewportId::ROOT, frame, frame, static_cast<double>(frame), 0.0});
  }
  ~Pass() { frame::pop_running(ctx_); }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

 private:
  const gui::Context& ctx_;
};

using Record = std::tuple<gui::Id, SlotKind, type_id::TypeId, gui::Id>;  // id, kind, type, owner

std::vector<Record> sorted(std::vector<Record> list) {
  std::sort(list.begin(), list.end(), [](const Record& a, const Record& b) {
    return std::tuple(std::get<0>(a).value(), std::get<1>(a), std::get<2>(a).value) <
           std::tuple(std::get<0>(b).value(), std::get<1>(b), std::get<2>(b).value);
  });
  return list;
}

std::vector<Record> records(const gui::Context& ctx) {
  return sorted(pass_state::with<Registry>(ctx, [](Registry& r) noexcept {
    std::vector<Record> list;
    for (const auto& [key, rec] : r.slots) list.emplace_back(key.id, key.kind, key.type, rec.owner);
    return list;
  }));
}

void forget_records(const gui::Context& ctx) {
  pass_state::with<Registry>(ctx, [](Registry& r) noexcept { r.slots.clear(); });
}

template <SlotKind KIND, class T>
std::optional<T> kept(const gui::Context& ctx, gui::Id id) {
  auto w = toolkit::memory::peek_clone<Wrapped<KIND, T>>(ctx, id);
  if (!w) return std::nullopt;
  return w->value;
}

std::optional<Seen> seen(const gui::Context& ctx, gui::Id id) { return toolkit::memory::peek_clone<Seen>(ctx, id); }

// One run of a component with a kind-0 counter and a kind-2 name.
void run(const gui::Context& ctx, gui::Id owner) {
  MemoryStage stage(ctx, WIDGET, owner, false);
  ++stage.slot<TRANSIENT, int>(COUNT);
  stage.slot<KEPT, std::string>(NAME) += "x";
  std::move(stage).write_back();
}

TEST(MemoryStage, AFirstRunRegistersEverySlotAndLaterRunsOnlyWhenTheMemoryIsOwnedElsewhere) {
  gui::Context ctx;
  const auto i = type_id::of<int>();
  const auto s = type_id::of<std::string>();
  const auto seen_type = type_id::of<Seen>();
  {
    Pass p(ctx, 4);
    run(ctx, WIDGET);
  }
  EXPECT_EQ((kept<TRANSIENT, int>(ctx, COUNT)), 1);
  EXPECT_EQ((kept<KEPT, std::string>(ctx, NAME)), "x");
  EXPECT_EQ(seen(ctx, WIDGET), (Seen{4, 4}));
  EXPECT_EQ(records(ctx), sorted({{COUNT, TRANSIENT, i, WIDGET}, {NAME, KEPT, s, WIDGET}, {WIDGET, TRANSIENT, seen_type, WIDGET}}));

  // Found again, registered nothing again.
  forget_records(ctx);
  {
    Pass p(ctx, 5);
    run(ctx, WIDGET);
  }
  EXPECT_EQ((kept<TRANSIENT, int>(ctx, COUNT)), 2);
  EXPECT_EQ((kept<KEPT, std::string>(ctx, NAME)), "xx");
  EXPECT_EQ(seen(ctx, WIDGET), (Seen{4, 5}));
  EXPECT_TRUE(records(ctx).empty());

  // Owned elsewhere: every slot and the `Seen` record go under the owner again, every run.
  {
    Pass p(ctx, 6);
    run(ctx, OWNER);
  }
  EXPECT_EQ((kept<TRANSIENT, int>(ctx, COUNT)), 3);
  EXPECT_EQ(records(ctx), sorted({{COUNT, TRANSIENT, i, OWNER}, {NAME, KEPT, s, OWNER}, {WIDGET, TRANSIENT, seen_type, OWNER}}));
}

TEST(MemoryStage, SeenCoversOneUnbrokenRunOfShownFrames) {
  gui::Context ctx;
  struct Step {
    std::uint64_t frame;
    Seen after;
  };
  // A repeated frame (several passes) keeps `last`; a frame skipped starts a new run.
  const Step steps[] = {{3, {3, 3}}, {4, {3, 4}}, {4, {3, 4}}, {5, {3, 5}}, {7, {7, 7}}, {8, {7, 8}}};
  for (const auto& step : steps) {
    Pass p(ctx, step.frame);
    MemoryStage(ctx, WIDGET, WIDGET, false).write_back();
    EXPECT_EQ(seen(ctx, WIDGET), step.after) << step.frame;
  }
  // A stage opened after the run keeps no `Seen`, and its slots are written back all the same.
  {
    Pass p(ctx, 20);
    auto stage = MemoryStage::open_after(ctx, WIDGET, WIDGET);
    stage.slot<KEPT, bool>(OTHER) = true;
    std::move(stage).write_back();
  }
  EXPECT_EQ(seen(ctx, WIDGET), (Seen{7, 8}));
  EXPECT_EQ((kept<KEPT, bool>(ctx, OTHER)), true);
}

TEST(MemoryStage, OneRunSeesItsOwnChangesThroughSlotRecallAndTake) {
  gui::Context ctx;
  toolkit::memory::put(ctx, COUNT, Wrapped<TRANSIENT, int>{10});
  Pass p(ctx, 1);
  MemoryStage stage(ctx, WIDGET, WIDGET, false);
  EXPECT_EQ(stage.recall<int>(COUNT), 10);  // from memory, staging nothing
  EXPECT_TRUE(stage.entries().empty());

  int& first = stage.slot<TRANSIENT, int>(COUNT);
  first = 11;
  EXPECT_EQ((&stage.slot<TRANSIENT, int>(COUNT)), &first);
  EXPECT_EQ(stage.recall<int>(COUNT), 11);
  // The writable stage moved the value out: another stage recalls the default meanwhile.
  EXPECT_EQ(MemoryStage(ctx, OTHER, OTHER, true).recall<int>(COUNT), 0);
  // Kinds and types of one id keep their own slots.
  EXPECT_EQ((stage.slot<KEPT, int>(COUNT)), 0);
  EXPECT_EQ(stage.recall<long>(COUNT), 0);

  // `take` moves the last entry into the taken one's place.
  stage.slot<TRANSIENT, bool>(NAME) = true;
  ASSERT_EQ(stage.entries().size(), 3U);
  EXPECT_EQ(stage.take<int>(COUNT), 11);
  ASSERT_EQ(stage.entries().size(), 2U);
  EXPECT_EQ(stage.entries()[0].key, (SlotKey::of<TRANSIENT, bool>(NAME)));
  EXPECT_EQ(stage.entries()[1].key, (SlotKey::of<KEPT, int>(COUNT)));
  EXPECT_EQ(stage.take<int>(COUNT), std::nullopt);
  std::move(stage).write_back();
  EXPECT_EQ((kept<TRANSIENT, int>(ctx, COUNT)), std::nullopt);
}

TEST(MemoryStage, TakeOfAKeptSlotRemovesItsValueAndItsRecord) {
  gui::Context ctx;
  {
    Pass p(ctx, 1);
    run(ctx, WIDGET);
  }
  Pass p(ctx, 2);
  MemoryStage stage(ctx, WIDGET, WIDGET, false);
  EXPECT_EQ(stage.take<int>(COUNT), 1);
  EXPECT_EQ(stage.take<int>(OTHER), std::nullopt);
  EXPECT_TRUE(stage.entries().empty());
  EXPECT_EQ((kept<TRANSIENT, int>(ctx, COUNT)), std::nullopt);
  for (const auto& r : records(ctx)) EXPECT_NE(std::get<0>(r), COUNT);
  std::move(stage).write_back();
}

TEST(MemoryStage, AReadOnlyStageLeavesMemoryAndRegistryAsTheyWere) {
  gui::Context ctx;
  {
    Pass p(ctx, 1);
    run(ctx, WIDGET);
  }
  const auto before = records(ctx);
  const auto memory_size = ctx.read([](const gui::ContextState& s) { return s.memory.data.size(); });
  {
    Pass p(ctx, 9);
    MemoryStage stage(ctx, WIDGET, OWNER, true);
    // A read-only and a writable constructor in one pass see the same stored value.
    EXPECT_EQ((stage.slot<TRANSIENT, int>(COUNT)), 1);
    stage.slot<TRANSIENT, int>(COUNT) = 50;
    stage.slot<KEPT, std::string>(NAME) = "changed";
    stage.slot<KEPT, double>(OTHER) = 2.5;  // new
    EXPECT_EQ(stage.take<std::string>(NAME.with(1)), std::nullopt);
    EXPECT_EQ(stage.recall<int>(COUNT), 50);
    EXPECT_FALSE(stage.entries()[0].was_kept);
    std::move(stage).write_back();
  }
  EXPECT_EQ(records(ctx), before);
  EXPECT_EQ(ctx.read([](const gui::ContextState& s) { return s.memory.data.size(); }), memory_size);
  EXPECT_EQ((kept<TRANSIENT, int>(ctx, COUNT)), 1);
  EXPECT_EQ((kept<KEPT, std::string>(ctx, NAME)), "x");
  EXPECT_EQ((kept<KEPT, double>(ctx, OTHER)), std::nullopt);
  EXPECT_EQ(seen(ctx, WIDGET), (Seen{1, 1}));
  {
    Pass p(ctx, 9);
    MemoryStage stage(ctx, WIDGET, WIDGET, false);
    EXPECT_EQ((stage.slot<TRANSIENT, int>(COUNT)), 1);
    EXPECT_TRUE(stage.entries()[0].was_kept);
    std::move(stage).write_back();
  }
}

TEST(MemoryStage, APressSlotThatEndedIsForgottenAndStartsOverFromTheDefault) {
  gui::Context ctx;
  const gui::Id press = WIDGET.with("press");
  using Press = std::optional<gui::Pos2>;
  auto run_press = [&](std::uint64_t frame, Press to) {
    Pass p(ctx, frame);
    MemoryStage stage(ctx, WIDGET, WIDGET, false);
    Press& slot = stage.slot<PRESS, Press>(press);
    stage.entry(SlotKey::of<PRESS, Press>(press), &slot::create<PRESS, Press>).forget_when = &press_ended;
    const Press was = slot;
    slot = to;
    std::move(stage).write_back();
    return was;
  };
  const auto key = std::make_tuple(press, PRESS, type_id::of<Press>(), WIDGET);
  auto has_record = [&] {
    const auto list = records(ctx);
    return std::find(list.begin(), list.end(), key) != list.end();
  };
  EXPECT_EQ(run_press(1, gui::Pos2{3, 4}), std::nullopt);
  EXPECT_TRUE(has_record());
  EXPECT_EQ(run_press(2, std::nullopt), (gui::Pos2{3, 4}));
  EXPECT_FALSE(has_record());
  EXPECT_EQ((kept<PRESS, Press>(ctx, press)), std::nullopt);
  EXPECT_EQ(run_press(3, gui::Pos2{1, 1}), std::nullopt);
}

TEST(MemoryStage, AWritableStageDroppedWithoutWriteBackPutsWhatItMovedOutBack) {
  gui::Context ctx;
  {
    Pass p(ctx, 1);
    run(ctx, WIDGET);
  }
  const auto before = records(ctx);
  {
    Pass p(ctx, 2);
    MemoryStage stage(ctx, WIDGET, WIDGET, false);
    stage.slot<TRANSIENT, int>(COUNT) = 7;
    (void)stage.slot<KEPT, std::string>(NAME);
    stage.slot<KEPT, double>(OTHER) = 1.5;  // new: nothing to put back
  }
  EXPECT_EQ((kept<TRANSIENT, int>(ctx, COUNT)), 7);
  EXPECT_EQ((kept<KEPT, std::string>(ctx, NAME)), "x");
  EXPECT_EQ((kept<KEPT, double>(ctx, OTHER)), std::nullopt);
  EXPECT_EQ(seen(ctx, WIDGET), (Seen{1, 1}));
  EXPECT_EQ(records(ctx), before);
}

TEST(MemoryStage, SlotOperationsKeepKindsApartAndHandBackWhatTheyDisplace) {
  gui::Context ctx;
  auto locked = [&](auto f) { return toolkit::memory::locked(ctx, f); };
  // A kind-0 and a kind-2 slot of one type and id are two slots.
  EXPECT_FALSE(locked([](gui::IdTypeMap& m) { return write_back<TRANSIENT, int>(gui::Boxed::temp(Wrapped<TRANSIENT, int>{1}), m, COUNT); }));
  EXPECT_FALSE(locked([](gui::IdTypeMap& m) { return write_back<KEPT, int>(gui::Boxed::temp(Wrapped<KEPT, int>{2}), m, COUNT); }));
  auto displaced = locked([](gui::IdTypeMap& m) { return write_back<TRANSIENT, int>(gui::Boxed::temp(Wrapped<TRANSIENT, int>{3}), m, COUNT); });
  ASSERT_TRUE(displaced);
  EXPECT_EQ((displaced->get<Wrapped<TRANSIENT, int>>()->value), 1);
  EXPECT_EQ((kept<KEPT, int>(ctx, COUNT)), 2);

  auto removed = locked([](gui::IdTypeMap& m) { return remove_slot<KEPT, int>(m, COUNT); });
  ASSERT_TRUE(removed);
  EXPECT_EQ((removed->get<Wrapped<KEPT, int>>()->value), 2);
  EXPECT_FALSE(locked([](gui::IdTypeMap& m) { return remove_slot<KEPT, int>(m, COUNT); }));
  EXPECT_EQ((kept<TRANSIENT, int>(ctx, COUNT)), 3);

  // A value of another type under the slot's key is never taken for the slot's value.
  ctx.write([](gui::ContextState& s) {
    (void)s.memory.data.put(toolkit::memory::key_of<Wrapped<KEPT, int>>(NAME), gui::Boxed::temp(std::string("odd")));
  });
  Entry e = slot::create<KEPT, int>(ctx, false, NAME);
  EXPECT_FALSE(e.was_kept);
  EXPECT_EQ((e.value.get<Wrapped<KEPT, int>>()->value), 0);
  EXPECT_FALSE(toolkit::memory::contains(ctx, toolkit::memory::key_of<Wrapped<KEPT, int>>(NAME)));
}

// Reads the context when dropped, which would stop the program under its lock.
struct Loud {
  std::shared_ptr<const gui::Context> ctx{};
  std::shared_ptr<int> drops{};
  Loud() = default;
  Loud(std::shared_ptr<const gui::Context> c, std::shared_ptr<int> d) : ctx(std::move(c)), drops(std::move(d)) {}
  Loud(const Loud&) = default;
  Loud(Loud&& o) noexcept : ctx(std::move(o.ctx)), drops(std::move(o.drops)) {}
  Loud& operator=(const Loud&) = default;
  Loud& operator=(Loud&& o) noexcept {
    ctx = std::move(o.ctx);
    drops = std::move(o.drops);
    return *this;
  }
  ~Loud() {
    if (!ctx) return;
    (void)ctx->zoom_factor();
    ++*drops;
  }
};

bool always(const gui::Boxed&) { return true; }

TEST(MemoryStage, ForgottenAndStrangeValuesAreDroppedAfterTheLock) {
  auto ctx = std::make_shared<gui::Context>();
  auto drops = std::make_shared<int>(0);
  {
    Pass p(*ctx, 1);
    MemoryStage stage(*ctx, WIDGET, WIDGET, false);
    stage.slot<TRANSIENT, Loud>(COUNT) = Loud(ctx, drops);
    stage.entry(SlotKey::of<TRANSIENT, Loud>(COUNT), &slot::create<TRANSIENT, Loud>).forget_when = &always;
    std::move(stage).write_back();
  }
  EXPECT_EQ(*drops, 1);
  // A stranger under a slot's key, met by a constructor and by take.
  for (int i = 0; i < 2; ++i) {
    ctx->write([&](gui::ContextState& s) {
      (void)s.memory.data.put(toolkit::memory::key_of<Wrapped<TRANSIENT, int>>(NAME), gui::Boxed::temp(Loud(ctx, drops)));
    });
    Pass p(*ctx, 2);
    MemoryStage stage(*ctx, WIDGET, WIDGET, false);
    if (i == 0) {
      EXPECT_EQ((stage.slot<TRANSIENT, int>(NAME)), 0);
    } else {
      EXPECT_EQ(stage.take<int>(NAME), std::nullopt);
    }
    std::move(stage).write_back();
  }
  EXPECT_EQ(*drops, 3);
}

TEST(MemoryStageDeathTest, TwoWritableStagesOfOneSlotLetTheLaterWriteBackWin) {
  gui::Context ctx;
  toolkit::memory::put(ctx, COUNT, Wrapped<TRANSIENT, int>{5});
  Pass p(ctx, 1);
  MemoryStage first(ctx, WIDGET, WIDGET, false);
  MemoryStage second(ctx, OTHER, OTHER, false);
  EXPECT_EQ((first.slot<TRANSIENT, int>(COUNT)), 5);
  EXPECT_EQ((second.slot<TRANSIENT, int>(COUNT)), 0);  // moved out by the first
  second.slot<TRANSIENT, int>(COUNT) = 9;
  first.slot<TRANSIENT, int>(COUNT) = 6;
  std::move(second).write_back();
#ifdef NDEBUG
  std::move(first).write_back();
  EXPECT_EQ((kept<TRANSIENT, int>(ctx, COUNT)), 6);
#else
  EXPECT_DEATH(std::move(first).write_back(), "two writable memory stages held one slot at once");
#endif
}

}  // namespace
}  // namespace memory_stage_test
}  // namespace tovrin_ui_contract::runtime::memory
