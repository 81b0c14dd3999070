#pragma once
// Where the on-demand fallback fonts look for a face that draws a character the interface's fonts
// lack: an application's list of the font files that map the character. Set as the UI font set's
// `on_demand`; the search that asks it runs off the window's thread, one at a time.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_ui_contract::fonts::on_demand {

// Han regions: 0 simplified Chinese, 1 traditional Chinese, 2 Hong Kong, 3 Japanese, 4 Korean.
inline constexpr std::uint8_t NO_HAN_REGION = 255;

// Shared; its readiness callback may run on any thread.
class FallbackFaceSource {
 public:
  virtual ~FallbackFaceSource() = default;
  // Candidate font files for a character of the script, in the order to try them.
  virtual std::vector<std::string> files_for(std::string_view script, char32_t c, std::uint8_t han) = 0;
  // The face of the file that covers the character; none rejects the file. A face whose open the
  // glyph work's measure refuses (tovrin_glyph_work::cost::opens_within) is never opened.
  virtual std::optional<std::uint32_t> face_covering(std::span<const std::uint8_t> bytes, char32_t c) = 0;
  // True while the candidate lists are still being made ready.
  virtual bool preparing() = 0;
  // Called once the source is ready.
  virtual void when_ready(std::function<void()> ready) = 0;
};

}  // namespace tovrin_ui_contract::fonts::on_demand
