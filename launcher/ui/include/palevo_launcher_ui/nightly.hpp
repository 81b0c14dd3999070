#pragma once
// The window's record of the nightly channel: a view of its back end, one entry per app the channel
// can offer, the per-app check statuses, the options last sent and the focus owed to the channel
// switch; with the rules of its builds' dates and freshness.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <palevo_launcher_core/protocol.hpp>
#include <palevo_launcher_core/release.hpp>

#include "palevo_launcher_ui/backend_view.hpp"
#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/theme.hpp"

namespace gui {
class Context;
class Response;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::settings {
struct Settings;
}

namespace palevo_launcher_ui::nightly {

using palevo_launcher_core::protocol::Backend;
using palevo_launcher_core::protocol::NightlyJob;
using palevo_launcher_core::protocol::BackendOptions;
using palevo_launcher_core::protocol::NightlyStatus;

// A verified status counts for this many seconds; one more and it is out of date.
inline constexpr std::int64_t FRESH_SECONDS = 21'599;

struct BuildDate {
  std::int64_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;
  bool operator==(const BuildDate&) const = default;
};

// The date written in a nightly version's pre-release part
// ("nightly.YYYYMMDD.<n>.<n>.g<12 hex digits>"); none for any other version or an impossible date.
std::optional<BuildDate> nightly_build_date(std::string_view version);

// Verified, not marked out of date, verified between 0 and FRESH_SECONDS ago, and inside its
// validity window.
bool is_fresh(const NightlyStatus& status, std::int64_t now);

// Whether the latest developer build is newer than the installed one; none (unknown) unless both
// carry a build date.
std::optional<bool> nightly_update_available(const model::AppEntry& entry);

struct NightlyState {
  std::optional<std::int64_t> latest_verified_at;
  std::optional<std::int64_t> next_auto_check_at;
  std::optional<std::int64_t> latest_attempt_at;
  std::optional<std::int64_t> check_requested_at;
  std::vector<model::AppEntry> entries;
  std::vector<std::pair<std::string, std::string>> check_failures;  // (app id, message)
  std::vector<std::pair<std::string, std::string>> notices;         // (app id, reason), each once
  std::optional<BackendOptions> last_options;
  std::optional<std::pair<std::string, std::string>> last_failure;  // (app id, reason)
  // The nightly back end, which the frame holds; none where there is none.
  app::BackendView backend;
  std::map<std::string, NightlyStatus> statuses;
  bool available = true;
  bool channel = false;
  // The header's channel switch takes focus in the next frame.
  bool focus_switch = false;
  bool checking = false;

  // Sends `backend` (the nightly back end) its options when they differ from the last ones; records
  // them also without one.
  void configure(const settings::Settings& settings, Backend* backend);

  bool can_install(const model::AppEntry& entry, bool allowed, std::int64_t now) const;
  // The build listing is verified and says it has no build for this app, so its card is left out.
  bool is_hidden_uncatalogued(const model::AppEntry& entry, std::int64_t now) const;
  // (app id, release) of the developer builds an automatic update would install now, leaving out
  // `confirming`, the app whose build's removal is being confirmed (none when empty).
  std::vector<std::pair<std::string, palevo_launcher_core::release::Release>> auto_update_candidates(
      bool allowed, std::int64_t now, std::string_view confirming = {}) const;

  // The nightly back end's clock; 0 without one.
  std::int64_t now() const { return backend.now(); }
};

// What the nightly back end is sent for these settings.
BackendOptions nightly_options(const settings::Settings& settings, bool available);

}  // namespace palevo_launcher_ui::nightly
