#pragma once
// What an app's details drawer computes and draws without a window object: the sheet's and the
// lightbox's geometry, the stepping order between apps, the about paragraphs, the features list,
// the link buttons, the square step and arrow buttons and the picture placeholder. Texts come
// translated unless said otherwise.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gui/geometry.hpp>
#include <gui/id.hpp>

namespace gui {
class Ui;
}

namespace palevo_launcher_core::catalog {
struct TovrinApp;
}
namespace palevo_launcher_core::details {
struct AppDetails;
}
namespace tovrin_platform_names {
enum class Os : std::uint8_t;
}
namespace palevo_launcher_core::platform {
using Os = tovrin_platform_names::Os;
}

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::details {

using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::details::AppDetails;

// Open and close take this long, eased out; nothing under reduced motion.
inline constexpr float DRAWER_SECONDS = 0.22F;
// A sheet at least this wide lays its body out in two columns.
inline constexpr float WIDE_SHEET = 900.0F;

// 1 − (1 − x)³ of x held to 0..1.
float ease_out_cubic(float x);

// The sheet for a content rectangle at open fraction `t`: centred, and 24 points lower when closed.
gui::Rect sheet_rect(gui::Rect content, float t);
// The lightbox's 16:10 frame, centred in the content rectangle, at most 1400 points wide.
gui::Rect lightbox_frame(gui::Rect content);
// The strip's thumbnail width for `n` pictures across `width`.
float thumbnail_width(float width, std::size_t n);
// `index` stepped by `step` (−1 or +1) among `n` pictures with wrap-around; an index past the end
// counts as the last picture.
std::uint64_t step_picture(std::uint64_t index, std::size_t n, int step);

struct Neighbours {
  std::optional<std::string> previous;
  std::optional<std::string> next;
  bool operator==(const Neighbours&) const = default;
};
// The apps before and after `shown`: among the listed ids that have details, else among the
// catalog's apps with details that are offered on `os`; none when `shown` is not
// in the list chosen or is its only app.
Neighbours neighbours(std::span<const std::string> listed, std::string_view shown,
                      std::optional<palevo_launcher_core::platform::Os> os);

// The about text's paragraphs: split at blank lines, trimmed, empty ones left out (English).
std::vector<std::string_view> about_paragraphs(std::string_view about);

struct Link {
  std::string label;
  std::string address;
  bool operator==(const Link&) const = default;
};
// "Website", "GitHub" and "Releases" of the app, labels translated.
std::vector<Link> hero_links(const TovrinApp& app);

// "01 / Features" and one numbered box per feature; the number of boxes.
std::size_t features(gui::Ui& ui, const AppDetails& details, const TovrinApp& app, const theme::Palette& palette);
// One outlined button per link, "Label ↗", each opening its address through the launcher's link gate.
void link_buttons(gui::Ui& ui, std::span<const Link> links);
// A 34-point square with a chevron; `label` is its tooltip and accessible name. True when clicked.
bool step_button(gui::Ui& ui, bool left, std::string_view label, const theme::Palette& palette);
// A 36-point square chevron button over a picture, at `rect`.
bool arrow_button(gui::Ui& ui, gui::Rect rect, gui::Id id, bool left, std::string_view label,
                  const theme::Palette& palette);
// "Loading pictures…", or the failure's sentence with its reason (the message, as the back end's
// messages are translated) on a line below, both heard as its label, wrapped to keep `side` points
// clear at either side (what is drawn over its edges). The lightbox style draws in fixed colours
// over black.
void placeholder(gui::Ui& ui, gui::Rect rect, gui::Id id, const std::optional<std::string>& failure, gui::Color32 fill,
                 gui::Color32 text, bool lightbox, float side);

}  // namespace palevo_launcher_ui::details
