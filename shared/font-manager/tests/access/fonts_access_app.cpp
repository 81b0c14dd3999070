// The fonts panel exported to the accessibility bus through the toolkit's bridge, over an index
// of two families from a curated source, with downloads off. What the client's actions change
// (the consent prompt, the details sheet) is noted in the output as "app" lines.
// Frames run until the assistive client given on the command line ends.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include "panel_on_bus.hpp"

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
  Noted noted(argv[2]);
  return panel_on_bus::serve(
      app::Options{tovrin_font_catalog::catalog::Catalog::with_font_service(
                       std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
                   std::make_shared<panel_on_bus::OffStore>(), two_families()},
      "Palevo Fonts Screen", argv[1], argv[2], [&](const app::FontsPanel& panel, const gui::FullOutput&) {
        noted.note("prompt", panel.consent_pending().has_value());
        noted.note("details", panel.details().open().has_value());
      });
}
