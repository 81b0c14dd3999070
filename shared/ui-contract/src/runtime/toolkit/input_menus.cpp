/*
 * Keeps per viewport whether a menu is open and which synthetic input is waiting, and applies both
 * to the raw input of a pass. `set_menu_open` and `queue` write this state between passes;
 * `plugin_filters` then reads it, first swallowing what an open menu must not hear and then adding
 * the queued input. Both stores live in the context's memory services and are keyed by viewport,
 * so one window's menu or queue does not affect another's.
 */
#include "runtime/toolkit/input_filter.hpp"

#include <gui/event.hpp>

#include <algorithm>
#include <variant>

#include <tovrin_keymap/toolkit_keys.hpp>

#include "tovrin_ui_contract/runtime/toolkit/input.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::toolkit::input_filter {

namespace {

namespace ev = gui::event;

// Creates a default entry on first use. The reference points into the vector, so it must not be
// kept once another viewport's entry may be added.
template <class V>
V& filter_entry(std::vector<std::pair<gui::ViewportId, V>>& entries, gui::ViewportId viewport) {
  for (auto& [id, v] : entries) {
    if (id == viewport) return v;
  }
  return entries.emplace_back(viewport, V{}).second;
}

bool menu_event(const gui::Event& e) {
  if (std::holds_alternative<ev::PointerButton>(e)) return true;
  const auto* k = std::get_if<ev::Key>(&e);
  return k != nullptr && k->key == gui::Key::Escape;
}

bool is_press_or_escape(const gui::Event& e) {
  if (const auto* b = std::get_if<ev::PointerButton>(&e)) return b->pressed;
  const auto* k = std::get_if<ev::Key>(&e);
  return k != nullptr && k->pressed && k->key == gui::Key::Escape;
}

}  // namespace

void set_menu_open(const gui::Context& ctx, gui::ViewportId viewport, bool open) {
  memory::Service<Menus>::run(ctx, [&](Menus& m) noexcept {
    MenuState& s = filter_entry(m.entries, viewport);
    s.open = open;
    // Closing arms the state as well as opening; a closed menu swallows nothing, since
    // `menu_filter` also asks for `open`.
    s.armed = true;
  });
}

MenuState menu_state(const gui::Context& ctx, gui::ViewportId viewport) {
  return memory::Service<Menus>::run(ctx, [&](Menus& m) noexcept { return filter_entry(m.entries, viewport); });
}

void queue(const gui::Context& ctx, gui::ViewportId viewport, PendingInput item) {
  memory::Service<Pending>::run(ctx, [&](Pending& p) noexcept { filter_entry(p.entries, viewport).push_back(item); });
}

void menu_filter(const gui::Context& ctx, gui::RawInput& input) {
  if (std::none_of(input.events.begin(), input.events.end(), is_press_or_escape)) return;
  const bool swallow = memory::Service<Menus>::run(ctx, [&](Menus& m) noexcept {
    MenuState& s = filter_entry(m.entries, input.viewport_id);
    s.touched = true;
    const bool was = s.open && s.armed;
    // The first pass with a press or Escape disarms the open menu: that pass is swallowed and the
    // next one gets through, until `set_menu_open` arms it again.
    if (s.open) s.armed = false;
    return was;
  });
  // The open menu hears neither the press that would close it from outside nor the Escape.
  if (swallow) std::erase_if(input.events, menu_event);
}

void apply_pending(const gui::Context& ctx, gui::RawInput& input, bool apple) {
  auto items = memory::Service<Pending>::run(ctx, [&](Pending& p) noexcept {
    std::vector<PendingInput> out;
    auto it = std::find_if(p.entries.begin(), p.entries.end(), [&](const auto& e) { return e.first == input.viewport_id; });
    if (it != p.entries.end()) {
      out = std::move(it->second);
      // The queue is taken out together with its entry, so each item is played in one pass only.
      p.entries.erase(it);
    }
    return out;
  });
  for (const PendingInput& item : items) {
    // Items behind the end marker are dropped for good, because the queue has already been
    // emptied.
    if (item.kind > PendingKind::Cut) break;
    if (item.kind == PendingKind::Copy) {
      input.events.emplace_back(ev::Copy{});
      continue;
    }
    if (item.kind == PendingKind::Cut) {
      input.events.emplace_back(ev::Cut{});
      continue;
    }
    const auto key = tovrin_keymap::chord::to_toolkit(item.key);
    if (!key) continue;
    gui::Modifiers m{.alt = item.alt, .shift = item.shift, .mac_cmd = item.command};
    if (apple) {
      m.ctrl = item.ctrl;
      m.command = item.command;
    } else {
      // Away from Apple systems the item's command flag becomes Control.
      m.ctrl = item.command;
    }
    const ev::Key press{.key = *key, .physical_key = *key, .pressed = true, .repeat = false, .modifiers = m};
    // Before the first release of the same key already there, so a press never follows its release.
    auto at = std::find_if(input.events.begin(), input.events.end(), [&](const gui::Event& e) {
      const auto* k = std::get_if<ev::Key>(&e);
      return k != nullptr && !k->pressed && k->key == *key;
    });
    // With a release of the same key at index 2, the press goes in at 2 and the old release moves
    // to 3; with none, it goes to the end. The returned iterator replaces the old one, which the
    // insertion invalidates, and puts the item's own release directly behind its press.
    at = input.events.insert(at, press);
    if (item.kind == PendingKind::PressRelease) {
      ev::Key release = press;
      release.pressed = false;
      input.events.insert(at + 1, release);
    }
  }
}

void plugin_filters(const gui::Context& ctx, gui::RawInput& input, bool secondary_blocked, bool apple) {
  if (secondary_blocked && input.viewport_id != gui::ViewportId::ROOT) {
    input.events.clear();
    input.hovered_files.clear();
    input.dropped_files.clear();
  }
  // The menu filter must run before the queue is applied, otherwise an open menu could swallow a
  // queued Escape. Queued input also reaches a blocked secondary window, since its events are
  // cleared earlier.
  menu_filter(ctx, input);
  apply_pending(ctx, input, apple);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::input_filter
