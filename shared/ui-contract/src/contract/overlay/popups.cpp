// Popup open state: requests folded into remembered flags, and the per-pass lists of the overlay ui.

#include "tovrin_ui_contract/contract/overlay/popups.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cstddef>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::contract::overlay::popups {

namespace {

template <class T>
void drop_older(std::vector<Popups::Stamped<T>>& list, std::uint64_t oldest) {
  // Entries stamped exactly oldest survive.
  std::erase_if(list, [oldest](const Popups::Stamped<T>& e) { return e.frame < oldest; });
}

// The last record of the layer, or null.
template <class L>
auto* last_layer_record(L& layers, gui::Id layer) {
  // Searched from the back because add_layer appends without looking for an earlier record of the
  // same layer. The pointer is valid only until the list changes.
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if (it->value.layer == layer) return &*it;
  }
  // The cast gives null the same type as the return above, which the deduced return type requires.
  return static_cast<decltype(&*layers.rbegin())>(nullptr);
}

}  // namespace

void Popups::at_frame(std::uint64_t now) {
  if (used && now == frame) return;
  if (used && now > frame) {
    // Entries live through the frame after their stamp: on moving to frame 10, those of 9 and 10
    // stay and those of 8 go. The subtraction cannot wrap, because now is greater than another
    // unsigned value here.
    const std::uint64_t oldest = now - 1;
    drop_older(registered, oldest);
    drop_older(requests, oldest);
    drop_older(shown, oldest);
    drop_older(reports, oldest);
    drop_older(layers, oldest);
    drop_older(openers, oldest);
  }
  used = true;
  frame = now;
}

void Popups::register_popup(gui::Id owner, gui::Id popup) {
  for (auto& e : registered) {
    if (e.value.first == owner && e.value.second == popup) {
      // Keeps the pair unique and renews its stamp, so that at_frame does not drop a popup that is
      // registered again each frame.
      e.frame = frame;
      return;
    }
  }
  registered.push_back({{owner, popup}, frame});
}

void Popups::queue(gui::Id popup, PopupRequest request) { requests.push_back({{popup, request}, frame}); }

// Applies the pending requests in the order they were queued and leaves them in the list. From
// closed, two toggles end closed, while Close followed by Toggle ends open.
bool Popups::folded(gui::Id popup, bool open) const {
  for (const auto& e : requests) {
    if (e.value.first != popup) continue;
    switch (e.value.second) {
      case PopupRequest::Toggle: open = !open; break;
      case PopupRequest::Open: open = true; break;
      case PopupRequest::Close: open = false; break;
    }
  }
  return open;
}

// Clears what the owner listed before, so that it can list its popups anew. Requests stay, since
// they are keyed by popup and may still wait for write_open.
void Popups::begin_owner(gui::Id owner) {
  std::erase_if(registered, [owner](const auto& e) { return e.value.first == owner; });
  std::erase_if(shown, [owner](const auto& e) { return e.value.first == owner; });
  std::erase_if(reports, [owner](const auto& e) { return e.value.first == owner; });
}

bool Popups::popup_shown(gui::Id popup) const {
  return std::any_of(shown.begin(), shown.end(), [popup](const auto& e) { return e.value.second == popup; });
}

std::vector<PopupShown> Popups::popups_shown(gui::Id owner) const {
  std::vector<PopupShown> out;
  for (const auto& e : reports) {
    if (e.value.first == owner) out.push_back(e.value.second);
  }
  return out;
}

void Popups::record_shown(gui::Id owner, gui::Id popup) { shown.push_back({{owner, popup}, frame}); }

void Popups::add_report(gui::Id owner, const PopupShown& report) { reports.push_back({{owner, report}, frame}); }

void Popups::add_layer(gui::Id layer, bool open) { layers.push_back({{layer, std::nullopt, open}, frame}); }

// Empty means that the layer has no record, which differs from false for a layer recorded as
// closed.
std::optional<bool> Popups::popup_layer_open(gui::Id layer) const {
  const auto* r = last_layer_record(layers, layer);
  if (r == nullptr) return std::nullopt;
  return r->value.open;
}

void Popups::note_layer_closed(gui::Id layer, CloseReason reason) {
  auto* r = last_layer_record(layers, layer);
  // The first reason wins; later ones are ignored, as is a reason for a layer without a record.
  if (r != nullptr && !r->value.reason) r->value.reason = reason;
}

// Removes the newest record of the layer even if it holds no reason, so popup_layer_open no longer
// sees it afterwards. An empty result can therefore mean no record or no reason.
std::optional<CloseReason> Popups::take_layer_reason(gui::Id layer) {
  for (std::size_t i = layers.size(); i > 0; --i) {
    if (layers[i - 1].value.layer != layer) continue;
    const std::optional<CloseReason> reason = layers[i - 1].value.reason;
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(i - 1));
    return reason;
  }
  return std::nullopt;
}

std::optional<opener::Active> Popups::active_opener(gui::Id primary) const {
  for (const auto& e : openers) {
    if (e.value.first == primary) return e.value.second;
  }
  return std::nullopt;
}

// Keeps one entry per primary opener. An empty value removes it, which is how opener_open reports
// a closed popup.
void Popups::set_active_opener(gui::Id primary, std::optional<opener::Active> active) {
  auto it = std::find_if(openers.begin(), openers.end(), [primary](const auto& e) { return e.value.first == primary; });
  if (!active) {
    if (it != openers.end()) openers.erase(it);
    return;
  }
  if (it != openers.end()) {
    it->value.second = std::move(*active);
    it->frame = frame;
  } else {
    openers.push_back({{primary, std::move(*active)}, frame});
  }
}

// Both branches give the root viewport's number, so a frame running in another viewport does not
// bring in a count of its own.
std::uint64_t root_frame_of(const gui::Context& ctx) {
  if (const auto* r = runtime::frame::running_of(ctx); r != nullptr && r->viewport == gui::ViewportId::ROOT) {
    return r->frame;
  }
  return ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT);
}

void PopupHandle::open_in(const gui::Context& ctx, gui::Id owner) const {
  with(ctx, [&](Popups& p) noexcept {
    // Registered as well as queued, because write_open visits only registered popups; a request
    // for any other would wait unfolded until at_frame drops it.
    p.register_popup(owner, id);
    p.queue(id, PopupRequest::Open);
  });
}

void PopupHandle::close_in(const gui::Context& ctx, gui::Id owner) const {
  with(ctx, [&](Popups& p) noexcept {
    p.register_popup(owner, id);
    p.queue(id, PopupRequest::Close);
  });
}

void register_popup(const gui::Context& ctx, gui::Id owner, gui::Id popup) {
  with(ctx, [&](Popups& p) noexcept { p.register_popup(owner, popup); });
}

void queue(const gui::Context& ctx, gui::Id popup, PopupRequest request) {
  with(ctx, [&](Popups& p) noexcept { p.queue(popup, request); });
}

bool folded(const gui::Context& ctx, gui::Id popup, bool open) {
  return with(ctx, [&](Popups& p) noexcept { return p.folded(popup, open); });
}

// Shows the state as write_open would leave it, without storing the flag or using up the requests.
bool open_now(MemoryStage& stage, gui::Id popup) {
  const bool kept = stage.shown<OpenSlot>(popup).open;
  return folded(stage.context(), popup, kept);
}

void write_open(MemoryStage& stage, gui::Id owner) {
  // A read-only stage cannot keep the result, so the requests must stay pending for a writable
  // one.
  if (stage.read_only()) return;
  with(stage.context(), [&](Popups& p) noexcept {
    for (const auto& e : p.registered) {
      if (e.value.first != owner) continue;
      const gui::Id popup = e.value.second;
      OpenSlot& slot = stage.shown<OpenSlot>(popup);
      slot.open = p.folded(popup, slot.open);
      // The requests are now part of the flag; left in the list, a toggle would be applied a
      // second time. Erasing here does not disturb the loop, which runs over a different list.
      std::erase_if(p.requests, [popup](const auto& r) { return r.value.first == popup; });
    }
  });
}

void begin_owner(const gui::Context& ctx, gui::Id owner) {
  with(ctx, [&](Popups& p) noexcept { p.begin_owner(owner); });
}

bool popup_shown(const gui::Context& ctx, gui::Id popup) {
  return with(ctx, [&](Popups& p) noexcept { return p.popup_shown(popup); });
}

std::vector<PopupShown> popups_shown(const gui::Context& ctx, gui::Id owner) {
  return with(ctx, [&](Popups& p) noexcept { return p.popups_shown(owner); });
}

std::optional<bool> popup_layer_open(const gui::Context& ctx, gui::Id layer) {
  return with(ctx, [&](Popups& p) noexcept { return p.popup_layer_open(layer); });
}

// Expects the primary's id, as entries are stored under it even when another opener in its list is
// the active one.
bool opener_holds_open(const gui::Context& ctx, gui::Id opener) {
  return with(ctx, [&](const Popups& p) noexcept { return p.active_opener(opener).has_value(); });
}

void note_layer_closed(const gui::Context& ctx, gui::Id layer, CloseReason reason) {
  with(ctx, [&](Popups& p) noexcept { p.note_layer_closed(layer, reason); });
}

std::optional<CloseReason> take_layer_reason(const gui::Context& ctx, gui::Id layer) {
  return with(ctx, [&](Popups& p) noexcept { return p.take_layer_reason(layer); });
}

// Returns true in the pass where the hover has lasted for the delay. With delay 0.5 and a hover
// from 10.0, a pass at 10.3 asks for a repaint in 0.2, and one at 10.5 returns true.
bool dwell(const gui::Context& ctx, MemoryStage& stage, gui::Id id, std::string_view name, bool hovered, double delay) {
  const double now = runtime::frame::clock(ctx);
  Dwell& d = stage.shown<Dwell>(id.with(name));
  if (!hovered) {
    // Leaving resets the wait, so separate short hovers do not add up.
    d.running = false;
    return false;
  }
  if (!d.running) {
    d.running = true;
    d.since = now;
  }
  if (d.since + delay <= now) {
    d.running = false;  // the next hover waits the whole delay again
    return true;
  }
  // A pointer at rest may cause no further passes, so without this request the wait could run out
  // unnoticed.
  runtime::toolkit::repaint::request_after(ctx, runtime::toolkit::pass::current_viewport(ctx), d.since + delay - now);
  return false;
}

}  // namespace tovrin_ui_contract::contract::overlay::popups

