#pragma once
// Outside addresses: the one gate every launcher link opens through, the HUD link caption, and the
// row of community icon links. Texts come translated.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gui/response.hpp>

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::widgets {

struct IconLink {
  std::string name;   // accessible name
  std::string hover;  // tooltip
  std::string icon;   // key of the glyph in `icons::social`
  std::string url;
};

// Opens `address` in the browser when the release model's safe-link check accepts it, or when it is
// byte for byte `community_link`, the community chat's invite that the window keeps (its app-scheme
// form never passes the check). Anything else is logged as refused and opens nothing.
void open_external_link(const gui::Context& ctx, std::string_view address, std::string_view community_link = {});

// "CAPTION ↗" in small monospaced capitals; the address is its tooltip and a click opens it
// through the gate. Announced as a link named by the caption as given.
gui::Response hud_link(gui::Ui& ui, std::string_view caption, std::string_view address,
                       std::string_view community_link = {});

// The links' glyphs, `size` points each in a (size + 12)-point square, 2 points apart, reading left
// to right in the given order also in a right-to-left ui; a link whose glyph is unknown is left out.
void icon_links(gui::Ui& ui, std::span<const IconLink> links, float size, std::string_view community_link = {});

// Where the launcher shows its community links.
enum class CommunityRow : std::uint8_t {
  SettingsPage,  // X, Instagram, LinkedIn, YouTube, TikTok
  Footer,        // Website, GitHub and Discord before those
};

// The row's links with the build's addresses; Discord opens `community_link`.
std::vector<IconLink> community_links(CommunityRow row, std::string_view community_link);

}  // namespace palevo_launcher_ui::widgets
