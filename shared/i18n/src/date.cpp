/*
 * Builds a date format from a region's settings, giving each one a new cache and generation
 * number.
 */
#include "tovrin_i18n/date.hpp"

#include "tovrin_i18n/words.hpp"

namespace tovrin_i18n::date {

DateFormat::DateFormat(const region::Region& region)
    : tag(region.dates_tag),
      cache(std::make_shared<Cache>()),
      generation(words::next_generation()),
      hour_cycle(region.hour_cycle) {}

}  // namespace tovrin_i18n::date
