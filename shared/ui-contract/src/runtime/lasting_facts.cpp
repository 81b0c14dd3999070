/*
 * Keeps facts about rows and scrolled bodies from one frame to the next, per viewport.
 * `record_row` stores a row's measured size under its collection and notes how to undo that, `fit`
 * reads the width back, and each use stamps the row and its owner with the frame. `maintain` drops
 * what those stamps show to be out of use. `begin` and `placed` hand a body's geometry on once,
 * and `follow` works out the scroll correction that holds an anchored item in place.
 */
#include "tovrin_ui_contract/runtime/lasting_facts.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>

namespace tovrin_ui_contract::runtime::lazy {

void Store::maintain(std::uint64_t frame) {
  maintained = frame;
  // Frames are compared as `older + 1 < frame`, so an entry survives exactly one frame untouched.
  absl::erase_if(entries, [&](const auto& kv) {
    const Entry& e = kv.second;
    // At frame 10 an entry touched in frame 9 stays, while one touched in frame 8 goes on to the
    // owner tests.
    if (e.touched_frame + 1 >= frame) return false;
    if (e.owner == gui::Id{}) return true;
    const auto owner = owners.find(e.owner);
    // Kept while its collection was not shown lately: scrolling back finds the row's measure.
    if (owners.empty() || owner == owners.end() || owner->second + 1 < frame) return false;
    // The collection was shown in the last frame or this one, but this row was not used, so its
    // measure is dropped.
    return true;
  });
  // Built from the entries that survived, so it must come after the first sweep and before the
  // next two, which both read it.
  for (const auto& [row, e] : entries) {
    if (e.owner != gui::Id{}) named[e.owner] = true;
  }
  // A collection shown lately keeps its row ids though none of its rows is remembered: it would
  // make them again every pass.
  absl::erase_if(row_ids, [&](const auto& kv) {
    if (named.contains(kv.first)) return false;
    const auto owner = owners.find(kv.first);
    return owner == owners.end() || owner->second + 1 < frame;
  });
  // Comes last because the sweep of `row_ids` still needs the owners' frames.
  absl::erase_if(owners, [&](const auto& kv) { return !named.contains(kv.first); });
  named.clear();
}

Entry& Store::touch(gui::Id owner, gui::Id row, std::uint64_t frame) {
  if (owner != gui::Id{}) owners[owner] = frame;
  auto [it, fresh] = entries.try_emplace(row);
  if (fresh) it->second.touched_frame = frame;
  it->second.owner = owner;
  it->second.touched_frame = frame;
  return it->second;
}

Mark remember(const gui::Context& ctx, bool undo, gui::Id owner, gui::Id row, std::array<float, 2> measured) {
  const auto facts = frame::facts(ctx);
  return with(ctx, [&](Store& s) noexcept -> Mark {
    Mark mark = NoUndo{};
    // The old entry is copied before `touch`, which would create a missing one and overwrite the
    // owner and frame of an existing one.
    if (undo) {
      const auto it = s.entries.find(row);
      mark = it != s.entries.end() ? Mark(it->second) : Mark(NoPrevious{});
    }
    Entry& e = s.touch(owner, row, facts.frame);
    e.measure = RowMeasure{.measured = measured};
    e.measured_pass = facts.pass;
    return mark;
  });
}

// Puts back what `mark` holds: a row that had no entry is erased, an old entry returns whole with
// its former frame stamp, and `NoUndo` changes nothing.
layout_memory::UndoFn undo_of(gui::ViewportId viewport, gui::Id row, Mark mark) {
  return [viewport, row, mark = std::move(mark)](const gui::Context& ctx) {
    // The store of the viewport written to, without maintenance.
    frame::PerViewport<Store>::visit(ctx, viewport, [&](Store& s) noexcept {
      if (std::holds_alternative<NoPrevious>(mark)) {
        s.entries.erase(row);
      } else if (const Entry* prev = std::get_if<Entry>(&mark)) {
        s.entries.insert_or_assign(row, *prev);
      }
    });
  };
}

void record_row(const gui::Context& ctx, gui::Id owner, gui::Id row, std::array<float, 2> measured) {
  Mark mark = remember(ctx, layout_memory::undo_wanted(ctx), owner, row, measured);
  if (std::holds_alternative<NoUndo>(mark)) return;
  layout_memory::note_undo(ctx, undo_of(frame::facts(ctx).viewport, row, std::move(mark)));
}

std::optional<float> fit(const gui::Context& ctx, gui::Id owner, gui::Id row) {
  const std::uint64_t frame_nr = frame::facts(ctx).frame;
  return with(ctx, [&](Store& s) noexcept -> std::optional<float> {
    // The owner counts as shown even when the row is unknown, which lets `maintain` tell a visible
    // collection from a hidden one.
    s.owners[owner] = frame_nr;
    const auto it = s.entries.find(row);
    if (it == s.entries.end()) return std::nullopt;
    it->second.touched_frame = frame_nr;
    const auto& m = it->second.measure;
    // A width of zero or less is answered like a missing measure, though the entry was touched and
    // lives on.
    if (m && m->measured[0] > 0.0F) return m->measured[0];
    return std::nullopt;
  });
}

void begin(const gui::Context& ctx, const Geometry& geometry, std::optional<gui::Id> followed,
           std::optional<std::uint64_t> scroll_value) {
  with(ctx, [&](Store& s) noexcept {
    s.placed.insert_or_assign(geometry.id, Placed{.geometry = geometry, .followed = followed, .scroll_value = scroll_value,
                                                  .present = true});
  });
}

Placed placed(const gui::Context& ctx, gui::Id body) {
  return with(ctx, [&](Store& s) noexcept {
    Placed out;
    // The record is taken out of the store, so a second call for the same body gets an empty
    // `Placed`.
    if (auto node = s.placed.extract(body)) out = std::move(node.mapped());
    return out.present ? out : Placed{};
  });
}

void note_edit(const gui::Context& ctx, const reads::BindKey& key) {
  const std::uint64_t frame_nr = frame::facts(ctx).frame;
  with(ctx, [&](Store& s) noexcept {
    // `notes` holds the edits of a single frame; `edit_count` runs on across frames and also rises
    // when the same key is noted twice.
    if (s.notes_frame != frame_nr) {
      s.notes.clear();
      s.notes_frame = frame_nr;
    }
    s.edit_count += 1;
    s.notes[key] = frame_nr;
  });
}

// Example on the vertical axis: an offset of 40 and a delta of 10 leave 30. If the item now sits
// at 50, the correction is 20, or 12 when only 12 of room is left below. When there is nothing to
// correct, the record's candidate becomes the new anchor.
std::optional<gui::Vec2> follow(Anchor& anchor, const Placed& record, Room room, bool horizontal, bool vertical,
                                gui::Vec2 delta, gui::Vec2 view) {
  const auto to_candidate = [&]() -> std::optional<gui::Vec2> {
    anchor = record.candidate;
    return std::nullopt;
  };
  if (!anchor.item) return to_candidate();
  anchor.offset = anchor.offset - delta;
  if (!record.followed_placed) return to_candidate();
  const gui::Rect item = *record.followed_placed;
  const gui::Vec2 off = anchor.offset;
  // The item's old box must still overlap the view on each followed axis.
  if (horizontal && !(view.x > off.x && std::max(item.width(), 0.0F) + off.x >= 0.0F)) return to_candidate();
  if (vertical && !(view.y > off.y && std::max(item.height(), 0.0F) + off.y >= 0.0F)) return to_candidate();
  gui::Vec2 correction{};
  // Negative room counts as zero, which also keeps the lower bound of `std::clamp` from exceeding
  // the upper one.
  if (horizontal) correction.x = std::clamp(item.min.x - off.x, -std::max(room.left, 0.0F), std::max(room.right, 0.0F));
  if (vertical) correction.y = std::clamp(item.min.y - off.y, -std::max(room.up, 0.0F), std::max(room.down, 0.0F));
  // Half a unit or less is not worth a scroll. When a correction is returned the anchor keeps its
  // item and the shifted offset.
  if (std::fmax(std::fabs(correction.x), std::fabs(correction.y)) > 0.5F) return correction;
  return to_candidate();
}

}  // namespace tovrin_ui_contract::runtime::lazy
