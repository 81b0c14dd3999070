/*
 * Writes a byte count as a size, choosing the largest allowed unit that the count reaches,
 * rounding, and moving up a unit if rounding reaches the base. The number then goes into the
 * translated unit pattern, or into the counted wording when plain bytes are to be spelled out.
 */
#include "tovrin_i18n/size.hpp"

#include <algorithm>
#include <cmath>

#include "bidi.hpp"
#include "tovrin_i18n/message.hpp"

namespace tovrin_i18n::size {
namespace {

constexpr std::array<std::string_view, 5> DECIMAL_UNITS{"{n} B", "{n} KB", "{n} MB", "{n} GB", "{n} TB"};
constexpr std::array<std::string_view, 5> BINARY_UNITS{"{n} B", "{n} KiB", "{n} MiB", "{n} GiB", "{n} TiB"};

double round_to(double v, unsigned digits, bool up) {
  double scale = std::pow(10.0, digits);
  return (up ? std::ceil(v * scale) : std::round(v * scale)) / scale;
}

}  // namespace

std::string FileSize::text(std::uint64_t bytes, const format::Format& format, const words::Words& words) const {
  unsigned low = std::min(smallest, largest);
  unsigned top = std::min<unsigned>(largest, 4);
  auto power = [&](unsigned e) { return std::pow(static_cast<double>(base), static_cast<double>(e)); };
  auto count = static_cast<double>(bytes);

  unsigned e = low;
  for (unsigned u = 0; u <= 4; ++u) {
    if (u >= low && u <= largest && power(u) <= count) e = u;
  }
  double rounded = 0;
  unsigned digits = 0;
  // Rounding can reach the next unit: with base 1000 and one digit, 999990 bytes are 999.99 KB,
  // round to 1000 and are redone as 1.0 MB.
  for (;;) {
    digits = e > 0 ? fraction_digits[e] : 0;
    double v = count / power(e);
    // Below one of the lowest unit the value rounds up, so with KB lowest 40 bytes show as 0.1,
    // not 0; zero stays 0.
    bool up = e == low && v < 1;
    rounded = round_to(v, digits, up);
    if (whole_from != 0 && rounded >= whole_from) {
      // Rounds v afresh, not the rounded value: 10.46 gives 10, whereas 10.5 would give 11.
      rounded = round_to(v, 0, up);
      digits = 0;
    }
    if (rounded >= static_cast<double>(base) && e < 4 && e + 1 <= top) {
      ++e;
      continue;
    }
    break;
  }

  if (e > 0 || bytes_unit) {
    std::string_view unit = (binary_names ? BINARY_UNITS : DECIMAL_UNITS)[e];
    words::Text translated = words.get(words::Word{"", unit, "unit"});
    std::string number = bidi::wrap(bidi::LRI, format.number(digits, rounded));
    return message::fill(translated.view(), {{"n", number}}, true, false);
  }
  // The digits come from the integer itself, since a double cannot hold every count above 2^53.
  std::string number = bidi::wrap(bidi::LRI, format.write(format::Decimal{format::Decimal::Sign::None,
                                                                           std::to_string(bytes), ""}));
  return words.counted(words::CountedWord{words::Word{"", "{n} bytes", ""}, "{n} byte"}, bytes, number);
}

}  // namespace tovrin_i18n::size
