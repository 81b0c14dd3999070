#pragma once
// Identifiers of themes, suite apps and icon packs, and the one rule they all follow.

#include <compare>
#include <cstdint>
#include <expected>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace tovrin_theme::id {

// Why a text is not an identifier.
struct IdError {
  enum class Kind : std::uint8_t { Length, Start, BadChar };
  Kind kind = Kind::Length;
  char32_t ch = 0;  // the first refused character, for BadChar

  static IdError length() { return {Kind::Length, 0}; }
  static IdError start() { return {Kind::Start, 0}; }
  static IdError bad_char(char32_t c) { return {Kind::BadChar, c}; }

  // The messages say "theme id" whichever kind of identifier was checked.
  std::string message() const;

  friend bool operator==(const IdError&, const IdError&) = default;
};
std::ostream& operator<<(std::ostream& os, const IdError& e);

inline constexpr std::size_t ID_MIN_BYTES = 2;
inline constexpr std::size_t ID_MAX_BYTES = 64;

// 2 to 64 bytes; first a-z or 0-9; then a-z, 0-9, '.', '_' or '-'.
std::expected<void, IdError> check_form(std::string_view text);

// An identifier of one kind; copies share the text.
template <class Tag>
class Identifier {
 public:
  static std::expected<Identifier, IdError> parse(std::string_view text) {
    if (auto ok = check_form(text); !ok) return std::unexpected(ok.error());
    return Identifier(std::make_shared<const std::string>(text));
  }

  std::string_view text() const { return *text_; }

  friend bool operator==(const Identifier& a, const Identifier& b) { return a.text() == b.text(); }
  friend std::strong_ordering operator<=>(const Identifier& a, const Identifier& b) {
    return a.text().compare(b.text()) <=> 0;
  }
  friend std::ostream& operator<<(std::ostream& os, const Identifier& v) { return os << v.text(); }

 private:
  explicit Identifier(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  std::shared_ptr<const std::string> text_;
};

struct ThemeIdTag {};
struct AppIdTag {};
struct IconPackIdTag {};
using ThemeId = Identifier<ThemeIdTag>;
using AppId = Identifier<AppIdTag>;
using IconPackId = Identifier<IconPackIdTag>;

}  // namespace tovrin_theme::id
