#pragma once
// The UI font set: the languages of the interface, the faces the application brings or compiles
// in, preferences per script and the emoji faces. Installing it builds the font stack, whose every
// family lists its faces in the order the language's scripts, the family's weight and role, the
// faces' coverage and the wanted Han region give.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_fonts_build/faces.hpp>

#include "tovrin_ui_contract/fonts/language.hpp"
#include "tovrin_ui_contract/fonts/stack/chain.hpp"
#include "tovrin_ui_contract/fonts/stack/stack.hpp"

namespace tovrin_ui_contract::fonts::on_demand {
class FallbackFaceSource;
}  // namespace tovrin_ui_contract::fonts::on_demand

namespace tovrin_ui_contract::fonts::stack {

using tovrin_fonts_build::EmbeddedFace;

// A face the application brings, bound to the families it belongs to.
struct AppFace {
  std::string name{};
  std::vector<gui::FontFamily> families{};
  gui::FontData data{};
};

// One UI font family.
struct Family {
  gui::FontFamily family{};
  // The script the family is bound to.
  std::optional<std::string> script{};
  // Selects embedded faces by role ("mono", "signature"); empty for none.
  std::string_view role{};
  std::uint16_t weight = 400;
  // Takes the monospace family's default faces and puts the base faces first.
  bool monospace = false;
};

struct EmbeddedEmoji {
  std::string_view family{};
  std::string_view style{};
  std::span<const std::uint8_t> bytes{};
  gui::FontTweak tweak{};
  std::uint32_t index = 0;
};

struct Emoji {
  std::optional<EmbeddedEmoji> embedded{};
  std::optional<gui::FontData> color{};
  std::optional<gui::FontData> web{};
  std::optional<gui::FontData> monochrome{};
};

// One family's faces: its list in the font definitions, its fallback chain, and the served faces
// to fetch before the language's text can be drawn.
struct Chain {
  std::vector<chain::ChainFace> main{};
  std::vector<chain::ChainFace> tail{};
  std::vector<std::string> downloads{};
};

struct UiFonts {
  std::vector<AppFace> app_faces{};
  // Default faces appended to the main chain of the listed families.
  std::vector<std::pair<std::string, std::vector<gui::FontFamily>>> family_extras{};
  // The scripts the base faces cover, for families with application faces.
  std::vector<std::string> base_scripts{"Latn", "Cyrl", "Grek"};
  std::vector<EmbeddedFace> embedded{};
  // Parallel to `embedded`: the served record of a face whose bytes are served on demand.
  std::vector<std::optional<ServedFace>> served{};
  // Further interface languages besides `language`.
  std::vector<std::string> languages{};
  std::string language{"en"};
  // (script tag, family name); earlier entries win.
  std::vector<std::pair<std::string, std::string>> preferred{};
  // Replace the built-in family of the same key, or are appended.
  std::vector<Family> families{};
  // Consulted for the on-demand fonts' Han region when `language` gives none.
  std::optional<std::string> han_language{};
  Emoji emoji{};
  std::shared_ptr<const language::LanguageScripts> scripts;
  std::shared_ptr<gui::FontProvider> provider{};
  std::shared_ptr<on_demand::FallbackFaceSource> on_demand{};
  std::shared_ptr<served::loader::FontFetcher> fetcher{};
  // East Asian embedded faces are not fitted into the proportional row.
  bool skip_row_fit = false;
  // The proportional and semibold chains start with the system UI font.
  bool system_ui = false;
  // True: other languages' faces and the remaining embedded faces go to the fallback tail.
  std::optional<bool> split_fallbacks = false;

  // The defaults above, learning about languages from `scripts` (kept for the program's life).
  explicit UiFonts(std::shared_ptr<const language::LanguageScripts> scripts) : scripts(std::move(scripts)) {}

  // Builds the stack, installs it (and the on-demand fonts when a source is set) and returns it.
  Stack install(const gui::Context& ctx) const;
  Stack stack_with_system_ui() const;
  // One family's chain over its default faces.
  Chain chain(const Family& family, std::vector<chain::ChainFace> defaults) const;
  // Indices into `embedded` of the faces for a script, best first.
  std::vector<std::size_t> candidates(std::string_view script, std::uint8_t han, std::uint16_t weight) const;
  // The embedded face as a chain face; an empty face past the end.
  chain::ChainFace tovrin_face(std::size_t index) const;
  // The built-in families, then those the application faces name, then `families`.
  std::vector<Family> family_list() const;

  static std::vector<chain::ChainFace> app_faces_for(std::span<const AppFace> app_faces, const Family& family);
  // The source's region, else the first region tag among the language's scripts.
  static std::uint8_t han(const language::LanguageScripts& scripts, std::string_view language);
};

}  // namespace tovrin_ui_contract::fonts::stack
