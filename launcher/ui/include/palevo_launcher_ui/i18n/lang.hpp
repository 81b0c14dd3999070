#pragma once
// The launcher's own interface languages: a fixed table whose row index is what the language
// setting stores, with English (row 0) as the fallback everywhere.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "palevo_launcher_ui/i18n/catalog.hpp"

namespace palevo_launcher_ui::i18n::lang {

// Scripts whose glyphs the launcher's default fonts lack.
enum class ScriptFont { SimplifiedChinese, TraditionalChinese, Japanese, Georgian };

using PluralRule = std::size_t (*)(std::uint64_t);

std::size_t plural_none(std::uint64_t n);
std::size_t plural_one_other(std::uint64_t n);
std::size_t plural_zero_one(std::uint64_t n);
std::size_t plural_czech(std::uint64_t n);
std::size_t plural_polish(std::uint64_t n);
std::size_t plural_bosnian(std::uint64_t n);

struct LangInfo {
  std::string_view code;
  std::string_view native_name;
  std::string_view english_name;
  std::string_view catalog_text;  // empty for English
  std::uint64_t plural_forms;
  PluralRule plural;
  std::optional<ScriptFont> script;

  // Parsed from catalog_text on the first call, once for the life of the process; a second
  // thread asking meanwhile waits for the first.
  const catalog::Catalog& catalog() const;

  mutable std::once_flag catalog_once{};
  mutable std::atomic<const catalog::Catalog*> catalog_cell{nullptr};
};

inline constexpr std::size_t LANGUAGE_COUNT = 15;
extern std::array<LangInfo, LANGUAGE_COUNT> LANGUAGES;

// A copyable handle to one row of LANGUAGES.
class Lang {
 public:
  // English.
  constexpr Lang() = default;

  // The row whose code equals the text ignoring ASCII case; nothing for "auto" and the like.
  static std::optional<Lang> from_code(std::string_view code);
  // English first, then the other rows by their folded native names.
  static std::vector<Lang> for_picker();
  static Lang at(std::size_t index);

  const LangInfo& info() const { return LANGUAGES[index_]; }
  const LangInfo* operator->() const { return &LANGUAGES[index_]; }
  std::size_t index() const { return index_; }

  friend bool operator==(const Lang& a, const Lang& b) { return a.info().code == b.info().code; }

 private:
  constexpr explicit Lang(std::size_t index) : index_(index) {}
  std::size_t index_ = 0;
};

// The launcher language for a system locale tag (de_AT.UTF-8, zh-Hant-HK, C ...).
std::optional<Lang> lang_from_tag(std::string_view tag);

// The sort key of the picker for a native name.
std::string picker_key(std::string_view native_name);

}  // namespace palevo_launcher_ui::i18n::lang
