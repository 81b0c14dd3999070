#pragma once
// Requests between a collection and the rest of the window: renames asked for a collection's
// items, and the lead item's position that other components (a field's completion list) read.

#include <gui/id.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::contract::items::request {

// Pending renames, one service per item key type: (collection id, item key).
template <class K>
struct RenameRequests {
  std::vector<std::pair<gui::Id, K>> pending{};
};

template <class K>
void ask_rename(const gui::Context& ctx, gui::Id collection, K item) {
  runtime::toolkit::memory::Service<RenameRequests<K>>::run(ctx, [&](RenameRequests<K>& r) noexcept {
    r.pending.emplace_back(collection, std::move(item));
  });
}

// The collection's one pending rename: its older requests go first.
template <class K>
void ask_only_rename(const gui::Context& ctx, gui::Id collection, K item) {
  runtime::toolkit::memory::Service<RenameRequests<K>>::run(ctx, [&](RenameRequests<K>& r) noexcept {
    std::erase_if(r.pending, [&](const auto& e) { return e.first == collection; });
    r.pending.emplace_back(collection, std::move(item));
  });
}

// The first pending rename of the collection, removed.
template <class K>
std::optional<K> take_rename(const gui::Context& ctx, gui::Id collection) {
  tovrin_ui_contract::runtime::journal::note_input(ctx, runtime::inputs::Kind::Rename);
  return runtime::toolkit::memory::Service<RenameRequests<K>>::run(
      ctx, [&](RenameRequests<K>& r) noexcept -> std::optional<K> {
        for (auto it = r.pending.begin(); it != r.pending.end(); ++it) {
          if (it->first != collection) continue;
          std::optional<K> out(std::move(it->second));
          r.pending.erase(it);
          return out;
        }
        return std::nullopt;
      });
}

// The first pending rename of the collection, left in place.
template <class K>
std::optional<K> peek_rename(const gui::Context& ctx, gui::Id collection) {
  return runtime::toolkit::memory::Service<RenameRequests<K>>::run(
      ctx, [&](RenameRequests<K>& r) noexcept -> std::optional<K> {
        for (const auto& [id, item] : r.pending) {
          if (id == collection) return item;
        }
        return std::nullopt;
      });
}

// The lead item of a collection as a position in display order.
struct LeadFact {
  std::uint64_t present = 0;
  std::uint64_t position = 0;
};

// Every pass: the lead's position, absent when there is no lead or it is not shown.
void record_lead(const gui::Context& ctx, gui::Id collection, std::optional<std::uint64_t> position);
std::optional<std::uint64_t> lead_position(const gui::Context& ctx, gui::Id collection);

}  // namespace tovrin_ui_contract::contract::items::request
