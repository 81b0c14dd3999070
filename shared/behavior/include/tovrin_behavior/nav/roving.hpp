#pragma once

#include <string>
#include <string_view>

namespace tovrin_behavior::nav::roving {

// Characters typed to jump to an item by its text; matching the buffer is the caller's work.
struct TypeAhead {
  std::string buffer;
  double last = 0.0;  // seconds, the time of the last push

  // A push more than one second after the previous one starts a new buffer.
  std::string_view push(char32_t ch, double now);
};

}  // namespace tovrin_behavior::nav::roving
