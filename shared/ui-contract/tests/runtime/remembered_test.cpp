// Remembered state: stored values written by python3's toml module read back as open states and
// placements, the write-back rules against the host's "remembered" section, the press-ended test
// and column sub-ids.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <toml++/toml.h>
#include <tovrin_behavior/columns.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_settings/remember.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "runtime/memory/saved.hpp"

namespace tovrin_ui_contract::runtime::memory {
namespace remembered_test {
namespace {

using runtime::memory::open_state::OpenState;
using runtime::memory::shown_placement::Placement;
using tovrin_settings::remember::RememberedSection;
using P = std::pair<float, float>;

// Counts whole-section writes.
class CountingSections final : public tovrin_host::SectionStore {
 public:
  std::optional<toml::table> read(std::string_view key) const override { return inner_.read(key); }
  void write(std::string_view key, toml::table table) override {
    ++writes;
    inner_.write(key, std::move(table));
  }
  int writes = 0;

 private:
  tovrin_host::MemorySections inner_;
};

struct Fixture {
  std::shared_ptr<CountingSections> store = std::make_shared<CountingSections>();
  std::shared_ptr<tovrin_host::Host> host = [this] {
    auto h = std::make_shared<tovrin_host::Host>();
    h->sections = store;
    return h;
  }();
  gui::Context ctx;

  explicit Fixture(bool with_host = true) {
    frame::FrameInput input;
    if (with_host) input.host = host;
    (void)frame::take_input(ctx, std::move(input), 0);
  }
  RememberedSection section() const { return host->setting<RememberedSection>(); }
  void set_section(const RememberedSection& s) {
    host->set_setting(s);
    store->writes = 0;
  }
};

// One component run that takes the remembered value of the key and lets `f` change it.
template <class T, class F>
T run(const gui::Context& ctx, std::string_view key, F&& f, bool read_only = false) {
  frame::push_running({ctx, gui::ViewportId::ROOT, 1, 1, 1.0, 0.0});
  MemoryStage stage(ctx, gui::Id::make("body"), gui::Id::make("body"), read_only);
  T& value = remembered_slot<T>(stage, SaveKey::named(key));
  const T was = value;
  f(value);
  std::move(stage).write_back();
  frame::pop_running(ctx);
  return was;
}

template <class T>
std::optional<T> in_memory(const gui::Context& ctx, std::string_view key) {
  auto w = toolkit::memory::peek_clone<Wrapped<REMEMBERED, T>>(ctx, memory_id(key));
  if (!w) return std::nullopt;
  return w->value;
}

// Stored values as the independent writer puts them; every key of the section is one case.
constexpr std::string_view WRITER = R"(import sys, toml
nan, inf = float("nan"), float("inf")
cases = {
    "ints": {"pos": [10, 20], "size": [300, 200]},
    "floats": {"pos": [1.5, -2.25]},
    "size_only": {"size": [64, 48]},
    "empty": {},
    "array_form": [[1.5, 2.5], [30, 40]],
    "extra_keys": {"pos": [1, 2], "size": [3, 4], "colour": "red"},
    "nan": {"pos": [nan, 1.0]},
    "inf": {"size": [inf, 1.0]},
    "too_big": {"pos": [1e300, 0.0]},
    "three_numbers": {"pos": [1, 2, 3]},
    "one_number": {"size": [1]},
    "text_coord": {"pos": ["1", 2]},
    "pos_table": {"pos": {"x": 1, "y": 2}},
    "array_three": [[1, 2], [3, 4], [5, 6]],
    "array_flat": [1, 2],
    "text": "left",
    "number": 5,
    "open": True,
    "closed": False,
}
open(sys.argv[1], "w").write(toml.dumps(cases))
)";

// The system's python3 carries the toml module; another one on the path may not.
std::string python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

TEST(RememberedState, StoredValuesWrittenByAnotherWriterReadAsOpenStatesAndPlacements) {
  tovrin_test_support::TempDir dir;
  const auto script = dir.write("writer.py", WRITER);
  const auto file = dir / "remembered.toml";
  ASSERT_EQ(std::system((python() + " '" + script.string() + "' '" + file.string() + "'").c_str()), 0)
      << "python3 with the toml module is needed";
  auto parsed = toml::parse_file(file.string());
  auto stored = RememberedSection::from_toml(parsed);
  ASSERT_TRUE(stored);

  const Placement none{};
  struct Case {
    std::string_view key;
    Placement placement;
    OpenState open;
  };
  const Case cases[] = {
      {"ints", {P{10, 20}, P{300, 200}}, OpenState::undecided()},
      {"floats", {P{1.5F, -2.25F}, std::nullopt}, OpenState::undecided()},
      {"size_only", {std::nullopt, P{64, 48}}, OpenState::undecided()},
      {"empty", none, OpenState::undecided()},
      {"array_form", {P{1.5F, 2.5F}, P{30, 40}}, OpenState::undecided()},
      {"extra_keys", {P{1, 2}, P{3, 4}}, OpenState::undecided()},
      {"nan", none, OpenState::undecided()},
      {"inf", none, OpenState::undecided()},
      {"too_big", none, OpenState::undecided()},
      {"three_numbers", none, OpenState::undecided()},
      {"one_number", none, OpenState::undecided()},
      {"text_coord", none, OpenState::undecided()},
      {"pos_table", none, OpenState::undecided()},
      {"array_three", none, OpenState::undecided()},
      {"array_flat", none, OpenState::undecided()},
      {"text", none, OpenState::undecided()},
      {"number", none, OpenState::undecided()},
      {"open", none, OpenState::open()},
      {"closed", none, OpenState::closed()},
      {"missing", none, OpenState::undecided()},
  };
  // Through the host: each value is loaded into memory on first use, once.
  Fixture f;
  f.set_section(*stored);
  for (const auto& c : cases) {
    EXPECT_EQ(read_saved<Placement>(stored->get(c.key)), c.placement) << c.key;
    load_saved<Placement>(f.ctx, c.key);
    load_saved<OpenState>(f.ctx, c.key);
    EXPECT_EQ(in_memory<Placement>(f.ctx, c.key), c.placement) << c.key;
    EXPECT_EQ(in_memory<OpenState>(f.ctx, c.key), c.open) << c.key;
  }
  EXPECT_EQ(f.store->writes, 0);
  // Unreadable values stay stored until their value is next written.
  EXPECT_EQ(run<Placement>(f.ctx, "nan", [](Placement&) {}), none);
  EXPECT_EQ(f.store->writes, 0);
  ASSERT_NE(f.section().get("nan"), nullptr);
  EXPECT_TRUE(f.section().get("nan")->is_table());
  run<Placement>(f.ctx, "nan", [](Placement& p) { p.pos = P{5, 6}; });
  EXPECT_EQ(read_saved<Placement>(f.section().get("nan")), (Placement{P{5, 6}, std::nullopt}));
}

// A kept binding's value under a save key: stored as the TOML value of its type, read back in a
// new context on the same host, and never taken from a value of another type.
TEST(RememberedState, KeptValuesOfBindingsRoundTripThroughTheHostsSection) {
  using runtime::memory::KeptValue;
  const auto roundtrip = [](auto value, auto check) {
    using V = decltype(value);
    Fixture f;
    run<KeptValue<V>>(f.ctx, "kept", [&](KeptValue<V>& k) { k.value = std::make_shared<const V>(value); });
    ASSERT_NE(f.section().get("kept"), nullptr);
    EXPECT_TRUE(check(*f.section().get("kept")));
    gui::Context again;
    frame::FrameInput input;
    input.host = f.host;
    (void)frame::take_input(again, std::move(input), 0);
    const auto read = run<KeptValue<V>>(again, "kept", [](KeptValue<V>&) {});
    ASSERT_TRUE(read.value);
    EXPECT_EQ(*read.value, value);
  };
  roundtrip(true, [](const toml::node& n) { return n.is_boolean(); });
  roundtrip(std::int32_t{-7}, [](const toml::node& n) { return n.is_integer(); });
  roundtrip(std::int64_t{1} << 40, [](const toml::node& n) { return n.is_integer(); });
  roundtrip(1.5F, [](const toml::node& n) { return n.is_floating_point(); });
  roundtrip(0.25, [](const toml::node& n) { return n.is_floating_point(); });
  roundtrip(std::string("Ölfarbe"), [](const toml::node& n) { return n.is_string(); });

  struct Case {
    const char* name;
    toml::table stored;
  };
  const Case unreadable[] = {
      {"a string for a number", toml::table{{"kept", "3"}}},
      {"out of a 32-bit range", toml::table{{"kept", std::int64_t{1} << 40}}},
      {"a float for an integer", toml::table{{"kept", 2.5}}},
  };
  for (const auto& c : unreadable) {
    Fixture f;
    RememberedSection section;
    section.set("kept", *c.stored.get("kept"));
    f.set_section(section);
    EXPECT_FALSE(run<KeptValue<std::int32_t>>(f.ctx, "kept", [](KeptValue<std::int32_t>&) {}).value) << c.name;
    EXPECT_EQ(f.store->writes, 0) << c.name;
  }
  // An integer stands for a float; a float that is not finite is not stored.
  Fixture f;
  RememberedSection section;
  section.set("kept", toml::value<std::int64_t>(3));
  f.set_section(section);
  const auto read = run<KeptValue<double>>(f.ctx, "kept", [](KeptValue<double>& k) {
    k.value = std::make_shared<const double>(std::numeric_limits<double>::quiet_NaN());
  });
  ASSERT_TRUE(read.value);
  EXPECT_EQ(*read.value, 3.0);
  EXPECT_EQ(f.section().get("kept"), nullptr);
}

TEST(RememberedState, WriteBackStoresOnlyWhatARunChanged) {
  Fixture f;
  // Undecided is never stored; the default a body puts in its place is, at the first run.
  run<OpenState>(f.ctx, "sidebar", [](OpenState&) {});
  EXPECT_EQ(f.store->writes, 0);
  EXPECT_EQ(run<OpenState>(f.ctx, "sidebar", [](OpenState& s) { s = OpenState::open(); }), OpenState::undecided());
  EXPECT_EQ(f.store->writes, 1);
  EXPECT_EQ(read_saved<OpenState>(f.section().get("sidebar")), OpenState::open());

  // Equal to its baseline: not written, whatever the section holds meanwhile.
  auto other = f.section();
  other.set("sidebar", toml::value<std::string>("odd"));
  f.set_section(other);
  EXPECT_EQ(run<OpenState>(f.ctx, "sidebar", [](OpenState&) {}), OpenState::open());
  EXPECT_EQ(f.store->writes, 0);
  EXPECT_EQ(f.section(), other);

  // Back to undecided: the key leaves the section; an absent key rewrites nothing.
  run<OpenState>(f.ctx, "sidebar", [](OpenState& s) { s = OpenState::undecided(); });
  EXPECT_EQ(f.store->writes, 1);
  EXPECT_EQ(f.section().get("sidebar"), nullptr);
  run<OpenState>(f.ctx, "sidebar", [](OpenState& s) { s = OpenState::closed(); });
  f.set_section({});
  run<OpenState>(f.ctx, "sidebar", [](OpenState& s) { s = OpenState::undecided(); });
  EXPECT_EQ(f.store->writes, 0);

  // A default placement has an empty table as its baseline: nothing is stored until it moves.
  EXPECT_EQ(run<Placement>(f.ctx, "dialog", [](Placement&) {}), Placement{});
  EXPECT_EQ(f.store->writes, 0);
  run<Placement>(f.ctx, "dialog", [](Placement& p) { p.size = P{320, 240.5F}; });
  EXPECT_EQ(f.store->writes, 1);
  std::ostringstream text;
  text << *f.section().get("dialog")->as_table();
  EXPECT_EQ(text.str(), "size = [ 320.0, 240.5 ]");
  // A placement that could not be read back is not stored.
  run<Placement>(f.ctx, "dialog", [](Placement& p) { p.pos = P{std::numeric_limits<float>::quiet_NaN(), 0}; });
  EXPECT_EQ(f.section().get("dialog"), nullptr);
}

TEST(RememberedState, ReadOnlyStagesLoadButNeverStoreAndOneKeyIsOneValue) {
  Fixture f;
  RememberedSection s;
  s.set("panel", toml::value<bool>(false));
  f.set_section(s);
  EXPECT_EQ(run<OpenState>(f.ctx, "panel", [](OpenState& v) { v = OpenState::open(); }, true), OpenState::closed());
  EXPECT_EQ(in_memory<OpenState>(f.ctx, "panel"), OpenState::closed());
  EXPECT_EQ(f.store->writes, 0);
  // The loaded value is recorded under its own id, as a remembered slot the registry keeps.
  const gui::Id id = memory_id("panel");
  EXPECT_TRUE(pass_state::with<Registry>(f.ctx, [&](Registry& r) noexcept {
    auto it = r.slots.find(SlotKey::of<REMEMBERED, OpenState>(id));
    return it != r.slots.end() && it->second.owner == id;
  }));

  // Two widgets naming one key share the value, wherever they stand.
  run<OpenState>(f.ctx, "panel", [](OpenState& v) { v = OpenState::open(); });
  EXPECT_EQ(run<OpenState>(f.ctx, "panel", [](OpenState&) {}), OpenState::open());
  EXPECT_EQ(SaveKey::owned(std::string("panel")).text(), SaveKey::named("panel").text());
  EXPECT_EQ(read_saved<OpenState>(f.section().get("panel")), OpenState::open());
}

TEST(RememberedState, WithoutAHostNothingIsLoadedOrStored) {
  Fixture f(false);
  f.set_section([] {
    RememberedSection s;
    s.set("sidebar", toml::value<bool>(true));
    return s;
  }());
  load_saved<OpenState>(f.ctx, "sidebar");
  EXPECT_EQ(in_memory<OpenState>(f.ctx, "sidebar"), std::nullopt);
  EXPECT_EQ(run<OpenState>(f.ctx, "sidebar", [](OpenState& v) { v = OpenState::closed(); }), OpenState::undecided());
  EXPECT_EQ(in_memory<OpenState>(f.ctx, "sidebar"), OpenState::closed());
  EXPECT_EQ(f.store->writes, 0);
}

TEST(RememberedState, PressEndedAndColumnSubIds) {
  using Press = std::optional<gui::Pos2>;
  EXPECT_TRUE(press_ended(gui::Boxed::temp(Wrapped<PRESS, Press>{})));
  EXPECT_FALSE(press_ended(gui::Boxed::temp(Wrapped<PRESS, Press>{gui::Pos2{0, 0}})));
  EXPECT_FALSE(press_ended(gui::Boxed::temp(Wrapped<TRANSIENT, Press>{})));
  EXPECT_FALSE(press_ended(gui::Boxed::temp(Press{})));

  using tovrin_behavior::columns::ColumnKey;
  const gui::Id group = gui::Id::make("columns");
  EXPECT_NE(sub(group, ColumnKey::index(3)), sub(group, ColumnKey::named("3")));
  EXPECT_EQ(sub(group, ColumnKey::named("3")), sub(group, ColumnKey::owned("3")));
  EXPECT_NE(sub(group, ColumnKey::index(3)), sub(group, ColumnKey::index(4)));
  EXPECT_NE(sub(group, ColumnKey::named("a")), sub(gui::Id::make("rows"), ColumnKey::named("a")));
  EXPECT_NE(sub(group, ColumnKey::named("a")), group.with("a"));
}

}  // namespace
}  // namespace remembered_test
}  // namespace tovrin_ui_contract::runtime::memory
