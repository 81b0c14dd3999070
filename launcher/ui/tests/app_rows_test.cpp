#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

#include <palevo_launcher_ui/i18n/translate.hpp>
#include <palevo_launcher_ui/model.hpp>

#include "app_fixture.hpp"
#include "models/views.hpp"

namespace app_rows_test {

namespace {

namespace model = palevo_launcher_ui::model;
namespace views = palevo_launcher_ui::views;
namespace translate = palevo_launcher_ui::i18n::translate;
using app_fixture::Machine;
using model::AppEntry;
using model::JobPhase;
using model::LatestRelease;

// Two days after the fixture releases' publication, at noon UTC: the same dates in every zone
// from UTC-12 to UTC+11.
constexpr std::int64_t NOW = 1'741'003'200;  // 2025-03-03 12:00 UTC

std::string_view tone_name(model::StatusTone tone) {
  constexpr std::string_view NAMES[] = {"good", "warn", "accent", "muted", "faint"};
  return NAMES[static_cast<std::size_t>(tone)];
}

struct Scenario {
  std::string name;
  std::string app;
  std::function<void(AppEntry&)> set;
  bool detected = true;
};

// What a row of the apps page says of each scenario on each system: status text, tone, version
// line and release age.
std::string rows() {
  const auto lumetto = app_fixture::app("lumetto");
  const auto postiva = app_fixture::app("postiva");
  const auto release_of = [](const model::TovrinApp& app) {
    const std::string id(app.id);
    return app_fixture::release(app, "v1.2.0",
                                {id + "-1.2.0-macos-universal.dmg", id + "-1.2.0-windows-x64.msi",
                                 id + "-1.2.0-linux-x86_64.AppImage"},
                                "2025-03-01T12:00:00Z");
  };
  const auto listed = [&](AppEntry& e) { e.latest = app_fixture::found(release_of(*e.app)); };
  const std::vector<Scenario> scenarios = {
      {"first detection pending", "lumetto", listed, false},
      {"not installed", "lumetto", listed},
      {"no signing team", "postiva", listed},
      {"installed 1.0.0",
       "lumetto",
       [&](AppEntry& e) {
         listed(e);
         e.installed = app_fixture::installed("1.0.0");
       }},
      {"installed 1.2.0",
       "lumetto",
       [&](AppEntry& e) {
         listed(e);
         e.installed = app_fixture::installed("1.2.0");
       }},
      {"installed, version unknown",
       "lumetto",
       [&](AppEntry& e) {
         listed(e);
         e.installed = app_fixture::installed(std::nullopt);
       }},
      {"check failed", "lumetto", [](AppEntry& e) { e.latest = LatestRelease{LatestRelease::Failed{"offline"}}; }},
      {"nothing published", "lumetto", [](AppEntry& e) { e.latest = LatestRelease{LatestRelease::NoRelease{}}; }},
      {"downloading",
       "lumetto",
       [&](AppEntry& e) {
         listed(e);
         e.job = JobPhase{JobPhase::Downloading{1, 2}};
       }},
      {"update paused",
       "lumetto",
       [&](AppEntry& e) {
         listed(e);
         e.installed = app_fixture::installed("1.0.0");
         e.paused = model::Paused{1, 2};
       }},
  };
  const std::pair<std::string_view, Machine> systems[] = {
      {"macOS", app_fixture::MAC},     {"Windows", app_fixture::WINDOWS}, {"Linux", app_fixture::LINUX},
      {"FreeBSD", app_fixture::FREEBSD}, {"unknown", Machine{}},
  };
  std::string out;
  for (const auto& [system, machine] : systems) {
    for (const Scenario& s : scenarios) {
      AppEntry e(s.app == "postiva" ? postiva : lumetto);
      e.detected = s.detected;
      s.set(e);
      const auto status = e.status(machine.os, machine.arch, true);
      const auto text = model::entry_status_text(e, status, true);
      const auto* release = e.latest_release();
      const std::string age = release != nullptr ? views::ago_text(*release->published_at, NOW) : "—";
      out += fmt::format("{:8}{:28}{:24}{:8}{} | {}\n", system, s.name, text.text, tone_name(text.tone),
                         views::version_line(e, status), age);
    }
  }
  return out;
}

const std::string_view EXPECTED = R"(
macOS   first detection pending     Checking…               faint   Version 1.2.0 · Mar 1, 2025 | 2 days ago
macOS   not installed               Available to install    accent  Version 1.2.0 · Mar 1, 2025 | 2 days ago
macOS   no signing team             Not available here      faint   Version 1.2.0 · Mar 1, 2025 | 2 days ago
macOS   installed 1.0.0             Update available        warn    1.0.0 installed → 1.2.0 released · Mar 1, 2025 | 2 days ago
macOS   installed 1.2.0             Installed · up to date  good    Version 1.2.0 · Mar 1, 2025 | 2 days ago
macOS   installed, version unknown  Installed               muted   Installed · latest 1.2.0 | 2 days ago
macOS   check failed                Not available here      faint     | —
macOS   nothing published           Nightly only            accent  Available in Developer Builds | —
macOS   downloading                 Downloading…            accent  Version 1.2.0 · Mar 1, 2025 | 2 days ago
macOS   update paused               Update paused           warn    1.0.0 installed → 1.2.0 released · Mar 1, 2025 | 2 days ago
Windows first detection pending     Checking…               faint   Version 1.2.0 · Mar 1, 2025 | 2 days ago
Windows not installed               Available to install    accent  Version 1.2.0 · Mar 1, 2025 | 2 days ago
Windows no signing team             Available to install    accent  Version 1.2.0 · Mar 1, 2025 | 2 days ago
Windows installed 1.0.0             Update available        warn    1.0.0 installed → 1.2.0 released · Mar 1, 2025 | 2 days ago
Windows installed 1.2.0             Installed · up to date  good    Version 1.2.0 · Mar 1, 2025 | 2 days ago
Windows installed, version unknown  Installed               muted   Installed · latest 1.2.0 | 2 days ago
Windows check failed                Not available here      faint     | —
Windows nothing published           Nightly only            accent  Available in Developer Builds | —
Windows downloading                 Downloading…            accent  Version 1.2.0 · Mar 1, 2025 | 2 days ago
Windows update paused               Update paused           warn    1.0.0 installed → 1.2.0 released · Mar 1, 2025 | 2 days ago
Linux   first detection pending     Checking…               faint   Version 1.2.0 · Mar 1, 2025 | 2 days ago
Linux   not installed               Available to install    accent  Version 1.2.0 · Mar 1, 2025 | 2 days ago
Linux   no signing team             Available to install    accent  Version 1.2.0 · Mar 1, 2025 | 2 days ago
Linux   installed 1.0.0             Update available        warn    1.0.0 installed → 1.2.0 released · Mar 1, 2025 | 2 days ago
Linux   installed 1.2.0             Installed · up to date  good    Version 1.2.0 · Mar 1, 2025 | 2 days ago
Linux   installed, version unknown  Installed               muted   Installed · latest 1.2.0 | 2 days ago
Linux   check failed                Not available here      faint     | —
Linux   nothing published           Nightly only            accent  Available in Developer Builds | —
Linux   downloading                 Downloading…            accent  Version 1.2.0 · Mar 1, 2025 | 2 days ago
Linux   update paused               Update paused           warn    1.0.0 installed → 1.2.0 released · Mar 1, 2025 | 2 days ago
FreeBSD first detection pending     Checking…               faint   Version 1.2.0 · Mar 1, 2025 | 2 days ago
FreeBSD not installed               Not available here      faint   Version 1.2.0 · Mar 1, 2025 | 2 days ago
FreeBSD no signing team             Not available here      faint   Version 1.2.0 · Mar 1, 2025 | 2 days ago
FreeBSD installed 1.0.0             Installed               muted   1.0.0 installed · latest 1.2.0 | 2 days ago
FreeBSD installed 1.2.0             Installed · up to date  good    Version 1.2.0 · Mar 1, 2025 | 2 days ago
FreeBSD installed, version unknown  Installed               muted   Installed · latest 1.2.0 | 2 days ago
FreeBSD check failed                Not available here      faint     | —
FreeBSD nothing published           Nightly only            accent  Available in Developer Builds | —
FreeBSD downloading                 Downloading…            accent  Version 1.2.0 · Mar 1, 2025 | 2 days ago
FreeBSD update paused               Update paused           warn    1.0.0 installed · latest 1.2.0 | 2 days ago
unknown first detection pending     Checking…               faint   Version 1.2.0 · Mar 1, 2025 | 2 days ago
unknown not installed               Not available here      faint   Version 1.2.0 · Mar 1, 2025 | 2 days ago
unknown no signing team             Not available here      faint   Version 1.2.0 · Mar 1, 2025 | 2 days ago
unknown installed 1.0.0             Installed               muted   1.0.0 installed · latest 1.2.0 | 2 days ago
unknown installed 1.2.0             Installed · up to date  good    Version 1.2.0 · Mar 1, 2025 | 2 days ago
unknown installed, version unknown  Installed               muted   Installed · latest 1.2.0 | 2 days ago
unknown check failed                Not available here      faint     | —
unknown nothing published           Nightly only            accent  Available in Developer Builds | —
unknown downloading                 Downloading…            accent  Version 1.2.0 · Mar 1, 2025 | 2 days ago
unknown update paused               Update paused           warn    1.0.0 installed · latest 1.2.0 | 2 days ago
)";

TEST(AppRows, EveryStatusOnEverySystem) {
  const std::string english = rows();
  EXPECT_EQ("\n" + english, EXPECTED);

  // In German every row's status, version line, date and age come from the catalog.
  translate::set_current(*palevo_launcher_ui::i18n::lang::Lang::from_code("de"));
  const std::string german = rows();
  translate::set_current({});
  for (const std::string_view text : {"Installiert · aktuell", "Version 1.2.0 · 1. März 2025", "vor 2 Tagen",
                                      "1.0.0 installiert → 1.2.0 veröffentlicht", "In Entwickler-Builds verfügbar"})
    EXPECT_NE(german.find(text), std::string::npos) << text << "\n" << german;
  for (const std::string_view text : {"days ago", "Mar 1", "up to date", "Installed"})
    EXPECT_EQ(german.find(text), std::string::npos) << text << "\n" << german;
}

}  // namespace

}  // namespace app_rows_test
