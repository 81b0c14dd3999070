#pragma once
// The window's record of the developer-builds channel: its back end, one entry per app the channel
// can offer, the per-app check statuses, the options last sent, and the flags of the channel switch
// and the two developer-build confirmations; with the rules every view of the channel shares.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gui/id.hpp>
#include <palevo_launcher_core/protocol.hpp>
#include <palevo_launcher_core/release.hpp>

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
using palevo_launcher_core::protocol::DeveloperJob;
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

// The date written in a developer version's pre-release part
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
  std::optional<std::string> uninstall_confirm;
  std::unique_ptr<Backend> backend;
  std::optional<gui::Id> return_focus;
  std::map<std::string, NightlyStatus> statuses;
  bool available = true;
  bool channel = false;
  bool consent_open = false;
  bool consent_focus = false;
  bool consent_from_settings = false;
  bool focus_switch = false;
  bool checking = false;
  bool uninstall_focus = false;

  // Sends the developer back end its options when they differ from the last ones; records them
  // also without a back end.
  void configure(const settings::Settings& settings);

  bool can_install(const model::AppEntry& entry, bool allowed, std::int64_t now) const;
  // The build listing is verified and says it has no build for this app, so its card is left out.
  bool is_hidden_uncatalogued(const model::AppEntry& entry, std::int64_t now) const;
  // (app id, release) of the developer builds an automatic update would install now.
  std::vector<std::pair<std::string, palevo_launcher_core::release::Release>> auto_update_candidates(
      bool allowed, std::int64_t now) const;

  // The developer back end's clock; 0 without one.
  std::int64_t now() const { return backend ? backend->now() : 0; }
};

// ---- the channel's sentences, translated ----

// A failure reason kept from the back end is cut to this many characters.
inline constexpr std::size_t FAILURE_TEXT_LIMIT = 512;

// Adds the line (the template filled with the version's build date, else the fallback) and, with
// a version, the version itself in small text on one row cut with an ellipsis.
void build_identity(gui::Ui& ui, std::optional<std::string_view> version, std::string_view line_template,
                    std::string_view fallback, gui::Color32 line_color, gui::Color32 version_color);

struct ProblemLine {
  std::string_view text;
  gui::Color32 color;
  bool operator==(const ProblemLine&) const = default;
};
// What is wrong with the app's build information, if anything.
std::optional<ProblemLine> check_problem(const model::AppEntry& entry, const NightlyStatus& status, std::int64_t now,
                                         const theme::Palette& palette);
// "Retry available in {minutes} min", the wait rounded up, while the retry time lies ahead.
std::optional<std::string> retry_line(bool has_retry, std::int64_t retry_at, std::int64_t now);
// When the status was last verified and attempted, and when a retry is possible: one label each.
void nightly_status_times(gui::Ui& ui, const NightlyStatus& status, std::int64_t now);
// The translated template filled with the app's display name (its id when the catalog has no
// such app) and the translated reason.
std::string nightly_failure(std::string_view app, std::string_view reason, std::string_view translated_template);
std::string nightly_job_failure(std::string_view app, DeveloperJob kind, std::string_view reason);
// The width a channel-switch segment needs for the label.
float channel_label_width(const gui::Context& ctx, std::string_view label);

// ---- the developer-builds page, its cards and the channel switch ----

// The header's two segments, "Stable" (false) and "Developer Builds" (true), editing `value`;
// labels come translated. The response covers both segments, is marked changed on a switch and
// carries the chosen segment's id, which takes keyboard focus when the caller gives it.
gui::Response channel_switch(gui::Ui& ui, bool& value, std::string_view stable_label,
                             std::string_view developer_label, const theme::Palette& palette);

// Cards of at least CARD_MIN_WIDTH points fill the width, neighbours overlapping by one point.
inline constexpr float CARD_MIN_WIDTH = 320.0F;
struct CardGrid {
  std::size_t columns = 1;
  float card_width = 0.0F;
  bool operator==(const CardGrid&) const = default;
};
CardGrid card_grid(float available_width);

// The page's heading keeps at least this width beside its actions; narrower, they go below it.
inline constexpr float HEADING_MIN_WIDTH = 320.0F;
inline constexpr float HEADING_ACTIONS_GAP = 32.0F;
bool heading_beside_actions(float available_width, float actions_width);

// What a running job's bar says, and how full it is (none: a moving bar).
struct JobProgress {
  std::string label;
  std::optional<float> fraction;
  bool operator==(const JobProgress&) const = default;
};
JobProgress job_progress(const palevo_launcher_core::protocol::JobPhase& phase);

enum class CardButton : std::uint8_t { Open, Update, ShowInFolder, Uninstall, Install, OpenStable };
enum class CandidateKind : std::uint8_t { UpdateAvailable, Available, LastSeen };

// What one developer-build card shows, decided from its entry and the channel's state.
struct CardView {
  bool installed = false;
  std::optional<std::string> installed_version;  // canonical; none when the build has no version
  std::optional<std::string> candidate;          // the latest build's version while the channel is active
  CandidateKind candidate_kind = CandidateKind::Available;
  bool cannot_install = false;  // "This build can’t be installed." under the "Last seen" line
  std::vector<CardButton> buttons;
  std::optional<JobProgress> progress;
  bool operator==(const CardView&) const = default;
};
CardView card_view(const NightlyState& state, const model::AppEntry& entry, bool active, std::int64_t now,
                   bool stable_installed);

// Indices into `entries` of the apps that get a card: an installed build, a running job, or,
// while the channel is active, a found build.
std::vector<std::size_t> card_indices(const NightlyState& state, bool active);

// Whether "Check for updates" may be pressed: no check running and no app waiting for its next check.
bool check_allowed(const NightlyState& state, std::int64_t now);

// ---- the check-details popup ----

// Where the popup opens above its trigger, or none when there is no room for it.
struct PopupPlace {
  float width = 0.0F;       // the frame's outer width
  float max_height = 0.0F;  // room for the contents above the trigger
  float left = 0.0F;
  bool operator==(const PopupPlace&) const = default;
};
std::optional<PopupPlace> details_popup_place(gui::Rect content, gui::Rect trigger);

// What the developer back end is sent for these settings.
BackendOptions developer_options(const settings::Settings& settings, bool available);

}  // namespace palevo_launcher_ui::nightly
