#include "artwork/icons.hpp"

#include <array>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include <gui/context.hpp>
#include <gui/png.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_core/hosted_catalog.hpp>

#include "embedded_artwork.hpp"

namespace palevo_launcher_ui::icons {

namespace embedded {
// Drawn at build time; empty for an app without a developer-build icon.
std::span<const std::uint8_t> nightly_icon_file(std::string_view app_id);
// The ids whose developer-build icons install registers up front.
std::span<const std::string_view> nightly_icon_ids();
}  // namespace embedded

namespace {

namespace art = embedded_artwork;

// Holds views only, so the texts and the SVG data must outlive every use of the table.
struct NamedArtwork {
  std::string_view key;  // the social glyph's key; empty for the other artwork
  std::string_view uri;
  std::string_view svg;
};

// One table serves two uses: install registers every row, while social finds only the rows with a
// key.
constexpr std::array<NamedArtwork, 13> ARTWORK{{
    {"X", "bytes://../../../assets/social/x.svg", art::SOCIAL_X},
    {"Instagram", "bytes://../../../assets/social/instagram.svg", art::SOCIAL_INSTAGRAM},
    {"LinkedIn", "bytes://../../../assets/social/linkedin.svg", art::SOCIAL_LINKEDIN},
    {"YouTube", "bytes://../../../assets/social/youtube.svg", art::SOCIAL_YOUTUBE},
    {"TikTok", "bytes://../../../assets/social/tiktok.svg", art::SOCIAL_TIKTOK},
    {"GitHub", "bytes://../../../assets/social/github.svg", art::SOCIAL_GITHUB},
    {"Discord", "bytes://../../../assets/social/discord.svg", art::SOCIAL_DISCORD},
    {"Website", "bytes://../../../assets/social/globe.svg", art::SOCIAL_GLOBE},
    {{}, BRAND_MARK, art::BRAND_PALEVO_MARK},
    {{}, LOGO, art::BRAND_PALEVO_LOGO},
    {{}, LOGO_LIGHT_INK, art::BRAND_PALEVO_LOGO_WHITE},
    {{}, SETTINGS_ICON, art::UI_ICONS_SETTINGS},
    {{}, BELL_ICON, art::UI_ICONS_BELL},
}};

constexpr std::string_view BUNDLED = "bundled";

// A view of the same memory, not a copy; it is valid only as long as the text.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What the context knows of the app icons: the names whose bytes the images hold, and the grey
// textures (or the failure to make one) by icon name. Both only grow while the window lives.
struct IconCache {
  // Guards both containers below. It is held for lookups and inserts only, not while an icon is
  // decoded or handed over.
  std::mutex mutex;
  // Views of these strings are given out. A set of this kind keeps its elements in place when it
  // grows, so the views hold as long as no name is erased.
  std::unordered_set<std::string> registered;
  // An entry without a texture records a failed attempt, which is then not repeated; a missing
  // entry means not tried yet.
  std::unordered_map<std::string, std::optional<gui::TextureHandle>> grey;
};
// Lets the context create the cache by default construction, while callers share it through the
// pointer.
struct IconCacheSlot {
  std::shared_ptr<IconCache> cache = std::make_shared<IconCache>();
};
const gui::Id ICON_CACHE_ID = gui::Id::make("palevo_launcher_ui::icons::cache");

// The first call on a context creates the cache. The returned pointer keeps it alive after the
// access to the context's data has ended.
std::shared_ptr<IconCache> icon_cache(const gui::Context& ctx) {
  return ctx.data_mut([](gui::IdTypeMap& d) { return d.get_temp_mut_or_default<IconCacheSlot>(ICON_CACHE_ID).cache; });
}

// Hands the icon's bytes to the images once per name: a name carries its digest, so its bytes
// never change. The name the cache keeps is handed back; it lives as long as the cache.
std::string_view register_icon(const gui::Context& ctx, IconCache& cache, const std::string& uri,
                               std::span<const std::uint8_t> png) {
  std::string_view kept;
  {
    // The lock ends with this block, so the image store is not called while it is held.
    std::lock_guard lock(cache.mutex);
    const auto [it, inserted] = cache.registered.insert(uri);
    kept = *it;
    if (!inserted) return kept;
  }
  // The bytes are copied, so the caller's span need not outlive the call.
  gui::images::include_bytes(ctx, uri, std::make_shared<const std::vector<std::uint8_t>>(png.begin(), png.end()));
  return kept;
}

// Leaves the name empty; image_of_icon goes by the texture when there is one.
AppIcon grey_icon(const gui::TextureHandle& texture) {
  const auto px = texture.size();
  return AppIcon{{}, gui::SizedTexture{texture.id(), {static_cast<float>(px[0]), static_cast<float>(px[1])}}};
}

std::optional<gui::Image> image_of_icon(const std::optional<AppIcon>& icon) {
  if (!icon) return std::nullopt;
  if (icon->texture) return gui::Image::from_texture(*icon->texture);
  return gui::Image(std::string(icon->uri));
}

// The icon in grey as a new texture; none when it cannot be decoded or is too large.
std::optional<gui::TextureHandle> make_grey(const gui::Context& ctx, std::string_view app_id,
                                            std::span<const std::uint8_t> png) {
  // The decoder's limit is on the pixel count, which a long thin image can meet: half the side
  // limit wide and twice as high has the same count. The sides are therefore checked as well.
  auto straight = gui::png::decode_straight(png, GREY_ICON_MAX_SIDE * GREY_ICON_MAX_SIDE);
  if (!straight || straight->size[0] > GREY_ICON_MAX_SIDE || straight->size[1] > GREY_ICON_MAX_SIDE) return std::nullopt;
  // Greying comes before premultiplying, so the weights apply to the true colours and not to ones
  // darkened by transparency.
  grey_in_place(straight->rgba);
  auto image = gui::png::premultiplied(std::move(*straight));
  if (!image) return std::nullopt;
  return ctx.load_texture(fmt::format("grey-app-icon-{}", app_id), std::make_shared<const gui::ColorImage>(std::move(*image)),
                          gui::TextureOptions{});
}

}  // namespace

std::optional<SocialGlyph> social(std::string_view key) {
  for (const auto& a : ARTWORK) {
    // Rows without a key are skipped; otherwise an empty `key` would match the brand mark.
    if (!a.key.empty() && a.key == key) return SocialGlyph{a.uri, bytes_of(a.svg)};
  }
  return std::nullopt;
}

// Registers everything known at start. App icons go through register_icon, so a later request for
// the same name doesn't hand the bytes over again; a built-in app without an icon is passed over.
void install(const gui::Context& ctx) {
  for (const auto& a : ARTWORK) {
    const auto svg = bytes_of(a.svg);
    gui::images::include_bytes(ctx, std::string(a.uri), std::make_shared<const std::vector<std::uint8_t>>(svg.begin(), svg.end()));
  }
  const auto cache = icon_cache(ctx);
  for (const auto& app : palevo_launcher_core::catalog::builtin_apps()) {
    if (const auto png = palevo_launcher_core::details::builtin_icon(app.id)) {
      register_icon(ctx, *cache, icon_uri(app.id, BUNDLED), *png);
    }
  }
  for (const std::string_view id : embedded::nightly_icon_ids()) register_icon(ctx, *cache, nightly_icon_uri(id), embedded::nightly_icon_file(id));
}

std::string nightly_icon_uri(std::string_view app_id) {
  return fmt::format("bytes://../../../assets/nightly-icons/{}.png", app_id);
}

// Registering again costs only a set lookup once the name is known, so this can be called without
// install having run.
std::optional<gui::Image> nightly_image(const gui::Context& ctx, std::string_view app_id) {
  const auto png = embedded::nightly_icon_file(app_id);
  if (png.empty()) return std::nullopt;
  const std::string uri = nightly_icon_uri(app_id);
  register_icon(ctx, *icon_cache(ctx), uri, png);
  return gui::Image(uri);
}

// Returns its own copy of the digest; app_icon makes the same choice with a view instead.
std::string icon_version(std::string_view app_id) {
  if (const auto* meta = palevo_launcher_core::hosted_catalog::metadata(app_id)) return meta->icon_sha256;
  return std::string(BUNDLED);
}

// app_icon_of writes the same pattern by hand. The two must stay equal, or icons registered by
// install would be registered again under another name.
std::string icon_uri(std::string_view app_id, std::string_view version) {
  return fmt::format("bytes://app-icons/{}/{}.png", app_id, version);
}

// Works in place on straight RGBA and leaves alpha alone. A trailing group of fewer than four
// bytes is not touched, and an empty span does nothing.
void grey_in_place(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    // 0.299 R + 0.587 G + 0.114 B in thousandths, rounded half up: exact, and never above 255.
    const unsigned sum = 299U * rgba[i] + 587U * rgba[i + 1] + 114U * rgba[i + 2];
    // Pure red gives 299 * 255 = 76245, plus 500 is 76745, so 76; white gives 255500, so 255.
    const auto l = static_cast<std::uint8_t>((sum + 500U) / 1000U);
    rgba[i] = l;
    rgba[i + 1] = l;
    rgba[i + 2] = l;
  }
}

// In colour the result is a name and needs `png`. In grey it is a texture, and one made earlier is
// found even when `png` is absent.
std::optional<AppIcon> app_icon_of(const gui::Context& ctx, std::string_view app_id,
                                   std::optional<std::span<const std::uint8_t>> png, std::string_view version,
                                   bool in_colour) {
  // Made every frame for every card: written into this thread's kept room.
  thread_local std::string uri;
  uri.clear();
  fmt::format_to(std::back_inserter(uri), "bytes://app-icons/{}/{}.png", app_id, version);
  const auto cache = icon_cache(ctx);
  std::string_view kept;
  if (png) kept = register_icon(ctx, *cache, uri, *png);
  if (in_colour) {
    if (!png) return std::nullopt;
    // Hands out the cache's string, not `uri`, which the next call on this thread overwrites.
    return AppIcon{kept, std::nullopt};
  }
  // The colour icon enters the images' cache too, for when the app shows in colour later.
  if (png) (void)gui::images::load(ctx, uri, {64, 64});
  {
    std::lock_guard lock(cache->mutex);
    if (const auto it = cache->grey.find(uri); it != cache->grey.end()) {
      if (!it->second) return std::nullopt;
      return grey_icon(*it->second);
    }
  }
  // Nothing is recorded without bytes, so a later call that has them can still make the grey icon.
  if (!png) return std::nullopt;
  auto texture = make_grey(ctx, app_id, *png);
  std::optional<AppIcon> out;
  // Taken before the texture is moved into the cache below.
  if (texture) out = grey_icon(*texture);
  std::lock_guard lock(cache->mutex);
  // A failure is stored too, as an empty value, so an icon that can't be decoded is not tried
  // again every frame.
  cache->grey.emplace(uri, std::move(texture));
  return out;
}

std::optional<AppIcon> app_icon(const gui::Context& ctx, std::string_view app_id, bool in_colour) {
  const auto* meta = palevo_launcher_core::hosted_catalog::metadata(app_id);
  // A view of the metadata's digest avoids a copy on each call; it is used only while the name is
  // built.
  const std::string_view version = meta != nullptr ? std::string_view(meta->icon_sha256) : std::string_view(BUNDLED);
  return app_icon_of(ctx, app_id, palevo_launcher_core::catalog::app_icon_png(app_id), version, in_colour);
}

std::optional<gui::Image> app_image_of(const gui::Context& ctx, std::string_view app_id,
                                       std::optional<std::span<const std::uint8_t>> png, std::string_view version,
                                       bool in_colour) {
  return image_of_icon(app_icon_of(ctx, app_id, png, version, in_colour));
}

std::optional<gui::Image> app_image(const gui::Context& ctx, std::string_view app_id, bool in_colour) {
  return image_of_icon(app_icon(ctx, app_id, in_colour));
}

}  // namespace palevo_launcher_ui::icons
