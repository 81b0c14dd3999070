// The frame's input hook: what the toolkit may see of a pass's raw input, in the runtime's order
// of preparation, held events, the sampler and modal filters, key routing and window input.

#include "runtime/frame/input_hook.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "runtime/env/system.hpp"
#include "tovrin_ui_contract/runtime/env/root.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "runtime/toolkit/text_curves.hpp"
#include "runtime/ime/engine.hpp"
#include "runtime/keys/input.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "tovrin_ui_contract/runtime/toolkit/input.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "runtime/toolkit/prepare.hpp"
#include "tovrin_ui_contract/runtime/windows/hit.hpp"
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::frame {

namespace {

namespace tin = toolkit::input;

bool is_pointer_press(const gui::Event& e) {
  const auto* b = std::get_if<gui::event::PointerButton>(&e);
  return b != nullptr && b->pressed;
}

bool counts_for_keys(const gui::Event& e) {
  return std::visit(
      [](const auto& ev) {
        using E = std::decay_t<decltype(ev)>;
        namespace g = gui::event;
        return std::is_same_v<E, g::Copy> || std::is_same_v<E, g::Cut> || std::is_same_v<E, g::Paste> ||
               std::is_same_v<E, g::PasteImage> || std::is_same_v<E, g::Text> || std::is_same_v<E, g::Key> ||
               std::is_same_v<E, g::ImePreedit> || std::is_same_v<E, g::ImeCommit> ||
               std::is_same_v<E, g::ImeEnabled> || std::is_same_v<E, g::ImeDisabled> ||
               std::is_same_v<E, g::AccessibilityAction>;
      },
      e);
}

// The presses an input method turned into a commit.
std::vector<gui::Event> committed_presses(const std::vector<tin::Arrived>& list) {
  std::vector<gui::Event> out;
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    const auto* k = std::get_if<gui::event::Key>(&list[i].event);
    const auto* c = std::get_if<gui::event::ImeCommit>(&list[i + 1].event);
    if (k != nullptr && k->pressed && c != nullptr && !c->text.empty()) out.push_back(list[i].event);
  }
  return out;
}

// A pointer resting over a window that has seen no motion yet (just opened or raised under it)
// is placed from the system's pointer, so hover and the wheel reach what lies under it. The
// outer rectangle counts with its borders.
void pointer_from_system(const gui::Context& ctx, gui::ViewportId viewport, gui::RawInput& raw) {
  const bool moved_or_gone = std::any_of(raw.events.begin(), raw.events.end(), [](const gui::Event& e) {
    return std::holds_alternative<gui::event::PointerMoved>(e) || std::holds_alternative<gui::event::PointerGone>(e);
  });
  if (moved_or_gone) return;
  const auto info = raw.viewports.find(viewport);
  if (info == raw.viewports.end() || !info->second.outer_rect) return;
  if (ctx.input_for(viewport, [](const gui::InputState& s) { return s.pointer.hover_pos().has_value(); })) return;
  const auto pointer = windows::host::system_pointer(ctx);
  if (!pointer) return;
  const gui::Rect outer = *info->second.outer_rect;
  if (pointer->x < outer.min.x || pointer->x > outer.max.x || pointer->y < outer.min.y || pointer->y > outer.max.y) {
    return;
  }
  raw.events.insert(raw.events.begin(), gui::event::PointerMoved{{pointer->x - outer.min.x, pointer->y - outer.min.y}});
}

// Lists a pass with input fills and empties again: their room is kept for the thread's next pass
// (a wheel turned sends events every pass). A nested call takes room of its own.
struct KeptRoom {
  std::vector<tin::Arrived> arrived;
  std::vector<gui::Event> seen;
  bool busy = false;
};

class Room {
 public:
  Room() : kept_(shared().busy ? own_ : shared()) { kept_.busy = true; }
  ~Room() {
    kept_.arrived.clear();
    kept_.seen.clear();
    if (&kept_ != &own_) kept_.busy = false;
  }
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;
  KeptRoom& operator*() { return kept_; }

 private:
  static KeptRoom& shared() {
    thread_local KeptRoom room;
    return room;
  }
  KeptRoom own_;
  KeptRoom& kept_;
};

}  // namespace

bool split_held(ViewportRecord& record, std::uint64_t pass, std::vector<tin::Arrived>& arrived) {
  if (record.held_pass == pass) return false;
  record.held_pass = pass;
  // Its room kept for the thread's next pass; nothing it calls comes back here.
  thread_local std::vector<tin::Arrived> list;
  list.clear();
  list.reserve(record.held.size() + arrived.size());
  for (auto& [time, event] : record.held) list.push_back({.time = time, .event = std::move(event)});
  record.held.clear();
  for (auto& a : arrived) list.push_back(std::move(a));
  const auto press = std::find_if(list.begin(), list.end(), [](const tin::Arrived& a) { return is_pointer_press(a.event); });
  if (press != list.end()) {
    for (auto it = press + 1; it != list.end(); ++it) record.held.emplace_back(it->time, std::move(it->event));
    list.erase(press + 1, list.end());
  }
  arrived.swap(list);
  list.clear();
  return !record.held.empty();
}

void input_hook(const gui::Context& ctx, gui::RawInput& raw) {
  const gui::ViewportId viewport = raw.viewport_id;
  const std::uint64_t pass = toolkit::pass::pass_nr(ctx, viewport);
  // Injected input builds no lanes in this system: nothing is withdrawn, advanced or applied.

  // Preparation, with the focused component's claims for Alt+digit presses.
  const auto os = windows::shell::os_of(ctx);
  const bool non_mac = os != windows::shell::Os::MacOs;
  // Gathered at the first Alt+digit press that asks: most passes have none, and nothing before the
  // Alt-code step changes the focus or the key stage.
  std::optional<decltype(keys::input::claims_press(ctx))> gathered;
  const auto claimed = [&](const gui::event::Key& k) {
    if (!gathered) gathered.emplace(keys::input::claims_press(ctx));
    const auto& claims = *gathered;
    if (!claims) return false;
    const auto press = tin::key_event(gui::Event{k}, non_mac, std::nullopt).press;
    const auto& [lists, layout] = *claims;
    const auto hit = [&](const auto& chord) { return layout.matches(chord, press, non_mac); };
    return std::any_of(lists.taken.begin(), lists.taken.end(), hit) ||
           std::any_of(lists.shared.begin(), lists.shared.end(), hit);
  };
  tin::prepare(ctx, viewport, raw, {.root = root_input(ctx).value_or(RootInput{}), .os = os}, claimed);

  // The system's theme as the toolkit reports it.
  for (const gui::Event& e : raw.events) {
    const auto* theme = std::get_if<gui::event::SystemTheme>(&e);
    if (theme != nullptr && theme->theme) env::system::note_dark(ctx, *theme->theme == gui::Theme::Dark);
  }
  {
    const auto root = effective_mode(ctx);
    const bool dark = root ? root->effective_mode(ctx) : env::root::RootEnv::fallback(ctx).effective_mode(ctx);
    toolkit::text_curves::sync_text_curves(ctx, dark);
  }

  // Arrivals, with what the viewport held from earlier passes first; one new press per pass.
  Room room;
  std::vector<tin::Arrived>& arrived = (*room).arrived;
  arrived.reserve(raw.events.size());
  for (auto& e : raw.events) arrived.push_back({.event = std::move(e)});
  raw.events.clear();
  bool held = false;
  PerViewport<ViewportRecord>::visit(ctx, viewport,
                                     [&](ViewportRecord& r) noexcept { held = split_held(r, pass, arrived); });
  if (std::any_of(arrived.begin(), arrived.end(), [](const tin::Arrived& a) { return counts_for_keys(a.event); })) {
    keys::input::count_sent(ctx);
  }
  if (auto presses = committed_presses(arrived); !presses.empty()) keys::input::note_ime_presses(ctx, std::move(presses));

  // The viewport's input-method engine takes its composition events (and, while composing, the
  // editing keys).
  for (auto& a : arrived) raw.events.push_back(std::move(a.event));
  ime::filter_events(ctx, viewport, raw.events);
  arrived.clear();
  for (auto& e : raw.events) arrived.push_back({.event = std::move(e)});
  raw.events.clear();

  const std::size_t before = arrived.size();
  const auto hole = sampler::open_hole(ctx);
  if (hole && hole->viewport == viewport) tin::drop_unadmitted(arrived, *hole);
  {
    std::vector<gui::Event>& seen = (*room).seen;
    seen.reserve(arrived.size());
    for (const auto& a : arrived) seen.push_back(a.event);
    sampler::hook(ctx, seen);
    seen.clear();
  }

  bool changed = false;
  if (overlay::modal_viewport(ctx, viewport)) {
    // Under a modal the arrivals take no key routing and nothing is held back.
    const auto pointer = ctx.input_for(viewport, [](const gui::InputState& s) { return s.pointer.hover_pos(); });
    if (tin::drop_under_modal(arrived, hole, pointer)) overlay::note_dropped_press(ctx, viewport);
    keys::input::reset_pass_flags(ctx, viewport);
    (void)tin::take_alt_code_ended(ctx, viewport);
    for (auto& a : arrived) raw.events.push_back(std::move(a.event));
  } else {
    for (auto& a : arrived) raw.events.push_back(std::move(a.event));
    const std::size_t routed = raw.events.size();
    keys::input::Walked walked = keys::input::input_hook(ctx, raw);
    changed = raw.events.size() != routed;
    if (walked.board_paste) {
      commands::board::deliver_requested_paste(ctx, viewport, *std::move(walked.board_paste));
      tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
      ctx.request_repaint_of(gui::ViewportId::ROOT);
    }
    if (walked.modality) focus::set_visible(ctx, *walked.modality);
    if (!walked.deferred.empty()) {
      PerViewport<ViewportRecord>::visit(ctx, viewport, [&](ViewportRecord& r) noexcept {
        std::vector<std::pair<std::optional<double>, gui::Event>> front;
        for (auto& e : walked.deferred) front.emplace_back(std::nullopt, std::move(e));
        for (auto& h : r.held) front.push_back(std::move(h));
        r.held = std::move(front);
      });
      held = true;
    }
  }
  changed = changed || arrived.size() != before;

  const bool absorbed = overlay::absorb_presses(ctx, raw);
  float ppp = 1.0F;
  if (auto it = raw.viewports.find(viewport); it != raw.viewports.end() && it->second.native_pixels_per_point) {
    ppp = *it->second.native_pixels_per_point;
  }
  const bool replayed = windows::hit::replay_sink(ctx, viewport, pass, ppp, raw.events);
  pointer_from_system(ctx, viewport, raw);
  const auto window = windows::input_hook(ctx, viewport, raw);
  if (held || changed || absorbed || replayed || window.synthesized) ctx.request_repaint_of(viewport);
}

}  // namespace tovrin_ui_contract::runtime::frame
