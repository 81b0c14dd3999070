// The install road as a person drives it through the real launcher's window, against a code host
// on loopback whose request budget is spent: the check falls back to the release pages, the
// window offers the update and its action installs it. And a screen reader walking every page and
// dialog hears each control by role and name, and each text field with its text.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <palevo_launcher_core/release.hpp>
#include <palevo_launcher_native/manifest/manifest.hpp>
#include <palevo_launcher_native/net/http.hpp>
#include <palevo_launcher_native/source/source.hpp>
#include <palevo_launcher_ui/settings.hpp>
#include <palevo_launcher_ui/settings_record.hpp>

#include "code_host_peer.hpp"
#include "program_fixture.hpp"
#include "settings_file.hpp"

namespace install_road_e2e_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using program_fixture::Controls;
using tovrin_test_support::eventually;
using program_fixture::exit_code;
using program_fixture::Place;

constexpr const char* REPO = "wendmoor/lumetto";
constexpr const char* TAG = "v1.1.0";
constexpr const char* IMAGE = "lumetto-1.1.0-macos-universal.dmg";
constexpr const char* TEAM = "W7DM2PLV4K";  // the suite's signing team

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string plist(const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>ai.brevant.lumetto</string>"
         "<key>CFBundleExecutable</key><string>Lumetto</string>"
         "<key>CFBundleShortVersionString</key><string>" +
         version + "</string></dict></plist>\n";
}

// The code host's download site, answering for github.com on loopback with a certificate from
// the test's authority. Its answers carry their length, as the real site's do, and honour a range.
// A held file's answer stops halfway until the hold is let go, and then breaks off.
struct DownloadSite {
  tovrin_test_support::TempDir dir;
  std::unique_ptr<http_peers::Server> server;
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::string> files;  // name → bytes
  std::vector<std::string> requested;
  std::vector<std::string> ranges;  // each request's Range header, empty where it had none
  std::string held;                 // the file whose answer is held halfway, while `holding`
  bool holding = false;
  bool halfway = false;  // the held answer sent its first half

  explicit DownloadSite(const http_peers::TestCa& ca) {
    const std::string script =
        "cd '" + dir.path().string() + "' && printf 'subjectAltName=DNS:github.com\\n' > ext.cnf && "
        "openssl req -newkey rsa:2048 -nodes -keyout host.key -out host.csr -subj /CN=github.com >/dev/null 2>&1 && "
        "openssl x509 -req -in host.csr -CA '" + ca.ca_cert.string() + "' -CAkey '" + (ca.dir / "ca.key").string() +
        "' -CAcreateserial -out host.pem -days 2 -extfile ext.cnf >/dev/null 2>&1";
    EXPECT_EQ(std::system(script.c_str()), 0);
    server = std::make_unique<http_peers::Server>(dir / "host.pem", dir / "host.key");
    (*server)->Get(R"(/wendmoor/[a-z-]+/releases/download/([^/]+)/([^/]+))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                     std::lock_guard lock(mutex);
                     requested.push_back(req.matches[2]);
                     ranges.push_back(req.get_header_value("Range"));
                     const auto it = files.find(req.matches[2]);
                     if (it == files.end()) {
                       res.status = 404;
                       return;
                     }
                     if (!holding || held != it->first) {
                       res.set_content(it->second, "application/octet-stream");
                       return;
                     }
                     res.set_content_provider(
                         it->second.size(), "application/octet-stream",
                         [this, body = it->second](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                           const std::size_t half = body.size() / 2;
                           if (offset < half) return sink.write(body.data() + offset, half - offset);
                           std::unique_lock lock(mutex);
                           halfway = true;
                           changed.notify_all();
                           changed.wait(lock, [this] { return !holding; });
                           return false;
                         });
                   });
    server->start();
  }
  ~DownloadSite() {
    let_go();
    server.reset();
  }
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex);
    return requested;
  }
  void hold(const std::string& name) {
    std::lock_guard lock(mutex);
    held = name;
    holding = true;
  }
  // Whether the held answer reached its half within `limit`.
  bool reached_half(std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [this] { return halfway; });
  }
  void let_go() {
    {
      std::lock_guard lock(mutex);
      holding = false;
    }
    changed.notify_all();
  }
};

class InstallRoad : public program_fixture::Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ASSERT_TRUE(ca_.ok);
    mac_ = true;
    api_origin_ = host_.origin();
    ca_file_ = ca_.ca_cert.string();
    switches_ = {"--tools", tools().string(), "--connect-to",
                 fmt::format("github.com:443:127.0.0.1:{}", site_.server->port())};
    make_tools();
    // The code host's API answers every request with its rate limit: the launcher's checks read
    // the newest release from the release pages, which list no asset sizes.
    std::lock_guard lock(host_.mutex);
    host_.remaining = 0;
    host_.reset_at = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch() + 1h)
                         .count();
  }

  fs::path tools() const { return dir_ / "tools"; }
  fs::path bundle() const { return dir_ / "home/Applications/Lumetto.app"; }

  void kit(const std::vector<std::string>& args) {
    std::string command = tovrin_test_support::test_path("macos-standin-kit").string();
    for (const auto& a : args) command += " '" + a + "'";
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
  }

  // The stand-ins in a folder of the test's own, trusting the suite's signer and notary.
  void make_tools() {
    fs::create_directories(tools());
    for (const char* name : {"hdiutil", "ditto", "codesign", "spctl", "open"})
      fs::create_symlink(tovrin_test_support::test_path("macos-standin"), tools() / name);
    kit({"keygen", (tools() / "signer.key").string()});
    kit({"keygen", (tools() / "notary.key").string()});
    const nlohmann::json trust = {
        {"signers",
         {{{"name", "publisher"},
           {"public_key", trimmed(tovrin_test_support::read_file(tools() / "signer.key.pub"))},
           {"team", TEAM},
           {"anchor", "apple generic"},
           {"leaf_fields", {"1.2.840.113635.100.6.1.13"}},
           {"intermediate_fields", {"1.2.840.113635.100.6.2.6"}}}}},
        {"notaries",
         {{{"name", "notary"}, {"public_key", trimmed(tovrin_test_support::read_file(tools() / "notary.key.pub"))}}}}};
    std::ofstream(tools() / "trust.json") << trust.dump();
    std::ofstream(tools() / "standins.json") << R"({"trust_file": "trust.json", "state_folder": "state"})";
  }

  // Publishes Lumetto 1.1.0 as a signed, notarized disk image with its checksum list; the API
  // would list it too, but only the release pages are read. `padding` bytes of noise in the bundle
  // make an image whose download takes more than one read.
  void publish(std::size_t padding = 0) {
    const fs::path tree = dir_ / "tree";
    const fs::path app = tree / "Lumetto.app";
    fs::create_directories(app / "Contents/MacOS");
    std::ofstream(app / "Contents/Info.plist") << plist("1.1.0");
    if (padding > 0) {
      fs::create_directories(app / "Contents/Resources");
      std::string noise(padding, '\0');
      std::uint64_t x = 0x9E3779B97F4A7C15ULL;
      for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
      }
      std::ofstream(app / "Contents/Resources/noise.bin", std::ios::binary) << noise;
    }
    std::ofstream(app / "Contents/MacOS/Lumetto") << "#!/bin/sh\nexit 0\n";
    fs::permissions(app / "Contents/MacOS/Lumetto", fs::perms::owner_all);
    kit({"sign", "--key", (tools() / "signer.key").string(), "--signer", "publisher", app.string()});
    kit({"notarize", "--key", (tools() / "notary.key").string(), "--notary", "notary", app.string()});
    const fs::path image = dir_ / IMAGE;
    kit({"make-image", tree.string(), image.string()});
    const std::string digest = palevo_launcher_native::http::sha256_file(image).value();
    {
      std::lock_guard lock(site_.mutex);
      site_.files[IMAGE] = tovrin_test_support::read_file(image);
    }
    std::lock_guard lock(host_.mutex);
    host_.repos[REPO].releases = {code_host_peer::release(REPO, TAG)};
    host_.repos[REPO].sums[TAG] = fmt::format("{}  {}\n", digest, IMAGE);
  }

  // Lumetto 1.0.0 in the account's Applications folder, in a home with a Trash folder or without.
  void install_old(bool trash = true) {
    fs::create_directories(bundle() / "Contents/MacOS");
    if (trash) fs::create_directories(dir_ / "home/.Trash");
    std::ofstream(bundle() / "Contents/Info.plist") << plist("1.0.0");
  }

  std::string installed_version() {
    std::error_code ec;
    if (!fs::exists(bundle() / "Contents/Info.plist", ec)) return "";
    const std::string text = tovrin_test_support::read_file(bundle() / "Contents/Info.plist");
    const auto at = text.find("<key>CFBundleShortVersionString</key><string>");
    if (at == std::string::npos) return "";
    const auto from = at + 45;
    return text.substr(from, text.find('<', from) - from);
  }

  // The screen once a frame drawn since the input sent is on it, kept for a person to look at.
  void shot(Controls& controls, const std::string& name) {
    EXPECT_TRUE(drawn(controls)) << controls.log();
    const auto folder = tovrin_test_support::test_path("binary_dir") / "install-road-screenshots";
    fs::create_directories(folder);
    tool({"import", "-window", "root", (folder / (name + ".png")).string()});
  }

  http_peers::TestCa ca_;
  code_host_peer::CodeHost host_{ca_};
  DownloadSite site_{ca_};
};

// The first check after a start runs out of API requests and reads the release pages: the window
// offers the update, and pressing it downloads the image bounded by the answer's own length,
// checks it against the published digest and installs 1.1.0.
TEST_F(InstallRoad, AnUpdateFoundThroughTheReleasePagesIsInstalledFromTheWindow) {
  publish();
  install_old();
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto update = controls.settled("Update to 1.1.0", 60s);
  ASSERT_TRUE(update) << controls.log();
  shot(controls, "update-offered");
  ASSERT_TRUE(click(*update));
  const bool updated = controls.until([&] { return installed_version() == "1.1.0"; }, 90s);
  shot(controls, "updated");
  EXPECT_TRUE(updated) << controls.log();
  // The API was asked and refused; the release pages and the download site answered.
  EXPECT_GE(host_.requests_to("/repos/"), 1U);
  EXPECT_GE(host_.requests_to(std::string("/") + REPO + "/releases/latest"), 1U);
  EXPECT_GE(host_.requests_to(fmt::format("/{}/releases/download/{}/SHA256SUMS.txt", REPO, TAG)), 1U);
  EXPECT_EQ(site_.seen(), std::vector<std::string>{IMAGE});
  // Nothing of the download is left behind once the job has finished (the bundle can be in place
  // a moment before the job removes its download).
  const fs::path downloads = dir_ / "cache/downloads";
  EXPECT_TRUE(eventually([&] { return !fs::exists(downloads) || fs::is_empty(downloads); }, 10s));
  EXPECT_TRUE(quit_from_tray());
  EXPECT_EQ(exit_code(child.wait()), 0);
}

// Lumetto's list was fetched at 1.0.0, a check with the budget spent found 1.1.0 through the release
// pages, and the person went back to 1.0.0, which pins it: the launcher starts again within the list's
// age. Under the pin the back end reports the pinned release, yet the card says 1.1.0 is out and
// "Choose version" offers it as the latest release, the pinned 1.0.0 beside it.
TEST_F(InstallRoad, AfterGoingBackTheVersionListStillOffersTheReleaseFound) {
  namespace release = palevo_launcher_core::release;
  publish();
  install_old();
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string sums;
  {
    std::lock_guard lock(host_.mutex);
    sums = host_.repos[REPO].sums[TAG];
  }
  release::Release listed;
  listed.tag = "v1.0.0";
  listed.version = palevo_launcher_core::version::parse("1.0.0");
  listed.name = "v1.0.0";
  listed.published_at = 1'740'823'872;
  listed.assets.push_back({"lumetto-1.0.0-macos-universal.dmg", 4'194'304,
                           std::string(code_host_peer::CodeHost::WEB_ROOT) + REPO +
                               "/releases/download/v1.0.0/lumetto-1.0.0-macos-universal.dmg",
                           std::string(64, 'a')});
  palevo_launcher_native::source::CacheFile cache;
  cache.entries[REPO] = {release::release_from_sums(REPO, TAG, release::parse_sha256sums(sums)), std::nullopt, now,
                         false};
  cache.versions[REPO] = {now, {listed}};
  fs::create_directories(dir_ / "cache");
  std::ofstream(dir_ / "cache/releases.json") << palevo_launcher_native::source::encode(cache).value();
  palevo_launcher_app::settings_file::RonFile file;
  palevo_launcher_ui::settings::Settings stored;
  stored.versions.insert_or_assign("lumetto", palevo_launcher_core::protocol::Pinned{"v1.0.0"});
  palevo_launcher_ui::settings::write_to(file, stored);
  ASSERT_TRUE(file.write(dir_ / "data/app.ron"));

  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_TRUE(controls.settled("v1.0.0 · latest 1.1.0", 60s)) << controls.log();
  for (const char* name : {"More actions for Lumetto", "Choose version", "ComboBox:Version"}) {
    const auto place = controls.settled(name);
    ASSERT_TRUE(place) << name << "\n" << controls.log();
    ASSERT_TRUE(click(*place)) << name;
  }
  EXPECT_TRUE(controls.settled("v1.1.0 (latest release)")) << controls.log();
  EXPECT_TRUE(controls.settled("v1.0.0")) << controls.log();
  EXPECT_FALSE(controls.last("v1.0.0 (latest release)")) << controls.log();
  // The list asked again still puts the card behind 1.1.0.
  EXPECT_TRUE(controls.settled("v1.0.0 · latest 1.1.0")) << controls.log();
  shot(controls, "version-list-after-going-back");
  EXPECT_TRUE(quit_from_tray());
  EXPECT_EQ(exit_code(child.wait()), 0);
}

// The X server ends while an update's download is halfway, the site holding the rest: the
// launcher leaves with exit 0 through its ordinary shutdown. The next start finds the old copy as
// it was, the install record as it was, nothing half installed beside it, and the update paused;
// Resume takes up the download where it stopped and installs 1.1.0.
TEST_F(InstallRoad, ADisplayLostDuringAnUpdateLosesNothingAndTheNextStartFinishesIt) {
  publish(2 << 20);
  install_old();
  // What an earlier install recorded.
  palevo_launcher_native::manifest::Manifest earlier;
  earlier.apps["lumetto"] = {"1.0.0", palevo_launcher_native::manifest::PackageKind::Dmg, bundle(), 1700000000, {},
                             false};
  ASSERT_TRUE(earlier.save(dir_ / "data/installed.json"));
  const auto recorded = [&] {
    return palevo_launcher_native::manifest::parse(tovrin_test_support::read_file(dir_ / "data/installed.json"));
  };
  const auto applications = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "home/Applications")) names.insert(entry.path().filename());
    return names;
  };
  const fs::path downloads = dir_ / "cache/downloads";
  const auto downloaded = [&] {
    std::uintmax_t bytes = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(downloads, ec))
      if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
  };
  std::size_t image_size = 0;
  {
    std::lock_guard lock(site_.mutex);
    image_size = site_.files[IMAGE].size();
  }
  site_.hold(IMAGE);

  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto update = controls.settled("Update to 1.1.0", 60s);
  ASSERT_TRUE(update) << controls.log();
  ASSERT_TRUE(click(*update));
  ASSERT_TRUE(site_.reached_half(90s)) << controls.log();
  // The half the site sent is on the launcher's side before the display goes.
  ASSERT_TRUE(controls.until([&] { return downloaded() >= image_size / 2; }))
      << downloaded() << " of " << image_size << " bytes\n"
      << controls.log();

  xvfb_.reset();
  const std::string last = rest(child);
  ::kill(pids_.back(), SIGKILL);
  EXPECT_EQ(exit_code(child.wait()), 0) << controls.log() << last;
  EXPECT_NE(last.find("the connection to the display"), std::string::npos) << last;
  site_.let_go();

  // Nothing of the update reached the old copy or its record; a part of the download may wait.
  EXPECT_EQ(installed_version(), "1.0.0");
  EXPECT_EQ(applications(), std::set<std::string>{"Lumetto.app"});
  const auto kept = recorded();
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(kept->apps, earlier.apps);
  const std::uintmax_t part = downloaded();
  EXPECT_LE(part, image_size / 2);

  ASSERT_NO_FATAL_FAILURE(new_display());
  auto& again = open_launcher();
  Controls next(again, sent_, &reading_);
  // The part left behind shows as a paused update, which Resume takes up from where it stopped.
  const auto offered = next.settled(part > 0 ? "Resume" : "Update to 1.1.0", 60s);
  ASSERT_TRUE(offered) << next.log();
  if (part > 0) {
    EXPECT_TRUE(next.last("Update paused")) << next.log();
  }
  ASSERT_TRUE(click(*offered));
  const bool updated = next.until([&] { return installed_version() == "1.1.0"; }, 90s);
  EXPECT_TRUE(updated) << next.log();
  // A part left behind is taken up from its end, not fetched again whole.
  if (part > 0) {
    std::lock_guard lock(site_.mutex);
    EXPECT_EQ(site_.ranges.back(), fmt::format("bytes={}-", part)) << testing::PrintToString(site_.ranges);
  }
  EXPECT_TRUE(eventually(
      [&] {
        const auto now = recorded();
        return now && now->apps.contains("lumetto") && now->apps.at("lumetto").version == "1.1.0" &&
               now->releases.empty();
      },
      10s))
      << tovrin_test_support::read_file(dir_ / "data/installed.json");
  EXPECT_TRUE(eventually([&] { return !fs::exists(downloads) || fs::is_empty(downloads); }, 10s));
  EXPECT_EQ(applications(), std::set<std::string>{"Lumetto.app"});
  EXPECT_TRUE(quit_from_tray());
  EXPECT_EQ(exit_code(again.wait()), 0);
}

// A screen reader walks the apps page and every dialog a person reaches from it: each control has
// a role and a name, and each text field is an entry named by its caption with its text.
TEST_F(InstallRoad, EveryPageAndDialogNamesItsControls) {
  publish();
  install_old();
  {
    // Nodric is not installed: its Install opens the install-folder dialog.
    std::lock_guard lock(host_.mutex);
    host_.repos["wendmoor/nodric"].releases = {code_host_peer::release("wendmoor/nodric", "v2.0.0")};
    host_.repos["wendmoor/nodric"].sums["v2.0.0"] =
        std::string(64, 'a') + "  nodric-2.0.0-macos-universal.dmg\n";
  }
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  // Not maximized, the window draws its own frame with its edge bands.
  ASSERT_TRUE(controls.settled("Button:Maximize")) << controls.log();
  std::string walked = walk("Postiva details");
  EXPECT_EQ(faults(walked), "") << "the apps page in a window of its own size";

  // Maximized: every card's actions are clear of the footer.
  maximize(controls);
  shot(controls, "apps-page");

  walked = walk("Postiva details");
  EXPECT_EQ(faults(walked), "") << "the apps page";
  EXPECT_NE(walked.find("entry\tSearch apps\t\t"), std::string::npos) << walked;
  EXPECT_EQ(dialogs(walked), std::vector<std::string>{});

  // A step: the control that opens the dialog, then the name that shows once it is drawn, and the
  // name the dialog is heard by.
  const struct Step {
    std::vector<std::string> clicks;
    std::string shows;
    std::string entry;  // a field the dialog holds, as the walk writes it
    std::string close;
    std::string dialog;
  } steps[] = {
      {{"Install"}, "Use default", "entry\tInstall folder\t\t", "Button:Cancel", "Nodric"},
      {{"Settings"}, "Done", "", "Button:Done", "Settings"},
      {{"More actions for Lumetto", "Launch options…"}, "Flags added each time the app is opened",
       "entry\tFlags added each time the app is opened\t\t--flag \"…\"\n", "Button:Cancel", "Lumetto launch options"},
      {{"More actions for Lumetto", "Choose version"}, "Install version v1.1.0", "", "Button:Close",
       "Lumetto · Choose version"},
      {{"More actions for Lumetto", "Release notes"}, "Open on GitHub", "", "Button:Close", "Lumetto 1.1.0"},
      {{"More actions for Lumetto", "Uninstall…"}, "Uninstall", "", "Button:Cancel", "Uninstall Lumetto?"},
  };
  for (const auto& step : steps) {
    for (const auto& name : step.clicks) {
      const auto place = controls.settled(name);
      ASSERT_TRUE(place) << name << "\n" << controls.log();
      ASSERT_TRUE(click(*place)) << name;
    }
    ASSERT_TRUE(controls.rest()) << controls.log();
    walked = walk(step.shows);
    shot(controls, "dialog-" + step.clicks.back());
    EXPECT_EQ(faults(walked), "") << step.clicks.back();
    EXPECT_EQ(dialogs(walked), std::vector<std::string>{step.dialog}) << walked;
    if (!step.entry.empty()) {
      EXPECT_NE(walked.find(step.entry), std::string::npos) << walked;
    }
    if (!step.close.empty()) {
      const auto close = controls.settled(step.close);
      ASSERT_TRUE(close) << step.close << "\n" << controls.log();
      ASSERT_TRUE(click(*close));
    } else {
      tool({"xdotool", "key", "--window", std::to_string(id_), "Escape"});
    }
    ASSERT_TRUE(controls.rest()) << controls.log();
  }
  EXPECT_TRUE(quit_from_tray());
  EXPECT_EQ(exit_code(child.wait()), 0);
}

// The launcher installed as a bundle in the account's Applications folder updates itself from its
// window: "Update and restart" puts the new bundle in its place, the old launcher ends, and the new
// bundle's program, started through the tools the launcher runs, opens its window.
TEST_F(InstallRoad, TheLauncherUpdatesItsBundleAndTheNewOneOpensItsWindow) {
  constexpr const char* LAUNCHER_REPO = "wendmoor/palevo-launcher";
  constexpr const char* LAUNCHER_TAG = "v99.0.0";
  constexpr const char* LAUNCHER_IMAGE = "palevo-launcher-99.0.0-macos-universal.dmg";
  const auto launcher_plist = [](const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>ai.brevant.palevo-launcher</string>"
           "<key>CFBundleExecutable</key><string>palevo-launcher</string>"
           "<key>CFBundleShortVersionString</key><string>" +
           version + "</string></dict></plist>\n";
  };
  // The running launcher: this build's program inside a bundle.
  const fs::path installed = dir_ / "home/Applications/Palevo Launcher.app";
  fs::create_directories(installed / "Contents/MacOS");
  std::ofstream(installed / "Contents/Info.plist") << launcher_plist("1.0.0");
  program_ = installed / "Contents/MacOS/palevo-launcher";
  std::error_code linked;
  fs::create_hard_link(tovrin_test_support::test_path("palevo-launcher-e2e"), program_, linked);
  if (linked) fs::copy_file(tovrin_test_support::test_path("palevo-launcher-e2e"), program_);

  // The new bundle's program says where it runs and opens the launcher's window again.
  const fs::path tree = dir_ / "launcher-tree";
  const fs::path app = tree / "Palevo Launcher.app";
  const fs::path started = dir_ / "relaunched.pid";
  fs::create_directories(app / "Contents/MacOS");
  std::ofstream(app / "Contents/Info.plist") << launcher_plist("99.0.0");
  std::ofstream(app / "Contents/MacOS/palevo-launcher")
      << "#!/bin/sh\necho $$ \"$0\" > '" << started.string() << "'\nexec '"
      << tovrin_test_support::test_path("palevo-launcher-e2e").string() << "' " << arguments({}, true) << " > '"
      << (dir_ / "relaunched.txt").string() << "' 2>&1\n";
  fs::permissions(app / "Contents/MacOS/palevo-launcher", fs::perms::owner_all);
  kit({"sign", "--key", (tools() / "signer.key").string(), "--signer", "publisher", app.string()});
  kit({"notarize", "--key", (tools() / "notary.key").string(), "--notary", "notary", app.string()});
  const fs::path image = dir_ / LAUNCHER_IMAGE;
  kit({"make-image", tree.string(), image.string()});
  {
    std::lock_guard lock(site_.mutex);
    site_.files[LAUNCHER_IMAGE] = tovrin_test_support::read_file(image);
  }
  {
    std::lock_guard lock(host_.mutex);
    host_.repos[LAUNCHER_REPO].releases = {code_host_peer::release(LAUNCHER_REPO, LAUNCHER_TAG)};
    host_.repos[LAUNCHER_REPO].sums[LAUNCHER_TAG] =
        fmt::format("{}  {}\n", palevo_launcher_native::http::sha256_file(image).value(), LAUNCHER_IMAGE);
  }

  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  // A loaded machine with the sanitizers takes its time over the start and the first check.
  const auto update = controls.settled("Update and restart", 120s);
  ASSERT_TRUE(update) << controls.log();
  shot(controls, "launcher-update-offered");
  ASSERT_TRUE(click(*update));
  // The old launcher ends by itself once the new bundle is in place.
  EXPECT_EQ(exit_code(child.wait()), 0) << controls.log();
  EXPECT_EQ(trimmed(tovrin_test_support::read_file(installed / "Contents/Info.plist")), trimmed(launcher_plist("99.0.0")));

  // The new bundle's program runs from the bundle's place and its window comes up.
  pid_t relaunched = 0;
  ASSERT_TRUE(eventually([&] {
    std::ifstream in(started);
    return static_cast<bool>(in >> relaunched);
  }, 90s)) << "the new launcher never started\n" << controls.log();
  pids_.push_back(relaunched);
  {
    std::ifstream in(started);
    std::string pid;
    std::string path;
    in >> pid;
    std::getline(in >> std::ws, path);
    EXPECT_EQ(fs::path(path), installed / "Contents/MacOS/palevo-launcher");
  }
  ASSERT_TRUE(eventually([&] {
    id_ = window();
    const auto owner = id_ ? tool({"xdotool", "getwindowpid", std::to_string(id_)}) : std::nullopt;
    return owner && trimmed(*owner) == std::to_string(relaunched) && mapped(id_);
  }, 90s)) << tovrin_test_support::read_file(dir_ / "relaunched.txt");
  EXPECT_EQ(trimmed(tovrin_test_support::read_file(dir_ / "data/self-update-done.txt")), "99.0.0");
  // The new launcher draws its page and rests; a frame after that puts the page on the screen.
  const auto relaunched_rest = [&]() -> std::uint64_t {
    const std::string printed = tovrin_test_support::read_file(dir_ / "relaunched.txt");
    if (printed.find("\"name\":\"Settings\"") == std::string::npos) return 0;
    tovrin_test_support::rest_lines::Reader rests;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) rests.read_line(line);
    return rests.last() ? rests.last()->frame : 0;
  };
  std::uint64_t rested = 0;
  EXPECT_TRUE(eventually([&] { return (rested = relaunched_rest()) > 0; }, 90s))
      << tovrin_test_support::read_file(dir_ / "relaunched.txt");
  tool({"xdotool", "mousemove", "--window", std::to_string(id_), "4", "300"});
  EXPECT_TRUE(eventually([&] { return relaunched_rest() > rested; }))
      << tovrin_test_support::read_file(dir_ / "relaunched.txt");
  {
    const auto folder = tovrin_test_support::test_path("binary_dir") / "install-road-screenshots";
    tool({"import", "-window", "root", (folder / "launcher-relaunched.png").string()});
  }
  EXPECT_TRUE(quit_from_tray());
}

// In a home that has never had a Trash folder, "Uninstall…" then "Uninstall" moves the app into a
// new, owner-only Trash, and the card goes back to offering an install.
TEST_F(InstallRoad, RemovingAnAppInAHomeWithoutATrash) {
  publish();
  install_old(false);
  ASSERT_FALSE(fs::exists(dir_ / "home/.Trash"));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  maximize(controls);
  for (const char* name : {"More actions for Lumetto", "Uninstall…"}) {
    const auto place = controls.settled(name);
    ASSERT_TRUE(place) << name << "\n" << controls.log();
    ASSERT_TRUE(click(*place)) << name;
  }
  const auto confirm = controls.settled("Button:Uninstall");
  ASSERT_TRUE(confirm) << controls.log();
  shot(controls, "uninstall-dialog");
  ASSERT_TRUE(click(*confirm));
  const fs::path trashed = dir_ / "home/.Trash/Lumetto.app";
  EXPECT_TRUE(controls.until([&] { return fs::exists(trashed / "Contents/Info.plist"); })) << controls.log();
  shot(controls, "uninstalled");
  EXPECT_FALSE(fs::exists(bundle()));
  EXPECT_EQ(fs::status(dir_ / "home/.Trash").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(controls.log().find("to Trash ("), std::string::npos) << controls.log();
  EXPECT_TRUE(quit_from_tray());
  EXPECT_EQ(exit_code(child.wait()), 0);
}

}  // namespace

}  // namespace install_road_e2e_test
