// The fonts panel on the accessibility bus over two installed families of Debian's Noto fonts, one
// Latin and one Lao, which an index from a curated source lists, with downloads off. The Lao face
// has none of the Latin sample's letters, so its specimens show letters of its own. Every text the
// frames paint is noted once in the output as a "drawn" line, so that what the client hears can be
// held against what the window shows; opening the details sheet is noted as an "app" line.
// Frames run until the assistive client given on the command line ends.

#include <gui/output.hpp>
#include <gui/shape.hpp>
#include <gui/text.hpp>

#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include "panel_on_bus.hpp"

namespace fonts_heard_app {
namespace {

namespace app = tovrin_font_manager::panel::app;
namespace index_ns = tovrin_font_store::index;
namespace fs = std::filesystem;

struct Installed {
  const char* family;
  const char* file;
  const char* script;
};
const Installed FAMILIES[] = {{"Noto Looped Lao", "NotoLoopedLao-Regular.ttf", "Laoo"},
                              {"Noto Serif", "NotoSerif-Regular.ttf", "Latn"}};
const fs::path NOTO = "/usr/share/fonts/truetype/noto";

index_ns::Index indexed() {
  index_ns::Index index;
  index_ns::FontSource lib;
  lib.key = "lib";
  lib.name = "The Library";
  lib.curated = true;
  lib.file_urls = {"https://lib.example/{path}"};
  index.sources = {lib};
  for (const Installed& i : FAMILIES) {
    index_ns::Family f;
    f.family = i.family;
    f.source = "lib";
    f.categories = {"SERIF"};
    f.scripts = {i.script};
    index_ns::FontFile file;
    file.path = i.file;
    file.size = 40000;
    file.weight = 400;
    f.files = {file};
    index.families.push_back(std::move(f));
  }
  return index;
}

// A system whose only font folder holds the two faces.
std::expected<tovrin_font_catalog::env::FontEnv, std::string> two_faces(const fs::path& root) {
  const fs::path folder = root / "usr/share/fonts";
  std::error_code error;
  fs::create_directories(folder, error);
  for (const Installed& i : FAMILIES) {
    if (!error) fs::create_symlink(NOTO / i.file, folder / i.file, error);
  }
  if (error) return std::unexpected("cannot make the font folder: " + error.message());
  tovrin_font_catalog::env::FontEnv env;
  env.root = root;
  env.platform = tovrin_font_catalog::env::Platform::Unix;
  return env;
}

class Noted {
 public:
  explicit Noted(const char* path) : path_(path) {}
  void details(bool now) {
    if (details_ == now) return;
    details_ = now;
    std::ofstream(path_, std::ios::app) << "app\tdetails\t" << (now ? "open" : "closed") << "\n";
  }
  void drawn(const gui::FullOutput& out) {
    for (const gui::ClippedShape& c : out.flat_shapes()) {
      const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
      if (t == nullptr || !t->galley || t->galley->text.empty() || !drawn_.insert(t->galley->text).second) continue;
      std::ofstream(path_, std::ios::app) << "drawn\t" << t->galley->text << "\n";
    }
  }

 private:
  const char* path_;
  bool details_ = false;
  std::set<std::string> drawn_;
};

}  // namespace
}  // namespace fonts_heard_app

int fonts_heard_app_main(int argc, char** argv) {
  using namespace fonts_heard_app;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_font_manager_fonts_heard_app CLIENT OUTPUT\n");
    return 2;
  }
  auto env = two_faces(fs::path(argv[2]).parent_path() / "root");
  if (!env) {
    std::fprintf(stderr, "%s\n", env.error().c_str());
    return 2;
  }
  auto catalog = tovrin_font_catalog::catalog::Catalog::with_font_service(
      std::make_shared<tovrin_font_catalog::catalog::Catalog>(*env), false);
  catalog->ensure();
  Noted noted(argv[2]);
  return panel_on_bus::serve(app::Options{std::move(catalog), std::make_shared<panel_on_bus::OffStore>(), indexed()},
                             "Palevo Fonts Heard", argv[1], argv[2],
                             [&](const app::FontsPanel& panel, const gui::FullOutput& out) {
                               noted.drawn(out);
                               noted.details(panel.details().open().has_value());
                             });
}
