/*
 * Holds the GUI state behind one reader-writer lock and turns raw input into drawable output, pass
 * by pass. A frame starts in run: begin_pass folds the input into the viewport's state, the ui
 * callback paints and files requests, and end_pass sorts what was painted and tells whether a
 * discard request earns another pass. Passes sit on a viewport stack, so begin_pass and end_pass
 * must pair up and nest. The lock is not re-entrant, so plug-in hooks, the repaint callback and
 * storage calls run with it released and may use the context themselves. Input buffers are
 * recycled through thread-local lists.
 */
#include "gui/context.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include <tovrin_log/log.hpp>
#include <tovrin_notation/notation.hpp>

#include "gui/spare_input.hpp"
#include "gui/storage.hpp"
#include "interact_internal.hpp"

namespace gui {

namespace {

const tovrin_log::Logger CONTEXT_LOG{"gui::context"};

// Bounds for the zoom that is applied, whether it came from set_zoom_factor or from the keyboard;
// both go through clamp_zoom.
constexpr float MIN_ZOOM = 0.2F;
constexpr float MAX_ZOOM = 5.0F;
constexpr float KEYBOARD_ZOOM_STEP = 1.1F;

// Rerun inputs kept between runs on this thread: filling one copies the platform's viewports over
// the nodes it already has, so a steady frame allocates nothing for it. A run inside a pass takes
// another one.
thread_local std::vector<RawInput> kept_rerun_inputs;

// Inputs passes consumed, for the next inputs to write over; a few suffice for a frame of a few
// viewports and its reruns.
constexpr std::size_t SPARE_INPUTS = 8;
thread_local std::vector<RawInput> spare_inputs;

// The contexts whose lock this thread holds: taking it again would deadlock, so it stops instead.
// Every access to a context notes its lock here, so they sit in a fixed row that needs no set-up
// on the thread; locks nested deeper than the row are counted, not checked.
struct HeldLocks {
  static constexpr std::size_t ROW = 16;
  std::array<const void*, ROW> row{};
  std::size_t count = 0;     // in the row
  std::size_t unnoted = 0;   // held beyond it
};
constinit thread_local HeldLocks held_locks;

// Called before the mutex is touched, so a second lock on the same context ends in a fatal message
// instead of a silent hang. Only the first count slots are searched, since the slots after them
// may hold stale pointers.
void note_lock(const void* impl) {
  HeldLocks& h = held_locks;
  const auto held = h.row.begin() + static_cast<std::ptrdiff_t>(h.count);
  if (std::find(h.row.begin(), held, impl) != held) {
    tovrin_log::fatal("gui::context", "the context lock is already held by this thread (it is not re-entrant)");
  }
  if (h.count < HeldLocks::ROW) h.row[h.count++] = impl;
  else ++h.unnoted;
}

// Undoes one note_lock for this context. Locks may be given back in a different order than they
// were taken.
void note_unlock(const void* impl) {
  HeldLocks& h = held_locks;
  const auto held = h.row.begin() + static_cast<std::ptrdiff_t>(h.count);
  // Mostly the last taken, given back first.
  const auto it = std::find(std::make_reverse_iterator(held), h.row.rend(), impl);
  // Not in the row means the lock was taken while the row was full, so only the counter knows of
  // it.
  if (it == h.row.rend()) {
    if (h.unnoted > 0) --h.unnoted;
    return;
  }
  // Closes the gap by moving the later entries down one slot: with A, B, C held, releasing B
  // copies C into slot 1 and leaves a count of 2. The search ran backwards, so it.base() points
  // just past the entry found.
  std::copy(it.base(), held, std::prev(it.base()));
  --h.count;
}

// NaN and infinities become 1.0, because std::clamp would hand a NaN straight through. Finite
// values are pulled into range: 9.0 gives 5.0 and 0.01 gives 0.2.
float clamp_zoom(float z) { return std::isfinite(z) ? std::clamp(z, MIN_ZOOM, MAX_ZOOM) : 1.0F; }

}  // namespace

// Turns seconds into a count of nanoseconds: 0.25 becomes 250000000. NaN, zero and negative values
// mean no delay at all, while infinity falls through to NEVER below.
Duration delay_from_secs(double seconds) {
  if (std::isnan(seconds) || seconds <= 0.0) return Duration::zero();
  const double ns = seconds * 1e9;
  // Below the largest count with room to round; anything longer never comes anyway.
  if (!(ns < 9.2e18)) return NEVER;
  return Duration(static_cast<Duration::rep>(std::llround(ns)));
}

// Returns null for an id without an entry, so callers holding only the shared lock need a fallback
// of their own. The pointer is good only while the lock is held, as begin_pass can erase entries.
const ViewportState* ContextState::find_viewport(ViewportId id) const {
  auto it = viewports.find(id);
  return it == viewports.end() ? nullptr : &it->second;
}

const InputState& ContextState::input() const {
  // Stands in when the current viewport has no entry yet, so the returned reference is valid even
  // before the first pass.
  static const InputState EMPTY;
  const auto* vs = find_viewport(viewport_id());
  return vs != nullptr ? vs->input : EMPTY;
}

float ContextState::pixels_per_point() const {
  const auto* vs = find_viewport(viewport_id());
  // Without a viewport there is no native scale to multiply by, so the zoom alone is the answer,
  // as if the native scale were 1.
  return vs != nullptr ? vs->input.pixels_per_point : zoom_factor;
}

struct Context::Impl {
  mutable std::shared_mutex mutex;
  ContextState state;
  Clock clock;
  // `state.viewport_id()` and `state.pixels_per_point()`, read without the lock: widgets ask for
  // them many times a pass. They move only when a pass begins or ends (the viewport stack, its
  // input and the zoom change there alone), and both refresh them under the write lock.
  std::atomic<ViewportId> viewport_id{ViewportId::ROOT};
  std::atomic<float> pixels_per_point{1.0F};

  // Must run under the write lock, after the viewport stack or the current input has changed.
  // Skipping it would leave the lock-free getters answering for the previous viewport.
  void refresh_current(const ContextState& s) {
    viewport_id.store(s.viewport_id(), std::memory_order_release);
    pixels_per_point.store(s.pixels_per_point(), std::memory_order_release);
  }

  // Separate from the state mutex, so the callback can be fetched or replaced without waiting for
  // a reader or writer of the state.
  std::mutex callback_mutex;
  std::shared_ptr<const std::function<void(const RepaintRequest&)>> repaint_callback;
};

Context::ReadGuard::ReadGuard(const Context& ctx) : impl_(*ctx.impl_) {
  // Noted even for shared access: locking a std::shared_mutex again on a thread that already owns
  // it, in either mode, is undefined behaviour.
  note_lock(&impl_);
  impl_.mutex.lock_shared();
}
Context::ReadGuard::~ReadGuard() {
  impl_.mutex.unlock_shared();
  note_unlock(&impl_);
}
const ContextState& Context::ReadGuard::state() const { return impl_.state; }

Context::WriteGuard::WriteGuard(const Context& ctx) : impl_(*ctx.impl_) {
  // The note comes first, because once the thread blocks on a mutex it holds itself, no check
  // could run any more.
  note_lock(&impl_);
  impl_.mutex.lock();
}
Context::WriteGuard::~WriteGuard() {
  impl_.mutex.unlock();
  note_unlock(&impl_);
}
ContextState& Context::WriteGuard::state() const { return impl_.state; }

Context::Context(Clock clock) : impl_(std::make_shared<Impl>()) {
  // An empty clock falls back to the steady clock. Passing one in lets the caller decide what time
  // repaint deadlines are measured against.
  impl_->clock = clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); });
}

// ---- Plug-ins ----

bool Context::add_plugin(std::shared_ptr<Plugin> plugin) const {
  if (!plugin) return false;
  // At most one plug-in of a dynamic type is accepted. The check and the insertion share one write
  // lock, so two threads adding the same type cannot both succeed.
  const bool added = write([&](ContextState& s) {
    const auto& type = typeid(*plugin);
    for (const auto& p : *s.plugins) {
      if (typeid(*p) == type) return false;
    }
    // The list is copied and replaced, never changed in place. Snapshots handed out earlier keep
    // their own list, so a hook that adds a plug-in does not upset the loop that is calling it.
    auto more = std::make_shared<std::vector<std::shared_ptr<Plugin>>>(*s.plugins);
    more->push_back(plugin);
    s.plugins = std::move(more);
    return true;
  });
  // Runs after the lock is released, so setup can call back into the context. Other threads may
  // already find the plug-in in the list by then.
  if (added) plugin->setup(*this);
  return added;
}

std::shared_ptr<Plugin> Context::find_plugin(const std::type_info& type) const {
  return read([&](const ContextState& s) -> std::shared_ptr<Plugin> {
    for (const auto& p : *s.plugins) {
      // Compares the exact dynamic type: asking for a base class does not find a plug-in of a
      // derived class.
      if (typeid(*p) == type) return p;
    }
    return nullptr;
  });
}

std::vector<std::string> Context::plugin_names() const {
  return read([](const ContextState& s) {
    std::vector<std::string> names;
    for (const auto& p : *s.plugins) names.emplace_back(p->debug_name());
    return names;
  });
}

// Lets the hooks be called without the lock. The shared pointer keeps the list and its plug-ins
// alive for as long as the caller iterates.
std::shared_ptr<const std::vector<std::shared_ptr<Plugin>>> Context::plugins_snapshot() const {
  return read([](const ContextState& s) { return s.plugins; });
}

// ---- Frames and passes ----

FullOutput Context::run(RawInput input, const std::function<void(const Context&)>& ui) const {
  // Runs passes until end_pass reports that no further one is wanted. The kept input is taken out
  // of the list for the duration, so a nested run on this thread finds a different one or starts
  // with an empty one.
  RawInput rerun_input;
  if (!kept_rerun_inputs.empty()) {
    rerun_input = std::move(kept_rerun_inputs.back());
    kept_rerun_inputs.pop_back();
  }
  // Has to happen before the first pass, which moves the original input away.
  input.for_rerun_into(rerun_input);
  FullOutput output;
  bool first = true;
  bool rerun = true;
  while (rerun) {
    if (first) {
      begin_pass(std::move(input));
    } else {
      // The rerun input is copied again for each rerun, since begin_pass consumes what it is given
      // and a further rerun may follow.
      RawInput again = take_spare_input();
      rerun_input.for_rerun_into(again);
      begin_pass(std::move(again));
    }
    if (ui) ui(*this);
    FullOutput pass = end_pass(&rerun);
    if (first) {
      output = std::move(pass);
      first = false;
    } else {
      // Outputs of later passes are merged into the first one, so the caller gets a single output
      // per run.
      output.append(std::move(pass));
    }
  }
  kept_rerun_inputs.push_back(std::move(rerun_input));
  return output;
}

void Context::begin_pass(RawInput input) const {
  // Opens a pass in three steps: requests are filtered under the lock, the input hooks run without
  // it, and then the viewport is updated under one write lock. The hooks can therefore still alter
  // the input before any of it reaches the state.
  auto now = impl_->clock();
  // Accessibility requests are checked against the sent tree before any plug-in sees them and again
  // after each hook (a bridge hands its requests in through one), so that no later plug-in reads
  // further into a batch than its first request that acts.
  bool requests_wait = false;
  // This frame is the repaint that was due; one an input hook asks for (input it held back for
  // the next pass) must outlive it.
  write([&](ContextState& s) {
    auto& vs = s.viewport(input.viewport_id);
    // Only the first pass of a frame clears the deadline. During a rerun, in_frame is still set,
    // so a repaint asked for by the pass before it survives.
    if (!vs.in_frame && vs.repaint_at && *vs.repaint_at <= now) vs.repaint_at.reset();
    access::take_carried(s.access, input);
    requests_wait = access::filter_requests(s.access, input);
  });
  const auto has_requests = [&] {
    return std::any_of(input.events.begin(), input.events.end(),
                       [](const Event& e) { return std::holds_alternative<event::AccessibilityAction>(e); });
  };
  const auto plugins = plugins_snapshot();
  for (const auto& plugin : *plugins) {
    plugin->input_hook(*this, input);
    if (has_requests()) write([&](ContextState& s) { requests_wait = access::filter_requests(s.access, input); });
  }
  // Read again because the hooks may have taken time, and repaint deadlines set below should be
  // measured from here.
  now = impl_->clock();

  write([&](ContextState& s) {
    // The one place where a new zoom takes effect, so the scale never changes in the middle of a
    // pass. The exchange empties the pending slot, which lets the shortcuts below file a new
    // change for the next pass.
    if (s.pending_zoom) s.zoom_factor = clamp_zoom(*std::exchange(s.pending_zoom, std::nullopt));
    const ViewportId id = input.viewport_id;

    // A root pass that lists the platform's viewports forgets the ones that are gone.
    if (id == ViewportId::ROOT && !input.viewports.empty()) {
      std::erase_if(s.viewports, [&](const auto& entry) {
        // The root stays in any case, and so does a viewport on the stack: its pass is still under
        // way and end_pass will need its entry.
        return entry.first != ViewportId::ROOT && !input.viewports.contains(entry.first) &&
               std::find(s.viewport_stack.begin(), s.viewport_stack.end(), entry.first) == s.viewport_stack.end();
      });
    }

    auto& vs = s.viewport(id);
    // A rerun finds in_frame set and keeps its count of completed passes, which end_pass compares
    // with the limit.
    if (!vs.in_frame) {
      vs.in_frame = true;
      vs.num_completed_passes = 0;
    }
    // Output and commands given between passes (a copy asked by the platform side, a command from
    // another viewport's pass) belong to this pass's output; only shapes start afresh.
    vs.discard_reasons.clear();
    vs.painted.clear();
    float native = 1.0F;
    if (const auto* info = input.viewport()) {
      vs.parent = info->parent;
      // A scale that is NaN, infinite, zero, subnormal or negative is ignored and 1.0 is used, as
      // the result becomes the viewport's pixels per point.
      if (info->native_pixels_per_point && std::isnormal(*info->native_pixels_per_point) &&
          *info->native_pixels_per_point > 0.0F) {
        native = *info->native_pixels_per_point;
      }
    }
    // Native scale times zoom is the scale of the pass: 2.0 and 1.5 give 3 pixels per point. The
    // new state is built from the old one, so what the viewport knew of earlier input can carry
    // over.
    vs.input = std::move(vs.input).next(input, native * s.zoom_factor, s.options.input);
    s.viewport_stack.push_back(id);
    access::begin_pass(s.access, id, input.viewport() != nullptr ? input.viewport()->title : std::nullopt);

    if (s.options.zoom_with_keyboard) {
      float zoom = s.pending_zoom.value_or(s.zoom_factor);
      const auto before = zoom;
      // Plus and Equals are both counted, with and without shift, because keyboard layouts differ
      // in how they reach the plus sign. Each press is one step, so two presses take 1.0 to about
      // 1.21. Consuming the keys here keeps them from the widgets.
      for (std::size_t n = vs.input.count_and_consume_key(Modifiers::command_only(), Key::Plus) +
                           vs.input.count_and_consume_key(Modifiers::command_only(), Key::Equals) +
                           vs.input.count_and_consume_key({.shift = true, .command = true}, Key::Plus) +
                           vs.input.count_and_consume_key({.shift = true, .command = true}, Key::Equals);
           n > 0; --n) {
        zoom *= KEYBOARD_ZOOM_STEP;
      }
      for (std::size_t n = vs.input.count_and_consume_key(Modifiers::command_only(), Key::Minus); n > 0; --n) {
        zoom /= KEYBOARD_ZOOM_STEP;
      }
      // Checked last, so a reset wins over zoom steps that arrived in the same input.
      if (vs.input.count_and_consume_key(Modifiers::command_only(), Key::Num0) > 0) zoom = 1.0F;
      // Filed for the next pass; this one keeps the scale its input was built with. From 4.8 one
      // step up gives 5.28, which is stored as 5.0.
      if (zoom != before) s.pending_zoom = clamp_zoom(zoom);
    }
    for (const auto& shortcut : s.options.quit_shortcuts) {
      if (vs.input.consume_shortcut(shortcut)) {
        // The close goes to the root even when the shortcut was pressed in another viewport, so it
        // leaves with the root's next output.
        s.viewport(ViewportId::ROOT).commands.emplace_back(viewport_command::Close{});
      }
    }
    detail::begin_interaction(s, id);
    // What a request changes is often decided after the widget was drawn: the next pass shows it,
    // and tells the platform. The requests of a batch held back for the next pass need it soon too.
    if (access::route_requests(s, id) || requests_wait) vs.repaint_at = now;
    // Comes once the stack and the input are both updated and before the lock is released, so the
    // hooks and the ui callback see this pass's viewport and scale.
    impl_->refresh_current(s);
  });

  // A fresh snapshot, so a plug-in added by an input hook already takes part here.
  const auto begin_plugins = plugins_snapshot();
  for (const auto& plugin : *begin_plugins) plugin->on_begin_pass(*this);
  give_back_input(std::move(input));
}

FullOutput Context::end_pass(bool* rerun) const {
  // These hooks run while the pass is still on the stack, so what they paint or request lands in
  // this pass's output.
  const auto plugins = plugins_snapshot();
  for (const auto& plugin : *plugins) plugin->on_end_pass(*this);

  bool again = false;
  bool repaint_after_cut_short = false;
  const auto now = impl_->clock();
  ViewportId id;
  FullOutput out = write([&](ContextState& s) {
    if (s.viewport_stack.empty()) {
      tovrin_log::fatal("gui::context", "end_pass without a pass under way");
    }
    id = s.viewport_stack.back();
    s.viewport_stack.pop_back();
    // For a pass nested inside another, popping makes the outer viewport current again, and the
    // lock-free getters must follow.
    impl_->refresh_current(s);
    auto& vs = s.viewport(id);

    FullOutput o;
    o.platform_output = std::move(vs.output);
    vs.output = {};
    // This number keeps growing over the viewport's lifetime and counts reruns too; the one below
    // starts from zero with each frame.
    vs.pass_nr += 1;
    vs.num_completed_passes += 1;
    o.platform_output.num_completed_passes = vs.num_completed_passes;
    o.platform_output.request_discard_reasons.reserve(vs.discard_reasons.size());
    // The reasons are read here but not cleared: the rerun decision further down needs them, and
    // the next begin_pass empties the list.
    for (const auto& reason : vs.discard_reasons) {
      o.platform_output.request_discard_reasons.emplace_back(
          std::visit([](const auto& text) { return std::string_view(text); }, reason));
    }
    o.textures_delta = s.textures->write([](TextureManager& m) { return m.take_delta(); });
    o.pixels_per_point = vs.input.pixels_per_point;

    // Layers: by order, then by the viewport's drawing order (sublayers over their parents).
    vs.areas.drawing_order_into(vs.drawing_order, vs.drawing_roots);
    // Ranked in kept storage and moved out in rank order: std::stable_sort would allocate a buffer
    // every pass.
    const auto& order = vs.drawing_order;
    vs.painted_ranks.clear();
    for (std::size_t i = 0; i < vs.painted.size(); ++i) {
      const LayerId layer = vs.painted[i].layer;
      // A layer missing from the drawing order gets the position one past the end, so with five
      // listed layers it ranks as 5. The index i leads back to the painted entry once the ranks
      // are sorted.
      const auto it = std::find(order.begin(), order.end(), layer);
      vs.painted_ranks.push_back({layer.order, static_cast<std::size_t>(it - order.begin()), i});
    }
    std::sort(vs.painted_ranks.begin(), vs.painted_ranks.end());
    o.layers.reserve(vs.painted.size());
    for (const PaintedRank& r : vs.painted_ranks) {
      LayerShapes& l = o.layers.emplace_back(std::move(vs.painted[r.painted]));
      // Attached at the end of the pass, so a transform set after painting still applies to shapes
      // painted earlier.
      l.transform = vs.areas.transform(l.layer);
    }
    vs.painted.clear();
    // A keyboard focus move shows in the next pass.
    if (detail::end_interaction(s, id, o) && !(vs.repaint_at && *vs.repaint_at <= now)) vs.repaint_at = now;
    access::hold_behind_modal(s, id);
    o.platform_output.accessibility_update = access::end_pass(s.access, id, s.memory.focus[id].focused());
    if (access::settle_requests(s, id, o.platform_output.accessibility_update)) vs.repaint_at = now;
    // The order carries over to the next pass; layers shown in neither pass are forgotten.
    vs.areas.end_pass();

    // With max_passes at 2, a discard in the first pass gives 1 < 2 and a rerun, and one in the
    // second gives 2 < 2 and stops. The lower bound of 1 makes a setting of 0 behave like 1.
    // will_discard and another_pass_fits predict this test and must change along with it.
    again = !vs.discard_reasons.empty() && vs.num_completed_passes < std::max<std::uint32_t>(s.options.max_passes, 1);
    ViewportOutput vo;
    vo.parent = vs.parent;
    vo.viewport_class = vs.viewport_class;
    vo.builder = vs.builder;
    vo.commands = std::move(vs.commands);
    // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly
    // before new commands are queued.
    vs.commands.clear();
    // Only the last pass closes the frame. Until then in_frame stays set, the frame number stands
    // still and no repaint delay is reported.
    if (!again) {
      vs.in_frame = false;
      vs.frame_nr += 1;
      // Overdue deadlines give a negative difference, reported as zero.
      if (vs.repaint_at) vo.repaint_delay = std::max(Duration::zero(), std::chrono::duration_cast<Duration>(*vs.repaint_at - now));
      repaint_after_cut_short = !vs.discard_reasons.empty();
    }
    o.viewport_output.emplace(id, std::move(vo));
    return o;
  });

  // A pass that wanted a rerun the frame had no room for is stale: draw again soon.
  if (repaint_after_cut_short) {
    // Outside the write lock above, because this call takes the lock itself and may invoke the
    // repaint callback.
    request_repaint_of(id);
    // The delay in this output was computed before the repaint was requested, so it is corrected
    // by hand.
    out.viewport_output[id].repaint_delay = Duration::zero();
  }
  const auto output_plugins = plugins_snapshot();
  // Runs for reruns as well, on the output of the single pass, before run merges it with the
  // earlier ones.
  for (const auto& plugin : *output_plugins) plugin->output_hook(*this, out);
  if (rerun != nullptr) *rerun = again;
  return out;
}

// Counts finished passes, reruns included, whereas the frame number below moves once per frame.
// Both give 0 for an unknown viewport.
std::uint64_t Context::cumulative_pass_nr_for(ViewportId viewport) const {
  return read([&](const ContextState& s) {
    const auto* vs = s.find_viewport(viewport);
    return vs != nullptr ? vs->pass_nr : 0;
  });
}

std::uint64_t Context::cumulative_frame_nr_for(ViewportId viewport) const {
  return read([&](const ContextState& s) {
    const auto* vs = s.find_viewport(viewport);
    return vs != nullptr ? vs->frame_nr : 0;
  });
}

std::uint32_t Context::current_pass_index() const {
  return read([](const ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    // The first pass of a frame gives 0 and its first rerun 1. Between frames the stored count
    // still holds the last frame's total, hence the in_frame test.
    return vs != nullptr && vs->in_frame ? vs->num_completed_passes : 0U;
  });
}

// Only records the wish: the current pass runs on to its end, and end_pass decides whether a rerun
// follows.
void Context::request_discard(std::string reason) const {
  write([&](ContextState& s) { s.viewport().discard_reasons.emplace_back(std::move(reason)); });
}

void Context::request_discard(StaticText reason) const {
  write([&](ContextState& s) { s.viewport().discard_reasons.emplace_back(reason.text); });
}

bool Context::discard_requested() const {
  return read([](const ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    // True even when the frame has no room for another pass; will_discard also takes the limit
    // into account.
    return vs != nullptr && !vs->discard_reasons.empty();
  });
}

bool Context::will_discard() const {
  return read([](const ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr || vs->discard_reasons.empty()) return false;
    // The pass under way is not counted until end_pass, so one is added: with a limit of 2 this
    // holds in the first pass (1 < 2) and not in the second.
    return vs->num_completed_passes + 1 < std::max<std::uint32_t>(s.options.max_passes, 1);
  });
}

bool Context::another_pass_fits() const {
  return read([](const ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    const std::uint32_t completed = vs != nullptr && vs->in_frame ? vs->num_completed_passes : 0U;
    return completed + 1 < std::max<std::uint32_t>(s.options.max_passes, 1);
  });
}

// ---- Repaint ----

void Context::request_repaint() const { request_repaint_after_for(Duration::zero(), viewport_id()); }
void Context::request_repaint_of(ViewportId viewport) const { request_repaint_after_for(Duration::zero(), viewport); }
void Context::request_repaint_after(Duration delay) const { request_repaint_after_for(delay, viewport_id()); }

void Context::request_repaint_after_for(Duration delay, ViewportId viewport) const {
  // Negative delays count as due at once.
  delay = std::max(delay, Duration::zero());
  const auto now = impl_->clock();
  // A delay too long for the clock is one that never comes.
  if (delay >= std::chrono::duration_cast<Duration>(std::chrono::steady_clock::time_point::max() - now)) return;
  const auto at = now + delay;
  std::optional<RepaintRequest> wake = write([&](ContextState& s) -> std::optional<RepaintRequest> {
    auto& vs = s.viewport(viewport);
    // The earliest deadline wins. With a repaint due in 100 ms, a request for 500 ms changes
    // nothing and wakes nobody, while one for 20 ms moves the deadline and notifies.
    if (vs.repaint_at && *vs.repaint_at <= at) return std::nullopt;
    vs.repaint_at = at;
    return RepaintRequest{viewport, delay, vs.pass_nr};
  });
  // Called with the state lock released, so the callback may read the context or request another
  // repaint.
  if (wake) notify_repaint(*wake);
}

Duration Context::repaint_delay(ViewportId viewport) const {
  const auto now = impl_->clock();
  return read([&](const ContextState& s) {
    const auto* vs = s.find_viewport(viewport);
    if (vs == nullptr || !vs->repaint_at) return NEVER;
    return std::max(Duration::zero(), std::chrono::duration_cast<Duration>(*vs->repaint_at - now));
  });
}

void Context::set_request_repaint_callback(std::function<void(const RepaintRequest&)> callback) const {
  // An empty callback is stored as a null pointer, which turns notifications off.
  auto shared = callback ? std::make_shared<const std::function<void(const RepaintRequest&)>>(std::move(callback))
                         : nullptr;
  std::lock_guard lock(impl_->callback_mutex);
  impl_->repaint_callback = std::move(shared);
}

void Context::notify_repaint(const RepaintRequest& request) const {
  std::shared_ptr<const std::function<void(const RepaintRequest&)>> callback;
  {
    std::lock_guard lock(impl_->callback_mutex);
    // Only the pointer is copied under the mutex and the call is made outside it. The callback can
    // then replace itself, and its copy stays alive until it returns.
    callback = impl_->repaint_callback;
  }
  if (callback) (*callback)(request);
}

// ---- Zoom ----

float Context::zoom_factor() const { return read([](const ContextState& s) { return s.zoom_factor; }); }

// Files the zoom for the next begin_pass, so zoom_factor keeps giving the old value until then.
void Context::set_zoom_factor(float factor) const {
  std::vector<ViewportId> known;
  const bool changed = write([&](ContextState& s) {
    const float z = clamp_zoom(factor);
    // Compared with the pending value first, so setting the same factor repeatedly, even once per
    // frame, does not keep requesting repaints.
    if (z == s.pending_zoom.value_or(s.zoom_factor)) return false;
    s.pending_zoom = z;
    // The zoom applies to all viewports, so each known one must redraw. Ids are only collected
    // here, since request_repaint_of needs the lock itself.
    for (const auto& [id, vs] : s.viewports) known.push_back(id);
    return true;
  });
  if (!changed) return;
  if (known.empty()) known.push_back(ViewportId::ROOT);
  for (auto id : known) request_repaint_of(id);
}

float Context::pixels_per_point() const { return impl_->pixels_per_point.load(std::memory_order_acquire); }

ViewportId Context::viewport_id() const { return impl_->viewport_id.load(std::memory_order_acquire); }

// ---- Output ----

void Context::send_viewport_cmd(ViewportCommand command) const {
  write([&](ContextState& s) { s.viewport().commands.push_back(std::move(command)); });
}

// The command waits in the target's list and leaves with the output of the next pass that viewport
// ends, not with that of the current viewport.
void Context::send_viewport_cmd_to(ViewportId viewport, ViewportCommand command) const {
  write([&](ContextState& s) { s.viewport(viewport).commands.push_back(std::move(command)); });
}

void Context::copy_text(std::string text) const {
  output_mut([&](PlatformOutput& o) { o.commands.emplace_back(command::CopyText{std::move(text)}); });
}

void Context::copy_image(std::shared_ptr<const ColorImage> image) const {
  output_mut([&](PlatformOutput& o) { o.commands.emplace_back(command::CopyImage{std::move(image)}); });
}

void Context::open_url(std::string url, bool new_tab) const {
  output_mut([&](PlatformOutput& o) { o.commands.emplace_back(command::OpenUrl{std::move(url), new_tab}); });
}

void Context::set_cursor_icon(CursorIcon icon) const {
  output_mut([&](PlatformOutput& o) { o.cursor_icon = icon; });
}

// Returns the shape's position within its layer, which repaint_shape accepts later in the same
// pass. The number is void once the pass ends, as the painted list is emptied then.
std::size_t Context::paint(LayerId layer, ClippedShape shape) const {
  return write([&](ContextState& s) {
    auto& vs = s.viewport();
    auto& painted = vs.painted;
    auto it = std::find_if(painted.begin(), painted.end(), [&](const LayerShapes& l) { return l.layer == layer; });
    if (it == painted.end()) {
      it = painted.insert(painted.end(), LayerShapes{layer, {}, std::nullopt});
      // Done once per layer and pass, at its first shape.
      vs.areas.mark_visible(layer);
    }
    it->shapes.push_back(std::move(shape));
    return it->shapes.size() - 1;
  });
}

// Swaps a shape already painted while keeping its place in the drawing order, so a background can
// be settled after its contents are known. Returns false if the layer has no shapes in this pass
// or the index is out of range.
bool Context::repaint_shape(LayerId layer, std::size_t index, ClippedShape shape) const {
  return write([&](ContextState& s) {
    auto& painted = s.viewport().painted;
    auto it = std::find_if(painted.begin(), painted.end(), [&](const LayerShapes& l) { return l.layer == layer; });
    if (it == painted.end() || index >= it->shapes.size()) return false;
    it->shapes[index] = std::move(shape);
    return true;
  });
}

void Context::set_layer_order(std::vector<LayerId> order) const {
  set_layer_order(std::span<const LayerId>(order));
}

void Context::set_layer_order(std::span<const LayerId> order) const {
  write([&](ContextState& s) { s.viewport().areas.set_order(order); });
}

void Context::move_to_top(LayerId layer) const {
  write([&](ContextState& s) { s.viewport().areas.move_to_top(layer); });
}

void Context::set_sublayer(LayerId parent, LayerId child) const {
  write([&](ContextState& s) { s.viewport().areas.set_sublayer(parent, child); });
}

void Context::set_transform_layer(LayerId layer, TSTransform transform) const {
  write([&](ContextState& s) { s.viewport().areas.set_transform(layer, transform); });
}

void Context::set_modal_layer(std::optional<LayerId> layer, std::optional<Rect> reach) const {
  write([&](ContextState& s) { s.viewport().areas.set_modal_layer(layer, reach); });
}

void Context::quiet_modal_near(Pos2 at, float radius, double until) const {
  write([&](ContextState& s) { s.viewport().areas.quiet_modal({at, radius, until}); });
}

bool Context::is_above_modal_layer(LayerId layer) const {
  return read([&](const ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    // Without a viewport there is no modal layer to be below, so the answer is yes.
    return vs == nullptr || vs->areas.is_above_modal_layer(layer);
  });
}

std::optional<LayerId> Context::layer_id_at(Pos2 pos) const {
  return read([&](const ContextState& s) -> std::optional<LayerId> {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return std::nullopt;
    return vs->areas.layer_at(pos);
  });
}

std::vector<LayerId> Context::layer_order() const {
  return read([&](const ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    return vs == nullptr ? std::vector<LayerId>{} : vs->areas.drawing_order();
  });
}

std::optional<AreaState> Context::area_state(Id area) const {
  return read([&](const ContextState& s) -> std::optional<AreaState> {
    const auto* vs = s.find_viewport(s.viewport_id());
    // Every viewport that ran a pass has its area store; asking before that is a caller's bug.
    if (vs == nullptr) tovrin_log::fatal("gui::areas", "Memory broken: no area for the current viewport");
    const auto* st = vs->areas.get(area);
    if (st == nullptr) return std::nullopt;
    return *st;
  });
}

void Context::set_area_state(LayerId layer, AreaState state) const {
  write([&](ContextState& s) {
    auto& vs = s.viewport();
    vs.areas.set_state(layer, state, vs.input.time);
  });
}

TextureHandle Context::load_texture(std::string name, std::shared_ptr<const ColorImage> image,
                                    TextureOptions options) const {
  // The manager is fetched under the context lock but used after it is released, so allocating a
  // texture does not hold up the state. The handle keeps a shared pointer to the manager along
  // with the id.
  auto manager = tex_manager();
  auto id = manager->write([&](TextureManager& m) { return m.alloc(std::move(name), std::move(image), options); });
  return TextureHandle(std::move(manager), id);
}

void Context::resend_textures() const {
  tex_manager()->write([](TextureManager& m) { m.resend_all(); });
}

std::shared_ptr<SharedTextures> Context::tex_manager() const {
  return read([](const ContextState& s) { return s.textures; });
}

// ---- Storage ----

void Context::save_memory(Storage& storage) const {
  // The data is converted under the read lock, while the text is built and stored without it, so
  // slow storage does not block passes.
  auto stored = read([](const ContextState& s) { return s.memory.data.to_stored(); });
  storage.set_string(MEMORY_STORAGE_KEY, tovrin_notation::write_compact(stored));
}

void Context::load_memory(const Storage& storage) const {
  auto text = storage.get_string(MEMORY_STORAGE_KEY);
  // A missing or unreadable text leaves the current memory untouched. Single entries that cannot
  // be read are skipped and counted while the rest load.
  if (!text) return;
  auto parsed = tovrin_notation::parse(*text, {.max_depth = 128});
  if (!parsed) {
    CONTEXT_LOG.warn("the stored memory cannot be read: {}", parsed.error().to_string());
    return;
  }
  auto skipped = write([&](ContextState& s) { return s.memory.data.load_stored(*parsed); });
  if (skipped > 0) CONTEXT_LOG.warn("{} stored memory entries cannot be read and were skipped", skipped);
}

// ---- Spare inputs ----

RawInput take_spare_input() {
  if (spare_inputs.empty()) return {};
  // A spare can still list viewports from its earlier use, so the caller has to overwrite them, as
  // for_rerun_into and write_viewports do.
  RawInput spare = std::move(spare_inputs.back());
  spare_inputs.pop_back();
  return spare;
}

void give_back_input(RawInput&& input) {
  // A full list simply lets the input go, which bounds what a thread keeps.
  if (spare_inputs.size() >= SPARE_INPUTS) return;
  auto nodes = std::move(input.viewports);
  auto events = std::move(input.events);
  events.clear();
  // Resets the remaining fields so nothing from the old pass leaks into the next. The viewport
  // nodes and the emptied event buffer are set aside first, because their allocations are what is
  // worth keeping.
  input = RawInput{};
  input.viewports = std::move(nodes);
  input.events = std::move(events);
  spare_inputs.push_back(std::move(input));
}

// Makes the map hold exactly the given viewports while reusing its nodes. With A and B kept and B
// and C wanted, B is overwritten in place and A's node is rekeyed to C, so nothing is allocated
// for the nodes.
void write_viewports(RawInput& input, std::span<const std::pair<ViewportId, ViewportInfo>> viewports) {
  auto& kept = input.viewports;
  const auto wanted = [&](ViewportId id) {
    return std::any_of(viewports.begin(), viewports.end(), [&](const auto& v) { return v.first == id; });
  };
  // An id not listed yet takes over the node of one no longer wanted.
  auto stale = kept.begin();
  for (const auto& [id, info] : viewports) {
    if (const auto it = kept.find(id); it != kept.end()) {
      it->second = info;
      continue;
    }
    while (stale != kept.end() && wanted(stale->first)) ++stale;
    if (stale == kept.end()) {
      kept.emplace(id, info);
      continue;
    }
    // The iterator steps on before its node is taken out, because it must not point into the
    // extracted node.
    auto node = kept.extract(stale++);
    node.key() = id;
    node.mapped() = info;
    kept.insert(std::move(node));
  }
  // Drops leftovers when fewer viewports are wanted than were kept.
  std::erase_if(kept, [&](const auto& entry) { return !wanted(entry.first); });
}

}  // namespace gui
