#pragma once
// The machine's faces for the characters the window's fonts lack, from the machine's one set of
// faces (tovrin_machine_faces): the font files that map a character, of any script, for the
// framework's on-demand fallback fonts, which ask off the window's thread and check what they find
// as every face nothing vouches for.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_ui_contract/fonts/fallback_source.hpp>

namespace palevo_launcher_ui::missing_faces {

// Faces of a collection past this many are not looked at.
inline constexpr std::uint32_t MAX_FACES = 64;

// The language whose orthography fontconfig knows a script's fonts by ("ka" for Georgian, "ja" for
// kana), whose faces come first; Han by its region (Chinese without one). None for a script without
// such a language, whose faces are those of its characters alone.
std::optional<std::string_view> language_of(std::string_view script, std::uint8_t han);

class MachineFaces final : public tovrin_ui_contract::fonts::on_demand::FallbackFaceSource {
 public:
  // The scalable font files whose faces map the character, as fontconfig sorts them for a regular
  // upright sans-serif face of the script's language; each file once.
  std::vector<std::string> files_for(std::string_view script, char32_t c, std::uint8_t han) override;
  // The first face of the file that maps the character, of those the glyph work's measure lets
  // FreeType open: a face whose open would cost FreeType seconds is skipped unopened.
  std::optional<std::uint32_t> face_covering(std::span<const std::uint8_t> bytes, char32_t c) override;
  // The lists come from fontconfig as they are asked for.
  bool preparing() override { return false; }
  void when_ready(std::function<void()> /*ready*/) override {}
};

}  // namespace palevo_launcher_ui::missing_faces
