/*
 * Drives toolkit frames from a scripted clock and supplies the pass steps when the runtime's
 * plug-in is not on the context. Each frame call builds a root input, fills in the events and goes
 * through `run`, which makes the host exchange with an installed runtime before the context runs
 * the ui. An immediate viewport re-enters the context through the renderer set in the constructor.
 * The inspection and journal functions work on stacks kept in the pass state.
 */
#include "tovrin_ui_testing/harness.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include <gui/spare_input.hpp>

#include <tovrin_ui_contract/runtime/cursor.hpp>
#include <tovrin_ui_contract/runtime/drag.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/frame/end_pass.hpp>
#include <tovrin_ui_contract/runtime/frame/per_viewport.hpp>
#include <tovrin_ui_contract/runtime/frame/services.hpp>
#include <tovrin_ui_contract/runtime/layout_memory.hpp>
#include <tovrin_ui_contract/runtime/memory/registry.hpp>
#include <tovrin_ui_contract/runtime/motion.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/runtime/access/live.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access.hpp>
#include <tovrin_ui_contract/runtime/sampler_hole.hpp>
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>
#include <tovrin_ui_contract/runtime/toolkit/plugin.hpp>
#include <tovrin_ui_contract/runtime/wheel.hpp>

namespace tovrin_ui_testing {

namespace {

namespace frame = tovrin_ui_contract::runtime::frame;
namespace inspect = tovrin_ui_contract::runtime::inspect;
namespace pass_state = tovrin_ui_contract::runtime::pass_state;
namespace pass = tovrin_ui_contract::runtime::toolkit::pass;
namespace replay = tovrin_ui_contract::runtime::journal;

// The begin and end of a pass as the runtime's own hooks order them.
class PassSteps final : public gui::Plugin {
 public:
  std::string_view debug_name() const override { return "tovrin_ui.testing.pass_steps"; }

  // The order carries data forward: the viewport record turns the time into a step length, which
  // goes into the running record before the pass state is held. Registered hooks run last, after
  // the pointer, focus, access, drag and wheel steps.
  void on_begin_pass(const gui::Context& ctx) override {
    // An installed runtime begins its passes itself.
    if (ctx.plugin<tovrin_ui_contract::runtime::toolkit::plugin::RuntimePlugin>() != nullptr) return;
    const gui::ViewportId viewport = ctx.viewport_id();
    std::optional<std::uint64_t> root_pass;
    if (viewport == gui::ViewportId::ROOT) root_pass = pass::pass_nr(ctx, viewport);
    (void)frame::begin_step(ctx, root_pass);
    const double now = pass::now(ctx);
    const std::uint64_t pass_nr = pass::pass_nr(ctx, viewport);
    const std::uint64_t frame_nr = ctx.cumulative_frame_nr_for(viewport);
    const auto [dt, cancelled] =
        frame::PerViewport<frame::ViewportRecord>::with(ctx, viewport, [&](frame::ViewportRecord& r) noexcept {
          return r.begin(now);
        });
    frame::push_running({ctx, viewport, pass_nr, frame_nr, now, dt});
    pass_state::hold(ctx);
    // Pruning belongs to the root's first pass of a frame; a rerun after a discard has a pass
    // index above 0 and skips it.
    if (viewport == gui::ViewportId::ROOT && ctx.current_pass_index() == 0) {
      const auto live = pass::live_viewports(ctx);
      frame::prune_closed(ctx, live);
    }
    if (cancelled) ctx.stop_dragging();
    tovrin_ui_contract::runtime::pointer::begin(ctx);
    tovrin_ui_contract::runtime::focus::begin_step(ctx);
    tovrin_ui_contract::runtime::access::live::begin_step(ctx);
    tovrin_ui_contract::runtime::drag::begin_step(ctx);
    tovrin_ui_contract::runtime::wheel::begin_step(ctx);
    frame::run_begin_hooks(ctx);
  }

  // Without the runtime's plug-in: presses outside an absorbing overlay never reach the toolkit.
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override {
    if (ctx.plugin<tovrin_ui_contract::runtime::toolkit::plugin::RuntimePlugin>() != nullptr) return;
    (void)tovrin_ui_contract::runtime::overlay::absorb_presses(ctx, input);
    tovrin_ui_contract::runtime::sampler::hook(ctx, input.events);
  }

  // The bridge never hears of a relation to a node it does not know.
  void output_hook(const gui::Context&, gui::FullOutput& output) override {
    // This hook has no check for the runtime's plug-in, so it prunes in both setups; output
    // without an update is left as it is.
    if (auto& update = output.platform_output.accessibility_update) {
      tovrin_ui_contract::runtime::toolkit::access::prune_controls(*update);
    }
  }

  // With the runtime installed, its own plug-in ends the pass.
  void on_end_pass(const gui::Context& ctx) override {
    if (ctx.plugin<tovrin_ui_contract::runtime::toolkit::plugin::RuntimePlugin>() == nullptr) frame::end_pass(ctx);
  }
};

using ViewportList = std::vector<std::pair<gui::ViewportId, gui::ViewportInfo>>;

// Adds a viewport to the list, or with `over` writes over the one listed under its id.
void put(ViewportList& list, gui::ViewportId id, gui::ViewportInfo info, bool over) {
  // Ids stay unique in the list: a match ends the search whether or not it is overwritten, and
  // only an unlisted id is appended.
  for (auto& [listed, was] : list) {
    if (listed != id) continue;
    if (over) was = std::move(info);
    return;
  }
  list.emplace_back(id, std::move(info));
}

// A frame's input for viewport `id`, listing it and the open windows. The input is one a pass
// handed back and the list keeps its room, so a steady frame allocates nothing for either.
gui::RawInput input_for(gui::ViewportId id, std::optional<gui::ViewportId> parent, double time, gui::Vec2 screen,
                        const std::vector<gui::ViewportId>& open) {
  // Shared by every call on the thread, including one made for an immediate viewport inside the
  // root's pass. Each call clears the list and is done with it before returning, so the nested
  // call disturbs nothing.
  thread_local ViewportList list;
  gui::RawInput in = gui::take_spare_input();
  in.viewport_id = id;
  in.time = time;
  in.screen_rect = gui::Rect::from_min_size({0, 0}, screen);
  list.clear();
  put(list, id, gui::ViewportInfo{.parent = parent, .inner_rect = in.screen_rect, .outer_rect = in.screen_rect}, true);
  // A root frame lists its open windows over anything listed; a window's own frame keeps its own.
  const bool root = id == gui::ViewportId::ROOT;
  // With A and B open, a frame for B lists B with its rectangles, then a blank root, then A; B's
  // own turn in the loop finds it listed and keeps its parent and rectangles. A root frame lists
  // the root, then A and B as its children.
  if (!root) put(list, gui::ViewportId::ROOT, gui::ViewportInfo{}, false);
  for (auto open_id : open) put(list, open_id, gui::ViewportInfo{.parent = gui::ViewportId::ROOT}, root);
  gui::write_viewports(in, list);
  return in;
}

}  // namespace

// The clock closure shares ownership of the time value, so advancing the harness moves the
// context's clock too. The pass steps are added before the runtime; they look for its plug-in at
// each pass, so installing it later needs no change to them.
Harness::Harness(Runtime runtime)
    : now_(std::make_shared<double>(1.0)),
      ctx_([now = now_] {
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(*now)));
      }) {
  install_pass_steps(ctx_);
  ctx_.set_embed_viewports(false);
  // The closure keeps `this`, so the harness must outlive any frame that shows an immediate
  // viewport. A viewport missing from the open list returns at once and its ui never runs; an open
  // one runs a nested pass whose output is dropped.
  ctx_.set_immediate_viewport_renderer([this](const gui::Context& c, gui::ImmediateViewport& vp) {
    if (std::find(open_.begin(), open_.end(), vp.id) == open_.end()) return;
    // As a platform does, every window's input lists every open window.
    auto in = input_for(vp.id, vp.parent, *now_, screen_, open_);
    in.max_texture_side = max_texture_side_;
    (void)c.run(std::move(in), vp.ui);
  });
  if (runtime == Runtime::Installed) install_runtime(test_spec());
}

// Delegating with `Bare` sets up the clock, pass steps and viewport renderer without installing
// the test record first.
Harness::Harness(tovrin_ui_contract::wiring::install::InstallSpec spec) : Harness(Runtime::Bare) {
  install_runtime(std::move(spec));
}

void Harness::install_runtime(tovrin_ui_contract::wiring::install::InstallSpec spec) {
  auto installed = tovrin_ui_contract::wiring::install::install(ctx_, std::move(spec));
  // A failed install is logged, not thrown: `host_calls_` stays false, and later frames neither
  // take the runtime's output nor hand it input.
  if (!installed) {
    tovrin_log::error("tovrin_ui_testing", "the harness could not install the runtime: {}", installed.error().to_string());
  }
  host_calls_ = installed.has_value();
}

tovrin_ui_contract::wiring::install::InstallSpec Harness::test_spec() {
  tovrin_ui_contract::wiring::install::InstallSpec spec;
  spec.app_id = "tovrin.ui.testing";
  return spec;
}

gui::FullOutput Harness::run(gui::RawInput in, const std::function<void(const gui::Context&)>& ui) {
  if (host_calls_) {
    taken_ = frame::take_output(ctx_);
    // Zoom is written to a copy, which leaves the test's own input untouched and lets the value be
    // worked out afresh each frame: with no zoom set and a toolkit zoom of 1.5 the runtime gets
    // 1.5, and with zoom set to 2 it gets 2.
    frame::FrameInput input = input_;
    input.root.zoom = zoom_.value_or(ctx_.zoom_factor());
    frame::set_input(ctx_, std::move(input), commands_);
  }
  auto out = ctx_.run(std::move(in), ui);
  if (out.platform_output.accessibility_update) tree_ = out.platform_output.accessibility_update;
  return out;
}

Harness::~Harness() = default;

void install_pass_steps(const gui::Context& ctx) { (void)ctx.add_plugin(std::make_shared<PassSteps>()); }

void Harness::open_viewport(gui::ViewportId id) {
  if (std::find(open_.begin(), open_.end(), id) == open_.end()) open_.push_back(id);
}

void Harness::close_viewport(gui::ViewportId id) { std::erase(open_, id); }

gui::FullOutput Harness::frame(const std::function<void(const gui::Context&)>& ui, std::vector<gui::Event> events) {
  auto in = input_for(gui::ViewportId::ROOT, std::nullopt, *now_, screen_, open_);
  in.max_texture_side = max_texture_side_;
  in.events = std::move(events);
  return run(std::move(in), ui);
}

gui::FullOutput Harness::frame_lent(const std::function<void(const gui::Context&)>& ui, std::span<const gui::Event> events) {
  auto in = input_for(gui::ViewportId::ROOT, std::nullopt, *now_, screen_, open_);
  in.max_texture_side = max_texture_side_;
  // Assigning copies into the buffer that came with the spare input, where `frame` replaces that
  // buffer with the caller's vector.
  in.events.assign(events.begin(), events.end());
  return run(std::move(in), ui);
}

void Harness::set_accessibility(bool on) {
  tovrin_ui_contract::runtime::toolkit::access::set_enabled(ctx_, on);
  if (!on) tree_.reset();
}

std::string Harness::tree() const {
  return tree_ ? tovrin_ui_contract::runtime::toolkit::access::tree_json(*tree_) : std::string{};
}

gui::FullOutput Harness::frame_with_files(const std::function<void(const gui::Context&)>& ui,
                                          std::vector<gui::Event> events, std::vector<gui::HoveredFile> hovered,
                                          std::vector<gui::DroppedFile> dropped) {
  auto in = input_for(gui::ViewportId::ROOT, std::nullopt, *now_, screen_, open_);
  in.max_texture_side = max_texture_side_;
  in.events = std::move(events);
  in.hovered_files = std::move(hovered);
  in.dropped_files = std::move(dropped);
  return run(std::move(in), ui);
}

std::vector<std::string> Harness::logs(std::string_view target) const {
  std::vector<std::string> out;
  for (auto& line : log_.lines(target)) out.push_back(std::move(line.message));
  return out;
}


void open_inspection(const gui::Context& ctx) {
  pass_state::with<inspect::Log>(ctx, [](inspect::Log& log) noexcept { log.frames.emplace_back(); });
}

inspect::Open close_inspection(const gui::Context& ctx) {
  return pass_state::with<inspect::Log>(ctx, [](inspect::Log& log) noexcept {
    inspect::Open out;
    if (!log.frames.empty()) {
      out = std::move(log.frames.back());
      log.frames.pop_back();
    }
    // With two frames open, closing the inner one keeps the steps for the outer; with none open,
    // the call returns a default record and still clears them.
    if (log.frames.empty()) log.steps.clear();
    return out;
  });
}

void open_journal_frame(const gui::Context& ctx) {
  pass_state::with<replay::Recorder>(ctx, [](replay::Recorder& r) noexcept {
    // The start is an index into the recorder's entries: with 5 journalled already it is 5, so the
    // frame's first note is entry 5 counting from 0.
    r.opens.push_back(replay::Open{.start = r.entries.size()});
  });
}

replay::Open close_journal_frame(const gui::Context& ctx) {
  return pass_state::with<replay::Recorder>(ctx, [](replay::Recorder& r) noexcept {
    replay::Open out;
    if (!r.opens.empty()) {
      // Only the frame leaves the stack; the recorder's entries stay.
      out = std::move(r.opens.back());
      r.opens.pop_back();
    }
    return out;
  });
}

}  // namespace tovrin_ui_testing
