/*
 * Keeps input-method state per viewport inside the shared context. Reset requests and IME output
 * sit in the viewport's output, where a later write replaces an earlier one, while a tracker in
 * temporary memory remembers which platform context was last told. Access goes through the
 * context's read, write or data_mut callbacks.
 */
#include "gui/ime.hpp"

#include <cstdint>

#include "gui/context.hpp"
#include "gui/output.hpp"

namespace gui {

// Yields an update only on the first call or on a change. Observing none, none, A, A, none gives
// an update of none, nothing, A, nothing, then none again. An empty return means no news, whereas
// an update holding an empty value says the context is gone.
std::optional<ImeContextUpdate> ImeContextTracker::observe(const std::optional<ImeContext>& now) {
  // Before anything was told the platform's context is unknown, so even "none" is worth telling.
  if (started_ && told_ == now) return std::nullopt;
  started_ = true;
  told_ = now;
  return ImeContextUpdate{now};
}

namespace ime {

namespace {

struct ResetCounter {
  std::uint64_t last = 0;
};

const Id COUNTER_ID = Id::make("gui.ime.reset_counter");
const Id TRACKER_ID = Id::make("gui.ime.context_tracker");

}  // namespace

ImeResetId new_reset_id(const Context& ctx) {
  const auto serial =
      ctx.data_mut([](IdTypeMap& d) { return ++d.get_temp_mut_or_default<ResetCounter>(COUNTER_ID).last; });
  // The serial counts within one context, starting at 1, so the context's identity is added to
  // tell apart equal serials from different contexts.
  return ImeResetId{static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ctx.identity())), serial};
}

ImeResetId request_reset(const Context& ctx, ViewportId viewport, Id widget) {
  const ImeResetId id = new_reset_id(ctx);
  record_reset(ctx, viewport, ImeReset{widget, id});
  return id;
}

void record_reset(const Context& ctx, ViewportId viewport, ImeReset reset) {
  ctx.write([&](ContextState& s) { s.viewport(viewport).output.ime_reset = reset; });
}

std::optional<ImeReset> pending_reset(const Context& ctx, ViewportId viewport) {
  return ctx.read([&](const ContextState& s) -> std::optional<ImeReset> {
    // Reading uses the lookup that can fail, so an unknown viewport gives an empty result.
    const auto* vs = s.find_viewport(viewport);
    return vs != nullptr ? vs->output.ime_reset : std::nullopt;
  });
}

std::optional<ImeOutput> output(const Context& ctx, ViewportId viewport) {
  return ctx.read([&](const ContextState& s) -> std::optional<ImeOutput> {
    const auto* vs = s.find_viewport(viewport);
    return vs != nullptr ? vs->output.ime : std::nullopt;
  });
}

void set_output(const Context& ctx, ViewportId viewport, std::optional<ImeOutput> output) {
  ctx.write([&](ContextState& s) { s.viewport(viewport).output.ime = std::move(output); });
}

std::optional<ImeContextUpdate> observe_context(const Context& ctx, ViewportId viewport,
                                                const std::optional<ImeContext>& now) {
  return ctx.write([&](ContextState& s) -> std::optional<ImeContextUpdate> {
    // The viewport value is mixed into the id so that each viewport compares against its own last
    // told context.
    auto& tracker = s.memory.data.get_temp_mut_or_default<ImeContextTracker>(TRACKER_ID.with(viewport.value()));
    auto& out = s.viewport(viewport).output.ime;
    // Without an output to carry it the platform would not hear of it: keep it for later.
    if (now && !out) return std::nullopt;
    // An empty context gets here even without an output; the update then reaches only the caller,
    // through the return value.
    auto update = tracker.observe(now);
    if (update && out) out->context_update = update;
    return update;
  });
}

}  // namespace ime

}  // namespace gui
