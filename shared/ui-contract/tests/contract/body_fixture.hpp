#pragma once
// What the container engine's step tests share: a body's steps run inside a frame with its memory
// stage open and a step context over it, and the part results the sense steps would hand them.

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/output.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace body_fixture {

namespace body = tovrin_ui_contract::contract::body;
using MemoryStage = tovrin_ui_contract::runtime::memory::MemoryStage;
using Phase = tovrin_ui_contract::runtime::sensing::Phase;
using tovrin_ui_contract::runtime::sensing::PartKey;
using tovrin_ui_contract::runtime::sensing::PartRef;
using tovrin_ui_contract::runtime::sensing::PartResult;
using tovrin_ui_contract::runtime::sensing::PartResults;

// A part pressed at `origin` whose pointer is now at `at`.
inline PartResult pressed(Phase phase, gui::Pos2 origin, gui::Pos2 at, bool drag_ended = false) {
  PartResult r;
  r.press.phase = phase;
  r.press.origin = {origin.x, origin.y};
  r.press.at = {at.x, at.y};
  r.press.drag_ended = drag_ended;
  return r;
}

// The results of one part.
inline PartResults one_part(std::string_view name, std::optional<std::uint64_t> index, const PartResult& r) {
  PartResults out;
  out[PartRef{PartKey(name), index}] = r;
  return out;
}

// A body of `props` whose steps run in frames, each with the body's memory stage open around it.
struct Scene {
  tovrin_ui_testing::Harness h;
  gui::Id id;
  body::BodyHooks hooks;
  tovrin_ui_contract::runtime::keys::intents::Intents intents;

  Scene(const body::ContainerProps& props, gui::Id body_id) : id(body_id) {
    hooks.props = std::make_shared<const body::ContainerProps>(props);
  }

  // One frame: `step` runs with a fresh step context over the part results. A discarded pass runs
  // again, so the placement changes and intents are those of the last pass.
  gui::FullOutput frame(const PartResults& parts, const std::function<void(const body::StepCx&, MemoryStage&)>& step,
                        std::vector<gui::Event> events = {}) {
    return h.frame(
        [&](const gui::Context& ctx) {
          auto stage = MemoryStage::open_after(ctx, id, id);
          hooks.placement_changes.clear();
          intents = {};
          body::StepCx cx;
          cx.ctx = &ctx;
          cx.id = id;
          cx.parts = &parts;
          cx.stage = &stage;
          cx.intents = &intents;
          step(cx, stage);
          std::move(stage).write_back();
        },
        std::move(events));
  }
};

}  // namespace body_fixture
