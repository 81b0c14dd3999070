// Draws the launcher's look headless into PNG files, one per scene, for a person to look at; or
// shows one scene live in a window ("--show NAME"), where the pointer hovers for real.

#include <cstdio>
#include <filesystem>
#include <string_view>

#include <gui/png.hpp>
#include <gui_sdl/runner.hpp>

#include "look_scenes.hpp"

namespace {

class SceneApp final : public gui_sdl::App {
 public:
  explicit SceneApp(const look_scenes::Scene& scene) : scene_(scene) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    const gui::Rect screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::UiBuilder b;
    b.max_rect = screen;
    gui::Ui ui(ctx, look_harness::Frames::PAGE, gui::Id::make("page"), std::move(b));
    ui.painter().rect_filled(screen, {}, ui.visuals().panel_fill);
    scene_.page(ui);
  }

 private:
  const look_scenes::Scene& scene_;
};

int show(const look_scenes::Scene& scene) {
  gui::Context ctx;
  palevo_launcher_ui::theme::install_fonts(ctx, scene.lang);
  palevo_launcher_ui::theme::apply(ctx, scene.choice);
  palevo_launcher_ui::icons::install(ctx);
  gui_sdl::RunOptions options;
  options.window.title = "Launcher look: " + scene.name;
  options.window.app_id = "palevo-launcher-look-gallery";
  options.window.inner_size = scene.size;
  options.window.resizable = false;
  auto result = gui_sdl::run("palevo-launcher-look-gallery", std::move(options), ctx, gui_sdl::Waker{},
                             [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<SceneApp>(scene);
                             });
  if (!result) {
    std::fprintf(stderr, "no window: %s\n", result.error().message.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--show") {
    for (const auto& scene : look_scenes::scenes()) {
      if (scene.name == argv[2]) return show(scene);
    }
    std::fprintf(stderr, "no scene named %s\n", argv[2]);
    return 2;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER | --show SCENE\n", argv[0]);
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
