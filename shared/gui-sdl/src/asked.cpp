/*
 * Sends a window's changes through SDL or the X11 helpers and keeps a request for each change
 * until a look at the window shows it done or its time runs out. `apply` and `maximize` take a
 * look before they send anything, then hand it to `ask` and `note`, which drop what is already so
 * and queue the rest. `settle` later compares a fresh look with the queue through `look` and
 * `answered`. The last look, `seen_`, also tells `stands` how to lay the window out, and `heard`
 * marks it stale when an event may have changed the window.
 */
#include "asked.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

namespace gui_sdl::asked {

namespace {

const tovrin_log::Logger LOG{"gui_sdl::asked"};

// Requests of one group replace each other.
int group_of(Kind kind) {
  // Maximize, restore, minimize and full screen kinds all fall in group 0, so a minimize noted
  // while a maximize waits takes its place. A size, a place and a raise each wait beside them.
  switch (kind) {
    case Kind::Size: return 1;
    case Kind::Place: return 2;
    case Kind::Raise: return 3;
    default: return 0;
  }
}

bool in_state(Kind kind, const x11::Shown& s) {
  switch (kind) {
    case Kind::Maximize: return s.maximized;
    case Kind::Unmaximize: return !s.maximized;
    case Kind::Fullscreen: return s.fullscreen;
    case Kind::Windowed: return !s.fullscreen;
    default: return false;
  }
}

// Whether the look holds the whole answer to a maximize, restore, full screen or return from it:
// the state asked for, with SDL holding the content where the server shows it, and the frame where
// that state puts it (the work area, the screen, where it stood before) — or, where the manager
// chose another geometry, one that has stood unchanged a while.
bool state_answered(Request& r, const Look& now) {
  const x11::Shown& s = now.shown;
  // While the state is not in, or SDL has yet to catch up with the server, the time a geometry has
  // stood counts for nothing and starts anew.
  if (!in_state(r.kind, s) || s.hidden || now.held.area != content_of(s)) {
    r.standing.reset();
    return false;
  }
  // The expected frame answers at once, even where the size is the same as before the request.
  if (r.frame && frame_of(s) == *r.frame) return true;
  // A manager that answers in steps changes the state, the border and the place before the size.
  if (s.w == r.before.w && s.h == r.before.h) {
    r.standing.reset();
    return false;
  }
  // The first look at a new geometry only starts the clock: seen at 2.0 s, it still waits at 2.4 s
  // and answers from 3.0 s. A move, a resize or a changed border in between starts it again.
  if (!r.standing || content_of(*r.standing) != content_of(s) || r.standing->frame != s.frame) {
    r.standing = s;
    r.standing_since = now.at;
    return false;
  }
  return now.at - r.standing_since >= STANDING;
}

bool answered(Request& r, const Look& now) {
  const x11::Shown& s = now.shown;
  const x11::Shown& b = r.before;
  const Area& held = now.held.area;
  switch (r.kind) {
    case Kind::Minimize: return s.hidden;
    case Kind::Unminimize: return !s.hidden;
    case Kind::Raise: return now.focused;
    // A size or place the manager chose in place of the one asked answers too.
    case Kind::Size:
      // SDL must hold the server's size first. From 800x600 with 1200x900 wanted, a server size of
      // 1000x700 answers once SDL holds 1000x700 too; while the server still shows 800x600 the
      // request waits.
      return held.w == s.w && held.h == s.h && ((s.w == r.wanted[0] && s.h == r.wanted[1]) || s.w != b.w || s.h != b.h);
    case Kind::Place:
      return held.x == s.x && held.y == s.y && ((s.x == r.wanted[0] && s.y == r.wanted[1]) || s.x != b.x || s.y != b.y);
    default: return state_answered(r, now);
  }
}

// What SDL holds of a window.
Held held_of(SDL_Window* sdl) {
  Held held;
  SDL_GetWindowPosition(sdl, &held.area.x, &held.area.y);
  // The drawable size is in pixels, the unit of `Area`, so it can be compared with what the server
  // shows.
  SDL_GL_GetDrawableSize(sdl, &held.area.w, &held.area.h);
  const Uint32 flags = SDL_GetWindowFlags(sdl);
  held.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0U;
  // SDL's desktop full screen flag includes this bit, so the test holds for both kinds of full
  // screen.
  held.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0U;
  return held;
}

bool focused(SDL_Window* sdl) { return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_INPUT_FOCUS) != 0U; }

}  // namespace

bool already_so(Kind kind, const x11::Shown& b, std::array<int, 2> wanted, bool focused) {
  // Of a hidden window only an unminimize can be waited for; other requests count as already so.
  if (b.hidden && kind != Kind::Unminimize) return true;
  switch (kind) {
    case Kind::Maximize: return b.maximized;
    case Kind::Unmaximize: return !b.maximized;
    case Kind::Minimize: return b.hidden;
    case Kind::Unminimize: return !b.hidden;
    case Kind::Fullscreen: return b.fullscreen;
    case Kind::Windowed: return !b.fullscreen;
    case Kind::Size: return b.w == wanted[0] && b.h == wanted[1];
    case Kind::Place: return b.x == wanted[0] && b.y == wanted[1];
    case Kind::Raise: return focused;
  }
  return true;
}

std::optional<Area> monitor_area(const x11::Shown& s, bool work) {
  // The centre picks the monitor: a window 800 wide at x 1800 has its centre at x 2200, so it
  // belongs to a monitor that starts at 1920. A failed lookup gives a negative index, which
  // becomes display 0.
  const SDL_Point centre{s.x + s.w / 2, s.y + s.h / 2};
  const int display = std::max(SDL_GetPointDisplayIndex(&centre), 0);
  SDL_Rect r;
  if ((work ? SDL_GetDisplayUsableBounds(display, &r) : SDL_GetDisplayBounds(display, &r)) != 0) return std::nullopt;
  return Area{r.x, r.y, r.w, r.h};
}

Area content_of(const x11::Shown& s) { return {s.x, s.y, s.w, s.h}; }

// The borders come as left, right, top, bottom. Content of 800x600 at 105,130 with borders
// 5,5,30,5 gives a frame of 810x635 at 100,100.
Area frame_of(const x11::Shown& s) {
  const auto [left, right, top, bottom] = s.frame;
  return {s.x - left, s.y - top, s.w + left + right, s.h + top + bottom};
}

bool Requests::note(Kind kind, std::string what, const x11::Shown& before, bool focused, Clock::time_point at,
                    std::array<int, 2> wanted, std::optional<Area> fills) {
  // Where the window returns to from a maximize or full screen.
  if (kind == Kind::Maximize && !before.maximized && !before.fullscreen && !before.hidden) restored_ = before;
  // A maximized window is remembered here as well, since leaving full screen takes it back to its
  // maximized frame. Noting a second full screen must not overwrite this with the full screen
  // geometry.
  if (kind == Kind::Fullscreen && !before.fullscreen && !before.hidden) windowed_ = before;
  if (already_so(kind, before, wanted, focused)) return false;
  Request r{.kind = kind,
            .what = std::move(what),
            .before = before,
            .wanted = wanted,
            .frame = fills,
            .until = at + ANSWER_WAIT};
  // A return from a state is expected at the frame remembered before it. With none remembered and
  // no area given, the answer is a new geometry that has stood long enough.
  if (kind == Kind::Unmaximize && restored_) r.frame = frame_of(*restored_);
  if (kind == Kind::Windowed && windowed_) r.frame = frame_of(*windowed_);
  std::erase_if(asked_, [&](const Request& a) { return group_of(a.kind) == group_of(kind); });
  asked_.push_back(std::move(r));
  return true;
}

Ended Requests::look(const Look& now) {
  seen_ = now;
  stale_ = false;
  Ended ended;
  // The answer is tested before the bound, so a request answered in a late look still counts as
  // answered. `answered` also updates the request's standing geometry, so each look matters even
  // when nothing ends.
  std::erase_if(asked_, [&](Request& r) {
    const bool done = answered(r, now);
    if (tovrin_log::enabled(tovrin_log::Level::Debug, "gui_sdl::asked")) {
      const x11::Shown& s = now.shown;
      const Area& held = now.held.area;
      LOG.debug("\"{}\" {}: the server shows {}x{} at {},{} in a frame of {},{},{},{}{}{}{}, SDL holds {}x{} at {},{}",
                r.what, done ? "answered" : "waits", s.w, s.h, s.x, s.y, s.frame[0], s.frame[1], s.frame[2], s.frame[3],
                s.maximized ? ", maximized" : "", s.fullscreen ? ", full screen" : "", s.hidden ? ", hidden" : "",
                held.w, held.h, held.x, held.y);
    }
    if (done) {
      ++ended.answered;
      return true;
    }
    // A request made at 10 s is kept by a look at 14.9 s and reported by one at 15 s.
    if (now.at < r.until) return false;
    ended.unanswered.push_back(std::move(r.what));
    return true;
  });
  return ended;
}

// The geometries to return to are kept; only the waiting requests and the last look go.
void Requests::clear() {
  asked_.clear();
  seen_.reset();
  stale_ = false;
}

std::optional<Clock::time_point> Requests::due() const {
  std::optional<Clock::time_point> due;
  for (const Request& r : asked_) {
    // With a bound at 15 s and a geometry standing since 11.2 s, the next look is due at 12.2 s.
    // With nothing waiting there is no due time.
    const auto at = r.standing ? std::min(r.until, r.standing_since + STANDING) : r.until;
    due = due ? std::min(*due, at) : at;
  }
  return due;
}

std::optional<x11::Shown> Requests::taken(const Held& now) {
  // Any difference in SDL's area or flags drops the last look for good, so it does not come back
  // into use if SDL returns to the old values.
  if (seen_ && seen_->held != now) seen_.reset();
  if (!seen_) return std::nullopt;
  return seen_->shown;
}

bool Requests::ask(SDL_Window* window, Kind kind, std::string what, const std::optional<x11::Shown>& before,
                   std::array<int, 2> wanted, std::optional<Area> fills) {
  // Without a look from before the change there is nothing to compare an answer with, so nothing
  // waits.
  if (!before) return false;
  // Without a window manager the X server itself sizes and places a window; nothing else answers.
  const bool server_answers = kind == Kind::Size || kind == Kind::Place;
  if (!server_answers && !x11::manager_runs(window)) {
    // No warning is due for a change that the window does not need.
    if (!already_so(kind, *before, wanted, focused(window))) {
      LOG.warn("\"{}\" was asked of the window manager, and none runs to answer it", what);
    }
    return false;
  }
  return note(kind, std::move(what), *before, focused(window), Clock::now(), wanted, fills);
}

bool Requests::maximize(SDL_Window* window, bool maximize) {
  const auto before = look_now(window);
  // A window that maximized itself stays on this path until it is restored, even if a manager has
  // started meanwhile, because only `restore_to_` knows its old place.
  if (before && (restore_to_ || !x11::manager_runs(window))) {
    // Nothing to do: it is maximized already, or it has no place to return to.
    if (maximize == restore_to_.has_value()) return false;
    const std::optional<Area> to = maximize ? monitor_area(*before, true) : restore_to_;
    if (!to) return false;
    if (!told_alone_) {
      LOG.warn("no window manager runs: the window maximizes itself to the work area of its monitor");
      told_alone_ = true;
    }
    restore_to_ = maximize ? std::optional(content_of(*before)) : std::nullopt;
    // Sent straight to SDL rather than through `apply`, whose move and resize would clear the
    // `restore_to_` just set.
    SDL_SetWindowPosition(window, to->x, to->y);
    SDL_SetWindowSize(window, to->w, to->h);
    const bool placed = ask(window, Kind::Place, fmt::format("move {} {}", to->x, to->y), before, {to->x, to->y});
    // The size is asked before `placed` is tested; the other way round, a waiting move would
    // short-circuit and the size request would never be noted.
    return ask(window, Kind::Size, fmt::format("resize {} {}", to->w, to->h), before, {to->w, to->h}) || placed;
  }
  // SDL drops a request its own flags say is already so, and a manager's minimize and restore can
  // leave them saying that a window the server shows maximized is not: the server's state is what
  // counts, and where SDL would drop the request the manager is asked directly.
  const Uint32 flags = SDL_GetWindowFlags(window);
  if (maximize) {
    if ((flags & SDL_WINDOW_MAXIMIZED) != 0U && before && !before->maximized) {
      x11::set_maximized(window, true);
    } else {
      SDL_MaximizeWindow(window);
    }
    return ask(window, Kind::Maximize, "maximize", before, {}, before ? monitor_area(*before, true) : std::nullopt);
  }
  if ((flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) != 0U) {
    SDL_RestoreWindow(window);
  } else if (before && before->maximized && !before->hidden) {
    x11::set_maximized(window, false);
  } else {
    return false;
  }
  // The server's view from before the restore decides, with SDL's flags as the fallback. Restoring
  // a minimized window that was maximized first brings it back to view, so the answer is that it
  // is no longer hidden.
  const bool hidden = before ? before->hidden : (flags & SDL_WINDOW_MINIMIZED) != 0U;
  return ask(window, hidden ? Kind::Unminimize : Kind::Unmaximize, "restore", before);
}

bool Requests::apply(SDL_Window* window, const gui::ViewportCommand& command, float pixels_per_point,
                     const std::function<void(const std::string&)>& record) {
  namespace vc = gui::viewport_command;
  // Rounds halves away from zero: 333 points at 1.5 pixels per point are 499.5, so 500 pixels.
  const auto px = [&](gui::Vec2 v) -> std::array<int, 2> {
    return {static_cast<int>(std::lround(v.x * pixels_per_point)),
            static_cast<int>(std::lround(v.y * pixels_per_point))};
  };
  if (const auto* c = std::get_if<vc::Maximized>(&command)) {
    record(c->maximized ? "maximize" : "restore");
    return maximize(window, c->maximized);
  }
  // This look must come before the SDL calls below: taken after them it could already show the
  // change, and the request would be dropped as already so. `maximize` above takes its own.
  const auto before = look_now(window);
  if (std::holds_alternative<vc::Focus>(command)) {
    SDL_RaiseWindow(window);
    record("focus");
    return ask(window, Kind::Raise, "focus", before);
  }
  if (const auto* c = std::get_if<vc::Minimized>(&command)) {
    // SDL restores a minimized window, else a maximized one, else nothing.
    const Uint32 flags = SDL_GetWindowFlags(window);
    c->minimized ? SDL_MinimizeWindow(window) : SDL_RestoreWindow(window);
    record(c->minimized ? "minimize" : "restore");
    if (c->minimized) return ask(window, Kind::Minimize, "minimize", before);
    // These are the flags from before the restore. With neither set SDL had nothing to restore,
    // and with both set the window is first unminimized.
    if ((flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) == 0U) return false;
    return ask(window, (flags & SDL_WINDOW_MINIMIZED) != 0U ? Kind::Unminimize : Kind::Unmaximize, "restore", before);
  }
  if (const auto* c = std::get_if<vc::Fullscreen>(&command)) {
    SDL_SetWindowFullscreen(window, c->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    const char* what = c->fullscreen ? "fullscreen" : "windowed";
    record(what);
    // Full screen is expected to fill the whole monitor, panels included, not just the work area.
    return ask(window, c->fullscreen ? Kind::Fullscreen : Kind::Windowed, what, before, {},
               before ? monitor_area(*before, false) : std::nullopt);
  }
  // A window sized or placed no longer stands maximized by itself.
  if (const auto* c = std::get_if<vc::OuterPosition>(&command)) {
    const auto [x, y] = px({c->pos.x, c->pos.y});
    SDL_SetWindowPosition(window, x, y);
    restore_to_.reset();
    const std::string what = fmt::format("move {} {}", x, y);
    record(what);
    return ask(window, Kind::Place, what, before, {x, y});
  }
  if (const auto* c = std::get_if<vc::InnerSize>(&command)) {
    const auto [x, y] = px(c->size);
    SDL_SetWindowSize(window, x, y);
    restore_to_.reset();
    const std::string what = fmt::format("resize {} {}", x, y);
    record(what);
    return ask(window, Kind::Size, what, before, {x, y});
  }
  return false;
}

bool Requests::settle(SDL_Window* window, std::string_view title) {
  if (!waiting()) return false;
  const auto shown = x11::shown(window);
  // A window the server no longer shows (gone, or its display lost) waits for nothing.
  if (!shown) {
    clear();
    return true;
  }
  const auto now = [&] { return Look{*shown, held_of(window), focused(window), Clock::now()}; };
  const Ended ended = look(now());
  for (const std::string& what : ended.unanswered) {
    LOG.warn("the window manager left \"{}\" of the window \"{}\" unanswered for {} s", what, title,
             std::chrono::duration_cast<std::chrono::seconds>(ANSWER_WAIT).count());
  }
  if (const Held held = held_of(window);
      !ended.unanswered.empty() && (held.area.w != shown->w || held.area.h != shown->h)) {
    // If a resize to 1200x900 goes unanswered while the server shows 800x600, SDL is brought back
    // to 800x600. The second look then records what SDL holds now; otherwise `taken` would see a
    // difference and drop the look.
    SDL_SetWindowSize(window, shown->w, shown->h);
    look(now());
  }
  return ended.answered > 0 || !ended.unanswered.empty();
}

Requests::Stands Requests::stands(SDL_Window* window) {
  if (stale_) look_now(window);
  const Held held = held_of(window);
  Stands s{held.area, held.maximized, held.fullscreen};
  // The server's view wins only while SDL still holds what it held at that look.
  if (const auto shown = taken(held)) s = {content_of(*shown), shown->maximized, shown->fullscreen};
  // Neither the server nor SDL calls a window maximized when it only took the work area by itself;
  // `restore_to_` being set is what tells.
  s.maximized = s.maximized || restore_to_.has_value();
  return s;
}

bool Requests::heard(SDL_Window* window, const SDL_Event& e) {
  // The event's window is not checked here, so the caller must pass only this window's events.
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_HIDDEN:
      case SDL_WINDOWEVENT_MOVED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESTORED: stale_ = true; return true;
      default: return false;
    }
  }
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || !x11::changes_shown(window, *e.syswm.msg)) return false;
  stale_ = true;
  // The look is stale either way, but while a request waits `settle` does the looking, so no extra
  // pass is asked for.
  return !waiting();
}

bool Requests::listening() const { return waiting() || (seen_ && seen_->held.maximized != seen_->shown.maximized); }

std::optional<x11::Shown> Requests::look_now(SDL_Window* window) {
  // Cleared even when the server shows nothing, so `stands` does not ask again until another event
  // arrives. Unlike `look`, this ends no request.
  stale_ = false;
  const auto shown = x11::shown(window);
  if (!shown) {
    seen_.reset();
    return std::nullopt;
  }
  seen_ = Look{*shown, held_of(window), focused(window), Clock::now()};
  return shown;
}

}  // namespace gui_sdl::asked
