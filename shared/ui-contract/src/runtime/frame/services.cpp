/*
 * Holds the services that other code calls during a frame, built on one FrameState per context and
 * one ViewportRecord per viewport. Host input enters through take_input and is copied out by
 * begin_step and the getters; results gather in the state's output until they are taken.
 * begin_step and end_step bracket a pass, and types register functions that run at its start, at
 * its end or when viewports close. Questions about the current pass go to the running record first
 * and fall back to the context.
 */
#include "tovrin_ui_contract/runtime/frame/services.hpp"

#include <gui/context.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_theme/builtins.hpp>
#include <tovrin_theme/resolve.hpp>

#include <algorithm>

#include "tovrin_ui_contract/runtime/access/live.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::runtime::frame {

namespace {

using tovrin_theme::app_sizes::AppSizes;
using tovrin_theme::tokens::size::HitSizes;

// The callbacks given here only touch the state and return; work that needs the context, such as
// reading a pass number, is done before or after the borrow.
template <class F>
auto with_state(const gui::Context& ctx, F&& f) {
  return pass_state::with<FrameState>(ctx, std::forward<F>(f));
}

// The first function registered for a type stays; a repeated call with the same type adds nothing,
// so callers may register on every pass.
template <class Fn>
void insert_once(std::vector<Registered<Fn>>& list, type_id::TypeId type, Fn fn) {
  for (const auto& r : list) {
    if (r.type == type) {
      type_id::check_distinct(r.type, type);
      return;
    }
  }
  list.push_back({type, fn});
}

// Calls the functions registered so far, one at a time, with no borrow held during a call. Lists
// only grow, so an index stays valid; functions registered meanwhile wait for the next round.
template <class Fn, class Call>
void call_registered(const gui::Context& ctx, std::vector<Registered<Fn>> FrameState::*list, Call&& call) {
  const std::size_t n = with_state(ctx, [&](FrameState& f) noexcept { return (f.*list).size(); });
  for (std::size_t i = 0; i < n; ++i) {
    // Looked up anew by index and copied out, because a function that registers another may make
    // the vector reallocate and leave a reference dangling.
    const Fn fn = with_state(ctx, [&](FrameState& f) noexcept { return (f.*list)[i].fn; });
    call(fn);
  }
}

// The pass number of a viewport by the running-pass rule.
std::uint64_t pass_of(const gui::Context& ctx, gui::ViewportId viewport) { return toolkit::pass::pass_nr(ctx, viewport); }

}  // namespace

// Without a running record that names a viewport, the values come from the context and dt is 0.
PassFacts facts(const gui::Context& ctx) {
  if (const auto* r = running_of(ctx); r != nullptr && r->viewport) {
    return {*r->viewport, r->pass, r->frame, r->clock, r->dt};
  }
  const auto viewport = toolkit::pass::current_viewport(ctx);
  return {viewport, pass_of(ctx, viewport), ctx.cumulative_frame_nr_for(viewport), clock(ctx), 0.0};
}

// A running pass supplies its own clock, even if it names no viewport. Otherwise the viewport's
// last pass time is used, or 0 before its first pass.
double clock(const gui::Context& ctx) {
  if (const auto* r = running_of(ctx)) return r->clock;
  return PerViewport<ViewportRecord>::with(ctx, toolkit::pass::current_viewport(ctx),
                                           [](ViewportRecord& v) noexcept { return v.last_clock.value_or(0.0); });
}

// Copies the held events without their arrival times and leaves the record unchanged. If held_pass
// already equals this pass the result is empty, so events merged in the pass are not reported as
// still waiting.
std::vector<gui::Event> held_for(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass) {
  return PerViewport<ViewportRecord>::with(ctx, viewport, [&](ViewportRecord& v) noexcept {
    std::vector<gui::Event> out;
    if (v.held_pass == pass) return out;
    out.reserve(v.held.size());
    for (const auto& held : v.held) out.push_back(held.second);
    return out;
  });
}

void request_repaint(const gui::Context& ctx) { ctx.request_repaint_of(toolkit::pass::current_viewport(ctx)); }

void request_repaint_after(const gui::Context& ctx, double seconds) {
  toolkit::repaint::request_after(ctx, toolkit::pass::current_viewport(ctx), seconds);
}

// The flag is picked up and cleared by ViewportRecord::begin, so it takes effect in the viewport's
// next pass; the repaint request makes sure one comes.
void note_cancelled_press(const gui::Context& ctx) {
  PerViewport<ViewportRecord>::visit(ctx, toolkit::pass::current_viewport(ctx),
                                     [](ViewportRecord& v) noexcept { v.cancelled_press = true; });
  request_repaint(ctx);
}

bool discardable(const gui::Context& ctx) { return ctx.another_pass_fits(); }

// A discard that was requested, or one that layout memory still has pending for this viewport and
// frame, leads to a rerun only while another pass fits.
bool will_rerun(const gui::Context& ctx) {
  if (ctx.discard_requested()) return ctx.another_pass_fits();
  const auto f = facts(ctx);
  return layout_memory::discard_pending(ctx, f.viewport, f.frame) && ctx.another_pass_fits();
}

void register_prune(const gui::Context& ctx, type_id::TypeId type, PruneFn fn) {
  with_state(ctx, [&](FrameState& f) noexcept { insert_once(f.prune_fns, type, fn); });
}

void register_begin_hook(const gui::Context& ctx, type_id::TypeId type, HookFn fn) {
  with_state(ctx, [&](FrameState& f) noexcept { insert_once(f.begin_hooks, type, fn); });
}

void register_end_sweep(const gui::Context& ctx, type_id::TypeId type, HookFn fn) {
  with_state(ctx, [&](FrameState& f) noexcept { insert_once(f.end_sweeps, type, fn); });
}

// Each registered store gets the list of live viewports and can drop what belongs to the others.
void prune_closed(const gui::Context& ctx, std::span<const gui::ViewportId> live) {
  call_registered(ctx, &FrameState::prune_fns, [&](PruneFn fn) { fn(ctx, live); });
}

void run_begin_hooks(const gui::Context& ctx) {
  call_registered(ctx, &FrameState::begin_hooks, [&](HookFn fn) { fn(ctx); });
}

void run_end_sweeps(const gui::Context& ctx) {
  call_registered(ctx, &FrameState::end_sweeps, [&](HookFn fn) { fn(ctx); });
}

void set_frame_layers(const gui::Context& ctx, HookFn fn) {
  with_state(ctx, [&](FrameState& f) noexcept { f.frame_layers = fn; });
}

HookFn frame_layers(const gui::Context& ctx) {
  return with_state(ctx, [](FrameState& f) noexcept { return f.frame_layers; });
}

void announce(const gui::Context& ctx, std::string text) {
  // Read out through the viewport's live status node; the host may read the queue too.
  access::live::announce(ctx, text, false);
  // The text is moved only here, after the live node has been given it.
  with_state(ctx, [&](FrameState& f) noexcept { f.output.announcements.push_back(std::move(text)); });
}

// Goes into the output for the host, unlike queue_toggle, which keeps its entry in the runtime's
// own pending list.
void request_chrome_toggle(const gui::Context& ctx, gui::ViewportId viewport, ChromeKind kind) {
  with_state(ctx, [&](FrameState& f) noexcept { f.output.chrome_toggles.push_back({viewport, kind}); });
}

void note_removed_gesture(const gui::Context& ctx, gui::Id widget) {
  with_state(ctx, [&](FrameState& f) noexcept { f.output.removed_gestures.push_back(widget); });
}

void note_outer_edit(const gui::Context& ctx, OuterEdit edit) {
  with_state(ctx, [&](FrameState& f) noexcept { f.output.outer_edits.push_back(std::move(edit)); });
}

void refuse(const gui::Context& ctx) {
  with_state(ctx, [](FrameState& f) noexcept { f.output.refused = true; });
}

void queue_toggle(const gui::Context& ctx, gui::ViewportId viewport, ChromeKind kind) {
  const std::uint64_t pass = pass_of(ctx, viewport);
  with_state(ctx, [&](FrameState& f) noexcept {
    // Toggles of this viewport queued two or more passes ago are stale.
    std::erase_if(f.pending_toggles, [&](const PendingToggle& t) { return t.viewport == viewport && t.pass + 2 <= pass; });
    f.pending_toggles.push_back({std::nullopt, viewport, pass, kind});
  });
}

// Picks the shell with the highest order in the viewport; on a tie the later entry wins because of
// the >=. The pointer is used only inside the borrow.
std::optional<gui::Id> shell_root(const gui::Context& ctx, gui::ViewportId viewport) {
  return with_state(ctx, [&](FrameState& f) noexcept {
    const ShellRecord* newest = nullptr;
    for (const auto& s : f.shells) {
      if (s.viewport == viewport && (newest == nullptr || s.order >= newest->order)) newest = &s;
    }
    return newest != nullptr ? std::optional(newest->root) : std::nullopt;
  });
}

// Empty until the first take_input; root_input and effective_mode follow the same rule.
std::optional<WindowInput> window_input(const gui::Context& ctx) {
  return with_state(ctx, [](FrameState& f) noexcept {
    return f.input ? std::optional(f.input->window) : std::nullopt;
  });
}

std::optional<RootInput> root_input(const gui::Context& ctx) {
  return with_state(ctx, [](FrameState& f) noexcept -> std::optional<RootInput> {
    if (!f.input) return std::nullopt;
    const auto& root = f.input->root;
    return RootInput{root.scale[0], root.scale[1], root.code_pages[0], root.code_pages[1], root.fold_legacy_pinch};
  });
}

std::optional<env::root::RootEnv> effective_mode(const gui::Context& ctx) {
  return with_state(ctx, [](FrameState& f) noexcept {
    return f.input ? std::optional(f.input->root) : std::nullopt;
  });
}

std::optional<std::pair<gui::ViewportId, std::uint64_t>> app_modal(const gui::Context& ctx) {
  return with_state(ctx, [](FrameState& f) noexcept { return f.app_modal; });
}

bool in_pass(const gui::Context& ctx) {
  return with_state(ctx, [](FrameState& f) noexcept { return f.pass_depth != 0; });
}

// Sets the root pass number that take_input compares against, without opening a step.
void seed_hooked_passes(const gui::Context& ctx, std::uint64_t pass) {
  with_state(ctx, [&](FrameState& f) noexcept { f.hooked_pass = pass; });
}

// Stores the input and tells whether the root pass is the one expected next. After begin_step saw
// root pass 7, hooked_pass is 8, so a call with 8 returns true and one with 9 returns false, since
// a root pass went by without a begin step.
bool take_input(const gui::Context& ctx, FrameInput input, std::uint64_t root_pass) {
  // Copied out because the input is moved into the state at the end. It must point to an object
  // whenever it differs from the cached one, as it is dereferenced then.
  auto sizes = input.root.app_sizes;
  const bool same_sizes = with_state(ctx, [&](FrameState& f) noexcept {
    return f.hit_cache && f.hit_cache->first == sizes;
  });
  // Resolving a theme takes a while: it runs with no borrow held, and only for a new object.
  std::optional<HitSizes> hit;
  if (!same_sizes) hit = resolved_default(*sizes).size.hit;
  std::optional<std::uint64_t> root_frame;
  // The frame number is recorded only when the modal viewport changes. A modal first given at
  // frame 40 and given again at 41 keeps 40; after an input without a modal the next one counts as
  // new.
  const bool new_modal = input.app_modal && with_state(ctx, [&](FrameState& f) noexcept {
                           return !f.app_modal || f.app_modal->first != *input.app_modal;
                         });
  if (new_modal) root_frame = ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT);
  return with_state(ctx, [&](FrameState& f) noexcept {
    if (hit) f.hit_cache.emplace(std::move(sizes), *hit);
    if (!input.app_modal) {
      f.app_modal.reset();
    } else if (root_frame) {
      f.app_modal.emplace(*input.app_modal, *root_frame);
    }
    f.input = std::move(input);
    return root_pass == f.hooked_pass;
  });
}

// Raises the depth that in_pass reads, so each call needs a matching end_step. Given a root pass,
// it also moves hooked_pass one past it; other viewports pass none and leave it alone.
std::optional<FrameInput> begin_step(const gui::Context& ctx, std::optional<std::uint64_t> root_pass) {
  return with_state(ctx, [&](FrameState& f) noexcept {
    f.pass_depth += 1;
    if (root_pass) f.hooked_pass = *root_pass + 1;
    return f.input;
  });
}

void end_step(const gui::Context& ctx) {
  with_state(ctx, [](FrameState& f) noexcept {
    // The check keeps the depth at 0 when no step is open.
    if (f.pass_depth > 0) f.pass_depth -= 1;
  });
}

// Before the first input there is no cache, so each call resolves the theme with default sizes;
// that happens after the borrow has ended.
HitSizes frame_hit(const gui::Context& ctx) {
  auto cached = with_state(ctx, [](FrameState& f) noexcept {
    return f.hit_cache ? std::optional(f.hit_cache->second) : std::nullopt;
  });
  if (cached) return *cached;
  return resolved_default(AppSizes{}).size.hit;
}

// Resolves the preferred built-in theme with the given sizes. If its id is not in the list the
// first theme stands in, and an empty list is fatal because front() would have nothing to return.
tovrin_theme::tokens::Tokens resolved_default(const AppSizes& sizes) {
  const auto& themes = *tovrin_theme::builtins::BUILTINS;
  if (themes.empty()) tovrin_log::fatal("tovrin_ui_contract::runtime::frame", "there are no built-in themes");
  auto it = std::find_if(themes.begin(), themes.end(), [](const auto& t) { return t.id.text() == "tovrin.palevo"; });
  const auto& theme = it != themes.end() ? *it : themes.front();
  return tovrin_theme::resolve::resolve_core(theme, {}, std::nullopt, sizes).first.tokens;
}

}  // namespace tovrin_ui_contract::runtime::frame
