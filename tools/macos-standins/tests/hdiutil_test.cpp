#include "harness.hpp"

#include "disk_image.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace hdiutil_test {

namespace fs = std::filesystem;
using standin_test::Tools;
using tovrin_tool_paths::Tool;

namespace {

std::vector<std::string> attach_args(const fs::path& mount, const fs::path& image) {
  return {"attach", "-nobrowse", "-readonly", "-noautoopen", "-noverify", "-mountpoint", mount.string(), image.string()};
}

bool empty_folder(const fs::path& p) { return fs::is_directory(p) && fs::is_empty(p); }

// Writes an ISO 9660 image whose entries are given directly, so that names no folder can hold are possible.
void raw_image(const fs::path& out, const std::vector<std::tuple<std::string, int, std::string>>& entries) {
  archive* w = archive_write_new();
  archive_write_set_format_iso9660(w);
  archive_write_set_option(w, "iso9660", "rockridge", "strict");
  archive_write_open_filename(w, out.c_str());
  for (const auto& [name, type, data] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, static_cast<unsigned>(type));
    archive_entry_set_perm(e, type == AE_IFDIR ? 0755 : 0644);
    if (type == AE_IFLNK) archive_entry_set_symlink(e, data.c_str());
    if (type == AE_IFREG) archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_write_header(w, e);
    if (type == AE_IFREG) archive_write_data(w, data.data(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(w);
  archive_write_free(w);
}

class StandinHdiutil : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path app = src() / "Tovrin Demo.app";
    standin_test::make_bundle(app, "ai.brevant.demo", "Demo");
    fs::create_symlink("MacOS/Demo", app / "Contents/Program");
    fs::permissions(app / "Contents/Resources", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                    fs::perms::group_exec);
    ASSERT_TRUE(tovrin_macos_standins::disk_image::write(src(), image()));
    fs::permissions(app / "Contents/Resources", fs::perms::owner_all);
  }
  fs::path src() const { return tools.scratch() / "src"; }
  fs::path image() const { return tools.scratch() / "demo.dmg"; }
  fs::path mount() const { return tools.scratch() / "mount-demo"; }

  Tools tools;
};

TEST_F(StandinHdiutil, AttachExtractsWithModesAndLinksAndDetachLeavesTheFolderEmpty) {
  fs::permissions(src() / "Tovrin Demo.app/Contents/Resources", fs::perms(0550));
  fs::remove(image());
  const auto made = standin_test::run_program(standin_test::kit(), {"make-image", src().string(), image().string()});
  ASSERT_EQ(made.code, 0) << made.err;
  fs::permissions(src() / "Tovrin Demo.app/Contents/Resources", fs::perms::owner_all);
  fs::create_directories(mount());
  const auto a = tools.run(Tool::Hdiutil, attach_args(mount(), image()));
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.out, "/dev/disk4          \tTovrin_ISO9660                 \t" + fs::canonical(mount()).string() + "\n");

  const fs::path app = mount() / "Tovrin Demo.app";
  EXPECT_EQ(tovrin_test_support::read_file(app / "Contents/Resources/notes.txt"), "hello\n");
  EXPECT_EQ(fs::status(app / "Contents/MacOS/Demo").permissions() & fs::perms::mask, fs::perms(0755));
  EXPECT_EQ(fs::status(app / "Contents/Resources").permissions() & fs::perms::mask, fs::perms(0550));
  ASSERT_TRUE(fs::is_symlink(app / "Contents/Program"));
  EXPECT_EQ(fs::read_symlink(app / "Contents/Program"), "MacOS/Demo");

  const auto info = tools.run(Tool::Hdiutil, {"info", "-plist"});
  ASSERT_EQ(info.code, 0);
  EXPECT_NE(info.out.find("<string>" + fs::canonical(image()).string() + "</string>"), std::string::npos);
  EXPECT_NE(info.out.find("<key>mount-point</key>"), std::string::npos);
  EXPECT_NE(info.out.find("<string>/dev/disk4</string>"), std::string::npos);

  const auto d = tools.run(Tool::Hdiutil, {"detach", mount().string(), "-quiet"});
  EXPECT_EQ(d.code, 0) << d.err;
  EXPECT_EQ(d.out, "");
  EXPECT_TRUE(empty_folder(mount()));
  EXPECT_EQ(tools.run(Tool::Hdiutil, {"info", "-plist"}).out.find("image-path"), std::string::npos);

  // Nothing is attached there any more.
  const auto again = tools.run(Tool::Hdiutil, {"detach", mount().string(), "-quiet"});
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.err, "hdiutil: detach failed - No such file or directory\n");

  EXPECT_EQ(tools.calls().front(),
            (std::vector<std::string>{"hdiutil", "attach", "-nobrowse", "-readonly", "-noautoopen", "-noverify",
                                      "-mountpoint", mount().string(), image().string()}));
}

TEST_F(StandinHdiutil, BrokenImagesFailAsHdiutilDoesAndLeaveNothingBehind) {
  const std::string bytes = tovrin_test_support::read_file(image());
  struct Case {
    const char* name;
    std::string content;
    const char* err;
  } cases[] = {
      {"empty.dmg", "", "hdiutil: attach failed - image not recognized\n"},
      {"foreign.dmg", "PK\x03\x04 this is a zip, not an image", "hdiutil: attach failed - image not recognized\n"},
      {"head.dmg", bytes.substr(0, 20000), "hdiutil: attach failed - image not recognized\n"},
      {"truncated.dmg", bytes.substr(0, bytes.size() / 2), "hdiutil: attach failed - corrupt image\n"},
  };
  for (const auto& c : cases) {
    const fs::path img = tools.scratch() / c.name;
    std::ofstream(img, std::ios::binary) << c.content;
    fs::create_directories(mount());
    const auto r = tools.run(Tool::Hdiutil, attach_args(mount(), img));
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_TRUE(empty_folder(mount())) << c.name;
  }
  const auto missing = tools.run(Tool::Hdiutil, attach_args(mount(), tools.scratch() / "nothing.dmg"));
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "hdiutil: attach failed - No such file or directory\n");
  EXPECT_EQ(tools.run(Tool::Hdiutil, {"info", "-plist"}).out.find("image-path"), std::string::npos);
}

TEST_F(StandinHdiutil, UnsafeEntriesAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, int, std::string>> entries;
  } cases[] = {
      {"absolute link", {{"App.app", AE_IFDIR, ""}, {"App.app/etc", AE_IFLNK, "/etc"}}},
      {"link out", {{"App.app", AE_IFDIR, ""}, {"App.app/up", AE_IFLNK, "../../outside"}}},
      {"chain of links out", {{"d", AE_IFDIR, ""}, {"d/y", AE_IFLNK, ".."}, {"d/x", AE_IFLNK, "y/.."}}},
  };
  for (const auto& c : cases) {
    const fs::path img = tools.scratch() / "unsafe.dmg";
    raw_image(img, c.entries);
    fs::create_directories(mount());
    const auto r = tools.run(Tool::Hdiutil, attach_args(mount(), img));
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_TRUE(r.err.starts_with("hdiutil: attach failed - ")) << c.name << ": " << r.err;
    EXPECT_TRUE(empty_folder(mount())) << c.name;
  }
  // A link that stays inside is kept.
  raw_image(tools.scratch() / "inside.dmg", {{"d", AE_IFDIR, ""}, {"d/f", AE_IFREG, "x"}, {"d/l", AE_IFLNK, "../d/f"}});
  EXPECT_EQ(tools.run(Tool::Hdiutil, attach_args(mount(), tools.scratch() / "inside.dmg")).code, 0);
  EXPECT_EQ(tovrin_test_support::read_file(mount() / "d/l"), "x");
}

TEST_F(StandinHdiutil, SizeCapAndBusyMountFolder) {
  tools.configure({{"image_size_cap", 4}});
  auto r = tools.run(Tool::Hdiutil, attach_args(mount(), image()));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "hdiutil: attach failed - File too large\n");
  EXPECT_TRUE(empty_folder(mount()));

  tools.configure({});
  std::ofstream(mount() / "already-here") << "x";
  r = tools.run(Tool::Hdiutil, attach_args(mount(), image()));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "hdiutil: attach failed - Resource busy\n");
  EXPECT_EQ(tovrin_test_support::read_file(mount() / "already-here"), "x");
}

TEST_F(StandinHdiutil, AttachFailsTheFirstTimesWhenToldTo) {
  tools.configure({{"faults", {{"attach_fail_first", 2}}}});
  for (int i = 0; i < 2; ++i) {
    const auto r = tools.run(Tool::Hdiutil, attach_args(mount(), image()));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "hdiutil: attach failed - Resource temporarily unavailable\n");
  }
  EXPECT_EQ(tools.run(Tool::Hdiutil, attach_args(mount(), image())).code, 0);
  EXPECT_TRUE(fs::exists(mount() / "Tovrin Demo.app/Contents/Info.plist"));
}

TEST_F(StandinHdiutil, AFailedAttachCanLeaveADeviceWithoutVolume) {
  tools.configure({{"faults", {{"attach_fail_first", 1}, {"attach_fail_leaves_device", true}}}});
  EXPECT_EQ(tools.run(Tool::Hdiutil, attach_args(mount(), image())).code, 1);
  const auto info = tools.run(Tool::Hdiutil, {"info", "-plist"});
  EXPECT_NE(info.out.find("<string>/dev/disk4</string>"), std::string::npos);
  EXPECT_EQ(info.out.find("mount-point"), std::string::npos);
  EXPECT_EQ(tools.run(Tool::Hdiutil, {"detach", "/dev/disk4", "-force", "-quiet"}).code, 0);
  EXPECT_EQ(tools.run(Tool::Hdiutil, {"info", "-plist"}).out.find("dev-entry"), std::string::npos);
}

TEST_F(StandinHdiutil, BusyDetach) {
  struct Case {
    const char* busy;
    int plain, forced;
  } cases[] = {{"never", 0, 0}, {"unforced", 16, 0}, {"always", 16, 16}};
  for (const auto& c : cases) {
    tools.configure({{"faults", {{"detach_busy", c.busy}}}});
    ASSERT_EQ(tools.run(Tool::Hdiutil, attach_args(mount(), image())).code, 0) << c.busy;
    const auto plain = tools.run(Tool::Hdiutil, {"detach", mount().string(), "-quiet"});
    EXPECT_EQ(plain.code, c.plain) << c.busy;
    if (plain.code != 0) {
      EXPECT_TRUE(plain.err.starts_with("hdiutil: couldn't unmount \"disk")) << plain.err;
      EXPECT_TRUE(plain.err.ends_with("\" - Resource busy\n")) << plain.err;
      EXPECT_TRUE(fs::exists(mount() / "Tovrin Demo.app")) << c.busy;
      const auto forced = tools.run(Tool::Hdiutil, {"detach", mount().string(), "-force", "-quiet"});
      EXPECT_EQ(forced.code, c.forced) << c.busy;
    }
    if (c.forced != 0) {
      tools.configure({});
      ASSERT_EQ(tools.run(Tool::Hdiutil, {"detach", mount().string(), "-force"}).code, 0);
    }
    EXPECT_TRUE(empty_folder(mount())) << c.busy;
  }
}

TEST_F(StandinHdiutil, UsageErrors) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "Usage: hdiutil <verb> <options>\n  verbs: attach, detach, info\n"},
      {{"create", "x"}, "hdiutil: unknown verb \"create\"\n"},
      {{"attach", image().string()}, "hdiutil: attach: the stand-in needs -mountpoint\n"},
      {{"attach", "-shadow", image().string()}, "hdiutil: attach: unknown option \"-shadow\"\n"},
      {{"detach"}, "hdiutil: detach: no device or folder given\n"},
  };
  for (const auto& [args, err] : cases) {
    const auto r = tools.run(Tool::Hdiutil, args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, err);
  }
}

}  // namespace

}  // namespace hdiutil_test
