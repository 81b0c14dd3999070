// Shared column widths: group frames keep the widest report per column; layout memory keeps them across passes.

#include <cmath>
#include <cstddef>

#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/column_group.hpp"
#include "layout/column_tables.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"

namespace tovrin_ui_contract::layout::column_group {

namespace lm = runtime::layout_memory;
using runtime::pass_state::with;

namespace {
// At most this many emptied width maps wait for the next groups: as many as groups nest.
constexpr std::size_t GROUP_SPARE_WIDTHS = 16;

bool group_label_name(const ColumnKey& k) { return !k.is_index() && (k.name() == "labels" || k.name() == "glyphs"); }

// A missing record reads as 0, which adds nothing to a sum and never wins over a positive width.
float group_kept_width(const gui::Context& ctx, gui::Id group, const ColumnKey& key) {
  const auto m = lm::measured(ctx, runtime::memory::sub(group, key));
  return m ? m->pair_a.x : 0.0F;
}
}  // namespace

// Barriers have no id and give the empty one, so a search for a group's id walks past them.
gui::Id detail::frame_id(const Frame& f) {
  if (const auto* g = std::get_if<GroupFrame>(&f)) return g->id;
  if (const auto* t = std::get_if<ThroughFrame>(&f)) return t->id;
  if (const auto* c = std::get_if<CellFrame>(&f)) return c->id;
  return gui::Id{};
}

// Multiplying before each xor makes the order of the keys count, and the size as seed brings in
// their number.
std::size_t KeysHash::operator()(const Keys& keys) const noexcept {
  std::size_t h = keys.size();
  for (const auto& k : keys) h = h * 0x100000001b3ULL ^ std::hash<ColumnKey>{}(k);
  return h;
}

// The two names differ, so one body can own a group and a pass-through without their ids meeting.
gui::Id group_id(gui::Id body) { return body.with(std::string_view("tovrin.column_group")); }
gui::Id through_id(gui::Id body) { return body.with(std::string_view("tovrin.column_through")); }
gui::Id label_group_id(gui::Id grid, std::size_t column) {
  return grid.with(std::string_view("labels")).with(std::uint64_t{column});
}
gui::Context ui_context_of(const gui::Ui& ui) { return ui.ctx(); }

// Walks from the innermost frame outwards. The first id is the group or cell whose columns are
// shared, the second is where a report goes: the innermost pass-through on the way, or the group
// itself. For frames A (group), T1, T2 (pass-throughs) the result is A and T2.
std::optional<std::pair<gui::Id, gui::Id>> Open::innermost(std::span<const Frame> frames, std::span<const ColumnKey> keys) {
  std::optional<gui::Id> through;
  for (std::size_t i = frames.size(); i-- > 0;) {
    const Frame& f = frames[i];
    if (std::holds_alternative<GroupFrame>(f) || std::holds_alternative<CellFrame>(f)) {
      const gui::Id id = detail::frame_id(f);
      return std::pair{id, through.value_or(id)};
    }
    if (const auto* t = std::get_if<ThroughFrame>(&f)) {
      if (!through) through = t->id;
      continue;
    }
    if (std::holds_alternative<LabelBarrier>(f)) {
      // One label key is enough to stop the whole set here. An empty set of keys passes a label
      // barrier.
      for (const auto& k : keys) {
        if (group_label_name(k)) return std::nullopt;
      }
      continue;
    }
    return std::nullopt;  // a barrier
  }
  return std::nullopt;
}

namespace detail {
void push(const gui::Context& ctx, Frame frame) {
  with<Open>(ctx, [&](Open& o) noexcept { o.frames.push_back(std::move(frame)); });
}
// Takes whatever frame is on top, so frames must be closed in the reverse order of opening, and
// callers check which kind they got.
std::optional<Frame> pop(const gui::Context& ctx) {
  return with<Open>(ctx, [](Open& o) noexcept -> std::optional<Frame> {
    if (o.frames.empty()) return std::nullopt;
    Frame f = std::move(o.frames.back());
    o.frames.pop_back();
    return f;
  });
}
}  // namespace detail

namespace {
Widths group_spare_table(Open& o) {
  if (o.spare_widths.empty()) return {};
  Widths w = std::move(o.spare_widths.back());
  o.spare_widths.pop_back();
  return w;
}

// Clearing leaves the table's room in place for the next group. A table without room, such as one
// never filled, is not worth a place in the list.
void group_keep_spare(Open& o, Widths&& widths) {
  widths.clear();
  if (widths.capacity() > 0 && o.spare_widths.size() < GROUP_SPARE_WIDTHS) o.spare_widths.push_back(std::move(widths));
}
}  // namespace

// Kept widths become the starting widths, and reports can only raise them. The depth is taken at
// opening because shared_width later hands it on with each read of this group.
ColumnGroup ColumnGroup::open_scope(const gui::Context& ctx, gui::Id group, std::optional<Widths> kept) {
  GroupFrame f;
  f.id = group;
  f.depth = lm::calls_from(ctx);
  if (kept) f.widths = std::move(*kept);
  with<Open>(ctx, [&](Open& o) noexcept {
    // Both tables a group fills come from those handed back, so a steady sweep fills tables that
    // have the room already.
    if (f.widths.empty()) f.widths = group_spare_table(o);
    f.least = group_spare_table(o);
    o.frames.push_back(std::move(f));
  });
  return ColumnGroup(group, ctx);
}

Widths spare_table(const gui::Context& ctx) {
  return with<Open>(ctx, [](Open& o) noexcept { return group_spare_table(o); });
}

void give_back(const gui::Context& ctx, Widths&& widths) {
  with<Open>(ctx, [&](Open& o) noexcept { group_keep_spare(o, std::move(widths)); });
}

// Sets the room on the nearest open group with this id, which ambient_room reads later. With no
// such group open, nothing changes.
void ColumnGroup::offer(const gui::Context& ctx, gui::Id group, float room) {
  with<Open>(ctx, [&](Open& o) noexcept {
    for (auto it = o.frames.rbegin(); it != o.frames.rend(); ++it) {
      auto* g = std::get_if<GroupFrame>(&*it);
      if (g != nullptr && g->id == group) {
        g->room = room;
        return;
      }
    }
  });
}

// Frames opened inside the group must be popped before this call, since the top frame is taken as
// the group's own. Another kind of frame gives an empty result.
Scoped ColumnGroup::close_scope(ColumnGroup group) {
  auto frame = detail::pop(group.ctx_);
  if (!frame || !std::holds_alternative<GroupFrame>(*frame)) return Scoped{};
  if (runtime::measure::active(group.ctx_)) return close(group.ctx_, std::move(*frame));
  // A shown pass resolves nothing: the group's tables go back, emptied, for the next group.
  GroupFrame& g = std::get<GroupFrame>(*frame);
  with<Open>(group.ctx_, [&](Open& o) noexcept {
    group_keep_spare(o, std::move(g.widths));
    group_keep_spare(o, std::move(g.least));
  });
  return Scoped{};
}

// Works in three steps that depend on their order: settle each column, add up the spans from the
// settled columns, then see whether a column ended wider than some reader was told.
Scoped close(const gui::Context& ctx, Frame frame) {
  auto* g = std::get_if<GroupFrame>(&frame);
  if (g == nullptr) return Scoped{};
  Scoped out;
  // The resolved widths take the place of the reported ones in the group's own table.
  for (auto& [key, reported] : g->widths) {
    const gui::Id sub = runtime::memory::sub(g->id, key);
    float w = reported;
    // A column takes the wider of its report and its kept record: 80 reported and 95 kept give 95,
    // which is emitted and also stored in the table.
    if (const auto kept = lm::measured(ctx, sub)) w = std::fmax(w, kept->pair_a.x);
    lm::emit(ctx, sub, lm::Measured{{w, 0.0F}, {0.0F, 0.0F}, 0});
    reported = w;
  }
  out.widths = std::move(g->widths);
  // A span's own width is added to the settled widths of its columns: 12 over columns of 80 and 95
  // makes 187. A span with a column the group doesn't hold is left out, and with no span left
  // widest stays empty.
  for (const auto& [keys, width] : g->spans) {
    float total = width;
    bool counts = true;
    for (const auto& k : keys) {
      const auto it = out.widths.find(k);
      if (it == out.widths.end()) {
        counts = false;
        break;
      }
      total += it->second;
    }
    // A NaN total is skipped here because, coming first, it would be stored as widest without
    // passing through fmax.
    if (!counts || std::isnan(total)) continue;
    out.widest = out.widest ? std::fmax(*out.widest, total) : total;
  }
  // least holds the smallest width given to a reader during the run. If that was 60 and the column
  // settled at 80, some child was laid out too narrow, so the widths are handed back in grown as
  // well. One such column is enough.
  for (const auto& [key, least] : g->least) {
    const auto it = out.widths.find(key);
    if (it != out.widths.end() && it->second > least) {
      out.grown = out.widths;
      break;
    }
  }
  // The widths table has moved to the caller, so only least returns to the spares.
  with<Open>(ctx, [&](Open& o) noexcept { group_keep_spare(o, std::move(g->least)); });
  return out;
}

std::vector<Scoped> ColumnGroup::grid(const gui::Context& ctx, gui::Id body, std::span<const std::optional<Widths>> kept,
                                      std::size_t columns, const std::function<void()>& run) {
  std::vector<Scoped> out;
  grid_into(ctx, body, kept, columns, run, out);
  return out;
}

// Opens one group per column, column 0 outermost, and runs the cells inside them. Results line up
// with the column numbers; in a shown pass they are all empty.
void ColumnGroup::grid_into(const gui::Context& ctx, gui::Id body, std::span<const std::optional<Widths>> kept,
                            std::size_t columns, const std::function<void()>& run, std::vector<Scoped>& out) {
  for (std::size_t c = 0; c < columns; ++c) {
    GroupFrame f;
    f.id = label_group_id(body, c);
    f.depth = lm::calls_from(ctx);
    with<Open>(ctx, [&](Open& o) noexcept {
      // Each column's table comes from those handed back, so a steady grid fills tables that have
      // the room already; kept widths are copied into it.
      f.widths = group_spare_table(o);
      // Columns past the end of kept, or without an entry in it, start with no widths.
      if (c < kept.size() && kept[c]) f.widths.insert(kept[c]->begin(), kept[c]->end());
      o.frames.push_back(std::move(f));
    });
  }
  // Hides the column groups from lookups that ask for the surrounding group. Reports still reach
  // them, since add searches by id and passes barriers.
  detail::push(ctx, Barrier{});
  run();
  detail::pop(ctx);
  // The frames wait here between the pops and the closes; nothing below runs a grid again.
  thread_local std::vector<Frame> frames;
  frames.clear();
  frames.resize(columns);
  // The last column was pushed last and comes off first: with three columns the first pop fills
  // frames[2].
  for (std::size_t c = columns; c-- > 0;) {
    if (auto f = detail::pop(ctx)) frames[c] = std::move(*f);
  }
  out.clear();
  out.resize(columns);
  if (runtime::measure::active(ctx)) {
    for (std::size_t c = 0; c < columns; ++c) out[c] = close(ctx, std::move(frames[c]));
  } else {
    // A shown pass resolves nothing: the columns' tables go back, emptied, for the next groups.
    with<Open>(ctx, [&](Open& o) noexcept {
      for (Frame& f : frames) {
        if (auto* g = std::get_if<GroupFrame>(&f)) {
          group_keep_spare(o, std::move(g->widths));
          group_keep_spare(o, std::move(g->least));
        }
      }
    });
  }
  frames.clear();
}

// The empty key set lets a label barrier through, while a plain barrier or no group at all
// refuses. On false no frame was pushed, so the caller must not call close_through.
bool open_through(const gui::Context& ctx, gui::Id through, bool flag, float room) {
  return with<Open>(ctx, [&](Open& o) noexcept {
    if (!Open::innermost(o.frames, {})) return false;
    o.frames.push_back(ThroughFrame{through, {}, room, flag});
    return true;
  });
}

// The frame is popped first, so the lookups below see only what lies outside this pass-through. A
// span with no group beyond it is left out of the result.
std::optional<Reached> close_through(const gui::Context& ctx) {
  auto frame = detail::pop(ctx);
  if (!frame) return std::nullopt;
  auto* t = std::get_if<ThroughFrame>(&*frame);
  if (t == nullptr || !runtime::measure::active(ctx) || t->spans.empty()) return std::nullopt;
  Reached out;
  for (const auto& [keys, width] : t->spans) {
    const auto reached = report_beyond(ctx, keys);
    if (!reached) continue;
    float columns = 0.0F;
    for (const auto& k : keys) {
      const auto current = current_width(ctx, reached->first, k);
      // The outer optional is empty when the group isn't open, the inner one when the column has
      // no report yet; both count as 0. The kept width may then win: 40 held and 55 kept count as
      // 55.
      const float held = current && *current ? **current : 0.0F;
      columns += std::fmax(held, group_kept_width(ctx, reached->first, k));
    }
    out.push_back({keys, columns, width});
  }
  return out;
}

// Reports the caller's own width to the surrounding group and returns the shared one. In a
// measuring pass it also notes the width handed out, so that close can tell whether the column
// grew afterwards.
std::optional<float> ambient_width(const gui::Context& ctx, const ColumnKey& key, float own) {
  const std::span<const ColumnKey> keys(&key, 1);
  const auto found = with<Open>(ctx, [&](Open& o) noexcept { return Open::innermost(o.frames, keys); });
  if (!found) return std::nullopt;
  const gui::Id group = found->first;
  const float w = shared_width(ctx, group, key, own);
  if (!runtime::measure::active(ctx)) return w;
  with<Open>(ctx, [&](Open& o) noexcept {
    // Other columns are noted at once. A label column is noted only if a pass-through or cell
    // between here and the group has its flag set.
    bool forward = !group_label_name(key);
    for (auto it = o.frames.rbegin(); it != o.frames.rend(); ++it) {
      if (auto* g = std::get_if<GroupFrame>(&*it); g != nullptr && g->id == group) {
        if (forward) {
          // The first reader stores its width and later ones can only lower it.
          const auto [least, fresh] = g->least.try_emplace(key, w);
          if (!fresh) least->second = std::fmin(least->second, w);
        }
        return;
      }
      if (const auto* t = std::get_if<ThroughFrame>(&*it)) forward = forward || t->flag;
      if (const auto* c = std::get_if<CellFrame>(&*it)) forward = forward || c->flag;
    }
  });
  return w;
}

// The first frame that isn't a pass-through decides whether there is any room, but the room comes
// from the innermost frame. A pass-through inside a group so gives its own room, and an innermost
// cell gives none.
std::optional<float> ambient_room(const gui::Context& ctx) {
  return with<Open>(ctx, [](Open& o) noexcept -> std::optional<float> {
    const Frame* first_other = nullptr;
    for (auto it = o.frames.rbegin(); it != o.frames.rend(); ++it) {
      if (!std::holds_alternative<ThroughFrame>(*it)) {
        first_other = &*it;
        break;
      }
    }
    if (first_other == nullptr || std::holds_alternative<Barrier>(*first_other) ||
        std::holds_alternative<LabelBarrier>(*first_other)) {
      return std::nullopt;
    }
    const Frame& inner = o.frames.back();
    if (const auto* t = std::get_if<ThroughFrame>(&inner)) return t->room;
    if (const auto* g = std::get_if<GroupFrame>(&inner)) return g->room;
    return std::nullopt;
  });
}

std::optional<std::pair<gui::Id, gui::Id>> report_beyond(const gui::Context& ctx, std::span<const ColumnKey> keys) {
  return with<Open>(ctx, [&](Open& o) noexcept { return Open::innermost(o.frames, keys); });
}

}  // namespace tovrin_ui_contract::layout::column_group
