#pragma once
// The reader of "tovrin-design-theme" documents.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tovrin_theme/format.hpp"
#include "tovrin_theme/theme.hpp"

namespace tovrin_theme::format::parse {

inline constexpr std::string_view SCHEMA = "tovrin-design-theme";

struct Parsed {
  theme::ThemeDef theme;
  nlohmann::json object;  // the whole top-level object, keys the format does not know included
};

// A theme that passed every check, or every fault found (never an empty list). Never throws.
std::expected<Parsed, FormatErrors> parse(std::string_view text);

// Reads the body of a theme object, collecting every fault with the key path where it lies.
class Parser {
 public:
  using json = nlohmann::json;

  FormatErrors errors;
  std::vector<std::string> path;

  // The theme when the body holds no fault; reference checks are the caller's.
  std::optional<theme::ThemeDef> theme(const json& root);

  // Each reader below enters `key` while it reads. `ok` results are false after a fault.
  bool required_object(const json& parent, std::string_view key, const json*& out);
  bool optional_object(const json& parent, std::string_view key, const json*& out);
  std::optional<theme::Rgba> colour(const json& value);
  std::optional<theme::Rgba> colour_at(const json& parent, std::string_view key);
  bool optional_colour(const json& parent, std::string_view key, std::optional<theme::Rgba>& out);
  std::optional<float> length(const json& value);
  bool optional_number(const json& parent, std::string_view key, double min, double max, bool whole,
                       std::optional<float>& out);

  template <class F>
  decltype(auto) at(std::string_view key, F&& read) {
    path.emplace_back(key);
    struct Pop {
      std::vector<std::string>& p;
      ~Pop() { p.pop_back(); }
    } pop{path};
    return read();
  }

 private:
  void fail(ErrorKind kind);
  std::optional<theme::ModePins> mode_pins(const json& object, theme::Variants variants, bool allow_seeds);
  std::optional<theme::Pins> pin_map(const json& map, bool allow_seeds);
  bool mode_seeds(const json& root, bool dark, theme::Variants variants, theme::SeedOverrides& out);
  bool high_contrast(const json& object, theme::Variants variants, theme::ModePins& out);
  bool shape(const json& object, std::optional<theme::ShapeSeed>& out);
  bool apps(const json& root, theme::Variants variants, std::map<theme::AppId, theme::AppOverrides>& out);
};

}  // namespace tovrin_theme::format::parse
