#include "tovrin_behavior/sense.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace tovrin_behavior::sense {
namespace {

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 18> NAMES{{
    {0x1, "HOVER"},           {0x2, "CLICK"},          {0x4, "DRAG"},
    {0x8, "FOCUS"},           {0x10, "WHEEL"},         {0x20, "KEEP_FOCUS"},
    {0x40, "TAKE_FOCUS"},     {0x80, "WHEEL_X"},       {0x100, "MIDDLE_CLICK"},
    {0x200, "WHEEL_Y"},       {0x400, "WHEEL_ZOOM"},   {0x800, "CONTEXT_CLICK"},
    {0x1000, "SURFACE"},      {0x2000, "PICKS_ITEM"},  {0x4000, "SETS_ON_PRESS"},
    {0x8000, "WHEEL_ZOOMS_VIEW"}, {0x10000, "FOLLOWS_IN_SLOP"}, {0x20000, "PASSES_DRAG"},
}};

}  // namespace

std::string Sense::to_text() const {
  std::string out;
  std::uint32_t rest = bits;
  for (const auto& [bit, name] : NAMES) {
    if ((bits & bit) == 0) continue;
    if (!out.empty()) out += " | ";
    out += name;
    rest &= ~bit;
  }
  if (rest != 0) {
    if (!out.empty()) out += " | ";
    out += fmt::format("0x{:x}", rest);
  }
  return out;
}

}  // namespace tovrin_behavior::sense
