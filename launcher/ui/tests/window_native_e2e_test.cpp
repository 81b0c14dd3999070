// The window object on the real back end, without a window: a temporary home, the apps found where
// the back end's detection puts them, and the macOS opener's stand-in. The options and the apps'
// order reach the back end once; launching an installed app starts it through the opener with its
// launch options split as a shell would, but without one.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include <gui/context.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_native/backend.hpp>
#include <palevo_launcher_native/install/launch.hpp>
#include <palevo_launcher_native/source/source.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>
#include <tovrin_tool_paths/tool_paths.hpp>
#include "support/settings_hand.hpp"

namespace window_native_e2e_test {

using launcher_ui_support::settings_of;

namespace {

namespace fs = std::filesystem;
namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace cmd = proto::commands;
namespace be = palevo_launcher_native::backend;
namespace src = palevo_launcher_native::source;

// The code host knows no releases; nothing here asks it.
class NoReleases final : public be::ReleaseSource {
 public:
  // The lookup arguments are ignored, so latest gives the same answer for every app and query.
  src::Answer latest(const core::release::ReleaseQuery&, bool) override { return none(); }
  std::expected<std::vector<core::release::Release>, src::Error> versions_within(const core::release::ReleaseQuery&,
                                                                                 std::int64_t) override {
    // An error rather than an empty vector, so a caller can tell that no list was to be had from a
    // list with nothing in it.
    return std::unexpected(src::Error(src::ErrorKind::NoList, "no releases listed"));
  }
  src::Answer chosen_within(const core::release::ReleaseQuery&, const proto::VersionTrack&, std::int64_t) override {
    return none();
  }
  std::optional<proto::LatestRelease> saved_choice(const core::release::ReleaseQuery&, const proto::VersionTrack&) override {
    return std::nullopt;
  }
  std::optional<proto::LatestRelease> cached(const core::release::ReleaseQuery&, bool) override { return std::nullopt; }
  std::optional<std::string> newest_tag(std::string_view) override { return std::nullopt; }
  std::optional<std::int64_t> rate_limited_until() override { return std::nullopt; }
  void save() override {}

 private:
  // Shared by latest and chosen_within: a successful answer whose content is that no release
  // exists, marked as coming from the API. The optional lookups above return nullopt instead.
  static src::Answer none() {
    return {proto::LatestRelease{proto::LatestRelease::NoRelease{}}, src::AnswerOrigin::Api};
  }
};

// The real back end, with the commands that reached it counted on the way.
class Counted final : public proto::Backend {
 public:
  // Takes sole ownership. The forwarding methods dereference inner_ unchecked, so it must not be
  // null.
  explicit Counted(std::unique_ptr<be::NativeBackend> inner) : inner_(std::move(inner)) {}
  // Gives the test the concrete back end, for calls such as options() that this wrapper does not
  // forward.
  be::NativeBackend& inner() { return *inner_; }

  // Copies out the commands of type C in the order they were sent. A Command is a variant, so
  // get_if gives null for the other kinds and they are skipped. Returning copies keeps the result
  // valid after the lock is released, even if more commands arrive.
  template <class C>
  std::vector<C> sent_of() {
    std::lock_guard lock(mutex_);
    std::vector<C> out;
    for (const auto& c : sent_) {
      if (const auto* x = std::get_if<C>(&c)) out.push_back(*x);
    }
    return out;
  }

  bool has_active_jobs() override { return inner_->has_active_jobs(); }
  // Not forwarded: the window gets no second back end through this one, whose commands would go
  // past the record kept here.
  std::unique_ptr<proto::Backend> nightly_context() override { return nullptr; }
  bool nightly_available() override { return inner_->nightly_available(); }
  void send(proto::Command command) override {
    {
      // The copy is recorded first because the command is moved away below. The inner block ends
      // the lock before forwarding, so the real back end never runs with mutex_ held, and a call
      // back into send or sent_of could not deadlock on it.
      std::lock_guard lock(mutex_);
      sent_.push_back(command);
    }
    inner_->send(std::move(command));
  }
  std::vector<proto::Event> poll() override { return inner_->poll(); }
  std::optional<core::platform::PackageKind> launcher_kind() override { return inner_->launcher_kind(); }
  proto::Capabilities capabilities() override { return inner_->capabilities(); }
  std::optional<core::platform::Platform> platform() override { return inner_->platform(); }
  std::optional<std::pair<core::platform::PackageKind, std::uint64_t>> download_size(std::string_view app) override {
    return inner_->download_size(app);
  }
  std::int64_t now() override { return inner_->now(); }

 private:
  std::unique_ptr<be::NativeBackend> inner_;
  // Guards sent_ alone; the forwarded calls do not take it.
  std::mutex mutex_;
  std::vector<proto::Command> sent_;
};

TEST(WindowOnNativeBackend, OptionsAndOrderReachItOnceAndALaunchGoesThroughTheOpener) {
  tovrin_test_support::TempDir dir;
  // Set before the back end is built. Locals are destroyed in reverse order, so dir outlives this
  // override, the back end and the window.
  const tovrin_test_support::ScopedEnv home("HOME", (dir.path() / "home").string());
  fs::create_directories(dir.path() / "home");

  // An installed Lumetto whose program writes down how it was started.
  const fs::path bundle = dir.path() / "Applications/Lumetto.app";
  const fs::path marker = dir.path() / "started.txt";
  // CFBundleExecutable names the file inside Contents/MacOS, so it has to match the script written
  // next.
  dir.write("Applications/Lumetto.app/Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleExecutable</key><string>Lumetto</string></dict></plist>\n");
  // The script prints its arguments one per line into a .tmp file and then renames it. Both names
  // are in one directory, so the marker appears with its full content and a reader that waits for
  // it to exist cannot see half a file.
  dir.write("Applications/Lumetto.app/Contents/MacOS/Lumetto",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.string() + ".tmp' && mv '" + marker.string() + ".tmp' '" +
                marker.string() + "'\n");
  // The script is started as a program, so it needs the execute bit as well as its content.
  fs::permissions(bundle / "Contents/MacOS/Lumetto", fs::perms::owner_all);
  fs::create_directories(dir.path() / "tools");
  fs::create_symlink(tovrin_test_support::test_path("macos-standin"), dir.path() / "tools/open");
  dir.write("tools/standins.json", R"({"state_folder": "state"})");
  const auto tools = tovrin_tool_paths::ToolPaths::standins(dir.path() / "tools");

  be::Settings settings;
  settings.paths = {dir.path() / "data", dir.path() / "cache"};
  settings.source = std::make_shared<NoReleases>();
  settings.platform = {core::platform::Os::MacOs, core::platform::Arch::Arm64};
  // Does nothing when called, so the test loads no hosted catalog; the loopback URL below keeps a
  // stray request on this machine.
  settings.load_hosted_catalog = [](const auto&, const auto*) {};
  settings.catalog_url = "http://127.0.0.1:9/launcher-catalog.toml";
  settings.tools = tools;
  // Reports Lumetto as an app bundle and every other app as not installed, whatever is on the
  // machine. It captures bundle by reference, which works because bundle is declared before the
  // back end and so outlives it.
  settings.detect = [&](const core::catalog::TovrinApp& app, const palevo_launcher_native::manifest::Manifest&) {
    std::optional<core::status::Installed> found;
    if (app.id == "lumetto") {
      found.emplace();
      found->location = bundle.string();
      found->origin = core::status::Origin::AppBundle;
    }
    return found;
  };
  // Runs the real launch function with only the tools replaced. The tools are captured by value,
  // so the callback does not depend on the local variable.
  settings.actions.launch = [tools](const core::catalog::TovrinApp& app, const core::status::Installed& installed,
                                    const std::vector<std::string>& args) {
    palevo_launcher_native::install::LaunchSettings launch;
    launch.tools = tools;
    return palevo_launcher_native::install::launch(app, installed, args, launch);
  };
  // The settings are moved from here and must not be read afterwards.
  auto native = std::make_unique<be::NativeBackend>(std::move(settings));
  // Called on the back end itself before it is wrapped; the outcome arrives later as Detected
  // events from poll.
  native->detect_all();
  auto counted = std::make_unique<Counted>(std::move(native));
  // Taken before the window receives ownership. Moving the unique_ptr does not move the object, so
  // the reference holds for as long as the window keeps its back end.
  Counted& backend = *counted;

  // Detection finishes before the launch, as it would after the first frames.
  bool detected = false;
  // The flag lives outside the lambda because the event may come in one poll and be absent from
  // the next. Detected also reports apps that were not found, hence the has_value check.
  ASSERT_TRUE(tovrin_test_support::wait_until(
      [&] {
        for (const auto& e : backend.poll()) {
          if (const auto* d = std::get_if<proto::events::Detected>(&e); d != nullptr && d->app == "lumetto")
            detected = d->installed.has_value();
        }
        return detected;
      },
      [](bool d) { return d; }));

  gui::Context ctx;
  palevo_launcher_ui::app::Seams seams;
  // The language and font checks are fixed, so the result does not depend on the machine's setup.
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return true; };
  palevo_launcher_ui::settings::Settings stored;
  // Mixes both quote styles. Splitting at spaces alone would give five pieces; splitting with
  // quotes honoured gives three: --open, two words, and more.
  stored.launch_flags["lumetto"] = "--open 'two words' \"and more\"";
  palevo_launcher_ui::app::LauncherUi ui(ctx, std::move(counted), stored, seams);

  // Called twice with the same inputs: the first call sends both commands, the second must send
  // neither.
  palevo_launcher_ui::app::configure(ui.apps(), settings_of(ui), ui.view(), ui.reports(), ui.backend());
  palevo_launcher_ui::app::configure(ui.apps(), settings_of(ui), ui.view(), ui.reports(), ui.backend());
  ASSERT_EQ(backend.sent_of<cmd::Configure>().size(), 1U);
  ASSERT_EQ(backend.sent_of<cmd::SetDownloadOrder>().size(), 1U);
  // The order sent must be the one the window shows, so it is compared with visible_ids for the
  // same settings and view.
  EXPECT_EQ(backend.sent_of<cmd::SetDownloadOrder>()[0].apps,
            palevo_launcher_ui::app::visible_ids(ui.apps(), settings_of(ui), ui.view()));
  // The back end took the options.
  EXPECT_EQ(backend.inner().options(), palevo_launcher_ui::app::backend_options(settings_of(ui)));

  // The launch is asked for between the start of an actions frame and the flush, and the Launch
  // command is looked for only after the flush.
  ui.begin_actions_frame(1);
  ui.launch_app("lumetto");
  ui.flush_actions();
  const auto launched = backend.sent_of<cmd::Launch>();
  ASSERT_EQ(launched.size(), 1U);
  EXPECT_EQ(launched[0].args, (std::vector<std::string>{"--open", "two words", "and more"}));
  // The app runs as a separate process, so the command having been sent does not mean the script
  // has finished; the marker's existence does.
  ASSERT_TRUE(tovrin_test_support::wait_until([&] { return fs::exists(marker); }, [](bool e) { return e; }))
      << "the opener never started the app";
  // Three lines for three arguments: the spaces inside the quotes survived the trip through the
  // opener, and no quote characters were left.
  EXPECT_EQ(tovrin_test_support::read_file(marker), "--open\ntwo words\nand more\n");
  // The stored settings held no launch count, so this one launch takes it from absent to 1.
  EXPECT_EQ(ui.settings().launches.at("lumetto"), 1U);
}

}  // namespace

}  // namespace window_native_e2e_test
