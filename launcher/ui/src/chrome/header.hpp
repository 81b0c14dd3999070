#pragma once
// The band across the top of the window, which is also its title bar: the brand, the drag area, the
// window buttons, Settings, the bell and the channel switch; and what it decides of its width.

#include <cstdint>
#include <optional>

#include "chrome/bell.hpp"
#include "palevo_launcher_ui/host.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::header {

class Header {
 public:
  // The bell changes the announcements' settings, the switch the developer channel's page.
  void ui(gui::Ui& ui, settings::Settings& settings, app::Queues& queues, const app::Reports& reports,
          const app::Look& look, nightly::NightlyState& channel, app::Host& host);

  // The announcements bell, which the header draws among its controls.
  bell::Bell bell;
};

inline constexpr float HEIGHT = 48.0F;
// The system's window buttons inside the header.
inline constexpr float INSET_ROOM = 72.0F;
// The window's own buttons and the rule after them.
inline constexpr float WINDOW_BUTTONS_ROOM = 139.0F;
// Settings and the bell, and the gaps around the channel switch.
inline constexpr float CONTROLS_ROOM = 96.0F + 24.0F;
inline constexpr float LOGO_WIDTH = 134.56204F;
inline constexpr float LOGO_HEIGHT = 14.0F;
inline constexpr float LOGO_SLOT = LOGO_WIDTH + 40.0F;
inline constexpr float MARK_SIDE = 28.0F;
inline constexpr float SWITCH_GAP = 12.0F;
// The rule and the gap before the suite caption.
inline constexpr float CAPTION_ROOM = 17.0F;

// The width everything needs with the channel switch `switch_width` wide.
float needed_width(app::TitleBar bar, float switch_width);
// The brand mark replaces the logo; never without the switch.
bool compact(app::TitleBar bar, std::optional<float> switch_width, float available);
bool caption_fits(float available, float caption_width);

}  // namespace palevo_launcher_ui::header
