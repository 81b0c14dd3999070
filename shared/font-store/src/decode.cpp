#include "decode.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace tovrin_font_store::decode {

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", v.get<double>());
    case Json::value_t::string: return fmt::format("string \"{}\"", v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const Json& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(v), expected);
}

std::string missing(std::string_view key) { return fmt::format("missing field `{}`", key); }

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

Result<std::uint64_t> unsigned_int(const Json& v, std::string_view expected, std::uint64_t max) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > max) return std::unexpected(fmt::format("invalid value: {}, expected {}", describe(v), expected));
    return n;
  }
  if (v.is_number_integer())  // negative
    return std::unexpected(fmt::format("invalid value: {}, expected {}", describe(v), expected));
  return std::unexpected(invalid_type(v, expected));
}

Result<float> f32(const Json& v) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f32"));
  return static_cast<float>(v.get<double>());
}

Result<std::vector<std::string>> strings(Json& v) {
  return list<std::string>(v, [](Json& e) { return string(e); });
}

}  // namespace tovrin_font_store::decode
