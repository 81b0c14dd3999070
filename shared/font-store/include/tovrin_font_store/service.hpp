#pragma once
// What the preview client reads of the store it belongs to, and which legal text of a family is meant.

#include "tovrin_font_store/http.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tovrin_font_store::service {

enum class LegalText : std::uint8_t { Licence = 0, Notice = 1 };

// Shared by the UI thread and the preview workers: implementations must be safe to call from any thread.
class PreviewStore {
 public:
  virtual ~PreviewStore() = default;
  // The service's base address, or none when no source gives an accepted one.
  virtual std::optional<std::string> preview_service() const = 0;
  virtual std::optional<http::Client> http_client() const = 0;
  virtual bool previews_enabled() const = 0;
  // The cache folder; it need not exist yet.
  virtual std::optional<std::filesystem::path> preview_cache() const = 0;
};

}  // namespace tovrin_font_store::service
