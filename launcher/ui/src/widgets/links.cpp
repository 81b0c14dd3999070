/*
 * Draws the text link and the icon links, builds the list of community links, and opens addresses.
 * Clicks in both kinds of link end in `open_external_link`, which either passes the address to the
 * toolkit or logs a refusal. The community link travels along as a parameter because that function
 * compares the clicked address with it. The link list holds copies of its texts, so it doesn't
 * depend on the views it was built from.
 */
#include "widgets/links.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include <gui/ui.hpp>
#include <palevo_launcher_core/release.hpp>
#include <tovrin_log/log.hpp>

#include "artwork/icons.hpp"
#include "palevo_launcher_ui/build_settings.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "support.hpp"
#include "widgets/caps.hpp"

namespace palevo_launcher_ui::widgets {

namespace {

const tovrin_log::Logger LINKS_LOG{"palevo_launcher_ui::widgets"};
constexpr float HUD_LINK_SIZE = 11.0F;
constexpr float HUD_LINK_LETTER_SPACING = 1.65F;
constexpr float ICON_LINK_PADDING = 6.0F;
constexpr float ICON_LINK_GAP = 2.0F;

// The address quoted with its quotes, backslashes and control characters escaped, so that a
// hostile address cannot forge log lines.
std::string quoted_for_log(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Compared as unsigned: where char is signed, the bytes of UTF-8 text beyond ASCII would be
    // negative, count as below 0x20 and be escaped.
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

void paint_link_glyph(gui::Ui& ui, gui::Rect rect, std::string_view uri, gui::Color32 tint) {
  const gui::Vec2 inset{ICON_LINK_PADDING, ICON_LINK_PADDING};
  // Takes the padding off all four sides, which leaves the icon the `size` points that
  // `icon_links` added the padding to.
  support::paint_icon(ui, uri, {rect.min + inset, rect.max - inset}, tint);
}

}  // namespace

void open_external_link(const gui::Context& ctx, std::string_view address, std::string_view community_link) {
  // The test for empty matters because the parameter defaults to empty: an empty address would
  // otherwise equal it and skip the release check.
  const bool community = !community_link.empty() && address == community_link;
  if (community || palevo_launcher_core::release::safe_web_link(address)) {
    ctx.open_url(std::string(address), true);
    return;
  }
  LINKS_LOG.warn("refusing to open unsafe URL: {}", quoted_for_log(address));
}

gui::Response hud_link(gui::Ui& ui, std::string_view caption, std::string_view address, std::string_view community_link) {
  const theme::Palette p = theme::palette(ui.ctx());
  // The arrow belongs to the drawn text only; the accessible name below uses the bare caption.
  const std::string text = fmt::format("{} \u2197", caption);
  const auto galley = caps(ui.ctx(), text, theme::MONO, p.ink_muted, HUD_LINK_SIZE, HUD_LINK_LETTER_SPACING);
  const auto [rect, r] = ui.allocate_exact_size(galley->rect.size(), gui::Sense::click());
  if (ui.is_visible()) {
    const gui::Pos2 at{rect.min.x, rect.center().y - galley->rect.height() * 0.5F};
    // The override recolours the finished layout, so hovering changes the colour without laying
    // the text out again.
    ui.painter().galley_with_override_text_color(at, galley, r.hovered() ? p.ink_strong : p.ink_muted);
  }
  support::report(r, gui::access::Role::Link, caption);
  support::tooltip(r, address);
  r.on_hover_cursor(gui::CursorIcon::PointingHand);
  if (r.clicked()) open_external_link(ui.ctx(), address, community_link);
  return r;
}

void icon_links(gui::Ui& ui, std::span<const IconLink> links, float size, std::string_view community_link) {
  ui.scope([&](gui::Ui& row) {
    row.spacing_mut().item_spacing.x = ICON_LINK_GAP;
    const theme::Palette p = theme::palette(row.ctx());
    const bool reversed = row.layout().prefer_right_to_left();
    for (std::size_t i = 0; i < links.size(); ++i) {
      // A right-to-left row places its first item at the right end, so the links are taken from
      // the back: of three, links[2] goes first and links[0] ends up leftmost.
      const IconLink& link = links[reversed ? links.size() - 1 - i : i];
      const auto glyph = icons::social(link.icon);
      // Skipped before any space is allocated, so an unknown icon leaves no empty square in the
      // row.
      if (!glyph) continue;
      // Padding counts on both sides: a size of 16 gives a square of 28, all of it clickable.
      const float side = size + 2 * ICON_LINK_PADDING;
      const auto [rect, r] = row.allocate_exact_size({side, side}, gui::Sense::click());
      paint_link_glyph(row, rect, glyph->uri, r.hovered() ? p.ink_strong : p.ink_faint);
      support::report(r, gui::access::Role::Link, link.name);
      support::tooltip(r, link.hover);
      r.on_hover_cursor(gui::CursorIcon::PointingHand);
      if (r.clicked()) open_external_link(row.ctx(), link.url, community_link);
    }
  });
}

std::vector<IconLink> community_links(CommunityRow row, std::string_view community_link) {
  using i18n::translate::t;
  std::vector<IconLink> out;
  if (row == CommunityRow::Footer) {
    // Name and tooltip are translated, but the third field is the key for the glyph lookup and
    // must stay as it is in every language.
    out.push_back({std::string(t("Website")), std::string(t("Website")), "Website", std::string(build_settings::WEBSITE)});
    out.push_back({std::string(t("GitHub")), std::string(t("GitHub")), "GitHub", std::string(build_settings::GITHUB_PAGE)});
    // To open an address that the release check refuses, the caller must hand this same
    // `community_link` to `icon_links` too; the comparison on click is exact.
    out.push_back({std::string(t("Discord")), std::string(t("Join the Palevo community on Discord")), "Discord",
                   std::string(community_link)});
  }
  const std::array<std::pair<std::string_view, std::string_view>, 5> profiles{{
      {"X", build_settings::X_PROFILE},
      {"Instagram", build_settings::INSTAGRAM_PROFILE},
      {"LinkedIn", build_settings::LINKEDIN_PROFILE},
      {"YouTube", build_settings::YOUTUBE_CHANNEL},
      {"TikTok", build_settings::TIKTOK_PROFILE},
  }};
  for (const auto& [service, url] : profiles) {
    // The service name serves as both accessible name and glyph key, untranslated; only the
    // tooltip's sentence around it is translated.
    out.push_back({std::string(service), i18n::translate::fmt(t("Palevo on {name}"), {{"name", service}}), std::string(service),
                   std::string(url)});
  }
  return out;
}

}  // namespace palevo_launcher_ui::widgets
