/*
 * Turns clipboard writes into the toolkit's copy output. A write passes through the shared facade
 * to the backend, which converts one flavor into the pending copy; `with` then takes that copy and
 * issues it on the context. Facade and pending copy have separate mutexes, and the facade's is
 * taken first when a write needs both.
 */
#include "runtime/toolkit/clipboard.hpp"

#include <gui/context.hpp>
#include <gui/texture.hpp>
#include <tovrin_i18n/utf8.hpp>

#include <utility>

namespace tovrin_ui_contract::runtime::toolkit::clipboard {

namespace {

constexpr std::string_view TEXT_FLAVOR = "text/plain";
constexpr std::string_view RGBA_FLAVOR = "image/x-rgba8";
constexpr std::size_t RGBA_HEAD = 8;

// Reads four bytes without a bounds check; the caller must have made sure of them.
std::uint32_t le32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8U) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16U) | (static_cast<std::uint32_t>(b[at + 3]) << 24U);
}

// Adding 127 rounds to the nearest value: 201 at alpha 128 gives (25728 + 127) / 255 = 101, where
// plain division gives 100.
std::uint8_t premultiply_channel(std::uint8_t c, std::uint8_t a) {
  return static_cast<std::uint8_t>((static_cast<unsigned>(c) * a + 127U) / 255U);
}

bool valid_utf8(const std::vector<std::uint8_t>& s) {
  return tovrin_i18n::utf8::valid(std::string_view(reinterpret_cast<const char*>(s.data()), s.size()));
}

// Unknown types and known types with malformed data both give nothing, which lets write try the
// next flavor.
std::optional<EguiCopy> flavor_copy(const Flavor& f) {
  if (f.mime == TEXT_FLAVOR) {
    if (!valid_utf8(f.data)) return std::nullopt;
    return EguiCopy{std::string(f.data.begin(), f.data.end())};
  }
  if (f.mime == RGBA_FLAVOR) {
    auto image = image_of_rgba8(f.data);
    if (!image) return std::nullopt;
    return EguiCopy{std::make_shared<const gui::ColorImage>(*std::move(image))};
  }
  return std::nullopt;
}

// Also hands out the pending copy, which the default backend shares, so the caller can collect
// what was written.
std::shared_ptr<SharedFacade> facade_of(const gui::Context& ctx, std::shared_ptr<Pending>& pending) {
  return pass_state::with<Installed>(ctx, [&](Installed& in) noexcept {
    if (!in.facade) in.facade = std::make_shared<SharedFacade>(std::make_unique<EguiClipboard>(in.pending));
    pending = in.pending;
    return in.facade;
  });
}

}  // namespace

std::optional<gui::ColorImage> image_of_rgba8(const std::vector<std::uint8_t>& bytes) {
  // Refused before the two sides are read from bytes 0 to 7. A 2 by 1 image takes 16 bytes: 8 of
  // head and 4 for each pixel.
  if (bytes.size() < RGBA_HEAD) return std::nullopt;
  const std::uint64_t w = le32_at(bytes, 0);
  const std::uint64_t h = le32_at(bytes, 4);
  // 32-bit sides multiply in 64 bits without overflow; checked before anything is allocated.
  const std::uint64_t need = w * h * 4U;
  if (need == 0 || need != bytes.size() - RGBA_HEAD) return std::nullopt;
  gui::ColorImage image;
  image.size = {static_cast<std::size_t>(w), static_cast<std::size_t>(h)};
  image.pixels.resize(static_cast<std::size_t>(w * h));
  const std::uint8_t* p = bytes.data() + RGBA_HEAD;
  for (auto& px : image.pixels) {
    const std::uint8_t a = p[3];
    px = gui::Color32{premultiply_channel(p[0], a), premultiply_channel(p[1], a), premultiply_channel(p[2], a), a};
    p += 4;
  }
  return image;
}

// Returns the index of the flavor taken. A later write replaces a copy that is still pending.
std::expected<std::size_t, ClipboardError> EguiClipboard::write(const std::vector<Flavor>& flavors) {
  if (flavors.empty()) {
    std::lock_guard lock(pending_->mutex);
    pending_->copy = EguiCopy{std::string{}};
    return 0;
  }
  for (std::size_t i = 0; i < flavors.size(); ++i) {
    auto copy = flavor_copy(flavors[i]);
    if (!copy) continue;
    std::lock_guard lock(pending_->mutex);
    pending_->copy = std::move(copy);
    return i;
  }
  return std::unexpected(ClipboardError{"the clipboard can't take this content"});
}

void install(const gui::Context& ctx, std::shared_ptr<SharedFacade> facade) {
  pass_state::with<Installed>(ctx, [&](Installed& in) noexcept { in.facade = std::move(facade); });
}

// `f` runs under the facade's lock, so it must not call `with` or copy_text on the same context:
// the mutex isn't recursive.
void with(const gui::Context& ctx, absl::FunctionRef<void(tovrin_platform::clipboard::facade::Clipboard&)> f) {
  std::shared_ptr<Pending> pending;
  const auto facade = facade_of(ctx, pending);
  {
    std::lock_guard lock(facade->mutex);
    f(facade->clipboard);
  }
  std::optional<EguiCopy> copy;
  {
    std::lock_guard lock(pending->mutex);
    // Emptied as it is taken, so each copy is issued once, and after the lock is released.
    copy = std::exchange(pending->copy, std::nullopt);
  }
  if (!copy) return;
  if (auto* text = std::get_if<std::string>(&*copy)) {
    ctx.copy_text(std::move(*text));
  } else {
    ctx.copy_image(std::get<std::shared_ptr<const gui::ColorImage>>(std::move(*copy)));
  }
}

void copy_text(const gui::Context& ctx, std::string text) {
  with(ctx, [&](tovrin_platform::clipboard::facade::Clipboard& c) { (void)c.write({Flavor::text(text)}); });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::clipboard
