// Draws the surface kinds, focus rings, the auto-scroll mark and scroll fades headless into PNG
// files, for a person to look at: a flat and a bevelled theme, light and dark, at 1 and 2 pixels
// per point.

#include <gui/png.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "surface_sheet.hpp"

int style_sheet_main(int argc, char** argv) {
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
      const auto image = surface_sheet::render(ui, zoom);
      if (!image) {
        std::fprintf(stderr, "no headless surface: %s\n", image.error().c_str());
        return 1;
      }
      const auto path = out / (scene.name + (zoom > 1.0F ? "@2x" : "") + ".png");
      if (!gui::png::write_file(path, *image)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
  }
  return 0;
}
