#pragma once
// Frames of the launcher's look: a context with the launcher's theme, fonts and pictures, a page ui over a
// fixed screen, and the system's appearance as input.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "artwork/icons.hpp"

namespace look_harness {

class Frames {
 public:
  explicit Frames(gui::Vec2 screen = {480, 300}, std::optional<palevo_launcher_ui::i18n::lang::Lang> lang = std::nullopt,
                  palevo_launcher_ui::theme::ThemeChoice choice = palevo_launcher_ui::theme::ThemeChoice::Light)
      : screen_(gui::Rect::from_min_size({0, 0}, screen)) {
    palevo_launcher_ui::theme::install_fonts(ctx, lang);
    palevo_launcher_ui::theme::apply(ctx, choice);
    palevo_launcher_ui::icons::install(ctx);
  }

  gui::Context ctx;
  std::optional<gui::Theme> system_theme{};
  std::vector<gui::Event> events{};
  // What the window system reports of the window, when anything.
  std::optional<gui::ViewportInfo> window{};

  gui::FullOutput frame(const std::function<void(gui::Ui&)>& page) { return frame_at(time_ + 0.25, page); }

  // A frame at this input time.
  gui::FullOutput frame_at(double time, const std::function<void(gui::Ui&)>& page) {
    time_ = time;
    gui::RawInput in;
    in.time = time_;
    in.screen_rect = screen_;
    in.system_theme = system_theme;
    in.events = std::exchange(events, {});
    if (window) in.viewports[gui::ViewportId::ROOT] = *window;
    return ctx.run(std::move(in), [&](const gui::Context& c) {
      gui::UiBuilder b;
      b.max_rect = screen_;
      gui::Ui ui(c, PAGE, gui::Id::make("page"), std::move(b));
      // The page's own background, as the window's panel would paint it.
      ui.painter().rect_filled(screen_, {}, ui.visuals().panel_fill);
      page(ui);
    });
  }

  void hover(gui::Pos2 p) { events.push_back(gui::event::PointerMoved{p}); }
  void click(gui::Pos2 p) {
    hover(p);
    events.push_back(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
    events.push_back(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
  }

  static inline const gui::LayerId PAGE{gui::Order::Middle, gui::Id::make("page")};

  // What the page painted, in order, without its background.
  static std::vector<gui::Shape> page_shapes(const gui::FullOutput& out) {
    std::vector<gui::Shape> shapes;
    for (const auto& layer : out.layers) {
      if (layer.layer != PAGE) continue;
      for (std::size_t i = 1; i < layer.shapes.size(); ++i) shapes.push_back(layer.shapes[i].shape);
    }
    return shapes;
  }

 private:
  gui::Rect screen_;
  double time_ = 0.0;
};

}  // namespace look_harness
