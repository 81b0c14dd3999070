/*
 * Hit-tests a viewport's recorded shapes at a point and decides which shape takes a press, which
 * takes a drag and which is merely hovered. The test reads the previous records: `find_in` settles
 * the layer, gathers candidate roots and ranks the shapes hit in each, then `winners_of` settles
 * press and drag across roots. `find_kept` stores an answer under its key and `press_winners`
 * reuses a stored one when the key matches. The hover queries at the end read the pass's kept
 * answer without testing again. Scratch vectors are shared between tests, so their contents mean
 * nothing after a call.
 */
#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "runtime/pointer/records.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::pointer {

namespace {

using Candidate = HitScratch::Candidate;
using Entry = HitScratch::Entry;
using Slot = std::optional<std::pair<Winner, gui::Id>>;

const Sense PRESSABLE = Sense::CLICK | Sense::DRAG;

// The point in the layer's own space: (global − translation) / scale.
Point into_layer(const gui::Context& ctx, gui::LayerId layer, Point p) {
  const auto t = toolkit::areas::transform_of(ctx, layer);
  // A layer without a transform already works in global coordinates. With translation (10, 20) and
  // scale 2, the global point (30, 40) becomes (10, 10).
  if (!t) return p;
  return {(p.x - t->translation.x) / t->scaling, (p.y - t->translation.y) / t->scaling};
}

// Edges touching count; NaN or inverted bounds meet nothing.
bool meets(Rect a, Rect b) { return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y; }

bool hit_at(const Shape& s, Point p) { return s.shape.hit_across(p, s.min_across); }

float centre_distance(const Shape& s, Point p) {
  const Point c = s.shape.bounds().center();
  return std::hypot(c.x - p.x, c.y - p.y);
}

// Whether `next` outranks `held` at the point; a full tie goes to the later shape.
bool outranks(const Shape& next, const Shape& held, Point p) {
  // Each criterion counts only when all earlier ones tie: a shape at position 2 beats one at
  // position 1 whatever their priorities.
  if (next.position != held.position) return next.position > held.position;
  if (next.priority != held.priority) return next.priority > held.priority;
  if (next.stacking != held.stacking) return next.stacking > held.stacking;
  // With everything else equal, the shape whose bounds centre lies nearer the point wins, so
  // distance never overrides stacking.
  const float dn = centre_distance(next, p);
  const float dh = centre_distance(held, p);
  if (dn < dh) return true;
  if (dn > dh) return false;
  return true;  // equal, or NaN: a tie
}

// Gives an index into `r.shapes`, not into `list`, and nothing for an empty list. Callers pass
// ascending indices, so a full tie goes to the shape recorded last: with 0 and 3 tied, 3 wins.
std::optional<std::uint32_t> pick_winner(const RootRecord& r, const std::vector<std::uint32_t>& list, Point p) {
  std::optional<std::uint32_t> w;
  for (const std::uint32_t k : list) {
    if (!w || outranks(r.shapes[k], r.shapes[*w], p)) w = k;
  }
  return w;
}

// The sense is passed in rather than read from the shape, because a context press may have added
// CLICK to it.
Winner winner_of(const RootRecord& r, std::uint32_t k, Sense sense) {
  const Shape& s = r.shapes[k];
  return Winner{s.part, s.owner, k, sense, s.local, s.drag_to_root};
}

// With a context press, a shape that senses CONTEXT_CLICK counts as sensing CLICK.
Sense press_sense(const Shape& s, bool context_press) {
  if (context_press && s.sense.contains(Sense::CONTEXT_CLICK)) return s.sense | Sense::CLICK;
  return s.sense;
}

// The topmost layer by paint position with a click or drag shape hit at the point (past the window).
std::optional<gui::LayerId> layer_past_window(const gui::Context& ctx, Shapes& s, Point pos) {
  const auto layers = s.previous.roots.layers();
  auto& order = s.scratch.layer_order;
  order.clear();
  // Each layer's position is paired with its index, so sorting moves small pairs and leaves the
  // records where they are.
  for (std::uint32_t i = 0; i < layers.size(); ++i) order.emplace_back(toolkit::areas::layer_position(ctx, layers[i].layer), i);
  // Insertion sort: stable, and no buffer to allocate.
  for (std::size_t i = 1; i < order.size(); ++i) {
    // Sorts highest position first. The strict comparison keeps equal layers in recorded order:
    // positions 1, 3, 3 become 3, 3, 1 with the two 3s unswapped.
    for (std::size_t j = i; j > 0 && order[j - 1].first < order[j].first; --j) std::swap(order[j - 1], order[j]);
  }
  for (const auto& [position, i] : order) {
    const LayerRoots& lr = layers[i];
    const Point local = into_layer(ctx, lr.layer, pos);
    for (const auto& [root, record] : lr.roots()) {
      for (std::size_t k = 0; k < record.shapes.size(); ++k) {
        const Shape& shape = record.shapes[k];
        // The clip test compares rectangles, not the point, so a shape whose bounds reach into its
        // clip counts even when the point lies outside that clip.
        if (shape.sense.intersects(PRESSABLE) && hit_at(shape, local) && meets(shape.shape.bounds(), record.clips[k].first)) {
          return lr.layer;
        }
      }
    }
  }
  return std::nullopt;
}

// The running topmost pick over all candidates.
struct Top {
  Winner winner;
  gui::Id root;
  HitRank kind = HitRank::LayerBody;
  std::uint32_t ordinal = 0;
};

bool key_above(HitRank kind_a, std::uint32_t ord_a, HitRank kind_b, std::uint32_t ord_b) {
  // The kind decides before the ordinal: a LayerRoot with ordinal 0 is above a LayerBody with
  // ordinal 7. Equal keys give false, which keeps the sort below stable and lets the first
  // candidate hold the top pick.
  return kind_a != kind_b ? kind_a > kind_b : ord_a > ord_b;
}

// Press and drag from the entries, highest key first, entry order kept among equal keys.
void winners_of(std::vector<Entry>& entries, Under& out) {
  // Stability matters here: `find_in` may push a drag entry right after its press entry with the
  // same key, and the drag step below looks only at the entry that directly follows the press.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    for (std::size_t j = i; j > 0 && key_above(entries[j].kind, entries[j].ordinal, entries[j - 1].kind, entries[j - 1].ordinal);
         --j) {
      std::swap(entries[j - 1], entries[j]);
    }
  }
  const Entry* press = nullptr;
  const Entry* drag = nullptr;
  std::size_t i = 0;
  // Stops at the first entry that senses a click or a drag, leaving `i` just past it for the steps
  // below.
  while (i < entries.size() && press == nullptr && drag == nullptr) {
    const Entry& e = entries[i++];
    if (e.winner.sense.contains(Sense::CLICK)) {
      press = &e;
      if (e.winner.sense.contains(Sense::DRAG)) drag = &e;
    } else if (e.winner.sense.contains(Sense::DRAG)) {
      drag = &e;
    }
  }
  // The upper entry takes only drags, so the click falls through to the nearest lower entry that
  // senses one, however far down.
  if (drag != nullptr && press == nullptr) {
    for (; i < entries.size(); ++i) {
      if (entries[i].winner.sense.contains(Sense::CLICK)) {
        press = &entries[i];
        break;
      }
    }
  } else if (press != nullptr && drag == nullptr && i < entries.size()) {
    // The upper entry takes only clicks. The drag may go to the very next entry and no further; if
    // that one fails a condition, nothing is dragged.
    const Entry& e = entries[i];
    const Sense ps = press->winner.sense;
    // A press shape marked `drag_to_root` gives its drag only to an entry of its own root.
    const bool same_root = !press->winner.drag_to_root || e.root == press->root;
    // Without PASSES_DRAG on the press shape, the drag gets through only if the lower entry does
    // not sense clicks and its record has `clicks` unset.
    const bool passes = ps.contains(Sense::PASSES_DRAG) || (!e.winner.sense.contains(Sense::CLICK) && !e.clicks);
    if (e.winner.sense.contains(Sense::DRAG) && same_root && passes) drag = &e;
  }
  // Winners are copied out because `press` and `drag` point into the scratch entries, which the
  // next test overwrites.
  if (press != nullptr) out.press.emplace(press->winner, press->root);
  if (drag != nullptr) out.drag.emplace(drag->winner, drag->root);
}

// Writes the answer into `out`, whose roots keep their storage.
void find_in(const gui::Context& ctx, Shapes& s, std::optional<gui::LayerId> layer, std::optional<gui::Id> click,
             bool context_press, Point pos, Under& out) {
  // Cleared before any early return, since `out` may be a kept answer that still holds the winners
  // of an earlier test.
  out.press.reset();
  out.drag.reset();
  out.passive.reset();
  out.ids.erase(out.ids.begin(), out.ids.end());  // clear() would give the heap storage back
  if (!layer) layer = layer_past_window(ctx, s, pos);
  if (!layer) return;
  const Records& prev = s.previous;
  HitScratch& x = s.scratch;

  x.candidates.clear();
  // When the layer hit is a body's own sublayer, the body's record sits on the parent layer, so
  // the point is converted into the parent's space instead.
  if (const auto body = prev.body_layers.find(*layer); body != prev.body_layers.end()) {
    const auto [body_id, parent] = body->second;
    if (const LayerRoots* lr = prev.roots.find(parent)) {
      if (const RootRecord* r = lr->find(body_id)) {
        // Candidates point into the previous records, so those must not change until the test is
        // done.
        x.candidates.push_back({r, body_id, HitRank::LayerBody, into_layer(ctx, parent, pos)});
      }
    }
  }
  if (const LayerRoots* lr = prev.roots.find(*layer)) {
    const Point local = into_layer(ctx, *layer, pos);
    for (const auto& [root, record] : lr->roots()) x.candidates.push_back({&record, root, HitRank::LayerRoot, local});
  }

  // Inside some candidate's clip, a shape counts only inside its own clip.
  bool strict = false;
  // One clip holding the point, in any candidate, makes the test strict for all of them. With a
  // clip spanning 0 to 100 and the point at 103, the test stays loose, and a shape at 90 to 100
  // that `hit_at` accepts still counts.
  for (const Candidate& c : x.candidates) {
    for (const auto& [clip, ordinal] : c.record->clips) strict = strict || clip.contains(c.pos);
  }

  bool foreign = false;
  std::optional<gui::Id> text_owner;
  // The click widget settles the mode: a layer widget or none leaves the test unrestricted, a text
  // widget narrows the top pick to its component, and an id in none of the records is foreign.
  if (click && !prev.layer_widgets.contains(*click)) {
    if (const auto t = prev.text_widgets.find(*click); t != prev.text_widgets.end()) {
      text_owner = t->second;
    } else {
      foreign = !prev.listed.contains(*click);
    }
  }

  std::optional<Top> top;
  x.entries.clear();
  for (const Candidate& c : x.candidates) {
    const RootRecord& r = *c.record;
    x.hits.clear();
    for (std::uint32_t k = 0; k < r.shapes.size(); ++k) {
      const Shape& shape = r.shapes[k];
      if (!hit_at(shape, c.pos)) continue;
      const Rect clip = r.clips[k].first;
      if (strict ? clip.contains(c.pos) : meets(shape.shape.bounds(), clip)) x.hits.push_back(k);
    }
    if (x.hits.empty()) continue;
    // Every root with a hit is listed, even if it wins nothing or the click widget is foreign. The
    // search avoids listing a root twice when it is a candidate both as body and as layer root.
    if (std::find(out.ids.begin(), out.ids.end(), c.root) == out.ids.end()) out.ids.push_back(c.root);

    x.picks.clear();
    for (const std::uint32_t k : x.hits) {
      if (!text_owner || r.shapes[k].owner == text_owner->value()) x.picks.push_back(k);
    }
    // The top pick ignores whether a shape is pressable and keeps its own sense, without the CLICK
    // that a context press may add.
    if (const auto w = pick_winner(r, x.picks, c.pos)) {
      const std::uint32_t ordinal = r.clips[*w].second;
      if (!top || key_above(c.kind, ordinal, top->kind, top->ordinal)) {
        top = Top{winner_of(r, *w, r.shapes[*w].sense), c.root, c.kind, ordinal};
      }
    }

    // A context press passes over plain click and drag shapes.
    if (context_press) {
      // Runs after the top pick, so the shapes dropped here can still be the topmost one.
      std::erase_if(x.hits, [&](std::uint32_t k) {
        const Sense sense = r.shapes[k].sense;
        return sense.intersects(PRESSABLE) && !sense.contains(Sense::CONTEXT_CLICK);
      });
    }
    x.picks.clear();
    for (const std::uint32_t k : x.hits) {
      if (press_sense(r.shapes[k], context_press).intersects(PRESSABLE)) x.picks.push_back(k);
    }
    const auto p = pick_winner(r, x.picks, c.pos);
    if (!p) continue;
    const std::uint32_t ordinal = r.clips[*p].second;
    const Winner pw = winner_of(r, *p, press_sense(r.shapes[*p], context_press));
    x.entries.push_back({c.kind, ordinal, pw, c.root, r.clicks});
    // A click shape that passes drags on gets a companion entry: the best drag shape hit in the
    // same record.
    if (pw.sense.contains(Sense::CLICK | Sense::PASSES_DRAG) && !pw.sense.contains(Sense::DRAG)) {
      x.picks.clear();
      for (const std::uint32_t k : x.hits) {
        const Shape& shape = r.shapes[k];
        if (k == *p || !shape.sense.contains(Sense::DRAG)) continue;
        // With `drag_to_root`, the companion must belong to the root itself, not to another owner
        // recorded under it.
        if (pw.drag_to_root && shape.owner != c.root.value()) continue;
        x.picks.push_back(k);
      }
      if (const auto d = pick_winner(r, x.picks, c.pos)) {
        // Takes the press shape's ordinal, not the drag shape's own, so that sorting leaves it
        // directly behind the press entry.
        x.entries.push_back({c.kind, ordinal, winner_of(r, *d, press_sense(r.shapes[*d], context_press)), c.root, r.clicks});
      }
    }
  }

  // A foreign widget has the pointer, so no winner is reported, though `out.ids` stays filled.
  if (foreign) return;
  // Over a component's text editor its part is reported as passive even if pressable, and press
  // and drag stay empty.
  if (text_owner) {
    if (top) out.passive.emplace(top->winner, top->root);
    return;
  }
  winners_of(x.entries, out);
  // A topmost shape that takes neither click nor drag is reported beside the winners, so a
  // hover-only shape over a button yields both.
  if (top && !top->winner.sense.intersects(PRESSABLE)) out.passive.emplace(top->winner, top->root);
}

PressWinners winners_only(const Under& u) { return {u.press, u.drag}; }

gui::ViewportId hover_viewport(const gui::Context& ctx) { return toolkit::pass::current_viewport(ctx); }

tovrin_ui_contract::runtime::sensing::HoverPart hover_part(const Winner& w) {
  return {w.part, w.owner, w.sense, w.local != 0};
}

}  // namespace

// The drag widget has no influence on the result; the click widget alone decides the mode.
Under find_under(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Id> click_widget,
                 std::optional<gui::Id> /*drag_widget*/, bool context_press, Point pos) {
  const auto layer = toolkit::areas::layer_at(ctx, {pos.x, pos.y});
  Under out;
  frame::PerViewport<Shapes>::visit(ctx, viewport, [&](Shapes& s) noexcept {
    find_in(ctx, s, layer, click_widget, context_press, pos, out);
  });
  return out;
}

// `slot` selects which kept answer is overwritten. The test always runs as a plain press, so a
// kept answer must not serve a context press.
PressWinners find_kept(const gui::Context& ctx, gui::ViewportId viewport, const UnderKey& key, KeptUnder Shapes::*slot) {
  const auto layer = toolkit::areas::layer_at(ctx, {key.pos.x, key.pos.y});
  return frame::PerViewport<Shapes>::with(ctx, viewport, [&](Shapes& s) noexcept {
    KeptUnder& kept = s.*slot;
    find_in(ctx, s, layer, key.targets.click_widget, false, key.pos, kept.under);
    kept.key = key;
    kept.set = true;
    return winners_only(kept.under);
  });
}

PressWinners press_winners(const gui::Context& ctx, std::optional<gui::Id> click_widget,
                           std::optional<gui::Id> drag_widget, bool context_press, Point pos) {
  const gui::ViewportId viewport = hover_viewport(ctx);
  // The key has no field for a context press, so such a press skips both kept answers and leaves
  // them untouched.
  if (context_press) return winners_only(find_under(ctx, viewport, click_widget, drag_widget, true, pos));
  const UnderKey key{{click_widget, drag_widget}, pos};
  auto cached = frame::PerViewport<Shapes>::with(ctx, viewport, [&](Shapes& s) noexcept -> std::optional<PressWinners> {
    // The pass's own answer is tried first, then the press cache. The cache holds a single key, so
    // a miss replaces what it held.
    if (s.pass_under.holds(key)) return winners_only(s.pass_under.under);
    if (s.press_cache.holds(key)) return winners_only(s.press_cache.under);
    return std::nullopt;
  });
  if (cached) return *cached;
  return find_kept(ctx, viewport, key, &Shapes::press_cache);
}

void detail::visit_hover(const gui::Context& ctx, absl::FunctionRef<void(const Under*, bool)> read) {
  frame::PerViewport<Shapes>::visit(ctx, hover_viewport(ctx), [&](Shapes& s) noexcept {
    // The pointer is null when the pass has no kept answer. Otherwise it reaches into the record
    // itself and must not be stored beyond the call.
    read(s.pass_under ? &s.pass_under.under : nullptr, s.press_captured);
  });
}

// Matches by owner, unlike the queries below, which match by root. A captured press hides all
// hover here.
bool hovers(const gui::Context& ctx, gui::Id widget) {
  return with_hover(ctx, [&](const Under* u, bool captured) {
    if (u == nullptr || captured) return false;
    for (const Slot* slot : {&u->press, &u->drag, &u->passive}) {
      if (*slot && (*slot)->first.owner == widget.value()) return true;
    }
    return false;
  });
}

tovrin_ui_contract::runtime::sensing::Hovered hovered_root(const gui::Context& ctx, gui::Id root) {
  return with_hover(ctx, [&](const Under* u, bool captured) {
    tovrin_ui_contract::runtime::sensing::Hovered out;
    // Capture is reported next to the hits instead of suppressing them, so the caller has to weigh
    // it.
    out.captured = captured;
    if (u == nullptr) return out;
    // A press on this root hides its drag, but a press on another root does not: the drag is then
    // still reported.
    if (u->press && u->press->second == root) {
      out.press_or_drag = hover_part(u->press->first);
    } else if (u->drag && u->drag->second == root) {
      out.press_or_drag = hover_part(u->drag->first);
    }
    if (u->passive && u->passive->second == root) out.passive = hover_part(u->passive->first);
    out.under = std::find(u->ids.begin(), u->ids.end(), root) != u->ids.end();
    return out;
  });
}

// Capture is ignored here. The drag winner is consulted only when nothing takes the press, so a
// press winner on any other part gives false.
bool over_move_band(const gui::Context& ctx, gui::Id window_body) {
  return with_hover(ctx, [&](const Under* u, bool) {
    if (u == nullptr) return false;
    const Slot& slot = u->press ? u->press : u->drag;
    if (!slot || slot->second != window_body || !slot->first.part) return false;
    return slot->first.part->key.name == "move_band";
  });
}

std::optional<gui::Id> hover_target(const gui::Context& ctx, std::span<const gui::Id> candidates) {
  return with_hover(ctx, [&](const Under* u, bool captured) -> std::optional<gui::Id> {
    if (u == nullptr || captured) return std::nullopt;
    // Only the first filled slot is considered. If the press belongs to root A and the passive hit
    // to root B, asking for B alone gives nothing.
    const Slot& slot = u->press ? u->press : u->drag ? u->drag : u->passive;
    if (!slot) return std::nullopt;
    const gui::Id root = slot->second;
    if (std::find(candidates.begin(), candidates.end(), root) == candidates.end()) return std::nullopt;
    return root;
  });
}

}  // namespace tovrin_ui_contract::runtime::pointer
