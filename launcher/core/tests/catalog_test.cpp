/*
 * Checks the built-in app table, the descriptions and icons that go with it, and the reader of
 * JPEG dimensions. The table tests pin order and counts, so adding, removing or moving an app
 * means changing the expected lists here too. The JPEG tests use hand-built byte sequences for the
 * edge cases, then files made by the external cjpeg program, which must be installed for that test
 * to pass.
 */
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/details.hpp"

namespace catalog_test {

namespace {

using namespace palevo_launcher_core;

TEST(BuiltinApps, TableOrderAndLookups) {
  const auto apps = catalog::builtin_apps();
  // Stops the test on a wrong count, because the fixed indexes below reach up to 19.
  ASSERT_EQ(apps.size(), 20u);
  const std::string_view ids[] = {"lumetto", "nodric",  "cinvara", "glimmar", "folivo", "fexlo",   "motrel",
                                  "plandor", "diagrel", "scribbo", "sonvel",  "slidra", "mecharo", "tabulo",
                                  "surfino", "pigmora", "omnivo",  "vinelo",  "brontel", "postiva"};
  for (std::size_t i = 0; i < apps.size(); ++i) {
    EXPECT_EQ(apps[i].id, ids[i]);
    // Compares addresses, so the lookup has to return the table's own row and not an equal copy.
    EXPECT_EQ(catalog::builtin_app(ids[i]), &apps[i]);
    EXPECT_EQ(apps[i].mac_bundle_name, apps[i].name);
    // The community apps are the last two rows, 18 and 19; the 18 rows before them share one
    // publisher and one repository owner.
    EXPECT_EQ(apps[i].community, i >= 18) << apps[i].id;
    if (i < 18) {
      EXPECT_EQ(apps[i].repo, "wendmoor/" + std::string(ids[i]));
      EXPECT_EQ(apps[i].publisher, "Palevo");
      EXPECT_EQ(apps[i].mac_team->size(), 10u);
      EXPECT_FALSE(apps[i].msi_publisher.has_value());
      EXPECT_FALSE(apps[i].bundle.has_value());
    }
  }
  EXPECT_EQ(catalog::builtin_app("vinelo"), &apps[17]);
  // Lookups match the id exactly: a different case, an empty id or a space at either end finds
  // nothing. The launcher's own id is not in the table either.
  for (const auto id : {"Vinelo", "", " vinelo", "vinelo ", "palevo-launcher"}) {
    EXPECT_EQ(catalog::builtin_app(id), nullptr) << id;
    EXPECT_EQ(details::builtin_details(id), nullptr) << id;
    EXPECT_FALSE(details::builtin_icon(id).has_value()) << id;
  }
  EXPECT_EQ(apps[0].color, (catalog::Rgb{0x2F, 0x7B, 0xF5}));
  EXPECT_EQ(apps[19].ink_dark, (catalog::Rgb{0x8F, 0xBF, 0xFF}));
  EXPECT_EQ(apps[6].site, "https://github.com/wendmoor/motrel");
  EXPECT_TRUE(apps[19].alt_repo.has_value());
  EXPECT_FALSE(apps[19].mac_team.has_value());
  EXPECT_EQ(apps[18].msi_publisher, "Brontel contributors");
  EXPECT_EQ(apps[19].msi_publisher, "Postiva contributors");
  EXPECT_NE(apps[18].publisher, apps[19].publisher);
  EXPECT_EQ(std::vector<std::string_view>(apps[18].former_bundles.begin(), apps[18].former_bundles.end()),
            (std::vector<std::string_view>{"ai.brevant.brontel", "ai.brevant.quorvel"}));
}

TEST(BuiltinApps, BundleIdAndBundleNames) {
  const auto apps = catalog::builtin_apps();
  EXPECT_EQ(apps[0].bundle_id(), "ai.brevant.lumetto");
  EXPECT_EQ(apps[18].bundle_id(), *apps[18].bundle);
  EXPECT_EQ(apps[4].mac_bundle_names(), (std::vector<std::string_view>{"Folivo", "Presslo"}));
  EXPECT_EQ(apps[0].mac_bundle_names(), (std::vector<std::string_view>{"Lumetto"}));

  // Repeats both current names and also one former name, to show which repeats are removed.
  constexpr std::string_view former[] = {"Old", "Shown", "Bundle", "Old"};
  catalog::TovrinApp app{};
  app.name = "Shown";
  app.mac_bundle_name = "Bundle";
  app.former_names = former;
  // The bundle name comes first, then the shown name, then the former names in their order. Former
  // names equal to either of the first two are skipped, while the repeated "Old" stays twice.
  EXPECT_EQ(app.mac_bundle_names(), (std::vector<std::string_view>{"Bundle", "Shown", "Old", "Old"}));
  app.mac_bundle_name.reset();
  // Without a separate bundle name the shown name leads, and "Bundle" is then an ordinary former
  // name that is kept.
  EXPECT_EQ(app.mac_bundle_names(), (std::vector<std::string_view>{"Shown", "Old", "Bundle", "Old"}));
}

// The one app the suite does not offer everywhere, by id: the hosted catalog's row of that id too.
TEST(BuiltinApps, WhereEachAppIsOffered) {
  using tovrin_platform_names::Os;
  // This id is not in the built-in table, so a bare record is made by hand; the id is all that is
  // set before asking.
  catalog::TovrinApp palevo{};
  palevo.id = "palevo";
  for (const Os os : tovrin_platform_names::ALL_OSES) {
    EXPECT_EQ(palevo.offered_on(os), os != Os::FreeBsd) << static_cast<int>(os);
    for (const auto& app : catalog::builtin_apps()) EXPECT_TRUE(app.offered_on(os)) << app.id;
  }
  // With no known operating system the app counts as offered, even though one system is excluded.
  EXPECT_TRUE(palevo.offered_on(std::nullopt));
}

TEST(BuiltinDetails, OneRecordPerAppWithItsCounts) {
  const auto apps = catalog::builtin_apps();
  // Both lists run in table order, so a new feature or screenshot for an app changes the number at
  // that app's index.
  const std::size_t features[] = {5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 4, 6, 5, 6, 2, 2, 4, 3, 4, 4};
  const std::size_t shots[] = {4, 4, 3, 4, 0, 4, 0, 1, 0, 4, 4, 4, 3, 4, 0, 0, 0, 0, 0, 0};
  const auto all = details::builtin_details_all();
  ASSERT_EQ(all.size(), 20u);
  for (std::size_t i = 0; i < apps.size(); ++i) {
    const details::AppDetails* d = details::builtin_details(apps[i].id);
    ASSERT_NE(d, nullptr) << apps[i].id;
    // The details must stand in the same order as the app table, and the lookup must return the
    // stored record itself.
    EXPECT_EQ(d, &all[i]);
    EXPECT_EQ(d->features.size(), features[i]) << d->id;
    EXPECT_EQ(d->shots.size(), shots[i]) << d->id;
    // The about text needs at least one blank line, meaning two paragraphs or more.
    EXPECT_NE(d->about.find("\n\n"), std::string_view::npos) << d->id;
    std::set<std::string_view> keys;
    // insert reports false for a key already in the set, so this fails when an app uses a
    // screenshot key twice.
    for (const auto& s : d->shots) EXPECT_TRUE(keys.insert(s.key).second) << d->id << " " << s.key;
  }
  const auto* lumetto = details::builtin_details("lumetto");
  EXPECT_EQ(lumetto->headline, "The image editor you already know how to use.");
  EXPECT_EQ(lumetto->features[4].title, "Serious color");
  EXPECT_EQ(lumetto->shots[2].key, "layer-styles");
  EXPECT_EQ(details::builtin_details("vinelo")->platforms, "macOS, Windows, Linux, FreeBSD");
  EXPECT_EQ(details::builtin_details("tabulo")->platforms, "macOS, Windows, Linux, BSD, web");
}

TEST(BuiltinIcons, DecodeAsRgbaPngOfTheirSize) {
  for (const auto& app : catalog::builtin_apps()) {
    const auto png = details::builtin_icon(app.id);
    ASSERT_TRUE(png.has_value()) << app.id;
    int w = 0, h = 0, channels = 0;
    // Reads only the header, so channels is the count stored in the file and shows a missing alpha
    // channel that the forced four channels of the full decode would hide.
    ASSERT_TRUE(stbi_info_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &channels)) << app.id;
    const int expected = app.id == "vinelo" ? 256 : 128;
    EXPECT_EQ(w, expected) << app.id;
    EXPECT_EQ(h, expected) << app.id;
    EXPECT_EQ(channels, 4) << app.id;
    stbi_uc* pixels = stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << app.id;
    // Corners are transparent; the middle of the top edge shows the brand colour.
    EXPECT_EQ(pixels[3], 0) << app.id;
    // Points at the middle pixel of the third row, four bytes per pixel. For a width of 128 that
    // is (256 + 64) * 4 = byte 1280.
    const stbi_uc* top = pixels + (2 * w + w / 2) * 4;
    EXPECT_EQ(top[3], 255) << app.id;
    // A tolerance of 8 per channel leaves room for small differences between the picture and the
    // table's colour.
    EXPECT_NEAR(top[0], app.color.r, 8) << app.id;
    EXPECT_NEAR(top[1], app.color.g, 8) << app.id;
    EXPECT_NEAR(top[2], app.color.b, 8) << app.id;
    // The decoder allocated the pixels, so they go back through its own free function.
    stbi_image_free(pixels);
  }
}

// Takes ints so that the lists can mix characters, hex numbers and computed values without a cast
// at each one.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

using Dims = std::optional<std::pair<std::uint16_t, std::uint16_t>>;
Dims dims(const std::vector<std::uint8_t>& b) { return details::jpeg_dimensions(b); }

TEST(JpegDimensions, HandMadeHeaders) {
  const auto app0 = bytes({0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  const auto dqt = bytes({0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01});
  const auto sof = [](int marker, int h, int w) {
    // The length 0x0B counts its own two bytes and the nine after them. Height is stored before
    // width, high byte first: 600 becomes 2 and 88.
    return bytes({0xFF, marker, 0x00, 0x0B, 8, h >> 8, h & 255, w >> 8, w & 255, 1, 1, 0x11, 0});
  };
  const auto sos = bytes({0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 63, 0, 0x12, 0x34});
  const auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    // Each joined sample begins with the start-of-image marker, so the parts hold only what
    // follows it.
    std::vector<std::uint8_t> out = {0xFF, 0xD8};
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // Results are width first, the reverse of the order in the frame header, so a swap of the two
  // would show here.
  const Dims d800x600 = std::pair<std::uint16_t, std::uint16_t>{800, 600};
  EXPECT_EQ(dims(join({app0, dqt, sof(0xC0, 600, 800), sos})), d800x600);
  // A second frame header makes the answer empty, even though both give the same size.
  EXPECT_EQ(dims(join({app0, sof(0xC0, 600, 800), sof(0xC0, 600, 800), sos})), std::nullopt);
  EXPECT_EQ(dims(join({sof(0xC2, 1, 65535), sos})), (std::pair<std::uint16_t, std::uint16_t>{65535, 1}));
  // Zero sizes are reported as they stand; the caller has to deal with them.
  EXPECT_EQ(dims(join({sof(0xC1, 0, 0), sos})), (std::pair<std::uint16_t, std::uint16_t>{0, 0}));
  // Frame types other than C0, C1 and C2 give no answer. C4, C8 and CC are left out of the list
  // because they do not start a frame in JPEG.
  for (const int marker : {0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF}) {
    EXPECT_EQ(dims(join({sof(marker, 600, 800), sos})), std::nullopt) << marker;
  }
  // Fill bytes before a marker are skipped; a file ending inside them has no answer.
  EXPECT_EQ(dims(join({bytes({0xFF, 0xFF}), sof(0xC0, 600, 800), sos})), d800x600);
  // A size already found is given up when the data ends inside fill bytes.
  EXPECT_EQ(dims(join({sof(0xC0, 600, 800), bytes({0xFF, 0xFF, 0xFF})})), std::nullopt);
  // The last segment running to the end after a frame header.
  auto open_end = join({sof(0xC0, 600, 800), bytes({0xFF, 0xFE, 0x00, 0x40, 'x'})});
  // The comment segment claims 64 bytes and holds far fewer, yet the size found earlier still
  // stands.
  EXPECT_EQ(dims(open_end), d800x600);
  // A segment length includes its own two bytes, so 0 and 1 are impossible values and end the
  // reading without an answer.
  EXPECT_EQ(dims(join({bytes({0xFF, 0xFE, 0x00, 0x00}), sof(0xC0, 600, 800)})), std::nullopt);
  EXPECT_EQ(dims(join({bytes({0xFF, 0xFE, 0x00, 0x01}), sof(0xC0, 600, 800)})), std::nullopt);
  // A frame header cut short.
  EXPECT_EQ(dims(join({bytes({0xFF, 0xC0, 0x00, 0x11, 8, 2})})), std::nullopt);
  // Markers without a length, end of image included.
  EXPECT_EQ(dims(join({sof(0xC0, 600, 800), bytes({0xFF, 0xD0, 0xFF, 0xD9})})), d800x600);
  // Not a JPEG: a PNG signature, too short, or only the start marker.
  EXPECT_EQ(dims(bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})), std::nullopt);
  EXPECT_EQ(dims(bytes({0xFF, 0xD8, 0xFF})), std::nullopt);
  EXPECT_EQ(dims(bytes({0xFF, 0xD8})), std::nullopt);
  EXPECT_EQ(dims({}), std::nullopt);
  // A byte that starts no marker ends the walk with what was found.
  EXPECT_EQ(dims(join({sof(0xC0, 600, 800), bytes({0x00, 0x00})})), d800x600);
}

TEST(JpegDimensions, FilesMadeByCjpeg) {
  tovrin_test_support::TempDir dir;
  // A 321 x 123 colour gradient as a binary PPM.
  std::string ppm = "P6\n321 123\n255\n";
  for (int y = 0; y < 123; ++y) {
    for (int x = 0; x < 321; ++x) {
      // The remainder keeps each sample within one byte: column 320 gives 64. The green value
      // needs none, since its largest value is 122 * 2 = 244.
      ppm += static_cast<char>(x % 256);
      ppm += static_cast<char>(y * 2);
      ppm += static_cast<char>((x + y) % 256);
    }
  }
  const auto source = dir.write("in.ppm", ppm);
  // The arithmetic-coded files are valid JPEGs whose frame types the reader does not accept, hence
  // the empty answers.
  const std::pair<std::string, Dims> cases[] = {
      {"", std::pair<std::uint16_t, std::uint16_t>{321, 123}},
      {"-optimize", std::pair<std::uint16_t, std::uint16_t>{321, 123}},
      {"-progressive", std::pair<std::uint16_t, std::uint16_t>{321, 123}},
      {"-arithmetic", std::nullopt},
      {"-arithmetic -progressive", std::nullopt},
  };
  int n = 0;
  for (const auto& [flags, expected] : cases) {
    // The counter gives each case its own output file, so no case can read what an earlier one
    // left.
    const auto out = dir.path() / ("out" + std::to_string(n++) + ".jpg");
    const std::string command = "cjpeg " + flags + " -outfile '" + out.string() + "' '" + source.string() + "'";
    // Without an output file the checks below mean nothing, so a failed command ends the test and
    // prints itself.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string file = tovrin_test_support::read_file(out);
    const std::vector<std::uint8_t> data(file.begin(), file.end());
    EXPECT_EQ(details::jpeg_dimensions(data), expected) << flags;
    // Every prefix of a real file is handled without reading past its end.
    for (std::size_t cut = 0; cut < std::min<std::size_t>(data.size(), 800); ++cut) {
      (void)details::jpeg_dimensions(std::span<const std::uint8_t>(data.data(), cut));
    }
  }
}

}  // namespace

}  // namespace catalog_test
