#pragma once
// The launcher program under a virtual X server with a window manager and a private session bus
// with a status-notifier watcher, in a temporary HOME. A test waits for what the launcher reports:
// its printed controls and rest lines, the session bus, the files it writes, its window on the X
// server; never for a span of time.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <set>
#include <sstream>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gui/options.hpp>
#include <nlohmann/json.hpp>
#include <tovrin_test_support/rest_lines.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "private_bus.hpp"
#include "xvfb.hpp"

namespace program_fixture {

using namespace std::chrono_literals;

// The points a wheel line scrolls the window's areas by.
inline constexpr int LINE = static_cast<int>(gui::InputOptions{}.line_scroll_speed);

// A loopback port free right now, from the kernel: suites of this program run side by side, and
// two launchers given one port would take each other for the running instance.
inline unsigned free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  unsigned port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}
using gui_sdl_test::Xvfb;

using tovrin_test_support::eventually;
namespace rest_lines = tovrin_test_support::rest_lines;

inline int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// The pointer moved to and fro over the window every 20 ms, `moves` times, and after the first
// `still` of them the wheel turned two notches down every fourth move: one program, so that the
// moves keep coming whatever the test does meanwhile. Each move is a frame the window owes.
inline std::vector<std::string> moves_over(unsigned long window, int x, int y, int moves, int still) {
  std::vector<std::string> argv{"xdotool"};
  for (int i = 0; i < moves; ++i) {
    argv.insert(argv.end(), {"mousemove", "--window", std::to_string(window), std::to_string(x + i % 2 * 3),
                             std::to_string(y), "sleep", "0.02"});
    if (i >= still && i % 4 == 3) argv.insert(argv.end(), {"click", "--repeat", "2", "5"});
  }
  return argv;
}

// A frame's stamp, as the launcher prints it with "--frames".
struct FrameStamp {
  double time = 0.0;  // the window's clock
  double cpu = 0.0;   // its thread's processor time
};

// The frames' stamps in the printed lines from `at` on, added to `out`; `at` moves past the whole
// lines read.
inline void frame_stamps(const std::string& printed, std::size_t& at, std::vector<FrameStamp>& out) {
  for (std::size_t end; (end = printed.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string_view line(printed.data() + at, end - at);
    if (!line.starts_with("{\"cpu\"")) continue;
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.contains("frame") && j.contains("time") && j.contains("cpu"))
      out.push_back({j["time"].get<double>(), j["cpu"].get<double>()});
  }
}

// The most processor time the window's thread spent between two frames over the first `span`
// seconds of the stamps, that many seconds after the first, and the longest time without a frame.
struct FrameWork {
  double most = 0.0;
  double at = 0.0;
  double longest = 0.0;
};
inline FrameWork frame_work(const std::vector<FrameStamp>& stamps, double span) {
  FrameWork work;
  for (std::size_t i = 1; i < stamps.size() && stamps[i - 1].time - stamps.front().time < span; ++i) {
    work.longest = std::max(work.longest, stamps[i].time - stamps[i - 1].time);
    if (stamps[i].cpu - stamps[i - 1].cpu > work.most) {
      work.most = stamps[i].cpu - stamps[i - 1].cpu;
      work.at = stamps[i - 1].time - stamps.front().time;
    }
  }
  return work;
}

// The most processor time the window's thread may spend between two frames while work is under
// way off it (fonts checked, pictures decoded): 100 ms. A sanitized build's frames of the Fonts page
// take tens of milliseconds of it on their own; there the bound is half a second, which a window
// held by that work (20 s without the font thread, minutes for a picture of many scans) still far
// outlasts. Processor time, not the clock: on a busy machine the window waits its turn between
// frames, and that is not work it does.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double MOST_WORK_BETWEEN_FRAMES = 0.5;
#else
inline constexpr double MOST_WORK_BETWEEN_FRAMES = 0.1;
#endif

struct Place {
  std::string role;
  int x = 0;
  int y = 0;
  std::optional<bool> checked;
  std::optional<bool> selected;
  int w = 0;  // the width and height round the centre
  int h = 0;
  bool operator==(const Place&) const = default;
};

// The controls a running launcher printed, by name and by "Role:name" where a name is shared (a
// combo box and its row's label): a control's last line is where it is now. Each wait reads the
// launcher's lines until its rest line (tovrin_test_support/rest_lines.hpp) holds all the input the
// test sent: the window took it, and what it set moving has stopped.
class Controls {
 public:
  // `sent`: what the test has sent the window, as the fixture counts it. `reading`, when given, names
  // these controls while they live: the ones that read the launcher's lines while a client runs.
  Controls(private_bus::Child& child, const rest_lines::Input& sent, Controls** reading = nullptr)
      : child_(child), sent_(sent), reading_(reading) {
    if (reading_) *reading_ = this;
  }
  ~Controls() {
    if (reading_ && *reading_ == this) *reading_ = nullptr;
  }
  Controls(const Controls&) = delete;
  Controls& operator=(const Controls&) = delete;

  // Waits until the window rests having taken the input sent, with `name` printed: where it stands.
  std::optional<Place> settled(const std::string& name, std::chrono::milliseconds limit = 30s) {
    if (!until([&] { return resting() && places_.contains(name); }, limit)) return std::nullopt;
    return places_[name];
  }
  // Waits until the window took the input sent, with `name` printed, while something else may still
  // move (a spinner while a list loads): where it was last printed.
  std::optional<Place> placed(const std::string& name, std::chrono::milliseconds limit = 30s) {
    if (!until([&] { return taken() && places_.contains(name); }, limit)) return std::nullopt;
    return places_[name];
  }
  // As `settled`, for the first control whose name starts with `prefix`: its name.
  std::optional<std::string> settled_starting(const std::string& prefix, std::chrono::milliseconds limit = 30s) {
    const auto named = [&]() -> std::optional<std::string> {
      const auto at = places_.lower_bound(prefix);
      if (at == places_.end() || !at->first.starts_with(prefix)) return std::nullopt;
      return at->first;
    };
    if (!until([&] { return resting() && named().has_value(); }, limit)) return std::nullopt;
    return named();
  }
  // Waits until the window rests having taken the input sent.
  [[nodiscard]] bool rest(std::chrono::milliseconds limit = 30s) {
    return until([&] { return resting(); }, limit);
  }
  // Waits until the window took the input sent, while something may still move.
  [[nodiscard]] bool taken_all(std::chrono::milliseconds limit = 30s) {
    return until([&] { return taken(); }, limit);
  }
  // Waits until the window rests asking for no frame within a second (its timers' own far ones
  // aside): it draws again on input.
  [[nodiscard]] bool idle(std::chrono::milliseconds limit = 30s) {
    return until([&] { return resting() && rests_.last()->idles(); }, limit);
  }
  // Reads the launcher's lines until `done` holds or `limit` has passed: for a state outside them
  // too (a file it writes), as the launcher goes on printing. The launcher's lines and what `done`
  // asks are looked at in turn: each look waits for a line for a moment, never sleeps.
  template <class F>
  bool until(F done, std::chrono::milliseconds limit = 30s) {
    return tovrin_test_support::wait_until(
               [&] {
                 if (done()) return true;
                 if (const auto line = child_.line(20ms)) read(*line);
                 return static_cast<bool>(done());
               },
               [](bool d) { return d; }, limit, 0ms)
        .reached;
  }
  // Where the last line about `name` put it, with nothing waited for.
  std::optional<Place> last(const std::string& name) const {
    const auto found = places_.find(name);
    return found == places_.end() ? std::nullopt : std::optional<Place>(found->second);
  }
  // Every control printed so far, by name and by "Role:name".
  const std::map<std::string, Place>& places() const { return places_; }
  // The last rest line read: what the window had taken when it last rested, and what it painted.
  const std::optional<rest_lines::Line>& rested() const { return rests_.last(); }
  // For a wait that gave up: the last rest line against what the test sent.
  std::string last_seen() const { return rests_.last_seen(sent_); }
  // Whether `name` was printed since the last `forget`.
  bool seen(const std::string& name) const { return recent_.contains(name); }
  void forget() { recent_.clear(); }
  // Every line read, the rest lines among them.
  const std::string& log() const { return log_; }

 private:
  bool taken() const { return rests_.taken(sent_); }
  bool resting() const { return rests_.rests(sent_) && !placed_since_rest_; }
  // Takes in one printed line.
  void read(const std::string& line) {
    log_ += line + "\n";
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return;
    if (rests_.read(j)) {
      placed_since_rest_ = false;
      return;
    }
    if (j.contains("gone")) {
      // Gone once no node of the name shows.
      const std::string name = j["gone"];
      for (const std::string& key : {name, j.value("role", "") + ":" + name}) {
        auto& ids = shown_[key];
        ids.erase(j.value("id", std::uint64_t{0}));
        if (ids.empty()) places_.erase(key);
      }
      placed_since_rest_ = true;
      return;
    }
    if (!j.contains("name")) return;
    placed_since_rest_ = true;
    Place p{j.value("role", ""), static_cast<int>(std::lround(j.value("x", 0.0))),
            static_cast<int>(std::lround(j.value("y", 0.0))), std::nullopt, std::nullopt};
    if (j.contains("checked")) p.checked = j["checked"].get<bool>();
    if (j.contains("selected")) p.selected = j["selected"].get<bool>();
    p.w = static_cast<int>(std::lround(j.value("w", 0.0)));
    p.h = static_cast<int>(std::lround(j.value("h", 0.0)));
    const std::string name = j["name"];
    places_[name] = p;
    places_[p.role + ":" + name] = p;
    shown_[name].insert(j.value("id", std::uint64_t{0}));
    shown_[p.role + ":" + name].insert(j.value("id", std::uint64_t{0}));
    recent_.insert(name);
  }

  private_bus::Child& child_;
  const rest_lines::Input& sent_;
  Controls** reading_;
  std::map<std::string, Place> places_;
  std::map<std::string, std::set<std::uint64_t>> shown_;  // the nodes of each name that show
  std::set<std::string> recent_;
  rest_lines::Reader rests_;
  bool placed_since_rest_ = false;
  std::string log_;
};

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto started = Xvfb::start(screen_.first, screen_.second)) xvfb_.emplace(std::move(*started));
    ASSERT_TRUE(xvfb_);
    ASSERT_FALSE(bus_.address().empty());
    env_.emplace_back("DISPLAY", xvfb_->display());
    env_.emplace_back("WAYLAND_DISPLAY", std::nullopt);
    env_.emplace_back("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    env_.emplace_back("HOME", (dir_ / "home").string());
    // A crash of the launcher under test reports its stack: the sanitizer keeps the fatal signals
    // instead of the launcher's own one-line handler.
    env_.emplace_back("ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=0");
    std::filesystem::create_directories(dir_ / "home");
    // The accessibility bus that the session starts on demand puts its socket in the runtime folder:
    // one of this session's own keeps it apart from the sessions of suites running side by side.
    const auto runtime = dir_ / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    env_.emplace_back("XDG_RUNTIME_DIR", runtime.string());
    ASSERT_TRUE(private_bus::run(bus_, {"dbus-update-activation-environment", "XDG_RUNTIME_DIR=" + runtime.string(),
                                        "DISPLAY=" + xvfb_->display()}));
    // The launcher's window is mapped once openbox runs: one mapped while it still starts may stay
    // unmanaged and never shown.
    std::string wm_error;
    const auto wm = gui_sdl_test::start_openbox(xvfb_->display(), wm_error, {"--config-file", "/dev/null"});
    ASSERT_TRUE(wm) << wm_error;
    wm_ = *wm;
    watcher_ = private_bus::Child::start(
        {tovrin_test_support::test_path("tovrin_platform_bus_peer").string(), "watcher"}, {bus_.env()});
    ASSERT_EQ(watcher_.line(), "ready");
    port_ = std::to_string(free_port());
  }
  void TearDown() override {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    children_.clear();
    watcher_.stop();
    gui_sdl_test::stop(wm_);
  }

  // A new X server with its window manager once the last one was ended under the launcher: the
  // next launch opens its window there.
  void new_display() {
    gui_sdl_test::stop(wm_);
    xvfb_.reset();
    ASSERT_NO_FATAL_FAILURE(end_accessibility_bus());
    if (auto started = Xvfb::start(screen_.first, screen_.second)) xvfb_.emplace(std::move(*started));
    ASSERT_TRUE(xvfb_);
    env_.emplace_back("DISPLAY", xvfb_->display());
    ASSERT_TRUE(private_bus::run(bus_, {"dbus-update-activation-environment", "DISPLAY=" + xvfb_->display()}));
    wm_ = gui_sdl_test::start_tool(xvfb_->display(), {"openbox", "--config-file", "/dev/null"});
  }

  // The accessibility bus the session started for the lost display starts its registry there, and
  // that display's number may be another suite's server by now: ended, the next client on the
  // session starts one on the display in the activation environment.
  void end_accessibility_bus() {
    const auto owner = [&] {
      return private_bus::run(
          bus_, {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.Bus"});
    };
    const auto reply = owner();
    if (!reply) return;  // none was started
    const auto at = reply->find("uint32 ");
    ASSERT_NE(at, std::string::npos) << *reply;
    ::kill(static_cast<pid_t>(std::stol(reply->substr(at + 7))), SIGTERM);
    const auto gone = tovrin_test_support::wait_until(owner, [](const auto& r) { return !r.has_value(); });
    ASSERT_TRUE(gone) << "the accessibility bus did not end: " << gone.last.value_or("");
  }

  // The launcher with its stderr on the captured output. The fixture keeps it, and ends it for
  // good when the test is over: a polite end may only hide it in the tray.
  // With `places` it prints its controls' places too.
  private_bus::Child& launch(const std::vector<std::string>& args, bool places = false) {
    const std::string program = program_.empty() ? tovrin_test_support::test_path("palevo-launcher-e2e").string()
                                                 : "'" + program_.string() + "'";
    const std::string command = "echo $$; exec " + program + " " + arguments(args, places) + " 2>&1";
    auto& child = children_.emplace_back(private_bus::Child::start({"sh", "-c", command}));
    if (const auto pid = child.line()) pids_.push_back(std::stoi(*pid));
    return child;
  }
  // The test program's switches and the launcher's own arguments, as a shell reads them.
  std::string arguments(const std::vector<std::string>& args, bool places) const {
    std::string line = std::string(places ? "--places" : "") + (mac_ ? " --mac" : "") +
                       " --data " + (dir_ / "data").string() + " --cache " + (dir_ / "cache").string() +
                       " --storage " + (dir_ / "data/app.ron").string() + " --home " + (dir_ / "home").string() +
                       " --port " + port_ +
                       " --catalog-url http://127.0.0.1:9/launcher-catalog.toml --api-origin " + api_origin_ +
                       (ca_file_.empty() ? "" : " --ca-file " + ca_file_);
    for (const auto& s : switches_) line += " " + s;
    line += " --";
    for (const auto& a : args) line += " " + a;
    return line;
  }
  // Runs a program on the display; xdotool's input to the window is counted in `sent_`.
  std::optional<std::string> tool(const std::vector<std::string>& argv) {
    auto result = gui_sdl_test::run_tool(xvfb_->display(), argv);
    if (result && !argv.empty() && argv.front() == "xdotool") {
      const auto counted = rest_lines::sent_by_xdotool(sent_, std::vector<std::string>(argv.begin() + 1, argv.end()));
      if (!counted) ADD_FAILURE() << "xdotool " << argv.at(1) << " is not counted";
      sent_ = counted.value_or(sent_);
    }
    return result;
  }
  // The window's last resting frame is on the screen: once the window rested from the input sent,
  // the pointer moves to its left edge, and the window draws a frame for that only after it has
  // drawn the resting one.
  [[nodiscard]] bool on_screen(Controls& controls) {
    if (!controls.rest()) return false;
    nudged_ = !nudged_;
    tool({"xdotool", "mousemove", "--window", std::to_string(id_), nudged_ ? "4" : "5", "300"});
    return controls.rest();
  }
  // For a screenshot kept for a person: once the window took the input sent, the pointer moves to
  // its left edge and the window takes that too, so that a frame drawn since the input is on the
  // screen, whether or not something still moves (a spinner while a list loads).
  [[nodiscard]] bool drawn(Controls& controls) {
    if (!controls.taken_all()) return false;
    nudged_ = !nudged_;
    tool({"xdotool", "mousemove", "--window", std::to_string(id_), nudged_ ? "4" : "5", "300"});
    return controls.taken_all();
  }
  // The launcher with its window mapped (its id in `id_`), printing its controls' places.
  private_bus::Child& open_launcher() {
    sent_ = {};  // a new window has taken nothing yet
    auto& child = launch({}, true);
    EXPECT_TRUE(eventually([&] { return (id_ = window()) != 0 && mapped(id_); })) << rest(child);
    return child;
  }
  // The window maximized with its own button: the page and a dialog take the whole screen. The
  // window rests once the window manager has maximized it, with the places it printed for the new
  // size. The pointer stays where it was on the screen, so its place in the window is known again
  // only after the next move.
  void maximize(Controls& controls) {
    const auto button = controls.settled("Button:Maximize");
    ASSERT_TRUE(button) << controls.log();
    ASSERT_TRUE(click(*button));
    ASSERT_TRUE(controls.settled("Button:Restore")) << controls.log() << controls.last_seen();
    ASSERT_EQ(controls.rested()->state, "maximized") << controls.last_seen();
    sent_.pointer.reset();
    ASSERT_TRUE(on_screen(controls)) << controls.log();
  }
  // The header's Settings pressed: the settings dialog shows.
  void open_settings(Controls& controls) {
    const auto settings = controls.settled("Settings");
    ASSERT_TRUE(settings) << controls.log();
    ASSERT_TRUE(click(*settings));
    ASSERT_TRUE(controls.settled("Button:Done")) << controls.log() << controls.last_seen();
  }
  // The toolbar's "Fonts" pressed: the Fonts page shows.
  void show_fonts_page(Controls& controls) {
    const auto fonts = controls.settled("Fonts");
    ASSERT_TRUE(fonts) << controls.log();
    ASSERT_TRUE(click(*fonts));
    ASSERT_TRUE(controls.settled("Installed")) << controls.log() << controls.last_seen();
  }
  // Scrolls the settings dialog's body until `name` stands clear of its footer, whose Done button
  // goes by `done` (a translated name): where `name` came to rest then, none if it never did.
  std::optional<Place> revealed(Controls& controls, const std::string& name, const std::string& done = "Button:Done") {
    for (int i = 0; i < 20; ++i) {
      const auto footer = controls.settled(done);
      const auto place = controls.settled(name);
      if (!footer || !place) return std::nullopt;
      if (place->y < footer->y - 50) return place;
      // As many wheel lines as it stands below.
      const int lines = (place->y - (footer->y - 50)) / LINE + 1;
      tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(footer->x),
            std::to_string(footer->y - 150), "click", "--repeat", std::to_string(lines), "--delay", "20", "5"});
    }
    return std::nullopt;
  }
  // A client on the session bus (an assistive client, a tree dump): its output, none unless it ends
  // with 0. While it runs the launcher's lines are read by the controls in use, so that the
  // launcher never waits on a full pipe while the client waits on the launcher.
  std::optional<std::string> client(const std::vector<std::string>& argv) {
    if (reading_ == nullptr) return private_bus::run(bus_, argv);
    // The client's exit code follows its output, on a line of its own.
    static constexpr std::string_view ENDED = "\x1e client exit ";
    std::vector<std::string> wrapped{"sh", "-c", "\"$@\"; printf '\\036 client exit %d\\n' $?", "sh"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    auto child = private_bus::Child::start(wrapped, {bus_.env()});
    std::string out;
    std::optional<int> code;
    // The client's output is looked at every 50 ms, the launcher's lines in between: each look at
    // the client's waits a moment for a line, which a launcher printing many lines must not pay.
    auto looked = std::chrono::steady_clock::now() - 1s;
    reading_->until(
        [&] {
          if (std::chrono::steady_clock::now() - looked < 50ms) return false;
          while (const auto line = child.line(5ms)) {
            if (line->starts_with(ENDED)) {
              code = std::stoi(line->substr(ENDED.size()));
            } else {
              out += *line + "\n";
            }
          }
          looked = std::chrono::steady_clock::now();
          return code.has_value();
        },
        300s);
    if (code != 0) return std::nullopt;
    return out;
  }
  // What a screen reader misses once a node named `wanted` shows (the access walk's findings).
  std::string walk(const std::string& wanted) {
    const auto out = dir_ / "walk.txt";
    std::filesystem::remove(out);
    client({tovrin_test_support::test_path("python3").string(), tovrin_test_support::test_path("access_walk").string(),
            "Palevo Launcher", out.string(), wanted});
    return std::filesystem::exists(out) ? tovrin_test_support::read_file(out) : "error\tno walk\n";
  }
  // The findings of a walk that are faults: every line but the entries and the dialogs.
  static std::string faults(const std::string& walked) {
    std::istringstream in(walked);
    std::string out;
    for (std::string line; std::getline(in, line);)
      if (!line.starts_with("entry\t") && !line.starts_with("dialog\t")) out += line + "\n";
    return out;
  }
  // The names of the dialogs a walk found showing.
  static std::vector<std::string> dialogs(const std::string& walked) {
    std::istringstream in(walked);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("dialog\t")) out.push_back(line.substr(7, line.find('\t', 7) - 7));
    return out;
  }
  // An assistive client's request on the first showing node of the role whose name begins with
  // `name`: "do" an action ("done NAME DESCRIPTION True"), or read its "box" in the window ("box
  // NAME X Y W H"); tab-separated.
  // `limit`, for "box": the seconds to wait for the node, where it may not be there at all.
  std::string assist(const std::string& verb, const std::string& role, const std::string& name,
                     const std::string& action = "click", std::optional<int> limit = std::nullopt) {
    const auto out = dir_ / "assist.txt";
    std::filesystem::remove(out);
    std::vector<std::string> argv{tovrin_test_support::test_path("python3").string(),
                                  tovrin_test_support::test_path("access_act").string(), "Palevo Launcher",
                                  out.string(), verb, role, name};
    if (verb == "do") argv.push_back(action);
    if (verb == "box" && limit) argv.push_back(std::to_string(*limit));
    client(argv);
    std::string answer = std::filesystem::exists(out) ? tovrin_test_support::read_file(out) : "error\tno answer\n";
    if (verb == "do" && answer.starts_with("done\t")) ++sent_.actions;
    return answer;
  }
  // A user index, as the font store keeps it once fetched, offering a family this machine lacks:
  // the built-in index holds only the machine's own Noto families.
  void offer_a_font_family_this_machine_lacks() {
    const std::string address = "https://fonts.example.test/index.json";
    const auto store = dir_ / "home/.local/share/tovrin-fonts";
    std::filesystem::create_directories(store / "indexes");
    const auto digest = tool({"sh", "-c", "printf %s '" + address + "' | sha256sum"});
    ASSERT_TRUE(digest && digest->size() >= 16);
    nlohmann::json settings{{"user_sources", {{{"url", address}, {"added_at", 1700000000}, {"last_sha256", nullptr}}}}};
    std::ofstream(store / "settings.json") << settings.dump();
    const nlohmann::json file{{"path", "fonts/TovrinLacking-Regular.ttf"}, {"size", 1000},
                              {"sha256", std::string(64, 'a')},          {"weight", 400},
                              {"postscript", {"TovrinLacking-Regular"}}};
    const nlohmann::json doc{
        {"version", "1.2"},
        {"commit", std::string(40, '0')},
        {"source_info", {{"id", "lacking"}, {"name", "Lacking"}, {"file_urls", {"https://fonts.example.test/{path}"}}}},
        {"languages", {{{"id", "en_Latn"}, {"name", "English"}, {"script", "Latn"}}}},
        {"scripts", {{{"id", "Latn"}, {"name", "Latin"}}}},
        {"families",
         {{{"family", "Tovrin Lacking"}, {"categories", {"SANS_SERIF"}}, {"languages", {0}}, {"scripts", {"Latn"}},
           {"license", "OFL"}, {"license_path", "OFL.txt"}, {"files", {file}}}}}};
    std::ofstream(store / "indexes" / ("user-" + digest->substr(0, 16))) << doc.dump();
  }
  bool click(const Place& p) {
    return tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(p.x), std::to_string(p.y),
                 "click", "1"})
        .has_value();
  }
  // The launcher's window: its id, or 0.
  unsigned long window() {
    const auto out = tool({"xdotool", "search", "--name", "^Palevo Launcher$"});
    return out && !out->empty() ? std::stoul(*out) : 0;
  }
  bool mapped(unsigned long id) {
    const auto info = tool({"xwininfo", "-id", std::to_string(id)});
    return info && info->find("Map State: IsViewable") != std::string::npos;
  }
  // Every line the child printed until it ends.
  static std::string rest(private_bus::Child& child) {
    std::string all;
    while (auto l = child.line(20s)) all += *l + "\n";
    return all;
  }
  std::string tray_name() {
    const auto names = private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                               "--object-path", "/org/freedesktop/DBus", "--method",
                                               "org.freedesktop.DBus.ListNames"});
    if (!names) return "";
    const auto at = names->find("org.kde.StatusNotifierItem-");
    if (at == std::string::npos) return "";
    return names->substr(at, names->find('\'', at) - at);
  }

  // A click on the tray icon, which shows a put-away window.
  bool activate_tray_icon() {
    std::string name;
    if (!eventually([&] { return !(name = tray_name()).empty(); }, 10s)) return false;
    return private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", name, "--object-path",
                                   "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem.Activate", "--", "0",
                                   "0"})
        .has_value();
  }

  // The tray menu's Quit: the launcher saves its settings and ends for good.
  bool quit_from_tray() {
    std::string name;
    if (!eventually([&] { return !(name = tray_name()).empty(); }, 10s)) return false;
    return private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", name, "--object-path", "/MenuBar",
                                   "--method", "com.canonical.dbusmenu.Event", "--", "8", "clicked", "<0>", "0"})
        .has_value();
  }

  // The virtual screen's size; a suite may set its own before SetUp.
  std::pair<int, int> screen_{1400, 900};
  tovrin_test_support::TempDir dir_;
  std::optional<Xvfb> xvfb_;
  private_bus::Bus bus_;
  std::deque<tovrin_test_support::ScopedEnv> env_;
  pid_t wm_ = -1;
  private_bus::Child watcher_;
  std::string port_;
  // The code host the launcher asks for releases (a closed port unless a test serves one), and the
  // authority its certificate is signed by.
  std::string api_origin_ = "http://127.0.0.1:9";
  std::string ca_file_;
  bool mac_ = false;  // the back end takes the machine for a Mac
  std::vector<std::string> switches_;  // more of the test program's own, before the launcher's
  std::filesystem::path program_;  // the launcher's program when not the build's own (a copy in a bundle)
  std::deque<private_bus::Child> children_;
  std::vector<pid_t> pids_;
  unsigned long id_ = 0;  // the launcher's window once open_launcher found it
  bool nudged_ = false;
  rest_lines::Input sent_;          // the input sent to the window so far
  Controls* reading_ = nullptr;     // the controls reading the launcher's lines now
};

}  // namespace program_fixture
