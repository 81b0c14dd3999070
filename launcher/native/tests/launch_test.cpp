/*
 * Checks how an installed copy is started: bundles through the `open` tool, plain programs and
 * AppImages directly, Flatpaks through the `flatpak` command. The programs are small shell scripts
 * that record their arguments and, outside the Flatpak test, the versions-file variable and
 * working folder in a marker file. A test calls launch, waits for the marker and compares its
 * text, so what is checked is what the started process really received. The marker must be removed
 * between two launches in one test, or the wait would answer with the first one's text.
 */
#include "palevo_launcher_native/install/launch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tovrin_test_support/test_support.hpp"
#include "tovrin_test_support/wait.hpp"

namespace launch_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native::install;
using palevo_launcher_core::status::Origin;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

namespace {

// Apps that write down how they were started.
struct Launches {
  // Declared before `marker`, whose initializer uses it: members are initialized in declaration
  // order.
  TempDir dir;
  palevo_launcher_core::catalog::TovrinApp app{};
  LaunchSettings settings;
  fs::path marker = dir.path() / "started.txt";

  Launches() {
    app.id = "lumetto";
    app.name = "Lumetto";
    fs::create_directories(dir.path() / "tools");
    fs::create_symlink(tovrin_test_support::test_path("macos-standin").string(), dir.path() / "tools/open");
    dir.write("tools/standins.json", R"({"state_folder": "state"})");
    settings.tools = tovrin_tool_paths::ToolPaths::standins(dir.path() / "tools");
    // The file itself is never written; the tests look only at whether its path is handed on.
    settings.pins = dir.path() / "pins/versions.json";
  }

  // The line goes to a .tmp file that is then renamed, so a waiting test never reads half of it.
  // "${TOVRIN_VERSIONS_FILE-unset}" without a colon prints "unset" only for a variable that is
  // absent; one set to nothing would leave the field empty. "$*" joins the arguments with spaces,
  // so the result doesn't show where one ends.
  std::string script() const {
    return "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$*\" \"${TOVRIN_VERSIONS_FILE-unset}\" \"$(pwd)\" > '" + marker.string() +
           ".tmp' && mv '" + marker.string() + ".tmp' '" + marker.string() + "'\n";
  }

  fs::path program(const std::string& rel) {
    dir.write(rel, script());
    // Without the execute bit the start would fail with "Permission denied", as a later test does
    // on purpose.
    fs::permissions(dir.path() / rel, fs::perms::owner_all);
    return dir.path() / rel;
  }

  // CFBundleExecutable and the script's file name have to stay the same, since the property list
  // is what names the program inside a bundle.
  fs::path bundle(const std::string& rel) {
    dir.write(rel + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleExecutable</key><string>Lumetto</string></dict></plist>\n");
    program(rel + "/Contents/MacOS/Lumetto");
    return dir.path() / rel;
  }

  std::string started() const {
    // launch can return before the script has finished, so the marker is waited for. If it never
    // comes, the words returned below make the comparison fail readably.
    tovrin_test_support::wait_until([&] { return fs::exists(marker); }, [](bool there) { return there; });
    return fs::exists(marker) ? read_file(marker) : "never started";
  }

  palevo_launcher_core::status::Installed at(const fs::path& location, Origin origin) const {
    palevo_launcher_core::status::Installed i;
    i.location = location.string();
    i.origin = origin;
    return i;
  }
};

TEST(Launch, BundlesGoThroughTheOpenerWithoutTheEnvironment) {
  for (auto origin : {Origin::AppBundle, Origin::LauncherRecord}) {
    // A new fixture for each origin, so the first marker can't answer for the second launch.
    Launches l;
    fs::path app = l.bundle("Applications/Lumetto.app");
    // `pins` is set in these settings, yet the expected text says "unset": the variable isn't
    // passed along this way.
    auto ok = launch(l.app, l.at(app, origin), {"--open", "a b"}, l.settings);
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(l.started(), "--open a b|unset|" + (app / "Contents/MacOS").string() + "\n") << static_cast<int>(origin);
  }
}

TEST(Launch, ProgramsRunInTheirFolderKnowingThePinsFile) {
  Launches l;
  // Only a name with a stem before ".app" is a bundle.
  fs::path program = l.program("bin/.app");
  auto ok = launch(l.app, l.at(program, Origin::LauncherRecord), {"--x"}, l.settings);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(l.started(),
            "--x|" + (l.dir.path() / "pins/versions.json").string() + "|" + (l.dir.path() / "bin").string() + "\n");

  // The old marker would satisfy started() at once.
  fs::remove(l.marker);
  l.settings.pins.reset();
  // No arguments leave the first field empty, and without a pins path the variable is absent. The
  // working folder is still the program's own.
  ASSERT_TRUE(launch(l.app, l.at(program, Origin::AppImage), {}, l.settings));
  EXPECT_EQ(l.started(), "|unset|" + (l.dir.path() / "bin").string() + "\n");
}

TEST(Launch, MissingCopiesAndFailedStartsAreExplained) {
  Launches l;
  const fs::path gone = l.dir.path() / "gone/lumetto";
  EXPECT_EQ(launch(l.app, l.at(gone, Origin::LauncherRecord), {}, l.settings).error().text,
            "Lumetto isn't where it was installed (" + gone.string() + ")");
  // The message repeats the location just as it was recorded, without making it absolute.
  EXPECT_EQ(launch(l.app, l.at("relative/lumetto", Origin::LauncherRecord), {}, l.settings).error().text,
            "Lumetto isn't where it was installed (relative/lumetto)");
  EXPECT_EQ(launch(l.app, l.at(gone, Origin::LauncherRecord), {}, l.settings).error().kind, ErrorKind::Missing);

  // A program that can't be executed.
  l.dir.write("bin/lumetto", "not a program");
  // The file exists but has no execute bit, so this gets past the missing-copy check and fails on
  // execution. launch itself must report that, not leave a silent failure in the child.
  auto refused = launch(l.app, l.at(l.dir.path() / "bin/lumetto", Origin::LauncherRecord), {}, l.settings);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "Couldn't open Lumetto: couldn't start it (Permission denied)");
}

TEST(Launch, FlatpaksRunThroughTheFlatpakCommand) {
  Launches l;
  l.dir.write("bin/flatpak", "#!/bin/sh\nprintf '%s\\n' \"$*\" > '" + l.marker.string() + ".tmp' && mv '" +
                                 l.marker.string() + ".tmp' '" + l.marker.string() + "'\n");
  fs::permissions(l.dir.path() / "bin/flatpak", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  // The test's folder comes first so that its `flatpak` is found before a real one. The old PATH
  // stays behind it because the script needs `mv`.
  tovrin_test_support::ScopedEnv search("PATH", (l.dir.path() / "bin").string() + ":" + (path ? path : ""));

  // The test never creates this location; a Flatpak is started by its package name, not by its
  // path.
  auto flatpak = l.at("/var/lib/flatpak/app/ai.brevant.Lumetto", Origin::Flatpak);
  flatpak.package_name = "ai.brevant.Lumetto";
  ASSERT_TRUE(launch(l.app, flatpak, {"--x"}, l.settings));
  // The --env option has to stand before the package name, because whatever follows the name goes
  // to the app.
  EXPECT_EQ(l.started(), "run --env=TOVRIN_VERSIONS_FILE=" + (l.dir.path() / "pins/versions.json").string() +
                             " ai.brevant.Lumetto --x\n");

  fs::remove(l.marker);
  // Without a recorded package name one is built from the app: the lower-case ending matches
  // app.id, "lumetto", and not app.name.
  flatpak.package_name.reset();
  l.settings.pins.reset();
  ASSERT_TRUE(launch(l.app, flatpak, {}, l.settings));
  EXPECT_EQ(l.started(), "run ai.brevant.lumetto\n");
}

}  // namespace

}  // namespace launch_test
