/*
 * Turns a set of state bits into readable text for output, with names joined by " | " and bits
 * without a name gathered into one hex number at the end.
 */
#include "tovrin_theme/stateful.hpp"

#include <fmt/format.h>

namespace tovrin_theme::stateful {

namespace {

// Table order decides the order of names in the text; a flag missing here is printed as hex.
constexpr std::pair<std::uint32_t, const char*> NAMES[] = {
    {Flags::SELECTED, "SELECTED"},   {Flags::CHECKED, "CHECKED"},
    {Flags::MIXED, "MIXED"},         {Flags::EXPANDED, "EXPANDED"},
    {Flags::OPEN, "OPEN"},           {Flags::INVALID, "INVALID"},
    {Flags::WARN, "WARN"},           {Flags::BUSY, "BUSY"},
    {Flags::READ_ONLY, "READ_ONLY"}, {Flags::FOCUSED, "FOCUSED"},
    {Flags::FOCUS_VISIBLE, "FOCUS_VISIBLE"}, {Flags::DRAGGING, "DRAGGING"},
    {Flags::DROP_TARGET, "DROP_TARGET"},     {Flags::EMPHASIZED, "EMPHASIZED"},
    {Flags::LEAD, "LEAD"},           {Flags::CURRENT, "CURRENT"},
};

}  // namespace

std::string Flags::text() const {
  std::string out;
  std::uint32_t rest = bits;
  for (auto [bit, name] : NAMES) {
    if ((bits & bit) == 0) continue;
    if (!out.empty()) out += " | ";
    out += name;
    rest &= ~bit;
  }
  if (rest != 0) {
    if (!out.empty()) out += " | ";
    out += fmt::format("{:#x}", rest);
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, Flags f) {
  // text() is empty when no bit is set, so zero is written out here to avoid "Flags()".
  return os << "Flags(" << (f.bits == 0 ? std::string("0x0") : f.text()) << ')';
}

}  // namespace tovrin_theme::stateful
