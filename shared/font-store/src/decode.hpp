#pragma once
// Typed decoding of parsed JSON trees with the reader's messages: "missing field `x`",
// "invalid type: <found>, expected <wanted>", "invalid value: <found>, expected <wanted>".

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_font_store::decode {

using Json = nlohmann::json;
template <class T>
using Result = std::expected<T, std::string>;

std::string describe(const Json& v);
std::string invalid_type(const Json& v, std::string_view expected);
std::string missing(std::string_view key);

Result<std::string> string(Json& v);
// Null is the same as absent.
Result<std::optional<std::string>> optional_string(Json& v);
Result<bool> boolean(const Json& v);
Result<std::uint64_t> unsigned_int(const Json& v, std::string_view expected, std::uint64_t max);
Result<float> f32(const Json& v);
Result<std::vector<std::string>> strings(Json& v);

template <class T, class F>
Result<std::vector<T>> list(Json& v, F&& element) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (auto& e : v) {
    auto r = element(e);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace tovrin_font_store::decode
