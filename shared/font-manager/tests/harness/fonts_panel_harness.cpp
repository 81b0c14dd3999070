// A test program: the fonts panel in the SDL runner over the user's suite store in a temporary
// home, with one user source served over HTTPS on the loopback interface. Downloads start off, so
// an install first asks for consent. Every change of what the window tests read is written to
// standard output as one line: "tab", "details", "prompt" (with its title and text), "card",
// "installed" and "store" (the font store's installed families).

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/output.hpp>
#include <gui/plugin.hpp>
#include <gui_sdl/runner.hpp>

#include <chrono>
#include <cstdio>
#include <expected>
#include <memory>
#include <map>
#include <optional>
#include <string>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/runtime/commands/board/publish.hpp>
#include <tovrin_ui_contract/runtime/frame/io.hpp>

#include "../panel_window.hpp"
#include "../pinned_store.hpp"
#include "tovrin_font_manager/command_sets.hpp"
#include "panel/cards.hpp"
#include "tovrin_font_manager/panel/view.hpp"

namespace fonts_panel_harness {
namespace {

namespace index_ns = tovrin_font_store::index;
namespace app = tovrin_font_manager::panel::app;
using namespace std::chrono_literals;

const char* const INTER = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
const std::string TITLE = "tovrin fonts panel harness";

// "Inter" on a user source of the loopback server, with Debian's Inter variable file.
index_ns::Index served_index(tovrin_font_manager_tests::SuiteHome& suite) {
  index_ns::Index index;
  index_ns::FontSource source;
  source.key = "shelf";
  source.name = "Open Shelf";
  source.url = suite.servers.url("/shelf/index.json");
  source.curated = false;
  source.file_urls = {suite.servers.url("/files/{path}")};
  index.sources.push_back(source);
  const std::string bytes = tovrin_test_support::read_file(INTER);
  index_ns::Family inter;
  inter.family = "Inter";
  inter.source = "shelf";
  inter.dir = "inter";
  inter.categories = {"SANS_SERIF"};
  index_ns::FontFile file;
  file.path = "inter/Inter[wght].ttf";
  file.size = bytes.size();
  file.sha256 = tovrin_font_store::verify::sha256_hex(bytes);
  file.weight = 400;
  suite.servers.serve("/files/" + file.path, bytes);
  inter.files.push_back(file);
  index.families.push_back(std::move(inter));
  return index;
}

// What the tests read, written once per change.
class Lines {
 public:
  void note(const char* what, const std::string& value) {
    std::string& last = last_[what];
    if (last == value) return;
    last = value;
    std::printf("%s\t%s\n", what, value.c_str());
    std::fflush(stdout);
  }

 private:
  std::map<std::string, std::string> last_;
};

// After each frame: "frame\trest" when it asked for no frame at once and none of its passes is
// drawn again, else "frame\tmoving": a driver clicks where a layout came to rest.
class Frames final : public gui::Plugin {
 public:
  std::string_view debug_name() const override { return "frames"; }
  void output_hook(const gui::Context&, gui::FullOutput& output) override {
    const auto it = output.viewport_output.find(gui::ViewportId::ROOT);
    const gui::Duration delay = it == output.viewport_output.end() ? gui::NEVER : it->second.repaint_delay;
    const bool moving = delay <= gui::Duration::zero() || !output.platform_output.request_discard_reasons.empty();
    std::printf("frame\t%s\n", moving ? "moving" : "rest");
    std::fflush(stdout);
  }
};

class PanelApp final : public gui_sdl::App {
 public:
  PanelApp(app::FontsPanel& panel, std::shared_ptr<const tovrin_host::Host> host) : panel_(panel), host_(std::move(host)) {}

  void logic(const gui::Context& ctx, gui_sdl::Frame&) override {
    (void)tovrin_ui_contract::runtime::frame::take_output(ctx);
    tovrin_ui_contract::runtime::frame::FrameInput input;
    input.host = host_;
    // The theme's tokens in light mode, as the headless tests draw.
    input.root.comfortable = true;
    input.root.mode = tovrin_ui_contract::runtime::env::root::Appearance::Light;
    tovrin_ui_contract::runtime::frame::set_input(ctx, std::move(input), {.states = tovrin_ui_contract::runtime::commands::board::no_panel_toggles(), .os = tovrin_host::target::Os::Linux});
  }
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    ctx.add_plugin(std::make_shared<Frames>());
    // On the light theme's canvas, as the headless frames draw: the toolkit's own panel is dark.
    gui::Frame canvas;
    canvas.fill = gui::Color32{255, 255, 255, 255};
    gui::CentralPanel{}.with_frame(canvas).show(ctx, [&](gui::Ui& ui) { (void)app::FontsPanelView(panel_).show(ui); });
    lines_.note("tab", panel_.tab() == app::Tab::Browse ? "Browse" : "Installed");
    lines_.note("details", panel_.details().open() ? "open" : "closed");
    std::string prompt = "closed";
    if (panel_.consent_pending()) {
      prompt = "open";
      if (const auto texts = app::consent_texts(panel_, words_, *panel_.consent_pending(), format_, no_words_))
        prompt += "\t" + texts->title + "\t" + texts->message;
    }
    lines_.note("prompt", prompt);
    std::string card;
    if (const auto* job = panel_.jobs().of("shelf", "Inter")) {
      namespace cards = tovrin_font_manager::panel::browse::cards;
      cards::CardData d;
      const std::optional<float> share =
          job->total > 0 ? std::optional(static_cast<float>(job->done) / static_cast<float>(job->total)) : std::nullopt;
      d.state = cards::Running{share, job->kind};
      card = cards::running_text(
          d, tovrin_font_manager::panel::browse::FontsBrowseWords::english());
    }
    lines_.note("card", card);
    lines_.note("installed", panel_.installed_faces().contains("inter") ? "yes" : "no");
    std::string store;
    for (const auto& family : panel_.installed())
      if (family.source == tovrin_font_catalog::scan::Source::Store) store += (store.empty() ? "" : ", ") + family.name;
    lines_.note("store", store);
  }

 private:
  app::FontsPanel& panel_;
  std::shared_ptr<const tovrin_host::Host> host_;
  Lines lines_;
  const app::FontsPanelWords words_ = app::FontsPanelWords::english();
  const tovrin_i18n::format::Format format_{tovrin_i18n::region::Region{}, true, nullptr};
  const tovrin_i18n::words::Words no_words_;
};

}  // namespace
}  // namespace fonts_panel_harness

int fonts_panel_harness_main(int, char**) {
  using namespace fonts_panel_harness;
  tovrin_loopback_https::TestCa ca;
  if (!ca.ok) {
    std::fprintf(stderr, "the test certificate authority could not be made\n");
    return 2;
  }
  tovrin_font_manager_tests::SuiteHome suite(ca);
  if (!suite.store->allow_downloads(false)) return 2;
  app::FontsPanel panel(app::Options{suite.catalog, suite.store, served_index(suite)});
  const auto host = std::make_shared<const tovrin_host::Host>(tovrin_host::HostBuilder{}.build());
  tovrin_font_manager::register_command_sets();

  auto result = tovrin_font_manager_tests::run_panel_window(
      {TITLE, "tovrin-fonts-panel-harness", "tovrin.fonts.panel.harness", {1280, 800}, {0, 0}},
      [&] { return std::make_unique<PanelApp>(panel, host); });
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().message.c_str());
    return 1;
  }
  return 0;
}
