#pragma once
// The page harness driven in a real window: each test's screen (Xvfb at the size it asks for, with
// openbox managing it), the harness started on a scenario under it, and the driver of its printed
// lines, whose every wait is for what the harness prints: a control's place, a state, and the rest
// lines that say the window took the input sent so far and stopped moving, read by
// `tovrin_test_support::rest_lines::Reader`.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <tovrin_test_support/rest_lines.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "wm_session.hpp"
#include "xvfb.hpp"

extern char** environ;

namespace launcher_ui_support {

namespace rest_lines = tovrin_test_support::rest_lines;

// What a file the harness wrote holds so far.
inline std::string page_read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The last `n` lines of a text, for a failure message.
inline std::string page_tail(const std::string& text, std::size_t n = 40) {
  std::size_t at = text.size();
  for (std::size_t lines = 0; at > 0 && lines <= n;) {
    if (text[--at] == '\n') ++lines;
  }
  return at == 0 ? text : "…" + text.substr(at);
}

// The harness's printed lines and the input sent to its window; every wait looks at the lines.
class Page {
 public:
  using json = nlohmann::json;
  using Match = std::function<bool(const json&)>;

  // `errors`: where the harness writes its errors, for a failure's message.
  Page(std::string display, std::filesystem::path printed, std::filesystem::path errors = {})
      : display_(std::move(display)), printed_(std::move(printed)), errors_(std::move(errors)) {}

  // The JSON lines printed so far; only what was added since the last look is read.
  const std::deque<json>& lines() {
    std::ifstream in(printed_);
    in.seekg(static_cast<std::streamoff>(read_));
    for (std::string line; std::getline(in, line);) {
      if (in.eof()) break;  // not ended yet: read again next time
      read_ += line.size() + 1;
      auto value = json::parse(line, nullptr, false);
      if (value.is_discarded()) continue;
      // Judged as it is read, against the input sent by then (`xdo` reads what came before it
      // sends): the latest that holds it all is where the window came to rest.
      if (rests_.read(value) && rests_.rests(sent_)) rest_ = lines_.size();
      lines_.push_back(std::move(value));
    }
    return lines_;
  }
  std::string text() const { return page_read(printed_); }
  std::string tail() const { return page_tail(text()); }
  // What the harness wrote to its errors so far.
  std::string errors() const { return errors_.empty() ? std::string() : page_read(errors_); }

  // The first line that `match` accepts, waited for.
  std::optional<json> wait(const Match& match, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto seen = tovrin_test_support::wait_until(
        [&] { return first(match); }, [](const std::optional<json>& l) { return l.has_value(); }, limit);
    return seen.last;
  }
  // Whether a line that `match` accepts came, waited for.
  bool came(const Match& match) { return wait(match).has_value(); }
  // The first line holding `key` with the value `value`, waited for.
  std::optional<json> wait_for(const std::string& key, const json& value) {
    return wait([&](const json& l) { return l.contains(key) && l[key] == value; });
  }
  // The last line that `match` accepts, once one came.
  std::optional<json> last(const Match& match) {
    if (!wait(match)) return std::nullopt;
    std::optional<json> found;
    visit(match, [&](const json& l) {
      found = l;
      return false;
    });
    return found;
  }
  // Whether the last line holding `key` has this value, waited for.
  bool latest_is(const std::string& key, const Match& match) {
    return tovrin_test_support::wait_until(
               [&] {
                 std::optional<json> latest;
                 for (const auto& l : lines())
                   if (l.contains(key)) latest = l[key];
                 return latest;
               },
               [&](const std::optional<json>& v) { return v && match(*v); })
        .reached;
  }

  // Whether the last line holding `key` has a value that `match` accepts and the window rested
  // after it, waited for: a place read next comes from a frame at rest in that state (a sheet that
  // reported the end of its slide), never from a frame before it.
  bool rests_in(const std::string& key, const Match& match) {
    const auto seen = tovrin_test_support::wait_until(
        [&]() -> std::optional<std::size_t> {
          std::optional<std::size_t> latest;
          const auto& all = lines();
          for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].contains(key)) latest = i;
          if (!latest || !match(all[*latest][key])) return std::nullopt;
          const auto at = latest_rest();
          if (!at || *at < *latest) return std::nullopt;
          return latest;
        },
        [](const std::optional<std::size_t>& at) { return at.has_value(); });
    if (!seen) return false;
    from_ = std::max(from_, *seen.last + 1);
    return true;
  }
  // Runs xdotool on the screen with these arguments and counts what they send.
  void xdo(const std::vector<std::string>& args) {
    from_ = lines().size();
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(gui_sdl_test::run_tool(display_, argv)) << "xdotool failed";
    const auto counted = rest_lines::sent_by_xdotool(sent_, args);
    ASSERT_TRUE(counted) << "xdotool " << args.front() << " is not counted";
    sent_ = *counted;
  }
  // The window came to rest having taken all that was sent: the index of the latest such rest line.
  std::optional<std::size_t> rest() {
    const auto seen = tovrin_test_support::wait_until(
        [&] { return latest_rest(); }, [](const std::optional<std::size_t>& at) { return at.has_value(); });
    if (!seen) ADD_FAILURE() << "the window never rested after the input sent: " << last_seen() << "\n" << tail();
    return seen.last;
  }
  // The last line `match` accepts before a rest line that holds all the input sent: where a control
  // came to rest, once it shows.
  std::optional<json> place_where(const Match& match) {
    const auto seen = tovrin_test_support::wait_until(
        [&]() -> std::optional<json> {
          const auto at = latest_rest();
          if (!at) return std::nullopt;
          std::optional<json> found;
          visit(
              match,
              [&](const json& l) {
                found = l;
                return false;
              },
              *at);
          return found;
        },
        [](const std::optional<json>& l) { return l.has_value(); });
    if (!seen) ADD_FAILURE() << "nothing of the kind at rest: " << last_seen() << "\n" << tail();
    return seen.last;
  }
  // Where the control of this label came to rest.
  std::optional<json> place(const std::string& label, const std::string& kind = "button") {
    return place_where([&](const json& l) { return l.value(kind, "") == label; });
  }
  // A click at the middle of a place.
  void click_at(const json& place) { xdo({"mousemove", at(place, "x"), at(place, "y"), "click", "1"}); }
  // The control of this label clicked where it came to rest; false when it never showed.
  bool click(const std::string& label, const std::string& kind = "button") {
    const auto p = place(label, kind);
    if (!p) return false;
    click_at(*p);
    return true;
  }
  void key(const std::string& name) { xdo({"key", name}); }
  // The window manager's move of `window` that a press on its header asked for: once the manager
  // holds the pointer, the pointer goes by `dx`, `dy` in `steps` steps, the X server shows the
  // window moved by as much, and the button is let go until the manager lets the pointer go. The
  // window sees none of it, and its pointer is unknown until the next move. None then; else why not.
  std::optional<std::string> managed_move(const std::string& window, int dx, int dy, int steps) {
    if (auto why = gui_sdl_test::manager_holds_pointer(display_)) return why;
    auto why = gui_sdl_test::drag_managed(display_, window, dx, dy, steps, false);
    sent_.pointer.reset();
    return why;
  }

  // The last rest line against what was sent, for a wait that gave up.
  std::string last_seen() {
    lines();
    return rests_.last_seen(sent_);
  }

  static std::string at(const json& place, const char* axis, double by = 0.0) {
    return std::to_string(static_cast<int>(place[axis].get<double>() + by));
  }

 private:
  std::optional<json> first(const Match& match) {
    std::optional<json> found;
    visit(match, [&](const json& l) {
      found = l;
      return true;
    });
    return found;
  }
  // Hands each line up to `end` (all read now when none) that `match` accepts to `take` until it
  // answers true. A match may read more lines meanwhile: the kept ones stay where they are.
  template <class Take>
  void visit(const Match& match, Take&& take, std::optional<std::size_t> end = std::nullopt) {
    const std::size_t n = end.value_or(lines().size());
    for (std::size_t i = 0; i < n; ++i) {
      const json& l = lines_[i];
      if (match(l) && take(l)) return;
    }
  }
  // The index of the latest rest line printed since the last input that holds it all.
  std::optional<std::size_t> latest_rest() {
    lines();
    if (rest_ && *rest_ >= from_) return rest_;
    return std::nullopt;
  }

  std::string display_;
  std::filesystem::path printed_;
  std::filesystem::path errors_;
  std::deque<json> lines_;  // a line read stays where it is as more come
  std::size_t read_ = 0;
  std::size_t from_ = 0;
  rest_lines::Input sent_;
  rest_lines::Reader rests_;         // the rest lines among those read
  std::optional<std::size_t> rest_;  // the latest that held all the input sent as it was read
};

// Starts the harness on a scenario under the display; its printed lines go to `printed`.
// `extra`: variables set for it alone ("NAME=value"), replacing the test's own.
inline pid_t page_start(const std::string& display, const std::filesystem::path& scenario,
                        const std::filesystem::path& printed, const std::filesystem::path& errors,
                        const std::vector<std::string>& extra = {}, const std::vector<std::string>& harness_args = {}) {
  std::vector<std::string> env_text{"DISPLAY=" + display};
  const auto replaced = [&](std::string_view v) {
    return std::ranges::any_of(extra,
                               [&](const std::string& x) { return v.starts_with(x.substr(0, x.find('=') + 1)); });
  };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") && !replaced(v)) env_text.emplace_back(v);
  }
  env_text.insert(env_text.end(), extra.begin(), extra.end());
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argv{tovrin_test_support::test_path("launcher-page-harness").string(), scenario.string()};
  argv.insert(argv.end(), harness_args.begin(), harness_args.end());
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Each test's screen: Xvfb at the size it asks for, with openbox managing it, ended with the test.
class PageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  }

  void start_screen(int width = 1024, int height = 768) {
    session_.emplace(width, height);
    ASSERT_TRUE(session_->ok()) << session_->error();
  }
  const std::string& display() const { return session_->display(); }

  // What a run of the harness takes beyond its scenario, as `page_start` does.
  struct Run {
    std::vector<std::string> extra;         // variables set for it alone ("NAME=value")
    std::vector<std::string> harness_args;  // after the scenario
  };
  // The harness started on the scenario file under the test's screen and driven by `body` through
  // its printed lines (`<scenario>.printed` beside it, its errors `<scenario>.errors`), then ended;
  // the page it printed, for a look once it has ended. A body that stopped at a fatal failure fails
  // the test with the errors the harness wrote.
  Page run(const std::filesystem::path& scenario, const std::function<void(Page&)>& body, const Run& with = {}) {
    const std::filesystem::path printed = scenario.string() + ".printed";
    const std::filesystem::path errors = scenario.string() + ".errors";
    Page page(display(), printed, errors);
    const pid_t pid = page_start(display(), scenario, printed, errors, with.extra, with.harness_args);
    if (pid <= 0) {
      ADD_FAILURE() << "the page harness did not start";
      return page;
    }
    const bool failed_before = HasFatalFailure();
    body(page);
    const bool stopped = !failed_before && HasFatalFailure();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (stopped) ADD_FAILURE() << "the page harness's errors:\n" << page_read(errors);
    return page;
  }

  std::optional<gui_sdl_test::WmSession> session_;
};

}  // namespace launcher_ui_support
