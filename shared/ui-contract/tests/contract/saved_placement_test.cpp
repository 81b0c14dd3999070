// Saved placement and open slots: stored forms as the settings file may hold them (tables, arrays,
// strings, infinities, negative sizes, a number for an open state), a written section that
// python3's own TOML reader takes back, where a layer shows (a given rectangle kept inside its
// bounds, a first size centred and clamped, a drag), and two bodies sharing one save key.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <toml++/toml.h>
#include <tovrin_host/host.hpp>
#include <tovrin_settings/remember.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/memory/open_state.hpp"
#include "tovrin_ui_contract/runtime/memory/shown_placement.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "runtime/memory/saved.hpp"

namespace tovrin_ui_contract::contract::body {
namespace saved_placement_test {
namespace {

namespace open_state = runtime::memory::open_state;
namespace shown_placement = runtime::memory::shown_placement;

using open_state::OpenState;
using shown_placement::Placement;
using P = std::pair<float, float>;
using tovrin_settings::remember::RememberedSection;

// Checks remembered placements and open states at several depths: parsing a stored value, running
// a body that changes its slot, and working out where a layer ends up. The fixture gives one host
// to both the test and the context, so what a body writes through its memory stage can be read
// back from the host's settings or through shown_placement. A run pushes its frame record, builds
// the stage, changes the slot, writes back and pops, in that order.
struct Fixture {
  std::shared_ptr<tovrin_host::Host> host = [] {
    auto h = std::make_shared<tovrin_host::Host>();
    h->sections = std::make_shared<tovrin_host::MemorySections>();
    return h;
  }();
  gui::Context ctx;

  Fixture() {
    runtime::frame::FrameInput input;
    // Copies the shared pointer, so the fixture and the context work on the same host and a test
    // can seed or read settings from outside a run.
    input.host = host;
    (void)runtime::frame::take_input(ctx, std::move(input), 0);
  }

  // One run of a body that may change its placement slot.
  template <class F>
  void run(gui::Id id, const runtime::memory::SaveKey* key, F&& f) {
    runtime::frame::push_running({ctx, gui::ViewportId::ROOT, 1, 1, 1.0, 0.0});
    runtime::memory::MemoryStage stage(ctx, id, id, false);
    // The callback gets a reference into the stage, so its edits stay there until write_back; that
    // call consumes the stage, which must not be used afterwards.
    f(shown_placement::PlacementSlot{stage, id, key}.stored());
    std::move(stage).write_back();
    runtime::frame::pop_running(ctx);
  }
};

TEST(ContractSavedPlacement, StoredFormsFromTheSettingsFile) {
  const auto parsed = toml::parse(R"(
table = { pos = [120.0, 80.0] }
both = { pos = [1, 2], size = [300.0, 200.0], colour = "red" }
array = [[1.5, 2.5], [30, 40]]
string_pos = { pos = "120, 80" }
inf_pos = { pos = [inf, 1.0] }
nan_size = { size = [nan, 1.0] }
negative = { pos = [0.0, 0.0], size = [-10.0, 20.0] }
negative_array = [[0.0, 0.0], [10.0, -1.0]]
text = "left"
open_true = true
open_number = 1
)");
  struct Case {
    std::string key;
    Placement placement;
    OpenState open;
  };
  // One bad number discards the entire placement, not just its own half: negative has a usable pos
  // of 0, 0, yet its width of -10 leaves the expected position empty too. Likewise open_number
  // holds 1 and stays undecided.
  const std::vector<Case> cases = {
      {"table", {P{120, 80}, std::nullopt}, OpenState::undecided()},
      {"both", {P{1, 2}, P{300, 200}}, OpenState::undecided()},
      {"array", {P{1.5F, 2.5F}, P{30, 40}}, OpenState::undecided()},
      {"string_pos", {}, OpenState::undecided()},
      {"inf_pos", {}, OpenState::undecided()},
      {"nan_size", {}, OpenState::undecided()},
      {"negative", {}, OpenState::undecided()},
      {"negative_array", {}, OpenState::undecided()},
      {"text", {}, OpenState::undecided()},
      {"open_true", {}, OpenState::open()},
      {"open_number", {}, OpenState::undecided()},
  };
  for (const Case& c : cases) {
    const toml::node* n = parsed.get(c.key);
    // Several rows expect defaults, so a misspelt key could pass unnoticed; stopping on a null
    // node makes it fail here.
    ASSERT_NE(n, nullptr) << c.key;
    EXPECT_EQ(runtime::memory::read_saved<Placement>(n), c.placement) << c.key;
    EXPECT_EQ(runtime::memory::read_saved<OpenState>(n), c.open) << c.key;
  }
}

TEST(ContractSavedPlacement, AWrittenSectionIsReadBackByAnotherReader) {
  Fixture f;
  const auto key = runtime::memory::SaveKey::named("dialog.export");
  f.run(gui::Id::make("export"), &key, [](Placement& p) {
    // These numbers are exact in binary, so going from float to text and back still gives 120.5; a
    // value such as 0.1 could differ from its literal in the script's comparison.
    p.pos = P{120.5F, 80};
    p.size = P{400, 300};
  });
  std::ostringstream text;
  text << *f.host->setting<RememberedSection>().to_toml();
  tovrin_test_support::TempDir dir;
  const auto file = dir.write("remembered.toml", text.str());
  // The dotted name has to be one key, not a table export inside dialog, or the lookup raises and
  // the exit code is not 0. The comparison rejects extra or lacking keys, but 80 and 80.0 count as
  // equal.
  const std::string check =
      "import sys, tomllib\n"
      "d = tomllib.load(open(sys.argv[1], 'rb'))\n"
      "v = d['dialog.export']\n"
      "sys.exit(0 if v == {'pos': [120.5, 80.0], 'size': [400.0, 300.0]} else 1)\n";
  const auto script = dir.write("check.py", check);
  EXPECT_EQ(std::system(("python3 '" + script.string() + "' '" + file.string() + "'").c_str()), 0) << text.str();
}

overlay::props::Overlay preferred(gui::Vec2 size) {
  overlay::props::Overlay o;
  o.preferred_size = size;
  o.max_size.kind = overlay::place_request::SizeMode::Preferred{};
  o.place.kind = overlay::place_request::Fixed{};
  return o;
}

TEST(ContractSavedPlacement, WhereALayerShows) {
  gui::Context ctx;
  const gui::Rect bounds{{0, 0}, {800, 600}};
  const gui::Id id = gui::Id::make("layer");
  struct Case {
    std::string name;
    overlay::props::Overlay overlay;
    std::optional<gui::Rect> dragged;
    Placement want;
  };
  std::vector<Case> cases;
  cases.push_back({"preferred size centred", preferred({300, 200}), std::nullopt, {P{250, 200}, P{300, 200}}});
  // The margin of 16 comes off both sides, so 900 shrinks to 800 - 32 = 768 and x starts at 16;
  // the height of 100 fits and is centred at (600 - 100) / 2 = 250.
  cases.push_back({"preferred size clamped to the bounds less the margin", preferred({900, 100}), std::nullopt,
                   {P{16, 250}, P{768, 100}}});
  {
    auto o = preferred({300, 200});
    // The cap applies before centring: 250 wide gives x = 275 and 150 high gives y = 225, not the
    // 250, 200 of the uncapped size.
    o.size_limits.max = gui::Vec2{250, 150};
    cases.push_back({"capped by the largest size", o, std::nullopt, {P{275, 225}, P{250, 150}}});
  }
  {
    auto o = preferred({100, 100});
    // End puts the layer's right edge on the point, 790 - 100 = 690, while Start puts its top
    // there, so y stays 10.
    o.place.kind = overlay::place_request::Fixed{gui::Pos2{790, 10}, overlay::place_request::Align::End, overlay::place_request::Align::Start};
    cases.push_back({"a fixed point less the aligned size", o, std::nullopt, {P{690, 10}, P{100, 100}}});
  }
  {
    overlay::props::Overlay o;
    // The two corners give a size of 200 by 50; the right edge at 900 is 100 past the bounds, so x
    // goes from 700 to 600 and the size is kept.
    o.fixed_rect = gui::Rect{{700, 10}, {900, 60}};
    o.bounds = gui::Rect{{0, 0}, {800, 600}};
    cases.push_back({"a given rectangle moved inside its bounds", o, std::nullopt, {P{600, 10}, P{200, 50}}});
  }
  {
    overlay::props::Overlay o;
    o.fixed_pos = gui::Pos2{5, 6};
    cases.push_back({"a given position", o, std::nullopt, {P{5, 6}, std::nullopt}});
  }
  {
    overlay::props::Overlay o;
    o.bounds = gui::Rect{{0, 0}, {500, 500}};
    // The overlay's own bounds of 500 count here, not the 800 by 600 passed to the call: the
    // dragged rectangle is 100 wide, so x becomes 500 - 100 = 400, and y goes from -20 to 0. Only
    // a position comes back.
    cases.push_back({"a drag kept inside the bounds", o, gui::Rect{{480, -20}, {580, 30}}, {P{400, 0}, std::nullopt}});
  }
  cases.push_back({"nothing remembered", overlay::props::Overlay{}, std::nullopt, {}});
  for (const Case& c : cases) {
    EXPECT_EQ(shown_placement::shown_placement(ctx, id, std::nullopt, c.overlay, c.dragged, 16.0F, bounds), c.want) << c.name;
  }
}

TEST(ContractSavedPlacement, TwoBodiesWithOneSaveKeyOpenAtOnePlace) {
  Fixture f;
  const auto key = runtime::memory::SaveKey::named("dialog.find");
  f.run(gui::Id::make("first"), &key, [](Placement& p) { p.pos = P{120, 80}; });
  const overlay::props::Overlay plain{};
  const gui::Rect bounds{{0, 0}, {800, 600}};
  // The id second has never run a body, so this position can only come from the shared key.
  const Placement second =
      shown_placement::shown_placement(f.ctx, gui::Id::make("second"), "dialog.find", plain, std::nullopt, 0.0F, bounds);
  EXPECT_EQ(second.pos, (P{120, 80}));
  EXPECT_EQ(second.size, std::nullopt) << "the size stays the body's own";

  // Without a key the placement lives under the component id only.
  f.run(gui::Id::make("third"), nullptr, [](Placement& p) { p.pos = P{1, 2}; });
  EXPECT_EQ(shown_placement::shown_placement(f.ctx, gui::Id::make("third"), std::nullopt, plain, std::nullopt, 0, bounds).pos,
            (P{1, 2}));
  EXPECT_EQ(shown_placement::shown_placement(f.ctx, gui::Id::make("fourth"), std::nullopt, plain, std::nullopt, 0, bounds).pos,
            std::nullopt);
}

TEST(ContractSavedPlacement, OpenSlots) {
  Fixture f;
  f.host->set_setting([] {
    RememberedSection s;
    s.set("section.fonts", toml::value<bool>(false));
    s.set("section.odd", toml::value<std::int64_t>(1));
    return s;
  }());
  auto open_of = [&](gui::Id id, const runtime::memory::SaveKey* key) {
    runtime::frame::push_running({f.ctx, gui::ViewportId::ROOT, 1, 1, 1.0, 0.0});
    runtime::memory::MemoryStage stage(f.ctx, id, id, false);
    OpenState& s = open_state::open_slot(stage, id, key);
    // Takes a copy first, because s refers to the slot in the stage and the next line overwrites
    // it; every call returns the state it found and leaves the slot open.
    const OpenState was = s;
    s = OpenState::open();
    std::move(stage).write_back();
    runtime::frame::pop_running(f.ctx);
    return was;
  };
  const auto fonts = runtime::memory::SaveKey::named("section.fonts");
  const auto odd = runtime::memory::SaveKey::named("section.odd");
  EXPECT_EQ(open_of(gui::Id::make("a"), &fonts), OpenState::closed());
  EXPECT_EQ(open_of(gui::Id::make("b"), &odd), OpenState::undecided()) << "a number is no open state";
  EXPECT_EQ(open_of(gui::Id::make("c"), nullptr), OpenState::undecided());
  EXPECT_EQ(open_of(gui::Id::make("c"), nullptr), OpenState::open()) << "kept across passes";
  // Kept as a local so that the pointer from get refers into an object that lives to the end of
  // the test.
  const RememberedSection section = f.host->setting<RememberedSection>();
  const auto* stored = section.get("section.fonts");
  ASSERT_NE(stored, nullptr);
  ASSERT_TRUE(stored->is_boolean());
  EXPECT_TRUE(stored->as_boolean()->get()) << "the change is written back";
}

}  // namespace
}  // namespace saved_placement_test
}  // namespace tovrin_ui_contract::contract::body
