/*
 * Words the refusals of JSON readers: describe() names a value's kind, with its content if it is a
 * scalar other than null, and invalid_type() and invalid_value() set that beside what was
 * expected.
 */
#include "tovrin_json/describe.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tovrin_json {

std::string describe(const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null: return "null";
    case T::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case T::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    // Read as unsigned, since a value above the signed maximum would come out negative through the
    // case above.
    case T::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case T::number_float: return fmt::format("floating point `{}`", v.get<double>());
    case T::string: return fmt::format("string \"{}\"", v.get_ref<const std::string&>());
    case T::array: return "sequence";
    // Objects land here, as would binary and discarded values.
    default: return "map";
  }
}

std::string invalid_type(const nlohmann::json& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(v), expected);
}

std::string invalid_value(const nlohmann::json& v, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(v), expected);
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }

}  // namespace tovrin_json
