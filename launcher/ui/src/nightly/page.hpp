#pragma once
// The developer-builds page: its heading with the warning, the page actions, the notice panels, the
// storage notices and the grid of developer-build cards; and what a card shows, decided from its
// entry and the channel's state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <palevo_launcher_core/protocol.hpp>

#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::nightly {

struct Page {
  void ui(gui::Ui& ui, const app::Apps& apps, const settings::Settings& settings, app::Queues& queues,
          const nightly::NightlyState& channel);
};

// The notices about the channel's storage, each once; `skip_reported`: leave out a notice whose app's
// status already reports the same reason.
void storage_notices(gui::Ui& ui, const nightly::NightlyState& channel, bool skip_reported);
// One developer build's card: its identity, its versions and the buttons of `card_view`.
void card(gui::Ui& ui, const app::Apps& apps, app::Queues& queues, const nightly::NightlyState& channel,
          const model::AppEntry& entry, bool active, std::int64_t now, const theme::Palette& palette);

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

}  // namespace palevo_launcher_ui::nightly
