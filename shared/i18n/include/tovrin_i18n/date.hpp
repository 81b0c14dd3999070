#pragma once
// The date-format record of a region: its tag, its hour cycle and a cache filled on use.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tovrin_i18n/region.hpp"

namespace tovrin_i18n::date {

// Date names and formatters made for one record, shared by its copies.
struct Cache {
  std::mutex mutex;
  std::map<std::string, std::string> entries;
};

struct DateFormat {
  std::string tag;  // the region's dates tag
  std::shared_ptr<Cache> cache;
  std::uint64_t generation = 0;
  // Options for the formatters that will fill the cache: the date length (0 is the locale's
  // default) and the time length (unset: no time).
  std::uint8_t style = 0;
  std::optional<std::uint8_t> time_style;
  std::optional<region::HourCycle> hour_cycle;

  explicit DateFormat(const region::Region& region);
};

}  // namespace tovrin_i18n::date
