// Draws the launcher's look headless into PNG files, one per scene, for a person to look at; or
// shows one scene live in a window ("--show NAME"), where the pointer hovers for real.

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

#include <gui/containers.hpp>
#include <gui/png.hpp>
#include <gui_sdl/runner.hpp>

#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/nightly.hpp>

#include "support/settings_hand.hpp"
#include "look_scenes.hpp"
#include "nightly/switch.hpp"
#include "nightly/texts.hpp"
#include "support/fake_backend.hpp"
#include "support/fake_host.hpp"
#include "widgets/buttons.hpp"
#include "window/rooms.hpp"

namespace look_gallery {

using launcher_ui_support::settings_of;
namespace {

// Shows one scene in a live window. Each call of ui builds a page over the whole screen rect, in
// the same layer and under the same "page" id as look_harness::Frames, so a scene's page function
// runs unchanged in a window and headless.
class SceneApp final : public gui_sdl::App {
 public:
  explicit SceneApp(const look_scenes::Scene& scene) : scene_(scene) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    // The rect comes from this frame's input and not from scene.size, so the page fills what the
    // window really has.
    const gui::Rect screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::UiBuilder b;
    b.max_rect = screen;
    gui::Ui ui(ctx, look_harness::Frames::PAGE, gui::Id::make("page"), std::move(b));
    // The background goes in before the page, or it would cover what the page draws.
    ui.painter().rect_filled(screen, {}, ui.visuals().panel_fill);
    scene_.page(ui);
  }

 private:
  // Not owned: the scene has to outlive the app. The loop in look_gallery_main keeps its list
  // alive until show returns.
  const look_scenes::Scene& scene_;
};

// Runs the window on a context prepared beforehand and returns the exit code: 0 when the run ends
// without an error, 1 with a message on stderr otherwise.
int show(const look_scenes::Scene& scene) {
  gui::Context ctx;
  // Fonts, theme and icons go in as in the constructor of look_harness::Frames; a set-up step
  // added there is needed here too for the live scene to look like its PNG.
  palevo_launcher_ui::theme::install_fonts(ctx, scene.lang);
  palevo_launcher_ui::theme::apply(ctx, scene.choice);
  palevo_launcher_ui::icons::install(ctx);
  gui_sdl::RunOptions options;
  options.window.title = "Launcher look: " + scene.name;
  options.window.app_id = "palevo-launcher-look-gallery";
  // Together with the fixed size below, this gives the page the same room as the scene's PNG.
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
  // The screen matches the 640 by 400 surface look_gallery_main creates for this picture; change
  // both together.
  look_harness::Frames frames({640, 400}, std::nullopt, choice);
  app::Seams seams;
  // These seams keep the picture independent of the machine: a default Lang instead of the
  // system's, no script font reported, and a font look-up that runs in place, before the call
  // returns.
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  seams.font_lookup = [](const std::function<void()>& look_up) { look_up(); };
  app::LauncherUi window(frames.ctx, launcher_ui_support::scripted().first, {}, seams);
  launcher_ui_support::FakeHost host;
  app::DialogBodies bodies{};
  // The opened dialog's own kind() picks the slot to fill, so the body below belongs to the dialog
  // that shows, even if another dialog is opened here. The other slots stay empty.
  bodies[window.dialog.emplace(app::Dialog{app::Dialog::Uninstall{"lumetto"}}).kind()] =
      [](gui::Ui& ui, bool&, app::LauncherUi&, palevo_launcher_ui::settings::Settings&, app::Dialog&, app::Host&) {
        // Equal minimum and maximum pin the body at 360 wide whatever its text needs.
        ui.set_min_width(360);
        ui.set_max_width(360);
        palevo_launcher_ui::widgets::eyebrow(ui, "01", "A dialog body");
        ui.label("Bodies draw inside the shared frame, 24 points from its edge.");
        palevo_launcher_ui::widgets::labelled_button(ui, "Close", "Close", 90, palevo_launcher_ui::widgets::ButtonTone::Solid);
      };
  gui::ColorImage image;
  // Only the third picture is kept. Frames moves its clock by 0.25 a frame, so that one is drawn
  // at 0.75, after the glyphs and the dialog have had two frames to settle.
  for (int i = 0; i < 3; ++i) {
    const auto out = frames.frame([&](gui::Ui& ui) {
      ui.label("The page under the dialog");
      window.dialogs(ui.ctx(), host, bodies);
    });
    image = surface.render(out, palevo_launcher_ui::theme::palette(frames.ctx).canvas);
  }
  return image;
}

// The nightly channel's lines: build identities as cards show them, problems and check times.
void developer_texts(gui::Ui& ui) {
  namespace nightly = palevo_launcher_ui::nightly;
  namespace proto = palevo_launcher_core::protocol;
  const auto p = palevo_launcher_ui::theme::palette(ui.ctx());
  // A fixed present, so the times below come out the same on every run.
  constexpr std::int64_t NOW = 1'750'000'000;
  ui.add_space(8);
  // Each identity comes with a text that has a {date} slot and one without. This build's name
  // carries 20250314, while 2.0.0 below has no such part, so both sorts of name are drawn.
  nightly::build_identity(ui, "v1.4.0-nightly.20250314.2.1.g0123456789ab", "Installed \u00b7 {date}", "Installed", p.ink,
                          p.ink_muted);
  nightly::build_identity(ui, "2.0.0", "Available \u00b7 {date}", "Available", p.ink, p.ink_muted);
  // Narrows the room for the third identity alone; the width goes up to 400 again before the
  // problem line.
  ui.set_max_width(180);
  nightly::build_identity(ui, "v1.4.0-nightly.20250320.1.1.gfedcba987654", "Update available \u00b7 {date}",
                          "Update available", p.ink, p.ink_muted);
  ui.set_max_width(400);
  ui.separator();
  // The entry gets its own copy of the catalog's app. The dereference needs "lumetto" to be in the
  // built-in catalog.
  palevo_launcher_ui::model::AppEntry entry(std::make_shared<const palevo_launcher_core::catalog::TovrinApp>(
      *palevo_launcher_core::catalog::builtin_app("lumetto")));
  entry.latest = proto::LatestRelease{proto::LatestRelease::Failed{"timed out"}};
  // Relative to NOW, the last attempt (90 ago) is newer than the last verified check (7,200 ago),
  // and failed_until is still 170 ahead: a failure in force over an older success.
  proto::NightlyStatus status{.last_attempt = NOW - 90, .last_verified = NOW - 7'200, .failed_until = NOW + 170};
  // check_problem may return nothing, and then no line is drawn.
  if (const auto line = nightly::check_problem(entry, status, NOW, p)) ui.colored_label(line->color, std::string(line->text));
  nightly::nightly_status_times(ui, status, NOW);
}

// The developer-builds page in the light look, narrow, with its switch, confirmations and the
// check-details popup.
std::vector<look_scenes::Scene> developer_scenes() {
  namespace app = palevo_launcher_ui::app;
  using palevo_launcher_ui::theme::ThemeChoice;
  const auto with_switch = [](app::LauncherUi& w, gui::Ui& ui) {
    gui::UiBuilder b;
    // Placed from the page's right edge: on a page ending at x = 720 the box runs from 360 to 700,
    // which leaves a margin of 20.
    b.max_rect = gui::Rect::from_min_size({ui.max_rect().max.x - 360.0F, ui.max_rect().min.y + 20.0F}, {340, 40});
    gui::Ui corner = ui.new_child(std::move(b));
    palevo_launcher_ui::nightly::channel_switch(corner, w.nightly.channel, "Stable", "Developer Builds",
                                                palevo_launcher_ui::theme::palette(ui.ctx()));
  };
  // A confirmation as the dialog dispatcher shows it.
  const auto confirmation = [](app::Dialog dialog) {
    return [dialog = std::move(dialog)](app::LauncherUi& w, gui::Ui& ui) {
      // Static, so the host outlives the frame. Both confirmations come from this one lambda and
      // share it.
      static launcher_ui_support::FakeHost host;
      // Filled only while no dialog is open, so an open one keeps its state from frame to frame;
      // the captured dialog is copied and can be opened again.
      if (!w.dialog) w.dialog = dialog;
      w.dialogs(ui.ctx(), host);
    };
  };
  const auto consent = confirmation(app::Dialog{app::Dialog::DeveloperConsent{}});
  const auto uninstall = confirmation(app::Dialog{app::Dialog::DeveloperUninstall{"lumetto"}});
  const auto details = [](app::LauncherUi& w, gui::Ui& ui) {
    // Assigned and not appended, since this runs every frame and the notices would pile up.
    w.nightly.notices = {{"cinvara", "the disk is full"}};
    gui::UiBuilder b;
    // A strip 34 high along the page's bottom edge: from y = 526 to 560 on a page that ends at
    // 560.
    b.max_rect = gui::Rect::from_min_size({ui.max_rect().min.x + 20.0F, ui.max_rect().max.y - 34.0F}, {200, 34});
    b.layout = gui::Layout::left_to_right(gui::Align::Center);
    gui::Ui footer = ui.new_child(std::move(b));
    footer.painter().rect_filled(footer.max_rect(), {}, palevo_launcher_ui::theme::palette(ui.ctx()).well);
    const gui::Response trigger = palevo_launcher_ui::nightly::check_details_trigger(footer);
    // Opened by its id in every frame, because look_scenes::render moves the pointer but never
    // clicks the trigger.
    gui::popup::open(ui.ctx(), gui::Id::make("palevo-launcher-nightly-check-details"));
    // The popup gets the trigger's response by pointer, so the trigger has to be drawn first and
    // in the same frame.
    w.rooms().nightly_overlays.check_details_popup(ui.ctx(), settings_of(w), w, w, w.nightly, &trigger,
                                                   w.rooms().header.bell.panel_open);
  };
  // These scenes are drawn by the folder run alone: "--show" and the golden test go through
  // look_scenes::scenes().
  return {
      {"developer-page-light", {720, 560}, std::nullopt, ThemeChoice::Light, nightly_scenes::page_scene(with_switch)},
      {"developer-page-narrow", {420, 560}, std::nullopt, ThemeChoice::Light, nightly_scenes::page_scene()},
      {"developer-consent-dark", {720, 560}, std::nullopt, ThemeChoice::Dark, nightly_scenes::page_scene(consent)},
      {"developer-uninstall-light", {720, 560}, std::nullopt, ThemeChoice::Light, nightly_scenes::page_scene(uninstall)},
      {"developer-details-light", {720, 560}, std::nullopt, ThemeChoice::Light, nightly_scenes::page_scene(details)},
  };
}

}  // namespace
}  // namespace look_gallery

// Exit codes: 2 for wrong arguments or an unknown scene, 1 when a window, surface or file fails, 0
// otherwise. The folder run stops at the first failure and leaves the pictures already written.
int look_gallery_main(int argc, char** argv) {
  using namespace look_gallery;
  // Three arguments without "--show" fall through to the usage message below, since argc is not 2
  // either.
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
  // Creates parent folders too and accepts an existing folder; a failure here is thrown, not
  // returned.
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
    // Printed after the write, so a path on stdout names a finished picture.
    std::printf("%s\n", path.c_str());
  }
  for (auto choice : {palevo_launcher_ui::theme::ThemeChoice::Light, palevo_launcher_ui::theme::ThemeChoice::Dark}) {
    const bool light = choice == palevo_launcher_ui::theme::ThemeChoice::Light;
    // The size is repeated in the surface below, and the two have to agree.
    const look_scenes::Scene scene{light ? "developer-texts-light" : "developer-texts-dark", {420, 270}, std::nullopt, choice,
                                   developer_texts};
    auto surface = gui::headless::Surface::create(420, 270);
    if (!surface) return 1;
    const auto path = out / (scene.name + ".png");
    if (!gui::png::write_file(path, look_scenes::render(*surface, scene))) return 1;
    std::printf("%s\n", path.c_str());
  }
  for (const auto& scene : developer_scenes()) {
    auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(scene.size.x), static_cast<std::uint32_t>(scene.size.y));
    if (!surface) return 1;
    const auto path = out / (scene.name + ".png");
    if (!gui::png::write_file(path, look_scenes::render(*surface, scene))) return 1;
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
