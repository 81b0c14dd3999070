#pragma once
// What the window's rooms read of a back end: its clock, an app's download size and the launcher's
// own package kind. The frame alone holds the back ends and sends to them; the records carry these
// views, through which nothing can be sent.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <palevo_launcher_core/platform.hpp>
#include <palevo_launcher_core/protocol.hpp>

namespace palevo_launcher_ui::app {

class BackendView {
 public:
  // No back end: the clock reads 0 and nothing is known.
  BackendView() = default;
  explicit BackendView(palevo_launcher_core::protocol::Backend* backend) : backend_(backend) {}

  explicit operator bool() const { return backend_ != nullptr; }
  std::int64_t now() const { return backend_ != nullptr ? backend_->now() : 0; }
  std::optional<std::pair<palevo_launcher_core::platform::PackageKind, std::uint64_t>> download_size(
      std::string_view app) const {
    if (backend_ == nullptr) return std::nullopt;
    return backend_->download_size(app);
  }
  std::optional<palevo_launcher_core::platform::PackageKind> launcher_kind() const {
    if (backend_ == nullptr) return std::nullopt;
    return backend_->launcher_kind();
  }

 private:
  palevo_launcher_core::protocol::Backend* backend_ = nullptr;
};

}  // namespace palevo_launcher_ui::app
