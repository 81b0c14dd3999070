// Draws the launcher's look headless into PNG files, one per scene, for a person to look at.

#include <cstdio>
#include <filesystem>

#include <gui/png.hpp>

#include "look_scenes.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out(argv[1]);
  std::filesystem::create_directories(out);
  for (const auto& scene : look_scenes::scenes()) {
    auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(scene.size.x), static_cast<std::uint32_t>(scene.size.y));
    if (!surface) {
      std::fprintf(stderr, "no headless surface: %s\n", surface.error().c_str());
      return 1;
    }
    const auto path = out / (scene.name + ".png");
    if (!gui::png::write_file(path, look_scenes::render(*surface, scene))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
