/*
 * Drives a gui::Context through frames without a window. Each frame moves a private clock on,
 * packs the given events into a RawInput and makes one ctx.run call. frame() is frame_ctx() plus a
 * top-level ui, so calls to either share the clock, the screen and whatever the context remembers
 * between frames. The static helpers just build event lists to pass in.
 */
#pragma once
// Scripted frames of a page of widgets: fonts from Debian packages, a fixed screen, input events
// per frame, and the page's ui built in every pass.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/containers.hpp"
#include "gui/context.hpp"
#include "gui/ui.hpp"

namespace widgets_test {

inline gui::FontDefinitions test_fonts() {
  gui::FontDefinitions d;
  auto add = [&](const std::string& name, const std::string& path, gui::FontFamily family) {
    auto data = gui::FontData::from_file(path, 0);
    // A file that does not load is skipped whole, so no family lists a name without data.
    if (!data) return;
    d.font_data[name] = std::make_shared<const gui::FontData>(std::move(*data));
    d.families[family].push_back(name);
  };
  add("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", gui::FontFamily::proportional());
  add("DejaVuSansMono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", gui::FontFamily::monospace());
  return d;
}

inline gui::Rect rect(float x, float y, float w, float h) { return gui::Rect::from_min_size({x, y}, {w, h}); }

class Frames {
 public:
  explicit Frames(gui::Rect screen = rect(0, 0, 400, 300)) : screen_(screen) {
    gui::set_fonts(ctx, test_fonts());
    gui::set_theme_preference(ctx, gui::ThemePreference::Light);
  }

  gui::Context ctx;

  // One frame; `page` runs in a top-level ui over the whole screen, on the middle layer.
  gui::FullOutput frame(const std::function<void(gui::Ui&)>& page, std::vector<gui::Event> events = {}, double dt = 0.25) {
    return frame_ctx([&](const gui::Context& c) {
      gui::UiBuilder b;
      b.max_rect = screen_;
      gui::Ui ui(c, PAGE, gui::Id::make("page"), std::move(b));
      page(ui);
    }, std::move(events), dt);
  }

  gui::FullOutput frame_ctx(const std::function<void(const gui::Context&)>& run, std::vector<gui::Event> events = {},
                            double dt = 0.25) {
    // The clock moves before the run: with the default step the first frame is at 0.25, and a step
    // of 0 holds time still.
    time_ += dt;
    gui::RawInput in;
    in.time = time_;
    in.screen_rect = screen_;
    in.events = std::move(events);
    return ctx.run(std::move(in), run);
  }

  // The press and its release share one frame, so a single call makes a whole click; the move
  // comes first to bring the pointer there.
  static std::vector<gui::Event> click_at(gui::Pos2 p) {
    return {gui::event::PointerMoved{p}, gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}},
            gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}}};
  }
  static std::vector<gui::Event> key(gui::Key k) {
    return {gui::event::Key{k, k, true, false, {}}, gui::event::Key{k, k, false, false, {}}};
  }
  // A negative dy scrolls towards the end of the content: -60 raises the offset by 60.
  static std::vector<gui::Event> wheel_at(gui::Pos2 p, float dy) {
    return {gui::event::PointerMoved{p}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, dy}}};
  }

  // Public so that a test using frame_ctx() can build its own ui on the same layer.
  static inline const gui::LayerId PAGE{gui::Order::Middle, gui::Id::make("page")};

 private:
  gui::Rect screen_;
  double time_ = 0.0;
};

}  // namespace widgets_test
