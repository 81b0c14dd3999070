#pragma once
// Texts the apps page's views share: an app's main action, the labels of its update button and
// the open button beside it, button labels fitted to a width, the version line, and how long ago
// and on which local date something happened. Texts come out translated.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gui/fonts.hpp>

#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/settings_record.hpp"
#include "widgets/split.hpp"

namespace gui {
class Context;
}

namespace palevo_launcher_ui::views {

// Where an app's action strip stands; only table rows may stack a split button.
enum class ActionsPlace : std::uint8_t { Card, TableRow, Details };

// An app's one main action.
struct Primary {
  struct Install {
    bool operator==(const Install&) const = default;
  };
  // The last install or update failed.
  struct Retry {
    std::string label;
    std::vector<std::string_view> shorter;  // translations, tried in order when `label` doesn't fit
    bool operator==(const Retry&) const = default;
  };
  struct Update {
    std::string version;  // the newest release's version label; empty when there is none
    bool operator==(const Update&) const = default;
  };
  // Pinned to a version other than the one installed.
  struct PinnedVersion {
    std::string tag;
    bool ready = false;
    bool operator==(const PinnedVersion&) const = default;
  };
  struct Open {
    bool operator==(const Open&) const = default;
  };
  // The back end can't install: the release file as a web download.
  struct Download {
    std::string url;
    bool operator==(const Download&) const = default;
  };
  // Nothing to do; the text shows on a disabled button.
  struct Note {
    std::string_view text;
    bool operator==(const Note&) const = default;
  };

  std::variant<Install, Retry, Update, PinnedVersion, Open, Download, Note> value;
  bool operator==(const Primary&) const = default;
};

// Views into the primary action they were made from and into this frame's texts: made every frame
// for every card, they take no memory of their own. Keep the primary while they are used.
struct UpdateLabels {
  std::string_view label;
  std::span<const std::string_view> shorter;  // tried in order when `label` doesn't fit
  std::optional<std::string_view> hint;

  // Labels for `Update` and `Retry`; none for the other actions.
  static std::optional<UpdateLabels> of(const Primary& primary);

  friend bool operator==(const UpdateLabels& a, const UpdateLabels& b) {
    return a.label == b.label && std::ranges::equal(a.shorter, b.shorter) && a.hint == b.hint;
  }
};

struct OpenLabels {
  std::string_view label;
  std::string_view hover;
  bool operator==(const OpenLabels&) const = default;
};

// "Open 1.2.0" beside an available update of an installed copy whose version and the latest's
// are known, in frame texts of the window (`translate::frame_text`); none otherwise.
std::optional<OpenLabels> open_labels(const model::AppEntry& entry, model::AppStatus status);

// The open part ("Open 1.2.0", then "Open") beside the update part (its label, then the shorter
// ones) in `width` points; stacked only in a table row. The layout's labels are views of
// `open_label`, `labels` and translations.
widgets::SplitLayout update_split(const gui::Context& ctx, ActionsPlace place, std::string_view open_label,
                                  const UpdateLabels& labels, float width);

// The first of the label and the shorter ones whose button fits `width`; the last shorter one when
// none does, the label when there are none. Never empty unless the caller's texts are.
std::string_view fitted(const gui::Context& ctx, std::string_view label, std::span<const std::string_view> shorter,
                        float width);

// An empty line of each font, one above the other, and 4 points between.
float lines_height(const gui::Context& ctx, const gui::FontId& title, const gui::FontId& subtitle);

// The app's name on a card, in points: the apps page's cards and the Nightly page's alike.
inline constexpr float CARD_NAME_SIZE = 22.0F;

// The one-line version summary of cards and the details hero; a single space when nothing is known.
std::string version_line(const model::AppEntry& entry, model::AppStatus status);

// The tooltip for a release this copy can't be updated to; none without a version.
std::optional<std::string> out_of_reach_tip(std::optional<std::string_view> version);

// A download size: "1 KB" (never less), "12 MB", "1.5 GB"; units of 1024, "." in every language.
std::string size_text(std::uint64_t bytes);

// The display label of a package kind, translated: "Disk image (.dmg)".
std::string_view kind_label(palevo_launcher_core::platform::PackageKind kind);

// How long before `now` the instant `then` lies: "just now" up to a minute (and for instants
// after `now`), minutes, hours, "yesterday", days, then the date from 30 days on.
std::string ago_text(std::int64_t then, std::int64_t now);
// The same as a frame text of the window (`translate::frame_text`).
std::string_view ago_frame(std::int64_t then, std::int64_t now);

// "Mar 7, 2025": the calendar date of the instant in the system's time zone.
std::string date_text(std::int64_t instant);
// The same at a given offset east of UTC.
std::string date_text(std::int64_t instant, std::int32_t utc_offset);
// `date_text` of the local offset as a frame text of the window (`translate::frame_text`).
std::string_view date_frame(std::int64_t instant);

// ---- The table ----

// Whether the column's sort key orders from the top down by nature: every key after `Status`.
bool sorts_descending_by_nature(settings::SortKey key);

}  // namespace palevo_launcher_ui::views
