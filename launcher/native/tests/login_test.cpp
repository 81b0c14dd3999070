/*
 * Checks starting at login in its two forms, a macOS LaunchAgent property list and an XDG
 * autostart entry. The command line is worked out from the program's path, written in either
 * format, and read back by an independent parser (Python's plistlib, or GLib in exec_of) to show
 * that each argument survives the quoting. The later tests switch both forms on and off in a
 * temporary home, on whatever system they run, and look at the files. HOME, XDG_CONFIG_HOME and
 * APPIMAGE decide the paths, so they are overridden only for a scope.
 */
#include "palevo_launcher_native/host/login.hpp"

#include <glib.h>

#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "palevo_launcher_native/host/paths.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace login_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native::login;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempHome;

namespace {

using Args = std::vector<std::string>;

TEST(Login, ProgramArgumentsFindTheEnclosingBundle) {
  struct Case {
    fs::path program;
    Args expected;
  };
  // The nearest enclosing folder named like a bundle wins, so /Outer.app/Inner.app/launcher opens
  // Inner.app. The match needs a stem before ".app" and is case-sensitive: ".app" and "Loud.APP"
  // leave the program to be run directly. A byte that isn't UTF-8 becomes the replacement
  // character, EF BF BD.
  const Case cases[] = {
      {"/Applications/Palevo Launcher.app/Contents/MacOS/palevo-launcher",
       {"/usr/bin/open", "-a", "/Applications/Palevo Launcher.app", "--args", "--hidden"}},
      {"/opt/palevo/palevo-launcher", {"/opt/palevo/palevo-launcher", "--hidden"}},
      {"/opt/.app/bin/launcher", {"/opt/.app/bin/launcher", "--hidden"}},
      {"/opt/Loud.APP/bin/launcher", {"/opt/Loud.APP/bin/launcher", "--hidden"}},
      {"/Outer.app/Inner.app/launcher", {"/usr/bin/open", "-a", "/Outer.app/Inner.app", "--args", "--hidden"}},
      {"/opt/Bad\xff.app/x", {"/usr/bin/open", "-a", "/opt/Bad\xEF\xBF\xBD.app", "--args", "--hidden"}},
      {"launcher", {"launcher", "--hidden"}},
  };
  for (const auto& c : cases) EXPECT_EQ(program_arguments(c.program), c.expected) << c.program;
}

TEST(Login, PropertyListIsExactAndPythonReadsIt) {
  // The characters &, < and > must be escaped in XML text, while double quotes may stay as they
  // are.
  const Args args = {"/usr/bin/open", "-a", "/Apps/R&D <Tools>.app", "--args", "--hidden \"q\""};
  const auto text = plist_text(args);
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n<dict>\n"
            "  <key>Label</key>\n  <string>ai.brevant.palevo-launcher</string>\n"
            "  <key>ProgramArguments</key>\n  <array>\n"
            "    <string>/usr/bin/open</string>\n    <string>-a</string>\n"
            "    <string>/Apps/R&amp;D &lt;Tools&gt;.app</string>\n"
            "    <string>--args</string>\n    <string>--hidden \"q\"</string>\n"
            "  </array>\n  <key>RunAtLoad</key>\n  <true/>\n</dict>\n</plist>\n");

  tovrin_test_support::TempDir dir;
  const auto file = dir / "agent.plist";
  ASSERT_TRUE(palevo_launcher_native::paths::write_atomic(file, text));
  // The exact comparison above fixes the layout; a second reader shows that the text is also a
  // valid property list with the same values.
  auto out = palevo_launcher_native::process::run(
      "python3",
      {"-c",
       "import json,plistlib,sys\n"
       "d=plistlib.load(open(sys.argv[1],'rb'))\n"
       "print(json.dumps([d['Label'], d['ProgramArguments'], d['RunAtLoad']]))",
       file.string()},
      std::chrono::seconds(30));
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(nlohmann::json::parse(*out), nlohmann::json({"ai.brevant.palevo-launcher", args, true}));
}

// What a desktop reads back: the key file's string, the Exec quoting, then the field codes.
Args exec_of(const std::string& entry) {
  // Stays empty if the file doesn't parse, the key is missing or the quoting is broken, so a bad
  // entry fails the caller's comparison.
  Args out;
  GKeyFile* file = g_key_file_new();
  if (g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    gchar** argv = nullptr;
    // GLib splits and unquotes like a shell but expands nothing, so $HOME and backquotes come
    // through as plain text.
    if (exec != nullptr && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
      for (gchar** a = argv; *a != nullptr; ++a) {
        // A copy, as g_strfreev releases the original. The search below resumes after the percent
        // sign it kept, so "%%%%" becomes "%%" and not "%".
        std::string arg = *a;
        // The field-code layer: "%%" is a literal "%".
        for (auto at = arg.find("%%"); at != std::string::npos; at = arg.find("%%", at + 1)) arg.erase(at, 1);
        out.push_back(std::move(arg));
      }
      g_strfreev(argv);
    }
    g_free(exec);
  }
  g_key_file_free(file);
  return out;
}

TEST(Login, AutostartEntryQuotesEveryArgument) {
  // The second program path holds what the layers treat specially: spaces, double quotes, a dollar
  // sign, backquotes, a backslash and a percent sign. Its "\\n" is a backslash and an n, which
  // would turn into a line break if one escape were missed.
  const Args tricky[] = {
      {"/opt/palevo/palevo-launcher", "--hidden"},
      {"/home/u/My Apps/Palevo \"L\" $HOME `x` \\n 100%.AppImage", "--hidden"},
  };
  for (const auto& args : tricky) {
    const auto entry = desktop_entry_text(args);
    EXPECT_EQ(exec_of(entry), args) << entry;
  }
  // exec_of leaves a lone "%" alone, so the round trip would pass without the doubling. This looks
  // for it directly.
  EXPECT_NE(desktop_entry_text(tricky[1]).find("100%%"), std::string::npos);
}

TEST(Login, SwitchingOnAndOffInBothForms) {
  TempHome home;
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  // The path to start at login is taken from APPIMAGE when it is set, as the contents checked
  // below show.
  ScopedEnv appimage("APPIMAGE", "/home/u/Palevo Launcher.AppImage");
  EXPECT_EQ(agent(Form::LaunchAgent), home.path() / "Library/LaunchAgents/ai.brevant.palevo-launcher.plist");
  EXPECT_EQ(agent(Form::XdgAutostart), home.path() / ".config/autostart/ai.brevant.palevo-launcher.desktop");

  for (auto form : {Form::LaunchAgent, Form::XdgAutostart}) {
    EXPECT_FALSE(is_enabled(form));
    EXPECT_TRUE(set_enabled(false, form)) << "turning off what is off succeeds";
    ASSERT_TRUE(set_enabled(true, form));
    EXPECT_TRUE(is_enabled(form));
    ASSERT_TRUE(set_enabled(true, form)) << "a second switch-on replaces the file";
    ASSERT_TRUE(set_enabled(false, form));
    EXPECT_FALSE(is_enabled(form));
  }
  // The loop left both forms off, so the files read here are new ones.
  ASSERT_TRUE(set_enabled(true, Form::LaunchAgent));
  EXPECT_EQ(read_file(*agent(Form::LaunchAgent)), plist_text({"/home/u/Palevo Launcher.AppImage", "--hidden"}));
  ASSERT_TRUE(set_enabled(true, Form::XdgAutostart));
  // Compared after decoding, since what counts is the arguments a desktop ends up with.
  EXPECT_EQ(exec_of(read_file(*agent(Form::XdgAutostart))), (Args{"/home/u/Palevo Launcher.AppImage", "--hidden"}));

  // A second override of the same variable: the guards are destroyed in reverse order, so the
  // first one restores the outside value last.
  ScopedEnv elsewhere("XDG_CONFIG_HOME", (home.path() / "cfg").string());
  EXPECT_EQ(agent(Form::XdgAutostart), home.path() / "cfg/autostart/ai.brevant.palevo-launcher.desktop");
}

TEST(Login, FailuresAreReported) {
  {
    // The inner block ends these overrides before TempHome sets up its own home. Both variables
    // are cleared because the autostart form needs the home only when XDG_CONFIG_HOME is absent.
    ScopedEnv no_home("HOME", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(agent(Form::LaunchAgent).error().text, "no home folder");
    EXPECT_EQ(set_enabled(true, Form::LaunchAgent).error().text, "no home folder");
    EXPECT_EQ(set_enabled(false, Form::XdgAutostart).error().text, "no home folder");
    // A plain yes or no has no place for an error, so without a home the answer is simply no.
    EXPECT_FALSE(is_enabled(Form::LaunchAgent));
  }
  TempHome home;
  // Something that cannot simply be removed in the agent's place.
  const auto path = *agent(Form::LaunchAgent);
  // A folder with something in it can't be removed like a file. It still counts as enabled,
  // because something exists at the path.
  fs::create_directories(path / "inside");
  EXPECT_TRUE(is_enabled(Form::LaunchAgent));
  auto off = set_enabled(false, Form::LaunchAgent);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().kind, ErrorKind::Remove);
  // Only the start is compared, since the reason in parentheses is the system's and differs
  // between platforms.
  EXPECT_EQ(off.error().message().rfind("couldn't remove " + path.string() + " (", 0), 0u) << off.error();
}

}  // namespace

}  // namespace login_test
