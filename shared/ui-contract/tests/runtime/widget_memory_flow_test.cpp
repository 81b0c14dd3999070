// Widget memory end to end, in headless frames: a component keeps a counter, a press position, a
// selection and a remembered open state; hidden long enough it loses only its transient values,
// and its open state lives in the host's "remembered" section, which python3 reads back.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <toml++/toml.h>
#include <tovrin_host/host.hpp>
#include <tovrin_settings/remember.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::memory {
namespace widget_memory_flow_test {
namespace {

using runtime::memory::open_state::OpenState;
using Press = std::optional<gui::Pos2>;
using Selection = std::optional<std::size_t>;

const gui::Id SIDEBAR = gui::Id::make("sidebar");
const gui::Id COUNT = SIDEBAR.with("count");
const gui::Id PRESSED = SIDEBAR.with("press");
const gui::Id SELECTED = SIDEBAR.with("selection");

struct Shown {
  int count = 0;
  OpenState open{};
};

// The run steps of one component around its own steps.
Shown sidebar(const gui::Context& ctx, std::optional<OpenState> set_open = std::nullopt) {
  dispose_evicted(ctx);
  MemoryStage stage(ctx, SIDEBAR, SIDEBAR, false);
  register_owner(ctx, SIDEBAR);
  Shown out;
  out.count = ++stage.shown<int>(COUNT);
  stage.slot<PRESS, Press>(PRESSED) = gui::Pos2{4, 5};
  stage.entry(SlotKey::of<PRESS, Press>(PRESSED), &slot::create<PRESS, Press>).forget_when = &press_ended;
  stage.slot<KEPT, Selection>(SELECTED) = 2;
  OpenState& open = remembered_slot<OpenState>(stage, SaveKey::named("sidebar"));
  out.open = open;
  if (open == OpenState::undecided()) open = OpenState::open();  // the body's default
  if (set_open) open = *set_open;
  std::move(stage).write_back();
  return out;
}

template <std::uint8_t KIND, class T>
bool kept(const gui::Context& ctx, gui::Id id) {
  return toolkit::memory::contains(ctx, toolkit::memory::key_of<Wrapped<KIND, T>>(id));
}

std::shared_ptr<tovrin_host::Host> memory_host() {
  auto host = std::make_shared<tovrin_host::Host>();
  host->sections = std::make_shared<tovrin_host::MemorySections>();
  return host;
}

void give_host(const gui::Context& ctx, std::shared_ptr<const tovrin_host::Host> host) {
  frame::FrameInput input;
  input.host = std::move(host);
  (void)frame::take_input(ctx, std::move(input), 0);
}

// The section's TOML text as python3's tomllib reads it, written back as JSON.
std::string python_reads(const tovrin_host::Host& host) {
  tovrin_test_support::TempDir dir;
  std::ostringstream text;
  text << *host.setting<tovrin_settings::remember::RememberedSection>().to_toml();
  const auto file = dir.write("remembered.toml", text.str());
  const std::string command =
      "python3 -c 'import json, sys, tomllib; print(json.dumps(tomllib.load(open(sys.argv[1], \"rb\"))))' '" +
      file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buf[256];
  while (const auto n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  if (::pclose(pipe) != 0) return "python3 failed";
  return out;
}

TEST(WidgetMemoryFlow, TransientStateGoesWithTheComponentAndRememberedStateStaysWithTheHost) {
  const auto host = memory_host();
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  give_host(h.ctx(), host);
  Shown seen;
  for (int n = 1; n <= 3; ++n) {
    h.advance(0.1);
    h.frame([&](const gui::Context& ctx) { seen = sidebar(ctx); });
    EXPECT_EQ(seen.count, n);
  }
  EXPECT_EQ(seen.open, OpenState::open());

  // Hidden: still kept after 2 passes; gone after 3 passes and half a second.
  for (int n = 1; n <= 3; ++n) {
    EXPECT_TRUE((kept<TRANSIENT, int>(h.ctx(), COUNT))) << n;
    EXPECT_TRUE((kept<PRESS, Press>(h.ctx(), PRESSED))) << n;
    h.advance(0.2);
    h.frame([](const gui::Context&) {});
  }
  EXPECT_FALSE((kept<TRANSIENT, int>(h.ctx(), COUNT)));
  EXPECT_FALSE((kept<PRESS, Press>(h.ctx(), PRESSED)));
  EXPECT_TRUE((kept<KEPT, Selection>(h.ctx(), SELECTED)));
  EXPECT_TRUE((kept<REMEMBERED, OpenState>(h.ctx(), memory_id("sidebar"))));
  EXPECT_EQ(python_reads(*host), "{\"sidebar\": true}\n");

  // Shown again: the counter starts over.
  h.frame([&](const gui::Context& ctx) { seen = sidebar(ctx); });
  EXPECT_EQ(seen.count, 1);

  // A new component tree with the same host finds the open state in the section.
  {
    tovrin_ui_testing::Harness again{tovrin_ui_testing::Harness::Runtime::Bare};
    give_host(again.ctx(), host);
    again.frame([&](const gui::Context& ctx) { seen = sidebar(ctx, OpenState::undecided()); });
    EXPECT_EQ(seen.open, OpenState::open());
  }
  EXPECT_EQ(python_reads(*host), "{}\n");
}

}  // namespace
}  // namespace widget_memory_flow_test
}  // namespace tovrin_ui_contract::runtime::memory
