#pragma once
// What a window asked the window manager for, and whether what the X server shows answers it. SDL
// takes a window for maximized, or at a size, as soon as it asks, and a manager answers in steps
// (the state, the frame's border, the frame's place, the content's size), in whatever order it
// likes: a request counts as answered only once the whole answer is in, with SDL holding the
// geometry the server shows.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gui/output.hpp>

#include "x11.hpp"

namespace gui_sdl::asked {

using Clock = std::chrono::steady_clock;

// How long a request waits for its answer before it is reported unanswered.
inline constexpr Clock::duration ANSWER_WAIT = std::chrono::seconds(5);
// How long a geometry the manager chose in place of the one a state means stands unchanged before
// it counts as the answer.
inline constexpr Clock::duration STANDING = std::chrono::seconds(1);

enum class Kind : std::uint8_t { Maximize, Unmaximize, Minimize, Unminimize, Fullscreen, Windowed, Size, Place, Raise };

// A rectangle of the screen, in pixels.
struct Area {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Area&) const = default;
};

// Where the server shows the window's content, and where its frame.
Area content_of(const x11::Shown& s);
Area frame_of(const x11::Shown& s);
// The bounds of the monitor a window shows on, or its work area (without the panels and docks).
std::optional<Area> monitor_area(const x11::Shown& s, bool work);

// What SDL holds of the window: its content's place and the size its passes lay it out at, and its
// state.
struct Held {
  Area area;
  bool maximized = false;
  bool fullscreen = false;
  bool operator==(const Held&) const = default;
};

// One look at the window: as the server shows it, with what SDL holds then.
struct Look {
  x11::Shown shown;
  Held held;
  bool focused = false;
  Clock::time_point at;
};

struct Request {
  Kind kind = Kind::Maximize;
  std::string what;  // as recorded: "maximize", "resize 400 300"
  x11::Shown before;
  std::array<int, 2> wanted{};  // the size or place asked for
  std::optional<Area> frame;    // where the frame stands once a state asked for is in, where known
  Clock::time_point until;
  // The geometry that last answered all but the area a state means, and since when it stands.
  std::optional<x11::Shown> standing;
  Clock::time_point standing_since;
};

// What a look ended.
struct Ended {
  std::size_t answered = 0;
  std::vector<std::string> unanswered;  // the requests that waited past their bound
};

// Whether the window already stands as asked, so that nothing will change; or is not shown, so
// that nobody sees it change (a manager acts on an unmapped window once it maps it).
bool already_so(Kind kind, const x11::Shown& before, std::array<int, 2> wanted, bool focused);

// The requests of one window that wait for their answer.
class Requests {
 public:
  // Notes a request made at `at`, with the window as the server showed it before and, for a
  // maximize or full screen, the area its frame is to fill. False where nothing is to wait for. A
  // request replaces one of its group: a restore asked while a maximize waits is what counts.
  bool note(Kind kind, std::string what, const x11::Shown& before, bool focused, Clock::time_point at,
            std::array<int, 2> wanted = {}, std::optional<Area> fills = std::nullopt);
  // Ends each request the look answers, and each that waited past its bound.
  Ended look(const Look& now);
  // Nothing waits any more (the server no longer shows the window).
  void clear();

  bool waiting() const { return !asked_.empty(); }
  // When to look again though no event comes: the earliest bound, or when a geometry has stood
  // long enough.
  std::optional<Clock::time_point> due() const;
  // The window as the server showed it at the last look, while SDL still holds what it held then:
  // SDL keeps a size or state it asked for as its own until it hears otherwise.
  std::optional<x11::Shown> taken(const Held& now);

  // The same on the SDL window the requests are of.
  //
  // Notes that the window asked for a change, with how it stood before (none where the window
  // system cannot say); whether it now waits. Without a window manager, a request that only a
  // manager answers is logged instead.
  bool ask(SDL_Window* window, Kind kind, std::string what, const std::optional<x11::Shown>& before,
           std::array<int, 2> wanted = {}, std::optional<Area> fills = std::nullopt);
  bool maximize(SDL_Window* window, bool maximize);
  // Applies a command that asks the window manager for a change (`asks_window_manager`), in
  // points of `pixels_per_point`, naming it to `record`; whether the window now waits. Where no
  // manager runs, the window maximizes itself: it takes the work area of its monitor, and a
  // restore puts it back.
  bool apply(SDL_Window* window, const gui::ViewportCommand& command, float pixels_per_point,
             const std::function<void(const std::string&)>& record);
  // Looks at the window while a request waits; whether a request ended. One left unanswered past
  // its bound is logged, and SDL takes the size the server shows, which its pointer events are
  // clipped to.
  bool settle(SDL_Window* window, std::string_view title);
  struct Stands {
    Area area;
    bool maximized = false;
    bool fullscreen = false;
  };
  // The window as its passes lay it out: as `taken`, else as SDL holds it. Where the server may
  // show it otherwise since the last look (`heard`), it looks again first.
  Stands stands(SDL_Window* window);

  // Notes an event of the window system about the window that can change what the server shows of
  // it: one of SDL's (a move, a size, a map, a minimize, a maximize or a restore), or an X event
  // (`x11::changes_shown`) while `listening`. Whether the window is to run a pass that looks again
  // (the end of a request waiting runs its own).
  bool heard(SDL_Window* window, const SDL_Event& e);
  // Whether every event of the window system is to be heard: a request waits, or SDL's flags say
  // otherwise than the server showed whether the window is maximized. SDL tells of a change of the
  // manager's state only where its own flags change, and a manager's minimize and restore of a
  // maximized window can leave them saying it is not.
  bool listening() const;

 private:
  // The window as the server shows it now, kept as the last look.
  std::optional<x11::Shown> look_now(SDL_Window* window);

  std::vector<Request> asked_;
  std::optional<Look> seen_;
  bool stale_ = false;                  // the server may show the window otherwise than at the last look
  std::optional<x11::Shown> restored_;  // as it stood before the last maximize
  std::optional<x11::Shown> windowed_;  // as it stood before the last full screen
  std::optional<Area> restore_to_;      // where a window that maximized itself returns to
  bool told_alone_ = false;
};

}  // namespace gui_sdl::asked
