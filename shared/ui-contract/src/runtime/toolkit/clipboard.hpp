#pragma once
// The runtime's one way to the clipboard: the platform facade with a backend that turns each write
// into a pending copy, which the toolkit carries out as its copy output at the end of the frame.
// Reading is not served here: pastes arrive as the toolkit's paste events.

#include <absl/functional/function_ref.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tovrin_platform/clipboard.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
struct ColorImage;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::clipboard {

using tovrin_platform::clipboard::ClipboardError;
using tovrin_platform::clipboard::types::Flavor;

// The content the toolkit copies next: text, or an image with premultiplied pixels.
using EguiCopy = std::variant<std::string, std::shared_ptr<const gui::ColorImage>>;

struct Pending {
  std::mutex mutex;
  std::optional<EguiCopy> copy{};
};

// The platform facade, shared and locked for each use.
struct SharedFacade {
  std::mutex mutex;
  tovrin_platform::clipboard::facade::Clipboard clipboard;
  explicit SharedFacade(std::unique_ptr<tovrin_platform::clipboard::ClipboardBackend> backend)
      : clipboard(std::move(backend)) {}
};

struct Installed {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::InstalledClipboard;
  std::shared_ptr<Pending> pending = std::make_shared<Pending>();
  std::shared_ptr<SharedFacade> facade{};
};

// The backend that writes into the pending copy; nothing is read or offered to the system.
class EguiClipboard final : public tovrin_platform::clipboard::ClipboardBackend {
 public:
  explicit EguiClipboard(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}

  // The first flavor that converts ("text/plain" in UTF-8, or "image/x-rgba8") becomes the
  // pending copy; an empty list copies empty text.
  std::expected<std::size_t, ClipboardError> write(const std::vector<Flavor>& flavors) override;
  std::expected<std::optional<Flavor>, ClipboardError> read(std::string_view) override { return std::nullopt; }
  bool has(std::string_view) override { return false; }
  bool offer(const std::vector<std::string>&) override { return false; }
  std::vector<std::string> formats() override { return {}; }

 private:
  std::shared_ptr<Pending> pending_;
};

// An "image/x-rgba8" item as the toolkit's image: little-endian width and height, then straight
// RGBA rows. None when the head is short or the size does not match.
std::optional<gui::ColorImage> image_of_rgba8(const std::vector<std::uint8_t>& bytes);

// A given facade replaces the installed one; none lets the next use make the default one.
void install(const gui::Context& ctx, std::shared_ptr<SharedFacade> facade);
// Runs `f` on the facade, then hands what is pending to the toolkit's copy output.
void with(const gui::Context& ctx, absl::FunctionRef<void(tovrin_platform::clipboard::facade::Clipboard&)> f);
void copy_text(const gui::Context& ctx, std::string text);

}  // namespace tovrin_ui_contract::runtime::toolkit::clipboard
