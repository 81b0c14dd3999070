/*
 * Runs a drag from start to drop or cancel: it keeps the one session, ranks drop targets and
 * decides who receives the payload. The session sits on a Board shared by the viewports, while
 * target records and their winner are kept per viewport. begin_step brings the session up to date,
 * targets then register and ask winning or take_drop, and end_pass ranks the records. The winner
 * they ask about is therefore the one from the viewport's previous end_pass. A release over
 * another viewport's target keeps the session alive briefly so that the target there can take it.
 */
#include "tovrin_ui_contract/runtime/drag.hpp"

#include <gui/context.hpp>

#include <cmath>

#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::drag {

namespace {

using PointerStore = frame::PerViewport<frame::Stamped<std::shared_ptr<pointer::PassPointer>>>;

template <class F>
decltype(auto) with_board(const gui::Context& ctx, F&& f) {
  return pass_state::with<Board>(ctx, std::forward<F>(f));
}

template <class F>
decltype(auto) with_targets(const gui::Context& ctx, gui::ViewportId viewport, F&& f) {
  return frame::PerViewport<Targets>::with(ctx, viewport, std::forward<F>(f));
}

std::uint64_t root_frame(const gui::Context& ctx) { return ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT); }

// A NaN gives way to the other number, so (NaN, 3) yields 3; the result is NaN only when both are.
float nan_loses_min(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::fmin(a, b); }
float nan_loses_max(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::fmax(a, b); }

cursor::CursorIcon icon_of(DropOperation op) {
  switch (op) {
    case DropOperation::Copy: return cursor::CursorIcon::Copy;
    case DropOperation::Link: return cursor::CursorIcon::Alias;
    // Move shares the grabbing hand with the fallback, so a plain drag looks the same over a
    // target that moves.
    case DropOperation::Move: break;
  }
  return cursor::CursorIcon::Grabbing;
}

// Whether the viewport's last end of pass found a winner, or this pass has specific targets there.
bool claims_drop(const gui::Context& ctx, gui::ViewportId viewport, bool any_winner) {
  return frame::PerViewport<Targets>::with_existing(ctx, viewport, [&](Targets& t) noexcept {
           // With any_winner set, just the last winner counts, whole-window ones included. Without
           // it, a whole-window winner is not enough: the claim needs a specific winner or a
           // specific target already registered in this pass.
           if (t.winner && (any_winner || t.winner_specific)) return true;
           if (any_winner) return false;
           for (const auto& r : t.registrations) {
             if (!r.reach.window) return true;
           }
           // A viewport that has no Targets yet claims nothing, and asking does not need to create
           // them.
           return false;
         }).value_or(false);
}

bool other_viewport_claims(const gui::Context& ctx, bool any_winner) {
  const gui::ViewportId here = toolkit::pass::current_viewport(ctx);
  thread_local std::vector<gui::ViewportId> live;
  toolkit::pass::live_viewports_into(ctx, live);
  for (const gui::ViewportId vp : live) {
    // The current viewport is skipped, so a true result always means a target in some other
    // window.
    if (vp != here && claims_drop(ctx, vp, any_winner)) return true;
  }
  return false;
}

// end_pass uses this to open a fresh session for files that were hovering while an earlier drop
// was delivered.
Session files_session(std::vector<OsFile> files, gui::ViewportId viewport) {
  Session s;
  s.payload = Payload::of(std::make_shared<const OsFiles>(OsFiles{std::move(files)}));
  s.source = OS_FILES_SOURCE;
  s.source_viewport = viewport;
  s.carries_os_files = true;
  return s;
}

}  // namespace

// The corners may come in any order: (5, 1) and (2, 9) give the box from (2, 1) to (5, 9). A NaN
// coordinate in one point is replaced by that of the other.
Rect box_of(Point a, Point b) {
  return {{nan_loses_min(a.x, b.x), nan_loses_min(a.y, b.y)}, {nan_loses_max(a.x, b.x), nan_loses_max(a.y, b.y)}};
}

void start(const gui::Context& ctx, std::uint64_t source, const env::Env& source_env, Payload payload,
           std::vector<Payload> also, DragPreview preview) {
  const gui::ViewportId moved{gui::Id::make(source)};
  // The drag belongs to the source's own viewport when the window host knows one, as when a whole
  // window is dragged; otherwise to the viewport now running.
  const gui::ViewportId viewport =
      windows::host::WindowHost(ctx).viewport_of(moved) ? moved : toolkit::pass::current_viewport(ctx);
  // One session at a time: a second start changes nothing and drops its payload.
  if (running(ctx)) return;
  pointer::Buttons buttons{};
  if (viewport == toolkit::pass::current_viewport(ctx)) {
    buttons = pointer::buttons_of(ctx);
  } else {
    // The source's viewport is not the one in this pass, so its buttons come from the pointer
    // state stored for it. Without such state no button counts as held.
    buttons = PointerStore::with_existing(ctx, viewport, [](frame::Stamped<std::shared_ptr<pointer::PassPointer>>& s) noexcept {
                return s.value && s.value->frame ? s.value->frame->buttons : pointer::Buttons{};
              }).value_or(pointer::Buttons{});
  }
  // The first held button in this order ends the drag when released; with Primary and Middle both
  // down that is Primary. Primary also stands in when none is seen.
  PointerButton button = PointerButton::Primary;
  for (const auto b : {PointerButton::Primary, PointerButton::Secondary, PointerButton::Middle, PointerButton::Extra1,
                       PointerButton::Extra2}) {
    if (buttons.contains(b)) {
      button = b;
      break;
    }
  }
  Session s;
  s.payload = std::move(payload);
  s.also = std::move(also);
  s.preview = preview;
  s.source = source;
  s.source_viewport = viewport;
  s.moved_viewport = moved;
  if (source_env) s.env = source_env.capture();
  s.button = button;
  with_board(ctx, [&](Board& b) noexcept {
    b.session = std::move(s);
    // Forgetting the last drop lets the new session be dropped even in the frame that delivered
    // the previous one.
    b.last_drop.reset();
  });
  toolkit::repaint::request(ctx);
}

void cancel(const gui::Context& ctx, CancelBy reason) {
  // Takes the session and clears it in one step; without a session the press below is left
  // untouched.
  const bool had = with_board(ctx, [](Board& b) noexcept { return std::exchange(b.session, std::nullopt).has_value(); });
  if (!had) return;
  std::uint8_t press = pointer::PressCancel::DRAG_OR_PLATFORM;
  switch (reason) {
    case CancelBy::Escape: press = pointer::PressCancel::KEY_ROUTING; break;
    case CancelBy::SourceCancelled: press = pointer::PressCancel::SOURCE_CANCELLED; break;
    // A lost press keeps the DRAG_OR_PLATFORM value set above.
    case CancelBy::PressLost: break;
  }
  pointer::cancel_press(ctx, pointer::PressCancel{press});
  frame::note_cancelled_press(ctx);
}

void register_target(const gui::Context& ctx, gui::Id owner, gui::LayerId layer, const DropMark& mark,
                     DropOperation operation, Tokens tokens, bool window, bool under_modal) {
  TargetRecord r;
  r.layer = layer;
  r.owner = owner;
  r.tokens = std::move(tokens);
  r.reach = {window, under_modal};
  r.operation = operation;
  // Marks arrive in layer coordinates. Those on a transformed layer are mapped here, so later
  // steps need not know the layer's transform.
  if (const auto t = toolkit::areas::transform_of(ctx, layer)) {
    r.mark = mark.mapped([&](Point p) {
      const auto g = t->apply(gui::Pos2{p.x, p.y});
      return Point{g.x, g.y};
    });
  } else {
    r.mark = mark;
  }
  r.drawing_parent = overlay::drawing_parent(ctx);
  with_targets(ctx, toolkit::pass::current_viewport(ctx), [&](Targets& t) noexcept {
    // The ordinal counts this owner's earlier records in the pass: its first target gets 0 and its
    // second gets 1. It must count the same way as next_ordinal, or winning would compare
    // different numbers.
    std::uint32_t n = 0;
    for (const auto& e : t.registrations) n += e.owner == owner ? 1U : 0U;
    r.ordinal = n;
    t.registrations.push_back(std::move(r));
  });
}

// Ask before register_target: the answer is the ordinal the owner's next record will get. Asked
// afterwards, it is already one too high for that record.
std::uint32_t next_ordinal(const gui::Context& ctx, gui::Id owner) {
  return with_targets(ctx, toolkit::pass::current_viewport(ctx), [&](Targets& t) noexcept {
    std::uint32_t n = 0;
    for (const auto& e : t.registrations) n += e.owner == owner ? 1U : 0U;
    return n;
  });
}

// The winner is held as owner and ordinal, because the records themselves are cleared at each end
// of pass. An owner with several targets must register them in the same order each pass to be
// matched correctly.
bool winning(const gui::Context& ctx, gui::Id owner, std::uint32_t ordinal) {
  return with_targets(ctx, toolkit::pass::current_viewport(ctx), [&](Targets& t) noexcept {
    return t.winner == std::pair{owner, ordinal};
  });
}

bool take_drop(const gui::Context& ctx, gui::Id owner, std::uint32_t ordinal, DropOperation /*operation*/,
               std::type_index /*payload_type*/) {
  if (!winning(ctx, owner, ordinal)) return false;
  const std::uint64_t f = root_frame(ctx);
  const gui::ViewportId here = toolkit::pass::current_viewport(ctx);
  const auto release = pointer::with_frame(ctx, std::optional<PointerButton>{},
                                           [](const pointer::PointerFrame& fr) { return fr.release_button; });
  return with_board(ctx, [&](Board& b) noexcept {
    if (!b.session) return false;
    Session& s = *b.session;
    // Files count as released in their delivery frame. Other drags need the session's own button
    // released in this pass, or, in a viewport other than the source, a release that end_pass
    // noted while it let the session linger.
    const bool released = s.carries_os_files ? s.os_drop_frame == f
                                             : (release && *release == s.button) ||
                                                   (s.released_frame && s.source_viewport != here);
    // delivered stops a second target from taking the same session. last_drop also covers a
    // session that end_pass opens in the same frame, whose own delivered flag is still unset.
    if (!released || s.delivered || b.last_drop == f) return false;
    s.delivered = true;
    b.last_drop = f;
    return true;
  });
}

// The main payload is tried before the alternatives in also, and those in their given order, so
// the first match wins when two share a type.
std::optional<Payload> active_of(const gui::Context& ctx, std::type_index type) {
  return with_board(ctx, [&](Board& b) noexcept -> std::optional<Payload> {
    if (!b.session) return std::nullopt;
    if (b.session->payload.type == type) return b.session->payload;
    for (const auto& p : b.session->also) {
      if (p.type == type) return p;
    }
    return std::nullopt;
  });
}

std::optional<Point> session_pointer(const gui::Context& ctx) {
  struct Seen {
    bool running = false;
    bool files = false;
    std::optional<Point> dropped_at;
  };
  const std::uint64_t f = root_frame(ctx);
  const Seen seen = with_board(ctx, [&](Board& b) noexcept {
    Seen out;
    if (!b.session) return out;
    out.running = true;
    out.files = b.session->carries_os_files;
    // In the delivery frame the position recorded with the drop is used, because the pointer may
    // have moved on since.
    if (out.files && b.session->os_drop_frame == f) out.dropped_at = b.session->os_pointer;
    return out;
  });
  if (!seen.running) return std::nullopt;
  const auto held = pointer::with_frame(ctx, std::optional<Point>{}, [](const pointer::PointerFrame& fr) { return fr.held_pos; });
  if (!seen.files) return held;
  // Without a recorded drop position, a file drag falls through to the live pointer.
  if (seen.dropped_at) return seen.dropped_at;
  return os_files_pointer(ctx, toolkit::pass::current_viewport(ctx), held);
}

DropOperation current_operation(const gui::Context& ctx, bool command_copies) {
  const auto m = pointer::with_frame(ctx, pointer::Mods{}, [](const pointer::PointerFrame& fr) { return fr.held_mods; });
  // On macOS command with alt links, alt alone copies and anything else moves; command_copies has
  // no effect there.
  if (windows::shell::os_of(ctx) == windows::shell::Os::MacOs) {
    if (m.cmd) return m.alt ? DropOperation::Link : DropOperation::Move;
    return m.alt ? DropOperation::Copy : DropOperation::Move;
  }
  if (m.cmd && m.shift) return DropOperation::Link;
  // command_copies chooses the copy key: with it set, alt alone moves, and with it unset, command
  // alone moves.
  if (command_copies) return m.cmd ? DropOperation::Copy : DropOperation::Move;
  return m.alt ? DropOperation::Copy : DropOperation::Move;
}

std::optional<gui::LayerId> moving_layer(const gui::Context& ctx) {
  const auto source = with_board(ctx, [](Board& b) noexcept -> std::optional<std::uint64_t> {
    if (!b.session) return std::nullopt;
    return b.session->source;
  });
  if (!source) return std::nullopt;
  const auto entry = overlay::entry(ctx, gui::Id::from_hash(*source));
  // A source without an overlay entry has no layer that moves along with the drag.
  if (!entry) return std::nullopt;
  return entry->layer;
}

bool moves_viewport(const gui::Context& ctx) {
  const gui::ViewportId here = toolkit::pass::current_viewport(ctx);
  return with_board(ctx, [&](Board& b) noexcept { return b.session && b.session->moved_viewport == here; });
}

// Passes false so that a whole-window winner elsewhere does not count; end_pass asks about those
// separately.
bool held_elsewhere(const gui::Context& ctx) { return other_viewport_claims(ctx, false); }

// The source viewport gets nothing here, as it sees the pointer through its own events. Others ask
// the window host, and get nothing when it has no position for them.
std::optional<Point> cross_window_pointer(const gui::Context& ctx, gui::ViewportId viewport) {
  const bool elsewhere = with_board(ctx, [&](Board& b) noexcept {
    return b.session && b.session->source_viewport != viewport;
  });
  if (!elsewhere) return std::nullopt;
  const auto p = windows::host::WindowHost(ctx).pointer_in(viewport);
  if (!p) return std::nullopt;
  return Point{p->x, p->y};
}

bool running(const gui::Context& ctx) {
  return with_board(ctx, [](Board& b) noexcept { return b.session.has_value(); });
}

std::optional<gui::ViewportId> source_viewport(const gui::Context& ctx) {
  return with_board(ctx, [](Board& b) noexcept -> std::optional<gui::ViewportId> {
    if (!b.session) return std::nullopt;
    return b.session->source_viewport;
  });
}

bool carries_os_files(const gui::Context& ctx) {
  return with_board(ctx, [](Board& b) noexcept { return b.session && b.session->carries_os_files; });
}

std::optional<Ghost> ghost(const gui::Context& ctx) {
  const gui::ViewportId here = toolkit::pass::current_viewport(ctx);
  return with_board(ctx, [&](Board& b) noexcept -> std::optional<Ghost> {
    if (!b.session) return std::nullopt;
    const Session& s = *b.session;
    // shown is the mark end_pass last stored, possibly by another viewport. The last value tells
    // the caller whether its own viewport is the one being moved.
    return Ghost{s.preview, s.env, s.shown, s.moved_viewport == here};
  });
}

void end_pass(const gui::Context& ctx) {
  const gui::ViewportId v = toolkit::pass::current_viewport(ctx);
  const std::uint64_t f = root_frame(ctx);
  const auto pp = pointer::pass_pointer(ctx);
  const std::optional<Point> pos = pp->frame ? pp->frame->pos : std::nullopt;

  // 1.
  const std::optional<Point> os_ptr = os_files_pointer(ctx, v, pos);
  const bool files = carries_os_files(ctx);

  // 2, 3. The winner: specific before whole-window, then the topmost layer, then the later record.
  struct Won {
    // Copied out of the winning record, since the records are cleared before steps 8 and 11 use
    // these values.
    DropMark mark;
    DropOperation operation = DropOperation::Move;
    Tokens tokens;
  };
  std::optional<Won> won;
  with_targets(ctx, v, [&](Targets& t) noexcept {
    std::optional<std::size_t> best;
    std::size_t best_position = 0;
    gui::LayerId cached_layer{};
    std::size_t cached_position = 0;
    bool cached = false;
    // Targets mostly share their drawing parent: the modal test is asked once per run of them.
    bool asked = false;
    std::optional<gui::Id> asked_parent;
    bool parent_open = false;
    for (std::size_t i = 0; i < t.registrations.size(); ++i) {
      const TargetRecord& r = t.registrations[i];
      // File drags may reach targets marked under_modal without the modal test; other drags take
      // it for each target.
      bool eligible = files && r.reach.under_modal;
      if (!eligible) {
        // asked is needed beside asked_parent, because an empty parent is a real value and would
        // otherwise look like a cached answer on the first record.
        if (!asked || asked_parent != r.drawing_parent) {
          const gui::Id chain[1] = {r.drawing_parent.value_or(gui::Id{})};
          const std::span<const gui::Id> c = r.drawing_parent ? std::span<const gui::Id>(chain) : std::span<const gui::Id>();
          parent_open = overlay::key_layer(ctx, c, std::nullopt) != overlay::KeyLayer::Blocked;
          asked_parent = r.drawing_parent;
          asked = true;
        }
        eligible = parent_open;
      }
      if (!eligible) continue;
      // The same saving for layers: a run of targets on one layer looks up its position once.
      if (!cached || !(cached_layer == r.layer)) {
        cached_layer = r.layer;
        cached_position = toolkit::areas::layer_position(ctx, r.layer);
        cached = true;
      }
      if (best) {
        const TargetRecord& w = t.registrations[*best];
        const bool specific = !r.reach.window;
        const bool best_specific = !w.reach.window;
        // Being specific outweighs the layer: a specific target at position 1 beats a whole-window
        // one at position 5, whichever registered first. Between equals the higher position wins,
        // and at the same position the later record replaces the earlier.
        if (specific != best_specific) {
          if (!specific) continue;
        } else if (cached_position < best_position) {
          continue;
        }
      }
      best = i;
      best_position = cached_position;
    }
    // Cleared before the result is stored, so a pass without an eligible target leaves no winner
    // from the pass before.
    t.winner.reset();
    t.winner_specific = false;
    t.winner_window = false;
    if (best) {
      TargetRecord& w = t.registrations[*best];
      t.winner = std::pair{w.owner, w.ordinal};
      t.winner_specific = !w.reach.window;
      t.winner_window = w.reach.window;
      won = Won{w.mark, w.operation, std::move(w.tokens)};
    }
    // os_files compares this with the next position to tell whether a whole-window winner still
    // holds.
    t.os_pointer = os_ptr;
    // Targets must register again in each pass, and ordinals start from 0 again.
    t.registrations.clear();
  });

  // 4, 5.
  struct Facts {
    bool running = false;
    bool held = true;
    bool is_source = false;
  };
  const Facts facts = with_board(ctx, [&](Board& b) noexcept {
    Facts out;
    if (!b.session) return out;
    const Session& s = *b.session;
    out.running = true;
    out.is_source = s.source_viewport == v;
    if (s.carries_os_files) {
      // File drags have no button to watch: they count as held except in the frame of their
      // delivery.
      out.held = s.os_drop_frame != f;
    } else if (s.button == PointerButton::Primary) {
      out.held = pp->primary_down;
    } else {
      // Without pointer state for this pass, a button other than Primary counts as released.
      out.held = pp->frame && pp->frame->buttons.contains(s.button);
    }
    return out;
  });

  // 6.
  if (facts.is_source) windows::host::note_source_pointer(ctx, v, pos ? std::optional(gui::Pos2{pos->x, pos->y}) : std::nullopt);

  // 7.
  const bool elsewhere = facts.is_source ? held_elsewhere(ctx) : false;
  // On release, whole-window winners in other viewports count as well. The session then lingers,
  // because their targets may not have run since the release.
  const bool linger = facts.is_source && !facts.held && (elsewhere || other_viewport_claims(ctx, true));

  // 8.
  const bool still = with_board(ctx, [&](Board& b) noexcept {
    if (!b.session) return false;
    Session& s = *b.session;
    bool ends = false;
    // Only the source viewport can note the release, and once it is noted this branch is closed,
    // so released_frame keeps its first value.
    if (!s.released_frame && facts.is_source && !facts.held) {
      if (linger) {
        // Gives the other viewport up to the end of the next root frame: with a release in frame
        // 20, the session survives passes in 21 and ends in the first end_pass of 22, whichever
        // viewport runs it.
        s.released_frame = f;
      } else {
        ends = true;
      }
    } else if (s.released_frame && f > *s.released_frame + 1) {
      ends = true;
    }
    if (ends) {
      // Files that came in during the delivery frame start a new session here, so the drag goes on
      // without a gap.
      if (!s.hover_files.empty()) {
        b.session = files_session(std::move(s.hover_files), v);
      } else {
        b.session.reset();
        return false;
      }
    }
    // Read again, as the session may have just been replaced.
    Session& now = *b.session;
    if (won) {
      now.shown = ShownMark{v, won->tokens, won->mark};
    } else if (now.shown && now.shown->viewport == v) {
      now.shown.reset();
    }
    return true;
  });

  // 9.
  if (!still) windows::host::clear_source_pointer(ctx);

  // 10.
  if (still && facts.is_source) {
    thread_local std::vector<gui::ViewportId> live;
    toolkit::pass::live_viewports_into(ctx, live);
    for (const gui::ViewportId vp : live) {
      // Other windows may get no events while the source holds the pointer, so they are asked to
      // repaint to register targets and draw the mark.
      if (vp != v) ctx.request_repaint_of(vp);
    }
  }

  // 11.
  if (still && pos) {
    if (won) {
      cursor::push(ctx, cursor::Cursor{icon_of(won->operation)}, 4);
    } else if (facts.is_source && elsewhere) {
      // The target lies in another window, so its operation is not known here and the modifier
      // keys decide the icon.
      cursor::push(ctx, cursor::Cursor{icon_of(current_operation(ctx, false))}, 4);
    } else {
      // Priority 5 beats the 4 used above for drags, so a request at 4 in the same pass cannot
      // hide the refusal.
      cursor::push(ctx, cursor::Cursor{cursor::CursorIcon::NotAllowed}, 5);
    }
  }
}

// os_files runs first, so the check below sees the session as it stands in this pass. Only the
// source viewport cancels on a lost press; cancelled presses in other windows leave the drag
// running.
void begin_step(const gui::Context& ctx) {
  os_files(ctx);
  const gui::ViewportId here = toolkit::pass::current_viewport(ctx);
  if (source_viewport(ctx) == here && pointer::pass_pointer(ctx)->presses_cancelled) cancel(ctx, CancelBy::PressLost);
}

std::optional<Point> os_files_pointer(const gui::Context& ctx, gui::ViewportId viewport, std::optional<Point> fallback) {
  if (!windows::host::system_pointer(ctx)) return fallback;
  const auto p = windows::host::WindowHost(ctx).pointer_in(viewport);
  // When the system pointer is available but has no position in this viewport, the answer is none.
  // The fallback is not used, as it could put the drop at an old place.
  if (!p) return std::nullopt;
  return Point{p->x, p->y};
}

}  // namespace tovrin_ui_contract::runtime::drag
