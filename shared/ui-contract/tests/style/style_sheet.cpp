// Draws the surface kinds, focus rings, the auto-scroll mark and scroll fades headless into PNG
// files, for a person to look at: a flat and a bevelled theme, light and dark, at 1 and 2 pixels
// per point.

#include <gui/headless.hpp>
#include <gui/png.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "surface_sheet.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out(argv[1]);
  std::filesystem::create_directories(out);
  struct Scene {
    std::string name;
    std::string theme;
    bool dark;
  };
  const std::vector<Scene> scenes{{"flat-light", "tovrin.palevo", false},
                                  {"flat-dark", "tovrin.palevo", true},
                                  {"bevel-light", "tovrin.classic", false}};
  for (const auto& scene : scenes) {
    const auto ui = surface_sheet::tokens_of(scene.theme, scene.dark);
    for (float zoom : {1.0F, 2.0F}) {
      auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(surface_sheet::WIDTH * zoom),
                                                    static_cast<std::uint32_t>(surface_sheet::HEIGHT * zoom));
      if (!surface) {
        std::fprintf(stderr, "no headless surface: %s\n", surface.error().c_str());
        return 1;
      }
      tovrin_ui_testing::Harness h;
      h.ctx().set_zoom_factor(zoom);
      gui::ColorImage image;
      for (int i = 0; i < 2; ++i) {
        const auto output = h.frame([&](const gui::Context& ctx) { surface_sheet::paint(ctx, ui); });
        image = surface->render(output, gui::Color32{255, 0, 255, 255});
      }
      const auto path = out / (scene.name + (zoom > 1.0F ? "@2x" : "") + ".png");
      if (!gui::png::write_file(path, image)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
  }
  return 0;
}
