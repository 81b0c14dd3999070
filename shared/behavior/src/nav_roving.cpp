/*
 * Collects typed characters into a search string, starting afresh when more than 1.0 has passed
 * since the previous one.
 */
#include "tovrin_behavior/nav/roving.hpp"

#include <tovrin_i18n/utf8.hpp>

namespace tovrin_behavior::nav::roving {

std::string_view TypeAhead::push(char32_t ch, double now) {
  if (now - last > 1.0) buffer.clear();
  last = now;
  tovrin_i18n::utf8::append(buffer, ch);
  return buffer;
}

}  // namespace tovrin_behavior::nav::roving
