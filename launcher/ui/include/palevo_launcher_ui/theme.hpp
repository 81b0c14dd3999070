#pragma once
// The launcher's fonts for scripts its default fonts lack.

#include <cstdint>
#include <filesystem>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "palevo_launcher_ui/i18n/lang.hpp"

namespace palevo_launcher_ui::theme {

struct FontData {
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
  std::uint32_t index = 0;  // face within a collection
};

// The file of an installed font covering a script, if any.
using FontLocator = std::function<std::optional<std::filesystem::path>(i18n::lang::ScriptFont)>;

// Asks fontconfig for the best installed face of the script's language.
std::optional<std::filesystem::path> fontconfig_locator(i18n::lang::ScriptFont script);

// Finds and reads fonts for languages, one answer per language for the cache's life.
class FontCache {
 public:
  explicit FontCache(FontLocator locator) : locator_(std::move(locator)) {}
  std::shared_ptr<const FontData> find(i18n::lang::Lang lang);

 private:
  FontLocator locator_;
  std::mutex mutex_;
  std::array<std::optional<std::shared_ptr<const FontData>>, i18n::lang::LANGUAGE_COUNT> found_;
};

// The system font data for a language that needs a script font, or nothing when the language
// needs none or no font file is found; cached for the process.
std::shared_ptr<const FontData> cjk_font(i18n::lang::Lang lang);

}  // namespace palevo_launcher_ui::theme
