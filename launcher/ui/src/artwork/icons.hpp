#pragma once
// The launcher's pictures: its artwork registered with the toolkit's images under fixed "bytes://"
// names (image-cache names, not paths), the brand glyphs of the community links, and the suite
// apps' icons in colour or in grey.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <gui/images.hpp>

namespace gui {
class Context;
}

namespace palevo_launcher_ui::icons {

inline constexpr std::string_view BRAND_MARK = "bytes://../../../docs/brand/palevo-mark.svg";
inline constexpr std::string_view LOGO = "bytes://../../../docs/brand/palevo-logo.svg";
inline constexpr std::string_view LOGO_LIGHT_INK = "bytes://../../../docs/brand/palevo-logo-white.svg";
inline constexpr std::string_view SETTINGS_ICON = "bytes://../../../assets/ui-icons/settings.svg";
inline constexpr std::string_view BELL_ICON = "bytes://../../../assets/ui-icons/bell.svg";

// Grey icons are made from PNGs of at most this many pixels a side; a larger one gives no icon.
inline constexpr std::size_t GREY_ICON_MAX_SIDE = 1024;

// A brand glyph of the community links: its image name and the SVG compiled into the program.
struct SocialGlyph {
  std::string_view uri;
  std::span<const std::uint8_t> svg;
};

// The glyph of a key ("X", "Instagram", "LinkedIn", "YouTube", "TikTok", "GitHub", "Discord",
// "Website"; exact case), or none.
std::optional<SocialGlyph> social(std::string_view key);

// Registers the artwork and the built-in app icons with the context's images; the window calls it
// where it sets up the toolkit's image loaders.
void install(const gui::Context& ctx);

// An app's icon as it is painted: in colour by the image name its bytes are registered under (kept
// for the context's life), in grey by a texture of its own.
struct AppIcon {
  std::string_view uri;
  std::optional<gui::SizedTexture> texture;
};

// The app's icon: the verified hosted catalog's, else the built-in one; none when the app has
// neither (or, in grey, when the icon cannot be decoded). In colour the toolkit decodes it when it is
// first drawn; in grey it is made once per app and icon version and kept for the context's life.
std::optional<AppIcon> app_icon(const gui::Context& ctx, std::string_view app_id, bool in_colour);
// The same as an image widget.
std::optional<gui::Image> app_image(const gui::Context& ctx, std::string_view app_id, bool in_colour);

// The same from icon bytes and their version text that the caller read: what `app_icon` and
// `app_image` do after asking the catalog.
std::optional<AppIcon> app_icon_of(const gui::Context& ctx, std::string_view app_id,
                                   std::optional<std::span<const std::uint8_t>> png, std::string_view version,
                                   bool in_colour);
std::optional<gui::Image> app_image_of(const gui::Context& ctx, std::string_view app_id,
                                       std::optional<std::span<const std::uint8_t>> png, std::string_view version,
                                       bool in_colour);

// "bytes://../../../assets/nightly-icons/{app id}.png"
std::string nightly_icon_uri(std::string_view app_id);

// The app's built-in developer-build icon, registered under `nightly_icon_uri`; none for an app
// without one.
std::optional<gui::Image> nightly_image(const gui::Context& ctx, std::string_view app_id);

// The hosted catalog's icon digest of the app, or "bundled" when the catalog has no record of it.
std::string icon_version(std::string_view app_id);

// "bytes://app-icons/{app id}/{version}.png"
std::string icon_uri(std::string_view app_id, std::string_view version);

// Straight RGBA pixels to grey in place: l = 0.299 R + 0.587 G + 0.114 B, rounded, in each colour
// channel; alpha kept.
void grey_in_place(std::span<std::uint8_t> rgba);

}  // namespace palevo_launcher_ui::icons
