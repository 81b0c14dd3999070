/*
 * Turns nodes of a parsed JSON tree into C++ values, or into an error text saying what was found
 * and what was wanted. Each reader checks the node's type before taking its value, so a wrong type
 * comes back as an unexpected result, not as an nlohmann exception. The string readers move the
 * text out of the tree, so a node can be read that way only once.
 */
#include "decode.hpp"

#include "tovrin_json/describe.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace tovrin_font_store::decode {

std::string describe(const Json& v) { return tovrin_json::describe(v); }

std::string invalid_type(const Json& v, std::string_view expected) { return tovrin_json::invalid_type(v, expected); }

std::string missing(std::string_view key) { return tovrin_json::missing_field(key); }

Result<std::string> string(Json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return std::move(v.get_ref<std::string&>());
}

Result<std::optional<std::string>> optional_string(Json& v) {
  if (v.is_null()) return std::optional<std::string>();
  auto s = string(v);
  if (!s) return std::unexpected(std::move(s.error()));
  return std::optional<std::string>(std::move(*s));
}

Result<bool> boolean(const Json& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

// The parser stores non-negative integers as unsigned. With a max of 255, 256 and -1 both give
// "invalid value", while 1.5 gives "invalid type".
Result<std::uint64_t> unsigned_int(const Json& v, std::string_view expected, std::uint64_t max) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > max) return std::unexpected(tovrin_json::invalid_value(v, expected));
    return n;
  }
  if (v.is_number_integer())  // negative
    return std::unexpected(tovrin_json::invalid_value(v, expected));
  return std::unexpected(invalid_type(v, expected));
}

Result<float> f32(const Json& v) {
  // Integers pass too: 1 and 1.0 read the same.
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f32"));
  return static_cast<float>(v.get<double>());
}

Result<std::vector<std::string>> strings(Json& v) {
  return list<std::string>(v, [](Json& e) { return string(e); });
}

}  // namespace tovrin_font_store::decode
