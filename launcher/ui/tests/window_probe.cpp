// A frameless window with the launcher's header controls for the end-to-end test: two HUD links at
// the left (one safe, one plain http) and the window buttons at the right end. Its accessibility
// tree goes to the desktop's bus; warnings are written to the file named on the command line, and
// its rest lines (support/frame_report.hpp) to that name with ".frames" added.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/output.hpp>
#include <gui/plugin.hpp>
#include <gui_atspi/bridge.hpp>
#include <gui_atspi/plugin.hpp>
#include <gui_sdl/runner.hpp>
#include <palevo_launcher_ui/theme.hpp>
#include <tovrin_log/log.hpp>

#include "artwork/icons.hpp"
#include "support/frame_report.hpp"
#include "widgets/links.hpp"
#include "widgets/window.hpp"

namespace window_probe {
namespace {

namespace widgets = palevo_launcher_ui::widgets;

// Appends one line per accepted log record. The mutex keeps lines whole when several threads log
// at once.
class FileSink final : public tovrin_log::Sink {
 public:
  explicit FileSink(const char* path) : out_(path, std::ios::app) {}
  // Accepts Warn and the levels that compare below it; levels that compare above it are dropped.
  bool enabled(tovrin_log::Level level, std::string_view) const override { return level <= tovrin_log::Level::Warn; }
  void write(const tovrin_log::Record& r) override {
    const std::lock_guard lock(mutex_);
    // Target and message are separated by a tab. std::endl flushes each line, so another process
    // can read it while the probe is still running.
    out_ << r.target << "\t" << r.message << std::endl;
  }

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

// The rest lines, one a line, each written whole.
class Frames final : public gui::Plugin {
 public:
  // Opened for appending, so lines from an earlier run with the same name stay in the file.
  explicit Frames(const std::string& path) : out_(path, std::ios::app) {}
  std::string_view debug_name() const override { return "rest lines"; }
  // The report needs all three hooks: it is told of the input and of the start of each pass, and
  // is asked at output whether there is a line to write.
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override { report_.input(ctx, input); }
  void on_begin_pass(const gui::Context& ctx) override { report_.begun(ctx); }
  void output_hook(const gui::Context& ctx, gui::FullOutput& output) override {
    // The result is optional, and a frame without a rest line writes nothing. The number passed is
    // the root viewport's running frame count.
    if (const auto line = report_.rest_line(output, ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT), false)) {
      out_ << *line << std::endl;
    }
  }

 private:
  std::ofstream out_;
  launcher_ui_support::FrameReport report_;
};

class Header final : public gui_sdl::App {
 public:
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    const gui::Rect screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::UiBuilder b;
    b.max_rect = screen;
    // Built directly on a layer and given the whole screen rectangle, so the page has no panel or
    // margin around it.
    gui::Ui ui(ctx, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
    ui.painter().rect_filled(screen, {}, ui.visuals().panel_fill);
    // The row is 48 high, the same value window_buttons gets. The links are laid out from the left
    // first; the nested right-to-left layout then takes the remaining width and starts from the
    // far end.
    ui.allocate_ui_with_layout({screen.width(), 48}, gui::Layout::left_to_right(gui::Align::Center), [](gui::Ui& row) {
      row.add_space(16);
      widgets::hud_link(row, "GitHub", "https://example.org/palevo");
      row.add_space(16);
      widgets::hud_link(row, "Notes", "http://example.org/notes");
      row.with_layout(gui::Layout::right_to_left(gui::Align::Center), [](gui::Ui& end) { widgets::window_buttons(end, 48); });
    });
    // Keep the tree fresh for the client even while nothing moves.
    ctx.request_repaint_after(std::chrono::milliseconds(100));
  }
};

}  // namespace
}  // namespace window_probe

// Exit codes: 2 for a wrong argument count or a bridge that did not start, 1 when the window could
// not be run, 0 after a normal end.
int window_probe_main(int argc, char** argv) {
  using namespace window_probe;
  if (argc != 2) {
    std::fprintf(stderr, "usage: palevo_launcher_window_probe LOG_FILE\n");
    return 2;
  }
  // Installed before anything else is set up, so warnings from the steps below reach the file too.
  tovrin_log::set_sink(std::make_shared<FileSink>(argv[1]));
  gui::Context ctx;
  // Switched on before the first frame, so that frame already has a tree to hand over.
  gui::access::set_enabled(ctx, true);
  // Fonts, theme and icons go into the context before the run starts, so the first frame can draw
  // with them.
  palevo_launcher_ui::theme::install_fonts(ctx, std::nullopt);
  palevo_launcher_ui::theme::apply(ctx, palevo_launcher_ui::theme::ThemeChoice::Light);
  palevo_launcher_ui::icons::install(ctx);
  // Made before the bridge because both callbacks hold a copy. The same waker goes to run below,
  // so a request from the bridge wakes the window's loop even when it is idle.
  gui_sdl::Waker waker;
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Widgets", .on_request = [waker] { waker.wake(); }, .wake = [waker] { waker.wake(); }});
  // Without the bridge there is no tree for a client to read, so the probe ends here instead of
  // opening a window.
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  // The bridge is moved out of the result only after the check above; the plugin owns it from here
  // on.
  ctx.add_plugin(std::make_shared<gui_atspi::BridgePlugin>(std::move(*bridge)));
  // For an argument of probe.log the rest lines go to probe.log.frames, apart from the warnings.
  ctx.add_plugin(std::make_shared<Frames>(std::string(argv[1]) + ".frames"));

  gui_sdl::RunOptions options;
  options.window.title = "Palevo Widgets";
  options.window.app_id = "palevo-widgets-probe";
  options.window.inner_size = {480, 200};
  // With no system decorations, the buttons that Header draws are the ones the window has.
  options.window.decorations = false;
  // Does not return until the window's loop ends or fails to start, so the context and waker on
  // this stack outlive it.
  auto result = gui_sdl::run("palevo-widgets-probe", std::move(options), ctx, waker,
                             [](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<Header>();
                             });
  if (!result) {
    std::fprintf(stderr, "no window: %s\n", result.error().message.c_str());
    return 1;
  }
  return 0;
}
