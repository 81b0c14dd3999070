#pragma once
// A fallback face source over the system's fonts: the files fontconfig sorts first for a
// language, for one script, taking face 0 when it maps the character. The system ships no source;
// the tests and the gallery use this one.

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/on_demand.hpp"
#include "fonts/reader.hpp"

namespace fontconfig_source {

class FontconfigSource final : public tovrin_ui_contract::fonts::on_demand::FallbackFaceSource {
 public:
  FontconfigSource(std::string script, std::string language) : script_(std::move(script)), language_(std::move(language)) {}

  std::vector<std::string> files_for(std::string_view script, char32_t /*c*/, std::uint8_t /*han*/) override {
    std::vector<std::string> files;
    if (script != script_) return files;
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language_.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
        files.emplace_back(reinterpret_cast<const char*>(file));
    }
    if (set != nullptr) FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return files;
  }
  std::optional<std::uint32_t> face_covering(std::span<const std::uint8_t> bytes, char32_t c) override {
    const auto face = tovrin_ui_contract::fonts::reader::Face::open(bytes, 0);
    if (face && face->covers(c)) return 0;
    return std::nullopt;
  }
  bool preparing() override { return false; }
  void when_ready(std::function<void()> /*ready*/) override {}

 private:
  std::string script_;
  std::string language_;
};

}  // namespace fontconfig_source
