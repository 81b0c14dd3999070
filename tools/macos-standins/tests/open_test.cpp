#include "harness.hpp"

#include "tools.hpp"

#include <gtest/gtest.h>
#include <tovrin_test_support/wait.hpp>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace open_test {

namespace fs = std::filesystem;
using standin_test::Tools;
using tovrin_test_support::read_file;
using tovrin_tool_paths::Tool;

namespace {

// Waits for what a detached program writes to a file in one go; what the file held last.
std::string wait_for(const fs::path& p) {
  return tovrin_test_support::wait_until([&] { return fs::exists(p) ? read_file(p) : std::string(); },
                                         [](const std::string& text) { return !text.empty(); })
      .last;
}

class StandinOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    // An opener that records its arguments, one per line, and fails for links to fail.example.
    const fs::path opener = tools.scratch() / "opener";
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << opened().string()
                          << "'; done\ncase \"$1\" in *fail.example*) exit 4;; esac\n";
    fs::permissions(opener, fs::perms::owner_all);
    tools.configure({{"opener", opener.string()}, {"applications_folders", {apps().string()}}});
  }
  fs::path opened() const { return tools.scratch() / "opened.txt"; }
  fs::path apps() const { return tools.scratch() / "Applications"; }

  // A bundle whose program writes its arguments to `out` and then runs `tail`.
  fs::path app(const std::string& name, const fs::path& out, const std::string& tail = "") const {
    const fs::path b = apps() / (name + ".app");
    standin_test::make_bundle(b, "ai.brevant." + name, name,
                              "#!/bin/sh\nprintf '%s|' \"$@\" > '" + out.string() + ".tmp'\nmv '" + out.string() +
                                  ".tmp' '" + out.string() + "'\n" + tail);
    return b;
  }

  Tools tools;
};

TEST_F(StandinOpen, HandsLinksAndFilesToTheOpenerAsOneArgument) {
  const fs::path doc = tools.scratch() / "a folder/read me; $(touch pwned).txt";
  fs::create_directories(doc.parent_path());
  std::ofstream(doc) << "x";
  struct Case {
    std::vector<std::string> args;
    std::string opened;
  } cases[] = {
      {{"https://example.com/a b?c=d&e=$(id)"}, "https://example.com/a b?c=d&e=$(id)\n"},
      {{"discord://invite/x"}, "discord://invite/x\n"},
      {{doc.string()}, doc.string() + "\n"},
      {{"-R", doc.string()}, doc.parent_path().string() + "\n"},
  };
  for (const auto& c : cases) {
    fs::remove(opened());
    const auto r = tools.run(Tool::Open, c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(opened()), c.opened);
  }
  EXPECT_FALSE(fs::exists(tools.dir() / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(StandinOpen, Failures) {
  const fs::path gone = tools.scratch() / "gone.txt";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{gone.string()}, "The file " + gone.string() + " does not exist.\n"},
      {{"-R", gone.string()}, "The file " + gone.string() + " does not exist.\n"},
      {{"https://fail.example/"},
       "No application knows how to open URL https://fail.example/ (" + (tools.scratch() / "opener").string() +
           " exited with status 4).\n"},
      {{"-a", "Nothing"}, "Unable to find application named 'Nothing'\n"},
      {{"-a"}, "open: option -a needs an application name\n"},
      {{"https://example.com", "--args", "x"}, "open: --args is only passed to an application\n"},
      {{"-W", "x"}, "open: unrecognized option `-W'\nUsage: open [-R] [-a application] [file ...] [--args arg ...]\n"},
  };
  for (const auto& c : cases) {
    const auto r = tools.run(Tool::Open, c.args);
    EXPECT_EQ(r.code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(read_file(opened()), "https://fail.example/\n");  // the only case that reached the opener

  tools.configure({{"opener", (tools.scratch() / "no-such-opener").string()}});
  const auto r = tools.run(Tool::Open, {"https://example.com"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.starts_with("No application knows how to open URL https://example.com")) << r.err;
}

TEST_F(StandinOpen, StartsAnAppBundleWithItsArguments) {
  const fs::path out = tools.scratch() / "args.txt";
  const fs::path b = app("Tovrin Notes", out);
  auto r = tools.run(Tool::Open, {b.string(), "--args", "--profile", "two words", ""});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(wait_for(out), "--profile|two words||");

  fs::remove(out);
  r = tools.run(Tool::Open, {b.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(wait_for(out), "|");
  EXPECT_FALSE(fs::exists(opened()));  // an app is started, not handed to the opener
}

TEST_F(StandinOpen, BundlesWithoutAUsableProgramAreRefused) {
  const fs::path out = tools.scratch() / "never.txt";
  const fs::path no_exe = app("Broken", out);
  fs::remove(no_exe / "Contents/MacOS/Broken");
  const fs::path escaping = app("Escaping", out);
  std::ofstream(escaping / "Contents/Info.plist")
      << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
         "<string>../../../../bin/sh</string></dict></plist>";
  for (const auto& b : {no_exe, escaping}) {
    const auto r = tools.run(Tool::Open, {b.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "The application " + b.string() + " cannot be opened because its executable is missing.\n");
  }
}

TEST_F(StandinOpen, OsascriptQuitsTheDesktopClientStartedByOpen) {
  const fs::path out = tools.scratch() / "client.txt";
  app("Claude", out, "exec sleep 30\n");
  const std::string script(tovrin_macos_standins::osascript::RESTART_SCRIPT);

  // Nothing running: the script ends at once.
  EXPECT_EQ(tools.run(Tool::Osascript, {"-e", script}).code, 0);

  ASSERT_EQ(tools.run(Tool::Open, {"-a", "Claude"}).code, 0);
  ASSERT_EQ(wait_for(out), "|");
  const auto state = nlohmann::json::parse(read_file(tools.dir() / "standins-state/apps.json"));
  ASSERT_EQ(state.size(), 1u);
  const pid_t pid = state[0]["pid"].get<pid_t>();
  EXPECT_EQ(::kill(pid, 0), 0);

  // A second open of a running app brings it forward instead of starting another.
  fs::remove(out);
  ASSERT_EQ(tools.run(Tool::Open, {"-a", "Claude"}).code, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(out));

  const auto r = tools.run(Tool::Osascript, {"-e", script});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(tools.calls().back(), (std::vector<std::string>{"osascript", "-e", script}));

  ASSERT_EQ(tools.run(Tool::Open, {"-a", "Claude"}).code, 0);
  EXPECT_EQ(wait_for(out), "|");
  EXPECT_EQ(tools.run(Tool::Osascript, {"-e", script}).code, 0);
}

TEST_F(StandinOpen, OsascriptRunsNoOtherScript) {
  const std::string script(tovrin_macos_standins::osascript::RESTART_SCRIPT);
  const std::vector<std::vector<std::string>> cases = {
      {"-e", "do shell script \"rm -rf ~\""},
      {"-e", script + "\n"},
      {"-e"},
      {script},
      {"-e", script, "-e", script},
  };
  for (const auto& args : cases) {
    const auto r = tools.run(Tool::Osascript, args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "osascript: the stand-in runs only the script that asks the desktop AI client to quit\n");
  }
}

}  // namespace

}  // namespace open_test
