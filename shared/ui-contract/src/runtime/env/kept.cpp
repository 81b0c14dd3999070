#include "tovrin_ui_contract/runtime/env/kept.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <cstddef>
#include <utility>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::env::kept {

namespace {

struct KeptCopy {
  // Held, so the parent's address names one record for as long as the entry lives.
  std::shared_ptr<const Scoped> parent{};
  Edit edit{};
  Env copy{};
  std::uint64_t pass = 0;
};

struct KeptCopies {
  absl::flat_hash_map<std::uint64_t, KeptCopy> entries{};
  std::uint64_t swept = 0;  // the pass whose stale entries went
};
using KeptStore = frame::PerViewport<KeptCopies>;

// Sites not reached for this many passes let their copies go, dropped this many at a time.
constexpr std::uint64_t KEPT_COPY_PASSES = 2;
constexpr std::size_t KEPT_PRUNE_BATCH = 8;

// Drops the entries no pass reached lately, a few at a time, each batch after the store's borrow.
void kept_prune(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass) {
  for (bool more = true; more;) {
    absl::InlinedVector<KeptCopy, KEPT_PRUNE_BATCH> dropped;
    KeptStore::visit(ctx, viewport, [&](KeptCopies& s) noexcept {
      for (auto it = s.entries.begin(); it != s.entries.end();) {
        if (dropped.size() == KEPT_PRUNE_BATCH) return;
        if (it->second.pass + KEPT_COPY_PASSES < pass) {
          dropped.push_back(std::move(it->second));
          s.entries.erase(it++);
        } else {
          ++it;
        }
      }
      more = false;
    });
  }
}

}  // namespace

Env copy_of(const gui::Context& ctx, std::uint64_t site, const Env& parent, const Edit& edit,
            absl::FunctionRef<Env()> make) {
  if (!parent) return make();
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  const std::uint64_t pass = toolkit::pass::pass_nr(ctx, viewport);
  std::optional<Env> kept;
  bool prune = false;
  KeptStore::visit(ctx, viewport, [&](KeptCopies& s) noexcept {
    if (s.swept != pass) {
      s.swept = pass;
      prune = true;
    }
    const auto it = s.entries.find(site);
    if (it == s.entries.end() || it->second.parent != parent.ptr() || it->second.edit != edit) return;
    it->second.pass = pass;
    kept.emplace(it->second.copy);
  });
  if (prune) kept_prune(ctx, viewport, pass);
  if (kept) return *std::move(kept);

  Env made = make();
  // What the entry held is dropped after the store's borrow.
  KeptCopy entry{parent.ptr(), edit, made, pass};
  KeptStore::visit(ctx, viewport, [&](KeptCopies& s) noexcept { std::swap(s.entries[site], entry); });
  return made;
}

}  // namespace tovrin_ui_contract::runtime::env::kept
