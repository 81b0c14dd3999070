// The first fit in headless frames with the runtime installed: which windows are asked to zoom,
// that the check is made once, and that it waits for both measurements.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/output.hpp>

#include <algorithm>
#include <limits>
#include <optional>
#include <variant>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/runtime/frame/io.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_contract/runtime/toolkit/memory.hpp>
#include <tovrin_ui_shell/shell/embed.hpp>

namespace tovrin_ui_shell::shell::embed {
namespace embed_test {
namespace {

using tovrin_host::target::Os;
namespace rt = tovrin_ui_contract::runtime;

struct Measured {
  std::optional<gui::Vec2> monitor{};
  std::optional<gui::Rect> inner{};
  std::optional<gui::Rect> outer{};
  bool maximized = false;
};

// A context with the runtime installed for one operating system; each frame reports the root
// window's measurements and calls `fit_once` as the shell does.
class Window {
 public:
  explicit Window(Os os) {
    tovrin_ui_contract::wiring::install::InstallSpec spec;
    spec.app_id = "tovrin.ui.shell.test";
    tovrin_host::target::ShellInfo shell;
    shell.os = os;
    spec.shell = shell;
    EXPECT_TRUE(tovrin_ui_contract::wiring::install::install(ctx_, std::move(spec)).has_value());
  }

  // Whether the frame asked the root window to zoom.
  bool frame(const Measured& m) {
    (void)rt::frame::take_output(ctx_);
    rt::frame::set_input(ctx_, rt::frame::FrameInput{});
    gui::RawInput in;
    in.time = time_ += 0.1;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {800, 600});
    in.viewports[gui::ViewportId::ROOT] =
        gui::ViewportInfo{.monitor_size = m.monitor, .inner_rect = m.inner, .outer_rect = m.outer, .maximized = m.maximized};
    const auto out = ctx_.run(std::move(in), [](const gui::Context& c) { fit_once(c); });
    const auto it = out.viewport_output.find(gui::ViewportId::ROOT);
    if (it == out.viewport_output.end()) return false;
    return std::any_of(it->second.commands.begin(), it->second.commands.end(), [](const gui::ViewportCommand& c) {
      const auto* zoom = std::get_if<gui::viewport_command::Maximized>(&c);
      return zoom != nullptr && zoom->maximized;
    });
  }

  bool fitted() const {
    return rt::toolkit::memory::Service<Fitted>::run(ctx_, [](Fitted& f) noexcept { return f.fitted; });
  }

 private:
  gui::Context ctx_;
  double time_ = 1.0;
};

gui::Rect sized(float w, float h) { return gui::Rect::from_min_size({10, 10}, {w, h}); }

TEST(FitOnce, ZoomsOnlyAWindowLargerThanItsMonitor) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Os os;
    Measured m;
    bool zoomed;
  };
  const Case cases[] = {
      {"one point wider", Os::Linux, {gui::Vec2{1280, 900}, sized(1281, 700)}, true},
      {"half a point wider", Os::Linux, {gui::Vec2{1280, 900}, sized(1280.5F, 700)}, false},
      {"taller than the monitor less the panels", Os::Linux, {gui::Vec2{1280, 900}, sized(1000, 853)}, true},
      {"just short enough", Os::Linux, {gui::Vec2{1280, 900}, sized(1000, 852)}, false},
      {"the outer rectangle counts", Os::Linux, {gui::Vec2{1280, 900}, sized(1000, 840), sized(1000, 880)}, true},
      {"never on macOS", Os::MacOs, {gui::Vec2{1280, 900}, sized(2000, 1400)}, false},
      {"a maximized window stays", Os::Linux, {gui::Vec2{1280, 900}, sized(2000, 1400), std::nullopt, true}, false},
      {"a monitor of no size", Os::Linux, {gui::Vec2{NaN, 900}, sized(2000, 1400)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window(c.os);
    EXPECT_EQ(window.frame(c.m), c.zoomed);
    EXPECT_TRUE(window.fitted());
    // The check is made once: the same window later is left alone.
    EXPECT_FALSE(window.frame(c.m));
  }
}

TEST(FitOnce, WaitsForTheMonitorAndTheWindow) {
  Window window(Os::Linux);
  EXPECT_FALSE(window.frame({std::nullopt, sized(2000, 1400)}));
  EXPECT_FALSE(window.fitted());
  EXPECT_FALSE(window.frame({gui::Vec2{1280, 900}, std::nullopt}));
  EXPECT_FALSE(window.fitted());
  EXPECT_TRUE(window.frame({gui::Vec2{1280, 900}, sized(2000, 1400)}));
  EXPECT_TRUE(window.fitted());
}

}  // namespace
}  // namespace embed_test
}  // namespace tovrin_ui_shell::shell::embed
