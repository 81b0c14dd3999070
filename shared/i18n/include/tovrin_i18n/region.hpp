#pragma once
// Regional settings that govern how numbers and dates are written, apart from the interface
// language.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tovrin_i18n::region {

enum class Measurement { Metric, UsCustomary };
enum class HourCycle { H12, H24 };

// A parsed locale identifier.
struct Tag {
  std::string language{};   // 2 or 3 letters, lower case
  std::string script{};     // empty or title case (Latn)
  std::string region{};     // empty, 2 letters upper case or 3 digits
  std::string numbering{};  // empty or a numbering system such as arab
  std::string calendar{};   // empty or a calendar such as japanese
  std::optional<Measurement> measurement{};
  std::optional<HourCycle> hour_cycle{};

  std::string bcp47() const;
  bool operator==(const Tag&) const = default;
};

// The group separator the user chose: the locale's own, none at all, or a character.
struct NoGrouping {
  bool operator==(const NoGrouping&) const = default;
};
using GroupChoice = std::variant<std::monostate, NoGrouping, char32_t>;

// What the operating system says about the user's locale.
struct SystemLocale {
  std::string identifier{};
  bool uses_metric = true;
  std::string decimal_separator{};
  std::string grouping_separator{};
  std::optional<std::string> hour_format{};  // the locale's best pattern for the "j" skeleton
};

struct Region {
  std::string numbers_tag;
  std::string dates_tag;
  std::optional<char32_t> decimal;
  GroupChoice group;
  Measurement measurement = Measurement::Metric;
  bool letter_paper = false;
  std::optional<HourCycle> hour_cycle;

  // Reads BCP 47 tags, POSIX names with code set and modifier, and identifiers carrying
  // keywords after "@". Never fails: an unreadable identifier is the en-US region.
  static Region from_tag(std::string_view identifier);
  static Region from_parts(const Tag& tag);
  static Region from_system(const SystemLocale& system);
  // The running user's region, detected once per process.
  static Region system();
  // en-US with nothing else given.
  static Region default_region();

  bool operator==(const Region&) const = default;
};

bool is_c_locale(std::string_view text);
bool is_territory(std::string_view text);

// What this host's settings say, read fresh.
SystemLocale read_system_locale();

}  // namespace tovrin_i18n::region
