// Our rewritten documents against the renderer's own command-line tool drawing the original files:
// any damage done by the rewrite shows as differing pixels.
#include "tovrin_svg/draw.hpp"
#include "tovrin_svg/parse.hpp"

#include <tovrin_test_support/test_support.hpp>

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The renderer draws text through Pango, whose font map keeps fontconfig's configuration for the
// life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace render_peers_test {

namespace {

namespace fs = std::filesystem;
using namespace tovrin_svg::tree;

constexpr std::uint32_t SIZE = 24;

// Every step-th icon of a theme, in a fixed order.
std::vector<fs::path> sample(const fs::path& root, std::size_t step) {
  std::vector<fs::path> all;
  if (!fs::exists(root)) return all;
  for (const auto& e : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied))
    if (e.is_regular_file() && !e.is_symlink() && e.path().extension() == ".svg") all.push_back(e.path());
  std::sort(all.begin(), all.end());
  std::vector<fs::path> out;
  for (std::size_t i = 0; i < all.size(); i += step) out.push_back(all[i]);
  return out;
}

// Premultiplied RGBA from the tool's PNG, or nothing when it drew none.
std::optional<std::vector<std::uint8_t>> reference(const fs::path& svg, const fs::path& png) {
  const std::string command = "rsvg-convert -w " + std::to_string(SIZE) + " -h " + std::to_string(SIZE) + " '" +
                              svg.string() + "' -o '" + png.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  std::optional<std::vector<std::uint8_t>> out;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) == int{SIZE} &&
      cairo_image_surface_get_height(s) == int{SIZE}) {
    cairo_surface_flush(s);
    std::vector<std::uint8_t> px(SIZE * SIZE * 4);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (std::uint32_t y = 0; y < SIZE; ++y)
      for (std::uint32_t x = 0; x < SIZE; ++x) {
        std::uint32_t p;
        std::memcpy(&p, data + y * stride + x * 4, 4);
        std::uint8_t* o = &px[(y * SIZE + x) * 4];
        o[0] = p >> 16, o[1] = p >> 8, o[2] = p, o[3] = p >> 24;
      }
    out = std::move(px);
  }
  cairo_surface_destroy(s);
  return out;
}

TEST(RenderPeers, RewrittenIconsDrawLikeTheOriginals) {
  tovrin_test_support::TempDir tmp;
  const fs::path png = tmp.path() / "reference.png";
  struct Corpus {
    fs::path root;
    std::size_t step;
  };
  const Corpus corpora[] = {{"/usr/share/icons/breeze", 97}, {"/usr/share/icons/Adwaita", 13},
                            {"/usr/share/bootstrap-icons", 41}};
  std::size_t compared = 0;
  for (const Corpus& corpus : corpora) {
    for (const fs::path& file : sample(corpus.root, corpus.step)) {
      const std::string bytes = tovrin_test_support::read_file(file);
      auto tree = parse(bytes, {}, {});
      if (!tree) continue;  // refusals are the guard's business, tested elsewhere
      const Transform fit = Transform::scale(SIZE / tree->width, SIZE / tree->height);
      auto ours = tovrin_svg::tree::draw::render(*tree, fit, SIZE, SIZE, 0, 67'108'864);
      ASSERT_TRUE(ours) << file << ": " << ours.error();
      const auto theirs = reference(file, png);
      if (!theirs) continue;
      int worst = 0;
      for (std::size_t i = 0; i < theirs->size(); ++i)
        worst = std::max(worst, std::abs(int{ours->pixels[i]} - int{(*theirs)[i]}));
      EXPECT_LE(worst, 3) << file;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0u);
}

}  // namespace

namespace {

const fs::path FIXTURES = "/usr/libexec/installed-tests/RSVG/fixtures";

TEST(RenderPeers, TheRenderersHostileFixturesAreRefusedOrDrawnWithinLimits) {
  const std::pair<const char*, const char*> refused[] = {
      {"errors/323-nested-use.svg", "the SVG's elements are nested more than 32 levels deep"},
      {"errors/515-too-many-elements.svgz", "the SVG is larger than the 1048576 byte limit"},
      {"errors/515-pattern-billion-laughs.svg", "invalid SVG: document type declarations are not accepted"},
  };
  for (const auto& [file, sentence] : refused) {
    auto tree = parse(tovrin_test_support::read_file(FIXTURES / file), {}, {});
    ASSERT_FALSE(tree) << file;
    EXPECT_EQ(tree.error().to_string(), sentence) << file;
  }
  // Reference cycles through masks and patterns end instead of looping.
  for (const char* file : {"crash/mask-cycles.svg", "render-crash/721-pattern-cycle-from-child.svg",
                           "render-crash/721-pattern-cycle-from-other-child.svg"}) {
    auto tree = parse(tovrin_test_support::read_file(FIXTURES / file), {}, {});
    ASSERT_TRUE(tree) << file << ": " << tree.error().to_string();
    EXPECT_TRUE(tovrin_svg::tree::draw::render(*tree, {}, 64, 64, 0, 67'108'864)) << file;
  }
}

// The renderer matches selectors the checks do not: the text sizes they counted are pinned, so a
// sheet that would draw a text large draws it at the size counted.
TEST(RenderPeers, TextIsDrawnAtTheSizeItWasCounted) {
  const auto draw = [](const std::string& body) {
    auto tree = parse("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>" + body + "</svg>", {}, {});
    EXPECT_TRUE(tree) << body;
    auto pix = tree ? tovrin_svg::tree::draw::render(*tree, {}, 64, 64, 0, 67'108'864)
                    : std::expected<tovrin_svg::tree::draw::Pixmap, std::string>(std::unexpected(std::string()));
    EXPECT_TRUE(pix) << body;
    return pix ? pix->pixels : std::vector<std::uint8_t>{};
  };
  const auto counted = draw("<g/><text y='40' font-size='16'>@</text>");
  ASSERT_FALSE(counted.empty());
  EXPECT_NE(draw("<g/><text y='40' font-size='60'>@</text>"), counted) << "sizes show";
  EXPECT_EQ(draw("<style>text:nth-child(2) { font-size: 60px }</style><text y='40'>@</text>"), counted);
  EXPECT_EQ(draw("<style>text:nth-child(2) { font: 60px serif }</style><text y='40' font-size='16'>@</text>"),
            draw("<g/><text y='40' font-size='16' font-family='serif'>@</text>"));
}

}  // namespace

}  // namespace render_peers_test
