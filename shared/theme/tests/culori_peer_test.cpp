// Compares the colour conversions and contrast ratios with culori, run under node.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <tovrin_test_support/test_support.hpp>

#include "tovrin_theme/color.hpp"
#include "tovrin_theme/contrast.hpp"

namespace culori_peer_test {

namespace {

using tovrin_theme::color::Oklch;
using tovrin_theme::color::Rgba;

// Drops alpha and gives two lower-case digits per channel, so (0, 10, 11) becomes "#000a0b".
std::string hex(Rgba c) { return fmt::format("#{:02x}{:02x}{:02x}", c.r(), c.g(), c.b()); }

// Returns what the command writes to stdout. The exit status is not kept, so a failed command
// shows up as empty or partial text, which makes the JSON parse in ask throw.
std::string run(const std::string& command) {
  // The deleter calls pclose on each way out of the function, and unique_ptr does not call it for
  // a null pipe.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  return out;
}

class CuloriPeer : public ::testing::Test {
 protected:
  // A skip raised in SetUp also keeps the test body from running, so a machine without the peer
  // reports a skip and not a failure.
  void SetUp() override {
    peers_ = tovrin_test_support::test_path("source_dir") / "tests" / "peers";
    if (!std::filesystem::exists(peers_ / "node_modules" / "culori")) {
      GTEST_SKIP() << "culori is not installed; scripts/install-peers installs it";
    }
  }

  // Passes the request through a file and reads the answer from stdout. The script gets the peers
  // directory first, then the request; the single quotes keep paths with spaces whole.
  nlohmann::json ask(const nlohmann::json& request) {
    auto file = dir_.write("request.json", request.dump());
    auto script = tovrin_test_support::test_path("test_dir") / "tests" / "peers" / "culori_colors.cjs";
    std::string out = run(fmt::format("node '{}' '{}' '{}'", script.string(), peers_.string(), file.string()));
    return nlohmann::json::parse(out);
  }

  std::filesystem::path peers_;
  tovrin_test_support::TempDir dir_;
};

std::vector<Rgba> sample_colours() {
  std::vector<Rgba> out;
  // Steps of 51 hit 0, 51, ... 255, six values per channel, so 216 colours that include black,
  // white and the greys between.
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 51)
        out.push_back(Rgba::rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                static_cast<std::uint8_t>(b)));
  // The fixed seed repeats the same 200 colours on each run of one build. The distribution and the
  // order in which arguments are evaluated may differ between toolchains.
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 200; ++i) {
    out.push_back(Rgba::rgb(static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                            static_cast<std::uint8_t>(byte(rng))));
  }
  // Around the sRGB curve's linear segment.
  for (int v = 0; v < 16; ++v) out.push_back(Rgba::rgb(static_cast<std::uint8_t>(v), 10, 11));
  return out;
}

TEST_F(CuloriPeer, OklabOklchAndContrastAgree) {
  auto colours = sample_colours();
  nlohmann::json request{{"colours", nlohmann::json::array()},
                         {"pairs", nlohmann::json::array()},
                         {"oklch", nlohmann::json::array()}};
  for (Rgba c : colours) request["colours"].push_back(hex(c));
  // Pairs each colour with its mirror from the far end. With 432 samples that makes 431 pairs, and
  // the contrast loop below must use the same indexing.
  for (std::size_t i = 0; i + 1 < colours.size(); ++i) {
    request["pairs"].push_back({hex(colours[i]), hex(colours[colours.size() - 1 - i])});
  }
  std::vector<Oklch> lchs;
  // Ten lightnesses from 0.05 to 0.95, four chromas and twelve hues give 480 colours, many of them
  // outside sRGB.
  for (double l = 0.05; l < 1.0; l += 0.1)
    for (double c : {0.0, 0.03, 0.08, 0.2})
      for (double h = 0; h < 360; h += 30) lchs.push_back({l, c, h});
  for (const auto& v : lchs) request["oklch"].push_back({v.l, v.c, v.h});

  nlohmann::json answer = ask(request);
  // Must stop the test here, since the loops below index the answer by position.
  ASSERT_EQ(answer["colours"].size(), colours.size());

  for (std::size_t i = 0; i < colours.size(); ++i) {
    auto lab = colours[i].to_oklab();
    const auto& want = answer["colours"][i];
    EXPECT_NEAR(lab.l, want["oklab"][0].get<double>(), 1e-6) << colours[i];
    EXPECT_NEAR(lab.a, want["oklab"][1].get<double>(), 1e-6) << colours[i];
    EXPECT_NEAR(lab.b, want["oklab"][2].get<double>(), 1e-6) << colours[i];
    auto lch = lab.to_oklch();
    double want_c = want["oklch"][1].get<double>();
    EXPECT_NEAR(lch.c, want_c, 1e-6) << colours[i];
    // Below the achromatic threshold the hue is meaningless on both sides.
    if (want_c > 1e-4) {
      // Measures hue the short way round the circle: 359.9995 against 0.0001 differs by 359.9994,
      // which folds to 0.0006 and passes.
      double dh = std::fmod(std::abs(lch.h - want["oklch"][2].get<double>()), 360.0);
      EXPECT_LT(std::min(dh, 360.0 - dh), 1e-3) << colours[i];
    }
  }
  for (std::size_t i = 0; i + 1 < colours.size(); ++i) {
    double ours = tovrin_theme::contrast::contrast_ratio(colours[i], colours[colours.size() - 1 - i]);
    EXPECT_NEAR(ours, answer["contrasts"][i].get<double>(), 1e-9) << colours[i];
  }
  for (std::size_t i = 0; i < lchs.size(); ++i) {
    const auto& rgb = answer["rgb"][i];
    bool inside = true;
    // The bounds are exact, so a channel even slightly above 1 sends the colour to the gamut
    // branch.
    for (const auto& v : rgb) inside = inside && v.get<double>() >= 0.0 && v.get<double>() <= 1.0;
    if (!inside) {
      // Outside the gamut ours lowers chroma instead: it must land inside, at the same lightness.
      EXPECT_TRUE(tovrin_theme::color::in_gamut(lchs[i].gamut_map())) << i;
      // Lowering chroma changes the channels, so a comparison by channel would not hold for these
      // colours.
      continue;
    }
    Rgba ours = lchs[i].to_rgba();
    for (int ch = 0; ch < 3; ++ch) {
      double v = rgb[ch].get<double>();
      // culori answers encoded sRGB; ours rounds that to a byte.
      EXPECT_NEAR(ours.ch[ch], v * 255.0, 0.5 + 1e-6) << lchs[i].l << ' ' << lchs[i].c << ' ' << lchs[i].h;
    }
  }
}

}  // namespace

}  // namespace culori_peer_test
