// Reports to a column group and the shared widths they give; each report is a layout-memory contribution.

#include <cmath>

#include "tovrin_ui_contract/layout/column_group.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"

namespace tovrin_ui_contract::layout::column_group {

namespace lm = runtime::layout_memory;
using runtime::pass_state::with;

namespace {
// A NaN report never replaces a held width; a new entry starts at 0.
template <class Map, class K>
float report_raise(Map& map, const K& key, float width) {
  // Starting at 0 means a negative or NaN first report leaves the column at 0 instead of storing
  // that value.
  float& held = map.try_emplace(key, 0.0F).first->second;
  held = std::fmax(held, width);
  return held;
}

// Keeps a missing record apart from a recorded 0, unlike the group's own reader of kept widths.
std::optional<float> report_kept_measure(const gui::Context& ctx, gui::Id group, const ColumnKey& key) {
  const auto m = lm::measured(ctx, runtime::memory::sub(group, key));
  if (!m) return std::nullopt;
  return m->pair_a.x;
}
}  // namespace

// Raises the entry in the nearest frame with this id and returns the widest width held so far. A
// group takes both columns and spans, a pass-through only spans, since its columns belong to the
// group further out. An empty result means the report found no place.
std::optional<float> add(const gui::Context& ctx, gui::Id group, const Report& report) {
  return with<Open>(ctx, [&](Open& o) noexcept -> std::optional<float> {
    for (auto it = o.frames.rbegin(); it != o.frames.rend(); ++it) {
      if (detail::frame_id(*it) != group) continue;
      if (auto* g = std::get_if<GroupFrame>(&*it)) {
        if (const auto* k = std::get_if<ColumnKey>(&report.key)) return report_raise(g->widths, *k, report.width);
        return report_raise(g->spans, std::get<Keys>(report.key), report.width);
      }
      if (auto* t = std::get_if<ThroughFrame>(&*it)) {
        if (const auto* keys = std::get_if<Keys>(&report.key)) return report_raise(t->spans, *keys, report.width);
        return std::nullopt;
      }
    }
    return std::nullopt;
  });
}

namespace {
// Only a report on one column has a pair. A span gives none, so two span reports are never matched
// through it.
std::optional<std::pair<std::uint64_t, float>> reported_pair(const Report& report, gui::Id group) {
  const auto* k = std::get_if<ColumnKey>(&report.key);
  if (k == nullptr) return std::nullopt;
  return std::pair{runtime::memory::sub(group, *k).value(), report.width};
}

// A shown pass applies a report without keeping it, so it borrows the caller's instead of copying.
class ShownReport final : public lm::Contribution {
 public:
  ShownReport(const Report& report, gui::Id group) : report_(report), group_(group) {}
  void apply(const gui::Context& ctx) const override { add(ctx, group_, report_); }
  std::optional<std::pair<std::uint64_t, float>> report() const override { return reported_pair(report_, group_); }
  // The callback copies the ids and values it needs, so it outlives both this temporary and the
  // borrowed report.
  lm::UndoFn undo(const gui::Context& ctx) const override { return Reported(report_, group_).undo(ctx); }

 private:
  // Borrowed from the caller, so this object must not outlive the report it was built from.
  const Report& report_;
  gui::Id group_;
};
}  // namespace

// Hands the report over as a contribution and also raises the open frame at once, so the caller
// gets the width that counts right now, or nothing if no frame takes it.
std::optional<float> report(const gui::Context& ctx, gui::Id group, const Report& report) {
  if (lm::detail::measuring(ctx)) {
    // A steady measure reports what its earlier one did: that report is kept again, not a copy.
    const auto pair = reported_pair(report, group);
    // Both the type and the pair must match. The widths are compared exactly, so a report changed
    // from 80 to 80.5, or one of NaN, is contributed anew.
    const auto same = [&](const lm::Contribution& c) {
      return dynamic_cast<const Reported*>(&c) != nullptr && c.report() == pair;
    };
    // A span report has no pair to compare and is therefore contributed as a new value each time.
    if (!pair || !lm::detail::contribute_again(ctx, same)) lm::contribute_value(ctx, Reported(report, group));
  } else {
    lm::detail::contribute_shown(ctx, ShownReport(report, group));
  }
  return add(ctx, group, report);
}

// The two optionals answer two questions: the outer is empty when the group isn't open, the inner
// when it is open but the column has no width yet.
std::optional<std::optional<float>> current_width(const gui::Context& ctx, gui::Id group, const ColumnKey& key) {
  // The open flag travels beside the width: a nested optional out of the borrow trips g++'s uninitialised check.
  bool open = false;
  const std::optional<float> width = with<Open>(ctx, [&](Open& o) noexcept -> std::optional<float> {
    for (auto it = o.frames.rbegin(); it != o.frames.rend(); ++it) {
      const auto* g = std::get_if<GroupFrame>(&*it);
      if (g == nullptr || g->id != group) continue;
      open = true;
      const auto w = g->widths.find(key);
      if (w == g->widths.end()) return std::nullopt;
      return w->second;
    }
    return std::nullopt;
  });
  if (!open) return std::nullopt;
  // Building in place fills the outer optional even when width itself is empty, which keeps the
  // two answers apart.
  return std::optional<std::optional<float>>(std::in_place, width);
}

// Reports first, then reads, so the caller's own width counts in the result. With 50 of its own,
// 70 held by the group and 64 kept from before, it gets 70. With no open group it falls back to
// its own width, still raised by the kept one.
float shared_width(const gui::Context& ctx, gui::Id group, const ColumnKey& key, float own) {
  float w = report(ctx, group, Report::one(key, own)).value_or(own);
  if (const auto kept = report_kept_measure(ctx, group, key)) w = std::fmax(w, *kept);
  const auto depth = with<Open>(ctx, [&](Open& o) noexcept -> std::optional<std::size_t> {
    for (auto it = o.frames.rbegin(); it != o.frames.rend(); ++it) {
      const auto* g = std::get_if<GroupFrame>(&*it);
      if (g != nullptr && g->id == group) return g->depth;
    }
    return std::nullopt;
  });
  // The read is tied to the depth at which the group was opened; without an open group there is no
  // depth and no read to note.
  if (depth) w = lm::read_input(ctx, runtime::memory::sub(group, key), *depth, w);
  return w;
}

// Applying the same report again is harmless, since a raise to a width already held changes
// nothing.
void Reported::apply(const gui::Context& ctx) const { add(ctx, group_, report_); }

std::optional<std::pair<std::uint64_t, float>> Reported::report() const { return reported_pair(report_, group_); }

// Must be called before the report is applied, because it reads the width to put back at the time
// of the call and not when the callback runs.
lm::UndoFn Reported::undo(const gui::Context& ctx) const {
  // What the frame holds now, put back by the deferred action.
  const std::optional<float> held = with<Open>(ctx, [&](Open& o) noexcept -> std::optional<float> {
    for (auto it = o.frames.rbegin(); it != o.frames.rend(); ++it) {
      // Follows the same search as add, so it reads the very entry that add would raise.
      if (detail::frame_id(*it) != group_) continue;
      if (const auto* g = std::get_if<GroupFrame>(&*it)) {
        if (const auto* k = std::get_if<ColumnKey>(&report_.key)) {
          const auto w = g->widths.find(*k);
          // An empty result means the column wasn't there, which is not the same as 0: the
          // callback then erases the entry.
          return w == g->widths.end() ? std::nullopt : std::optional<float>(w->second);
        }
        const auto w = g->spans.find(std::get<Keys>(report_.key));
        return w == g->spans.end() ? std::nullopt : std::optional<float>(w->second);
      }
      if (const auto* t = std::get_if<ThroughFrame>(&*it)) {
        if (const auto* keys = std::get_if<Keys>(&report_.key)) {
          const auto w = t->spans.find(*keys);
          return w == t->spans.end() ? std::nullopt : std::optional<float>(w->second);
        }
        return std::nullopt;
      }
    }
    return std::nullopt;
  });
  if (const auto* k = std::get_if<ColumnKey>(&report_.key)) {
    // The column is found again by its memory id: the callback then holds no key and stays
    // small enough to need no heap of its own.
    return [group = group_, column = runtime::memory::sub(group_, *k).value(), held](const gui::Context& c) {
      with<Open>(c, [&](Open& o) noexcept {
        for (auto it = o.frames.rbegin(); it != o.frames.rend(); ++it) {
          if (detail::frame_id(*it) != group) continue;
          // A pass-through never took a single column, so there is nothing to put back.
          if (std::holds_alternative<ThroughFrame>(*it)) return;
          auto* g = std::get_if<GroupFrame>(&*it);
          if (g == nullptr) continue;
          for (auto w = g->widths.begin(); w != g->widths.end(); ++w) {
            // The ids of the entries are worked out one by one until one matches. If none does,
            // the table stays as it is.
            if (runtime::memory::sub(group, w->first).value() != column) continue;
            if (held) {
              w->second = *held;
            } else {
              // Erasing ends the use of the iterator, so the return below must follow before the
              // loop steps on.
              g->widths.erase(w);
            }
            return;
          }
          return;
        }
      });
    };
  }
  // Reached for spans only. They are found again by their full key, so the callback carries a copy
  // of it.
  return [group = group_, key = report_.key, held](const gui::Context& c) {
    with<Open>(c, [&](Open& o) noexcept {
      // Puts back the earlier width, or removes the entry if there was none before the report.
      const auto put = [&](auto& map, const auto& k) {
        if (held) map.insert_or_assign(k, *held);
        else map.erase(k);
      };
      for (auto it = o.frames.rbegin(); it != o.frames.rend(); ++it) {
        if (detail::frame_id(*it) != group) continue;
        if (auto* g = std::get_if<GroupFrame>(&*it)) {
          if (const auto* k = std::get_if<ColumnKey>(&key)) put(g->widths, *k);
          else put(g->spans, std::get<Keys>(key));
          return;
        }
        if (auto* t = std::get_if<ThroughFrame>(&*it)) {
          if (const auto* keys = std::get_if<Keys>(&key)) put(t->spans, *keys);
          return;
        }
      }
    });
  };
}

}  // namespace tovrin_ui_contract::layout::column_group
