#pragma once
// Writing systems of languages, Han variants and base text direction, from small built-in tables.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovrin_i18n::scripts {

// In the alphabetical order of the ISO 15924 codes.
enum class Script {
  Arab, Armn, Beng, Cyrl, Deva, Ethi, Geor, Grek, Gujr, Guru, Hang, Hani, Hebr, Hira, Kana,
  Khmr, Knda, Laoo, Latn, Mlym, Mong, Mymr, Orya, Sinh, Syrc, Taml, Telu, Thaa, Thai, Tibt,
};

enum class Han { Simplified, Traditional, HongKong, Japanese, Korean };

enum class Direction { Ltr, Rtl };

struct Subtags {
  std::string language;               // may be empty
  std::optional<std::string> script;  // four letters, lower case
  std::optional<std::string> region;  // two letters or three digits, lower case

  static Subtags parse(std::string_view tag);
  bool operator==(const Subtags&) const = default;
};

// The script of a language within a region, where it differs from the language's usual one.
std::optional<std::string_view> region_script(std::string_view language, std::string_view region);

std::optional<std::span<const Script>> subtag_scripts(std::string_view code);

// Never empty; Latin for anything unknown.
std::span<const Script> scripts(std::string_view tag);

std::optional<Han> han(std::string_view tag);

// The direction of the first strong character outside isolates; nothing when there is none
// before the end or a paragraph separator.
std::optional<Direction> base_direction(std::string_view text);

std::string_view code(Script script);

}  // namespace tovrin_i18n::scripts
