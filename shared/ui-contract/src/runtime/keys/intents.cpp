/*
 * Hands components the intents that routing stored for their node, and removes from the stage what
 * they took. intents_of copies a node's bundle into an Intents record, the take methods flag
 * entries on that copy, and settle then erases the flagged entries from the stage by position.
 * Nothing may therefore erase items from the same bundle between the copy and settle, while
 * appending to it does no harm. take_from, take_untaken and holds work on the stage directly,
 * without a copy. Context requests live in the same stage, and the first one for a target wins.
 */
#include "tovrin_ui_contract/runtime/keys/intents.hpp"

#include <algorithm>
#include <variant>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::runtime::keys::intents {

namespace {

using tovrin_behavior::intent::Intent;

// The editor input an intent stands for, when it is one.
std::optional<EditorInput> editor_input_for(const Intent& intent, const PressMark& press) {
  using In = EditorInput;
  return std::visit(
      [&](const auto& k) -> std::optional<EditorInput> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Intent::Confirm>) {
          // For a key press, the mark's second half says whether Shift was held. An intent without
          // a press, such as the Confirm routed when nothing is focused, submits with false.
          return In{In::Submit{press && press->second}};
        } else if constexpr (std::is_same_v<K, Intent::Dismiss>) {
          return In{In::Cancel{}};
        } else if constexpr (std::is_same_v<K, Intent::Move>) {
          return In{In::Caret{k.mods, k.move}};
        } else if constexpr (std::is_same_v<K, Intent::Delete>) {
          return In{In::Delete{k}};
        } else if constexpr (std::is_same_v<K, Intent::Text>) {
          return In{In::Insert{k.text}};
        } else if constexpr (std::is_same_v<K, Intent::TabKept>) {
          return In{In::Tab{}};
        } else if constexpr (std::is_same_v<K, Intent::BackTabKept>) {
          return In{In::BackTab{}};
        } else if constexpr (std::is_same_v<K, Intent::Edit>) {
          return In{In::Command{k.command}};
        } else {
          // Kinds with no editor counterpart, such as Activate or Access, give nothing, and
          // take_editor_input then leaves them untaken for other readers.
          return std::nullopt;
        }
      },
      intent.kind);
}

// Filters caret moves only; an intent of another kind passes in every mode.
bool editor_move_allowed(const Intent& intent, focus::registration::KeptKeys mode) {
  const auto* m = std::get_if<Intent::Move>(&intent.kind);
  if (m == nullptr) return true;
  if (mode == focus::registration::KeptKeys::None) return false;
  // LeftRight refuses just Up and Down, so Home, End and the page moves still reach the editor.
  if (mode == focus::registration::KeptKeys::LeftRight) return m->move != NavMove::Up && m->move != NavMove::Down;
  return true;
}

}  // namespace

// Looks without taking: the request stays available to take_access_where. A request that names no
// part never matches, even when the owner is the same.
bool Intents::access_click(const PartRef& target) const {
  return std::any_of(items.begin(), items.end(), [&](const auto& it) {
    if (it.second) return false;
    const auto* a = std::get_if<Intent::Access>(&it.first.kind);
    return a != nullptr && a->request.action == AccessRequest::CLICK && a->request.part &&
           a->request.part->key.name == target.key.name && a->request.part->index == target.index;
  });
}

// Takes the first match in routing order and leaves later matches for further calls. The predicate
// sees only untaken access requests.
std::optional<AccessRequest> Intents::take_access_where(absl::FunctionRef<bool(const AccessRequest&)> pred) {
  for (auto& [intent, taken] : items) {
    if (taken) continue;
    const auto* a = std::get_if<Intent::Access>(&intent.kind);
    if (a == nullptr || !pred(a->request)) continue;
    taken = true;
    return a->request;
  }
  return std::nullopt;
}

std::optional<std::pair<PressOf, EditorInput>> Intents::take_editor_input(focus::registration::KeptKeys mode) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto& [intent, taken] = items[i];
    // A move the mode refuses is skipped but not flagged. With mode LeftRight and the items Up,
    // Left, the call returns Left, and Up stays in the bundle after settle.
    if (taken || !editor_move_allowed(intent, mode)) continue;
    const PressMark mark = press(i);
    auto input = editor_input_for(intent, mark);
    if (!input) continue;
    taken = true;
    // The first half of the mark is the event index of the press, which ties the input to its
    // event; an intent without a press has none.
    const PressOf from = mark ? PressOf{mark->first} : std::nullopt;
    return std::pair{from, std::move(*input)};
  }
  return std::nullopt;
}

Intents intents_of(const gui::Context& ctx, const NodeKey& node, std::uint8_t direction) {
  return with_stage(ctx, [&](Stage& s) noexcept {
    // Set even when the node has no bundle. From here until the next routing pass, queue_edit
    // holds edits back instead of adding them to bundles that components may have read already.
    s.intents_out = true;
    Intents out;
    const auto it = s.routed.find(node);
    if (it == s.routed.end()) return out;
    const Routed& r = it->second;
    out.numeric_value = r.numeric_value;
    out.items.reserve(r.items.size());
    out.presses.reserve(r.items.size());
    for (const Item& item : r.items) {
      Intent copy = item.intent;
      // Swaps Left and Right on the copy alone, and only for items that came from the Left or
      // Right key: a stored Left reads as Right here. The stage keeps the original, so take_from
      // and holds compare against the unswapped move.
      if (direction == 1 && item.mirrors) {
        if (auto* m = std::get_if<Intent::Move>(&copy.kind)) {
          if (m->move == NavMove::Left) {
            m->move = NavMove::Right;
          } else if (m->move == NavMove::Right) {
            m->move = NavMove::Left;
          }
        }
      }
      out.items.emplace_back(std::move(copy), false);
      out.presses.push_back(item.press);
    }
    out.chords.assign(r.chords.begin(), r.chords.end());
    out.scroll_step = r.scroll_step;
    out.whole_reset = r.whole_reset;
    return out;
  });
}

void settle(const gui::Context& ctx, const NodeKey& node, const Intents& intents) {
  // A measuring run must not use up input that the real run still has to see.
  if (measure::active(ctx)) return;
  with_stage(ctx, [&](Stage& s) noexcept {
    const auto it = s.routed.find(node);
    if (it == s.routed.end()) return;
    Routed& r = it->second;
    // Pairs by index: what the component took leaves, the rest keeps its order.
    std::size_t kept = 0;
    // Items added to the stage after the copy have no partner in it and are kept. With A, B, C
    // copied, B taken and D added since, the bundle becomes A, C, D.
    for (std::size_t at = 0; at < r.items.size(); ++at) {
      if (at < intents.items.size() && intents.items[at].second) continue;
      if (kept != at) r.items[kept] = std::move(r.items[at]);
      ++kept;
    }
    r.items.resize(kept);
    // The values outside the item list have no taken flag; a component takes them by emptying them
    // in its copy.
    if (!intents.scroll_step) r.scroll_step.reset();
    if (intents.chords.empty()) r.chords.clear();
    if (!intents.numeric_value) r.numeric_value.reset();
  });
}

bool take_from(Stage& stage, const NodeKey& node, const Intent& intent) {
  const auto it = stage.routed.find(node);
  if (it == stage.routed.end()) return false;
  auto& items = it->second.items;
  const auto found = std::find_if(items.begin(), items.end(), [&](const Item& i) { return same_kind(i.intent, intent); });
  if (found == items.end()) return false;
  // Removes one item per call, so two equal presses need two calls. The bundle itself stays, even
  // when it is now empty.
  items.erase(found);
  return true;
}

bool take_untaken(const gui::Context& ctx, const Intent& intent) {
  if (measure::active(ctx)) return false;
  const auto stop = focus::focused_rec(ctx);
  // With nothing focused the empty key is used, which is where routing puts the window's own
  // intents.
  const NodeKey node = stop ? NodeKey{stop->id} : NodeKey{};
  return with_stage(ctx, [&](Stage& s) noexcept { return take_from(s, node, intent); });
}

bool holds(const gui::Context& ctx, const NodeKey& node, const Intent& intent) {
  return with_stage(ctx, [&](Stage& s) noexcept {
    const auto it = s.routed.find(node);
    if (it == s.routed.end()) return false;
    return std::any_of(it->second.items.begin(), it->second.items.end(),
                       [&](const Item& i) { return same_kind(i.intent, intent); });
  });
}

void route_whole_reset(const gui::Context& ctx, const NodeKey& node) {
  with_stage(ctx, [&](Stage& s) noexcept {
    route::push(s.routed, node, Intent{Intent::Reset{}}, false);
    // The push before it has already made the bundle, so this only marks it; intents_of passes the
    // mark on to the component.
    s.routed[node].whole_reset = true;
  });
}

void request_context(const gui::Context& ctx, gui::Id target, gui::Rect anchor, std::optional<PartRef> part) {
  with_stage(ctx, [&](Stage& s) noexcept {
    const bool known = std::any_of(s.context_requests.begin(), s.context_requests.end(),
                                   [&](const ContextRequest& r) { return r.target == target; });
    // A second request for the same target in one pass is dropped with its anchor and part. The
    // routing pass clears the list when it begins.
    if (!known) s.context_requests.push_back(ContextRequest{target, anchor, std::move(part)});
  });
}

namespace {

template <class F>
auto with_context_request(const gui::Context& ctx, gui::Id target, F&& f) {
  // The pointer given to f is valid only inside this visit, so callers must return copies, as both
  // readers below do.
  return with_stage(ctx, [&](Stage& s) noexcept {
    const auto it = std::find_if(s.context_requests.begin(), s.context_requests.end(),
                                 [&](const ContextRequest& r) { return r.target == target; });
    return f(it == s.context_requests.end() ? nullptr : &*it);
  });
}

}  // namespace

std::optional<gui::Rect> context_request(const gui::Context& ctx, gui::Id target) {
  return with_context_request(ctx, target, [](const ContextRequest* r) -> std::optional<gui::Rect> {
    if (r == nullptr) return std::nullopt;
    return r->anchor;
  });
}

std::optional<PartRef> context_part(const gui::Context& ctx, gui::Id target) {
  return with_context_request(ctx, target, [](const ContextRequest* r) -> std::optional<PartRef> {
    if (r == nullptr) return std::nullopt;
    // An empty result means either no request or a request without a part; context_request tells
    // the two apart.
    return r->part;
  });
}

}  // namespace tovrin_ui_contract::runtime::keys::intents
