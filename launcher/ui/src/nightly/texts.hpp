#pragma once
// The nightly channel's sentences: build dates on cards, problem and retry lines, check times and
// failure messages, each translated when it is made.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gui/geometry.hpp>

#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "palevo_launcher_ui/theme.hpp"

namespace gui {
class Context;
class Response;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::nightly {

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
std::string nightly_job_failure(std::string_view app, NightlyJob kind, std::string_view reason);

}  // namespace palevo_launcher_ui::nightly
