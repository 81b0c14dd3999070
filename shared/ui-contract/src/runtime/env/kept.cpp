#include "runtime/env/kept.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <array>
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
  std::uint64_t used = 0;  // the store's use count at the copy's latest use
};

// A site keeps its two latest copies: a frame's measuring sweeps and its shown pass may reach one
// site with two different parents or edits, and one kept copy would be replaced at each of them.
struct KeptSite {
  std::array<KeptCopy, 2> copies{};
  std::uint64_t pass = 0;  // the latest pass that reached the site
};

struct KeptCopies {
  absl::flat_hash_map<std::uint64_t, KeptSite> entries{};
  std::uint64_t swept = 0;  // the pass whose stale entries went
  std::uint64_t uses = 0;
};
using KeptStore = frame::PerViewport<KeptCopies>;

// Sites not reached for this many passes let their copies go, dropped this many at a time.
constexpr std::uint64_t KEPT_COPY_PASSES = 2;
constexpr std::size_t KEPT_PRUNE_BATCH = 8;

// Drops the entries no pass reached lately, a few at a time, each batch after the store's borrow.
void kept_prune(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass) {
  for (bool more = true; more;) {
    absl::InlinedVector<KeptSite, KEPT_PRUNE_BATCH> dropped;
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
    if (it == s.entries.end()) return;
    for (KeptCopy& c : it->second.copies) {
      if (!c.copy || c.parent != parent.ptr() || c.edit != edit) continue;
      c.used = ++s.uses;
      it->second.pass = pass;
      kept.emplace(c.copy);
      return;
    }
  });
  if (prune) kept_prune(ctx, viewport, pass);
  if (kept) return *std::move(kept);

  Env made = make();
  // The copy replaces the site's less recently used one, which is dropped after the store's borrow.
  KeptCopy entry{parent.ptr(), edit, made, 0};
  KeptStore::visit(ctx, viewport, [&](KeptCopies& s) noexcept {
    KeptSite& at = s.entries[site];
    at.pass = pass;
    entry.used = ++s.uses;
    KeptCopy& older = at.copies[0].used <= at.copies[1].used ? at.copies[0] : at.copies[1];
    std::swap(older, entry);
  });
  return made;
}

}  // namespace tovrin_ui_contract::runtime::env::kept
