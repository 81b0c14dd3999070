#pragma once
// Frame services: the pass facts and clock, repaints, the rerun and discard tests, hooks and prune
// functions kept by type, the queues that end in the host's frame output, toggles and shells, and
// the frame state's side of the host input.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_theme::tokens {
struct Tokens;
}  // namespace tovrin_theme::tokens

namespace tovrin_ui_contract::runtime::frame {

struct PassFacts {
  gui::ViewportId viewport{};
  std::uint64_t pass = 0;
  std::uint64_t frame = 0;
  double clock = 0.0;
  double dt = 0.0;
  friend bool operator==(const PassFacts&, const PassFacts&) = default;
};

// The running record's facts, else those of the current viewport with `dt` 0.
PassFacts facts(const gui::Context& ctx);
// The running pass's clock, else the current viewport's last pass clock, else 0.
double clock(const gui::Context& ctx);
// A copy of the events held for the viewport, none when they were taken for this pass already.
std::vector<gui::Event> held_for(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass);

// ---- Repaints ----

void request_repaint(const gui::Context& ctx);
void request_repaint_after(const gui::Context& ctx, double seconds);
// Marks the current viewport's press as cancelled (the next pass stops the toolkit's drag) and repaints.
void note_cancelled_press(const gui::Context& ctx);

// ---- Rerun and discard tests ----

// Whether the toolkit may still run another pass of this frame.
bool discardable(const gui::Context& ctx);
// Whether this pass will be run again: a discard was asked of the toolkit, or layout memory wants
// one, and another pass fits in the frame.
bool will_rerun(const gui::Context& ctx);

// ---- Hooks and pruning, kept once per type in registration order ----

void register_prune(const gui::Context& ctx, type_id::TypeId type, PruneFn fn);
void register_begin_hook(const gui::Context& ctx, type_id::TypeId type, HookFn fn);
void register_end_sweep(const gui::Context& ctx, type_id::TypeId type, HookFn fn);
// Calls every prune function with the live viewports; none runs while the state is borrowed.
void prune_closed(const gui::Context& ctx, std::span<const gui::ViewportId> live);
void run_begin_hooks(const gui::Context& ctx);
void run_end_sweeps(const gui::Context& ctx);
void set_frame_layers(const gui::Context& ctx, HookFn fn);
HookFn frame_layers(const gui::Context& ctx);

// ---- Output queues ----

void announce(const gui::Context& ctx, std::string text);
void request_chrome_toggle(const gui::Context& ctx, gui::ViewportId viewport, ChromeKind kind);
void note_removed_gesture(const gui::Context& ctx, gui::Id widget);
void note_outer_edit(const gui::Context& ctx, OuterEdit edit);
void refuse(const gui::Context& ctx);

// ---- Toggles and shells ----

void queue_toggle(const gui::Context& ctx, gui::ViewportId viewport, ChromeKind kind);
// The root of the viewport's newest shell record; a later record wins a tie.
std::optional<gui::Id> shell_root(const gui::Context& ctx, gui::ViewportId viewport);

// ---- Input, modal and passes ----

std::optional<WindowInput> window_input(const gui::Context& ctx);
std::optional<RootInput> root_input(const gui::Context& ctx);
// A copy of the current input's root environment.
std::optional<env::root::RootEnv> effective_mode(const gui::Context& ctx);
std::optional<std::pair<gui::ViewportId, std::uint64_t>> app_modal(const gui::Context& ctx);
bool in_pass(const gui::Context& ctx);
void seed_hooked_passes(const gui::Context& ctx, std::uint64_t pass);

// The frame state's side of the host input: refreshes the hit sizes when the application sizes
// are another object, remembers the modal viewport, keeps the input. True when `root_pass` is the
// pass the input was expected for.
bool take_input(const gui::Context& ctx, FrameInput input, std::uint64_t root_pass);

// The frame state's step at the beginning of a pass (`root_pass` for passes of the root viewport):
// counts the pass and hands back a copy of the input.
std::optional<FrameInput> begin_step(const gui::Context& ctx, std::optional<std::uint64_t> root_pass);
// The last thing end pass does with the frame state.
void end_step(const gui::Context& ctx);

// ---- Sizes ----

tovrin_theme::tokens::size::HitSizes frame_hit(const gui::Context& ctx);
// The built-in default theme resolved with the application sizes; an empty built-in list is fatal.
tovrin_theme::tokens::Tokens resolved_default(const tovrin_theme::app_sizes::AppSizes& sizes);

}  // namespace tovrin_ui_contract::runtime::frame
