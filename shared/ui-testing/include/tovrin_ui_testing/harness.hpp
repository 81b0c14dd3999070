#pragma once
// A headless toolkit context for tests of the UI framework: a scripted clock, frames of the root
// viewport whose input lists every open viewport, immediate viewports whose passes run inside the
// root's pass as a platform with native windows runs them, and a capture of the log.
//
// The runtime is installed with a test installation record, and before every frame the harness
// takes the runtime's output and hands it the frame's input, as the launcher does. A bare harness
// installs nothing and makes neither call: fixtures that drive single runtime steps, or hand in
// their own input, use it.
//
// Where the runtime is not installed (its plug-in otherwise begins and ends every pass itself, and
// the harness's own steps stand aside), the harness runs the frame loop's pass steps that exist: the
// frame state's steps, the viewport record's clock, the running record, holding and releasing the
// pass state, pruning on a frame's first root pass, the pass pointer with its hit test, the focus
// pass start and end, the memory registry's eviction and layout memory's close at the end of every
// pass, the overlays' swallowed presses and end of pass, the motion's repaint requests, and the
// registered begin hooks and end sweeps.

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <tovrin_log/log.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/board/publish.hpp>
#include <tovrin_ui_contract/runtime/frame/io.hpp>
#include <tovrin_ui_contract/runtime/frame/records.hpp>
#include <tovrin_ui_contract/runtime/inspect.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_contract/runtime/journal.hpp>
#include <tovrin_test_support/log_capture.hpp>

namespace tovrin_ui_testing {

// Every log line written while it lives, at every level.
using LogCapture = tovrin_test_support::LogCapture;

class Harness {
 public:
  enum class Runtime : std::uint8_t { Installed, Bare };
  explicit Harness(Runtime runtime = Runtime::Installed);
  // Installed with the test's own record (a window system, a shell) instead of the test record.
  explicit Harness(tovrin_ui_contract::wiring::install::InstallSpec spec);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  const gui::Context& ctx() const { return ctx_; }

  // The scripted clock: the input time of the next frame, in seconds.
  double time() const { return *now_; }
  void advance(double seconds) { *now_ += seconds; }

  // Viewports the platform reports besides the root; an immediate viewport shown by a frame's ui
  // must be open to run as a native window's pass.
  void open_viewport(gui::ViewportId id);
  void close_viewport(gui::ViewportId id);

  // One frame of the root viewport, with reruns while passes ask to be discarded.
  gui::FullOutput frame(const std::function<void(const gui::Context&)>& ui, std::vector<gui::Event> events = {});
  // The same with the events copied into the room of an input a pass handed back: a benchmark's
  // frames allocate nothing for the events it sends.
  gui::FullOutput frame_lent(const std::function<void(const gui::Context&)>& ui, std::span<const gui::Event> events);
  // A frame whose input also lists files hovered over or dropped on the window.
  gui::FullOutput frame_with_files(const std::function<void(const gui::Context&)>& ui, std::vector<gui::Event> events,
                                   std::vector<gui::HoveredFile> hovered, std::vector<gui::DroppedFile> dropped);

  // Accessibility: while on, each frame's tree update is kept; `tree()` is the last one as JSON
  // (empty when none), with nodes named by their place in the update.
  void set_accessibility(bool on);
  std::string tree() const;
  const std::optional<gui::access::TreeUpdate>& tree_update() const { return tree_; }

  // The messages logged under the target since the harness was made.
  std::vector<std::string> logs(std::string_view target) const;

  // The host input every frame hands the runtime; the root's zoom follows the toolkit's unless a
  // test sets it.
  tovrin_ui_contract::runtime::frame::FrameInput& frame_input() { return input_; }
  tovrin_ui_contract::runtime::commands::board::CommandInput& command_input() { return commands_; }
  std::optional<float>& zoom() { return zoom_; }
  // The screen every frame reports, in points; 800 by 600 unless a test sets it.
  gui::Vec2& screen_size() { return screen_; }
  // The renderer's largest texture side every frame reports, which bounds the glyph atlas; the
  // toolkit's default for an unknown renderer unless a test sets it.
  std::size_t& max_texture_side() { return max_texture_side_; }
  // What the runtime's output held before the last frame (the launcher drops it unread).
  const tovrin_ui_contract::runtime::frame::HostOutput& taken() const { return taken_; }

  // The installation record the harness installs with.
  static tovrin_ui_contract::wiring::install::InstallSpec test_spec();

 private:
  LogCapture log_{};
  std::shared_ptr<double> now_;
  gui::Context ctx_;
  std::vector<gui::ViewportId> open_{};
  std::optional<gui::access::TreeUpdate> tree_{};
  tovrin_ui_contract::runtime::frame::FrameInput input_{};
  // A window with no panels to hide, as the apps are: Tab moves the focus.
  tovrin_ui_contract::runtime::commands::board::CommandInput commands_{
      .states = tovrin_ui_contract::runtime::commands::board::no_panel_toggles()};
  std::optional<float> zoom_{};
  gui::Vec2 screen_{800.0F, 600.0F};
  std::size_t max_texture_side_ = gui::RawInput{}.max_texture_side;
  tovrin_ui_contract::runtime::frame::HostOutput taken_{};
  bool host_calls_ = false;

  void install_runtime(tovrin_ui_contract::wiring::install::InstallSpec spec);
  gui::FullOutput run(gui::RawInput in, const std::function<void(const gui::Context&)>& ui);
};

// The same pass steps for a context the harness does not own, such as a real window's.
void install_pass_steps(const gui::Context& ctx);

// The inspection log's frames, which nothing in the library opens: tests open one to watch what the
// run steps and the accessibility report record. Closing the last frame resets the recorded steps.
void open_inspection(const gui::Context& ctx);
tovrin_ui_contract::runtime::inspect::Open close_inspection(const gui::Context& ctx);

// The pass journal's switch, on while the guard lives; for the journal's own tests only.
class JournalOn {
 public:
  JournalOn() { tovrin_ui_contract::runtime::journal::OPEN.store(1); }
  ~JournalOn() { tovrin_ui_contract::runtime::journal::OPEN.store(0); }
  JournalOn(const JournalOn&) = delete;
  JournalOn& operator=(const JournalOn&) = delete;
};
// Opens a journal frame whose notes begin after the entries journalled so far; closing hands it back.
void open_journal_frame(const gui::Context& ctx);
tovrin_ui_contract::runtime::journal::Open close_journal_frame(const gui::Context& ctx);

}  // namespace tovrin_ui_testing
