// Draws the launcher's look headless into PNG files, one per scene, for a person to look at; or
// shows one scene live in a window ("--show NAME"), where the pointer hovers for real.

#include <cstdio>
#include <filesystem>
#include <string_view>

#include <gui/png.hpp>
#include <gui_sdl/runner.hpp>

#include "look_scenes.hpp"
#include "support/fake_backend.hpp"
#include "support/fake_host.hpp"
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/widgets/buttons.hpp>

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

// The dialog dispatcher's shared frame over a page, in both looks, with a stand-in body.
gui::ColorImage dialog_scene(gui::headless::Surface& surface, palevo_launcher_ui::theme::ThemeChoice choice) {
  namespace app = palevo_launcher_ui::app;
  look_harness::Frames frames({640, 400}, std::nullopt, choice);
  app::Seams seams;
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  app::LauncherUi window(frames.ctx, launcher_ui_support::scripted().first, {}, seams);
  launcher_ui_support::FakeHost host;
  app::DialogBodies bodies{};
  bodies[window.dialog.emplace(app::Dialog{app::Dialog::Uninstall{"lumetto"}}).kind()] =
      [](gui::Ui& ui, bool&, app::LauncherUi&, app::Dialog&, app::Host&) {
        ui.set_min_width(360);
        ui.set_max_width(360);
        palevo_launcher_ui::widgets::eyebrow(ui, "01", "A dialog body");
        ui.label("Bodies draw inside the shared frame, 24 points from its edge.");
        palevo_launcher_ui::widgets::labelled_button(ui, "Close", "Close", 90, palevo_launcher_ui::widgets::ButtonTone::Solid);
      };
  gui::ColorImage image;
  for (int i = 0; i < 3; ++i) {
    const auto out = frames.frame([&](gui::Ui& ui) {
      ui.label("The page under the dialog");
      window.dialogs(ui.ctx(), host, bodies);
    });
    image = surface.render(out, palevo_launcher_ui::theme::palette(frames.ctx).canvas);
  }
  return image;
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
  for (auto choice : {palevo_launcher_ui::theme::ThemeChoice::Light, palevo_launcher_ui::theme::ThemeChoice::Dark}) {
    auto surface = gui::headless::Surface::create(640, 400);
    if (!surface) return 1;
    const auto path = out / (choice == palevo_launcher_ui::theme::ThemeChoice::Light ? "dialog-light.png" : "dialog-dark.png");
    if (!gui::png::write_file(path, dialog_scene(*surface, choice))) return 1;
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
