#pragma once
// The announcements bell: the header's button with its unread badge, and the panel that lists the
// announcements, marks them read and dismisses them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <palevo_launcher_core/notices.hpp>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::bell {

using palevo_launcher_core::notices::Notice;

class Bell {
 public:
  // The announcements button `size` points square with its badge, and its panel while open.
  void ui(gui::Ui& ui, settings::Settings& settings, const app::Reports& reports, const app::Look& look, float size);

  bool panel_open = false;
  // The ids unread as the panel opened: they stay marked while it stays open.
  std::set<std::string, std::less<>> unread_marks;
};

inline constexpr float PANEL_WIDTH = 360.0F;
inline constexpr float PANEL_MARGIN = 14.0F;
inline constexpr float PANEL_LIST_HEIGHT = 420.0F;

// Unexpired: no expiry, or `now` before it.
bool listed(const Notice& notice, std::int64_t now);
// Listed and neither read nor dismissed.
std::size_t unread_count(std::span<const Notice> notices, const settings::Settings& settings, std::int64_t now);
// The ids of the listed notices neither read nor dismissed, in their order.
std::vector<std::string> unread_ids(std::span<const Notice> notices, const settings::Settings& settings,
                                    std::int64_t now);
// "9" up to nine, then "9+".
std::string badge_text(std::size_t unread);
// The ids unread now, sorted as text without repeats: the panel's marks while it stays open.
std::set<std::string, std::less<>> unread_snapshot(std::span<const Notice> notices, const settings::Settings& settings,
                                                   std::int64_t now);
// Listed and not dismissed, newest first; undated ones last in their list order.
std::vector<Notice> shown(std::span<const Notice> notices, const settings::Settings& settings, std::int64_t now);

// The panel's contents; the id whose Dismiss was clicked in this pass. Until `focus_given` is set
// the first control drawn asks for keyboard focus and sets it. Links open through the window's
// gate, which also lets `community_link` through.
std::optional<std::string> panel(gui::Ui& ui, std::span<const Notice> list,
                                 const std::set<std::string, std::less<>>& unread, const theme::Palette& palette,
                                 bool& focus_given, std::string_view community_link = {});

}  // namespace palevo_launcher_ui::bell
