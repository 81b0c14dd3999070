// One CJK glyph drawn in a fresh process, as a user sees the first one: with the window's GL
// context up, the font file is opened, the glyph laid out, rasterised and drawn, and the pixels
// read back. Prints the milliseconds from that request to the pixels; exits 1 when nothing was
// drawn.

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "gui/context.hpp"
#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/text.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FONT-FILE\n", argv[0]);
    return 2;
  }
  auto surface = gui::headless::Surface::create(64, 64);
  if (!surface) {
    std::fprintf(stderr, "%s\n", surface.error().c_str());
    return 2;
  }
  gui::Context ctx;
  gui::RawInput input;
  input.screen_rect = gui::Rect{{0, 0}, {64, 64}};

  const auto start = std::chrono::steady_clock::now();
  auto data = gui::FontData::from_file(argv[1]);
  if (!data) return 2;
  gui::FontDefinitions defs;
  defs.font_data["CJK"] = std::make_shared<const gui::FontData>(std::move(*data));
  defs.families[gui::FontFamily::proportional()] = {"CJK"};
  gui::set_fonts(ctx, std::move(defs));
  const auto image = surface->render(ctx.run(input, [](const gui::Context& c) {
    auto g = gui::layout(c, gui::LayoutJob::simple("漢", gui::FontId::proportional(32), gui::BLACK, 64));
    gui::Painter(c, gui::LayerId::background(), {{0, 0}, {64, 64}}).galley({8, 8}, g, gui::BLACK);
  }), gui::WHITE);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  bool drawn = false;
  for (const auto& p : image.pixels) drawn = drawn || p.r < 64;
  std::printf("%.3f\n", ms);
  return drawn ? 0 : 1;
}
