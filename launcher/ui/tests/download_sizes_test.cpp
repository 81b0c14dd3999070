// Download sizes: the one format, the lines per package kind with each kind's label, and where the
// sizes come from with and without a back end that installs.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>

#include "support/release_kit.hpp"
#include "support/window_kit.hpp"
#include "versions/sizes.hpp"
#include "models/views.hpp"

namespace download_sizes_test {

namespace {

namespace versions = palevo_launcher_ui::versions;
using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;
using palevo_launcher_core::platform::PackageKind;
using palevo_launcher_ui::app::LauncherUi;
using launcher_ui_support::latest_of;
using launcher_ui_support::release_of;

// The unit is chosen from the byte count before rounding, so a size just under a boundary keeps
// the smaller unit: 1'048'575 bytes are 1023.999 KB, which rounds to 1024 KB and does not become 1
// MB. KB and MB are whole numbers, GB has one decimal. Nothing shows as 0 KB: 0 and 100 bytes both
// give 1 KB.
TEST(SizeText, PowersOfTwoWithTiesToEven) {
  const std::vector<std::pair<std::uint64_t, std::string>> rows = {
      {0, "1 KB"},
      {100, "1 KB"},
      {1'023, "1 KB"},
      {1'536, "2 KB"},
      {2'560, "2 KB"},  // 2.5 goes to the even 2
      {3'584, "4 KB"},  // 3.5 to the even 4
      {1'048'575, "1024 KB"},
      {1'048'576, "1 MB"},
      {104'857'600, "100 MB"},
      {1'073'741'823, "1024 MB"},
      {1'073'741'824, "1.0 GB"},
      {1'610'612'736, "1.5 GB"},
      {18'446'744'073'709'551'615ULL, "17179869184.0 GB"},
  };
  for (const auto& [bytes, text] : rows) EXPECT_EQ(palevo_launcher_ui::views::size_text(bytes), text) << bytes;
}

// A size of 0 gets no line, so a list with nothing else gives an empty text. Lines have a newline
// between them and none at the end.
TEST(SizesText, OneLinePerReportedSize) {
  EXPECT_EQ(versions::sizes_text({}), "");
  EXPECT_EQ(versions::sizes_text({{PackageKind::Dmg, 0}}), "");
  EXPECT_EQ(versions::sizes_text(
                {{PackageKind::AppImage, 0}, {PackageKind::Deb, 2'560}, {PackageKind::TarGz, 1'610'612'736}}),
            "Debian package (.deb) · 2 KB\nTarball (.tar.gz) · 1.5 GB");
}

// Each kind's one label, in the window's language.
TEST(KindLabel, EveryKindInEnglishAndTranslated) {
  using K = PackageKind;
  const std::pair<K, std::string_view> rows[] = {
      {K::Msi, "Installer (.msi)"},
      {K::PortableZip, "Portable (.zip)"},
      {K::Dmg, "Disk image (.dmg)"},
      {K::AppImage, "AppImage"},
      {K::Deb, "Debian package (.deb)"},
      {K::Rpm, "RPM package (.rpm)"},
      {K::ArchPkg, "Arch package (.pkg.tar.zst)"},
      {K::Flatpak, "Flatpak bundle"},
      {K::TarGz, "Tarball (.tar.gz)"},
  };
  // In English the window's label and the core library's own must agree word for word, so a change
  // to one has to be made in both.
  for (const auto& [kind, label] : rows) {
    EXPECT_EQ(palevo_launcher_ui::views::kind_label(kind), label);
    EXPECT_EQ(palevo_launcher_core::platform::label(kind), label);
  }
  namespace translate = palevo_launcher_ui::i18n::translate;
  // The language is shared by the whole process, so it is put back at the end. The check in
  // between is an EXPECT, which lets the restore run even when it fails.
  const auto before = translate::current();
  translate::set_current(*palevo_launcher_ui::i18n::lang::Lang::from_code("de"));
  EXPECT_EQ(palevo_launcher_ui::views::kind_label(K::Deb), "Debian-Paket (.deb)");
  translate::set_current(before);
}

// With installs off, the sizes come from the entry's latest release, filtered by the window's
// system and architecture. The test varies these and asks again.
TEST(DownloadSizes, FromTheReleaseWhenTheBackEndDoesNotInstall) {
  auto script = std::make_shared<launcher_ui_support::Script>();
  script->capabilities.installs = false;
  launcher_ui_support::Window w({}, script);
  auto& e = w.entry("lumetto");
  EXPECT_TRUE(versions::download_sizes(w.ui, w.ui, e).empty());
  e.latest = latest_of(release_of("v1.0.0", {{"lumetto-1.0.0-macos-aarch64.dmg", 104'857'600}}));
  const versions::SizeList mac{{PackageKind::Dmg, 104'857'600}};
  EXPECT_EQ(versions::download_sizes(w.ui, w.ui, e), mac);
  EXPECT_EQ(versions::sizes_text(mac), "Disk image (.dmg) · 100 MB");

  // The system's kinds in their order, whatever the release's order.
  w.ui.os = Os::Linux;
  w.ui.arch = Arch::X64;
  e.latest = latest_of(release_of("v1.0.0", {{"lumetto-1.0.0-linux-x86_64.deb", 3'000'000},
                                             {"lumetto-1.0.0-linux-x86_64.tar.gz", 0},
                                             {"lumetto-1.0.0-linux-x86_64.AppImage", 90'000'000}}));
  // The zero-sized tarball stays in the list; sizes_text is what leaves it out. In the text,
  // 90'000'000 / 1'048'576 is 85.8 and shows as 86 MB, and 3'000'000 gives 2.86, shown as 3 MB.
  const versions::SizeList on_linux{
      {PackageKind::AppImage, 90'000'000}, {PackageKind::Deb, 3'000'000}, {PackageKind::TarGz, 0}};
  EXPECT_EQ(versions::download_sizes(w.ui, w.ui, e), on_linux);
  EXPECT_EQ(versions::sizes_text(on_linux), "AppImage · 86 MB\nDebian package (.deb) · 3 MB");

  // Without a known system no asset is matched, even though the release is still there.
  w.ui.os.reset();
  EXPECT_TRUE(versions::download_sizes(w.ui, w.ui, e).empty());
  // The system is set again so that the failed look-up alone accounts for the empty list.
  w.ui.os = Os::Linux;
  e.latest = palevo_launcher_core::protocol::LatestRelease{palevo_launcher_core::protocol::LatestRelease::Failed{"offline"}};
  EXPECT_TRUE(versions::download_sizes(w.ui, w.ui, e).empty());
}

TEST(DownloadSizes, TheInstallingBackEndSaysWhatItWouldDownload) {
  auto script = std::make_shared<launcher_ui_support::Script>();
  script->sizes.emplace("lumetto", std::pair{PackageKind::Dmg, std::uint64_t{2'560}});
  launcher_ui_support::Window w({}, script);
  // Its own answer, not the release's assets.
  w.entry("lumetto").latest = latest_of(release_of("v1.0.0", {{"lumetto-1.0.0-macos-aarch64.dmg", 104'857'600}}));
  // The scripted 2'560 bytes win over the release's 104'857'600. An app the back end has no size
  // for gives an empty list.
  EXPECT_EQ(versions::download_sizes(w.ui, w.ui, w.entry("lumetto")), (versions::SizeList{{PackageKind::Dmg, 2'560}}));
  EXPECT_TRUE(versions::download_sizes(w.ui, w.ui, w.entry("nodric")).empty());
}

}  // namespace

}  // namespace download_sizes_test
