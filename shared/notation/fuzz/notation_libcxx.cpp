// The reader for the fuzz build: libc++ 16 has no floating-point from_chars, so floats are read
// with strtod there. The reader hands it only the digits it has already checked. The replay, built
// with the standard library of g++, which has one, takes the reader as it is.
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

#if defined(_LIBCPP_VERSION)
namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  const std::string copy(first, last);
  char* end = nullptr;
  const double d = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str()) return {first, errc::invalid_argument};
  value = d;
  return {first + (end - copy.c_str()), errc{}};
}
}  // namespace std
#endif

#include "../src/notation.cpp"
