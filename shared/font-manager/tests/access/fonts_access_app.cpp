// The fonts panel exported to the accessibility bus through the toolkit's bridge, over an index
// of two families from a curated source, with downloads off. What the client's actions change
// (the consent prompt, the details sheet) is noted in the output as "app" lines.
// Frames run until the assistive client given on the command line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gui_atspi/bridge.hpp>
#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "serve_client.hpp"
#include "tovrin_font_manager/panel/view.hpp"

namespace fonts_access_app {
namespace {

namespace app = tovrin_font_manager::panel::app;
namespace index_ns = tovrin_font_store::index;

index_ns::Index two_families() {
  index_ns::Index index;
  index_ns::FontSource lib;
  lib.key = "lib";
  lib.name = "The Library";
  lib.curated = true;
  lib.file_urls = {"https://lib.example/{path}"};
  index.sources = {lib};
  for (const char* name : {"Inter", "Beta Serif"}) {
    index_ns::Family f;
    f.family = name;
    f.source = "lib";
    f.categories = {"SANS_SERIF"};
    index_ns::FontFile file;
    file.path = std::string(name) + ".ttf";
    file.size = 40000;
    file.weight = 400;
    f.files = {file};
    index.families.push_back(std::move(f));
  }
  return index;
}

class OffStore final : public tovrin_font_manager::store::NoStore {
 public:
  bool downloads_allowed() const override { return false; }
};

// Each line once, when what it says changes.
class Noted {
 public:
  explicit Noted(const char* path) : path_(path) {}
  void note(const std::string& what, bool now) {
    bool& last = what == "prompt" ? prompt_ : details_;
    if (last == now) return;
    last = now;
    std::ofstream(path_, std::ios::app) << "app\t" << what << "\t" << (now ? "open" : "closed") << "\n";
  }

 private:
  const char* path_;
  bool prompt_ = false;
  bool details_ = false;
};

}  // namespace
}  // namespace fonts_access_app

int fonts_access_app_main(int argc, char** argv) {
  using namespace fonts_access_app;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_font_manager_fonts_access_app CLIENT OUTPUT\n");
    return 2;
  }
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  tovrin_ui_testing::Harness h(std::move(spec));
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.frame_input().root.comfortable = true;
  h.set_accessibility(true);
  app::FontsPanel panel(app::Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      std::make_shared<OffStore>(), two_families()});
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Fonts Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  Noted noted(argv[2]);
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.with_frame(gui::Frame::none()).show(c, [&](gui::Ui& ui) {
            (void)app::FontsPanelView(panel).show(ui);
          });
        },
        std::move(events));
    noted.note("prompt", panel.consent_pending().has_value());
    noted.note("details", panel.details().open().has_value());
  });
}
