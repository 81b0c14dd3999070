// The settings dialog's frame with every page shown in two columns: all of it is laid out each
// frame, whatever part the scroll area shows.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <gui/context.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "artwork/icons.hpp"
#include "settings_dialog/dialog.hpp"
#include "window/rooms.hpp"
#include "../tests/support/fake_backend.hpp"
#include "../tests/support/fake_host.hpp"

namespace {

namespace proto = palevo_launcher_core::protocol;

// Times a frame of the open settings dialog, from the toolkit's pass to the carrying out of the
// dialog's actions. The script's platform is set before the back end is made from it, and the
// agents' state is filled by hand. The dialog is opened once, before the first frame, and stays in
// `window.dialog` for the frames that follow. Each frame begins its actions, draws through
// `dialogs` and ends with `flush_actions`.
void BM_SettingsDialogFrame(benchmark::State& state) {
  gui::Context ctx;
  palevo_launcher_ui::theme::install_fonts(ctx, std::nullopt);
  palevo_launcher_ui::icons::install(ctx);
  palevo_launcher_ui::theme::apply(ctx, palevo_launcher_ui::theme::ThemeChoice::Light);
  auto script = std::make_shared<launcher_ui_support::Script>();
  script->platform = palevo_launcher_core::platform::Platform{palevo_launcher_core::platform::Os::Linux,
                                                              palevo_launcher_core::platform::Arch::X64};
  palevo_launcher_ui::app::Seams seams;
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  palevo_launcher_ui::app::LauncherUi window(ctx, launcher_ui_support::scripted(script).first, {}, seams);
  launcher_ui_support::FakeHost host;
  host.desktops = true;
  // The agents page at its fullest: every client, the restart prompt and the copy buttons.
  window.agents.feature_on = window.agents.enabled = window.agents.gateway_found = true;
  window.agents.apps = 12;
  window.agents.gateway = "/home/user/.local/share/palevo/agents/tovrin-ai-mcp";
  // Each client is present, but just the one that the restart prompt below names is registered and
  // restartable.
  for (const auto client : proto::ALL_MCP_CLIENTS) {
    proto::McpClientState s;
    s.name = std::string(proto::display_name(client));
    s.client = client;
    s.present = true;
    s.registered = client == proto::McpClient::ClaudeDesktop;
    s.restartable = client == proto::McpClient::ClaudeDesktop;
    window.agents.clients.push_back(s);
  }
  window.rooms().settings.restart_prompt = proto::McpClient::ClaudeDesktop;
  // Set directly instead of through an `Open` action. With no dialog open, `dialogs` would turn to
  // the current alerts and the benchmark would time something else.
  window.dialog = palevo_launcher_ui::app::Dialog{palevo_launcher_ui::app::Dialog::Settings{}};

  const gui::Rect screen = gui::Rect::from_min_size({0, 0}, {1100, 900});
  double time = 0.0;
  std::uint64_t frame_nr = 0;
  auto frame = [&] {
    gui::RawInput in;
    in.time = (time += 1.0 / 60.0);
    in.screen_rect = screen;
    // A number that goes up by one each frame, so `begin_actions_frame` sees a new frame and
    // forgets the actions done in the one before.
    window.begin_actions_frame(++frame_nr);
    return ctx.run(std::move(in), [&](const gui::Context& c) {
      window.dialogs(c, host);
      // Part of the timed work: it sends changed back-end options and carries out what the dialog
      // recorded in this pass.
      window.flush_actions();
    });
  };
  // Glyphs reach the atlas in the first frames.
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : state) benchmark::DoNotOptimize(frame());
}
BENCHMARK(BM_SettingsDialogFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
