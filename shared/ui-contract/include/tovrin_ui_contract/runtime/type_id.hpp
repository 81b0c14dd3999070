#pragma once
// Type identities for registries kept by type (prune functions, hooks): the 64-bit FNV-1a of the
// type's name as the compiler spells it, computed at compile time, with no run-time type information.
// Nothing stores them, so they only need to be stable within one build.

#include <cstdint>
#include <string_view>

namespace tovrin_ui_contract::runtime::type_id {

constexpr std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ULL;
  }
  return h;
}

// The name carries along so that a debug build can tell two types with one hash apart.
struct TypeId {
  std::uint64_t value = 0;
  std::string_view name{};
  friend constexpr bool operator==(const TypeId& a, const TypeId& b) { return a.value == b.value; }
};

template <class T>
consteval std::string_view name_of() {
  // "... name_of() [with T = ns::Type; ...]" on g++, "... [T = ns::Type]" on clang.
  std::string_view f = __PRETTY_FUNCTION__;
  const auto start = f.find("T = ") + 4;
  const auto end = f.find_first_of(";]", start);
  return f.substr(start, end - start);
}

template <class T>
constexpr TypeId of() {
  return TypeId{fnv1a(name_of<T>()), name_of<T>()};
}

// Stops the program in a debug build when two different types share one identity.
void check_distinct(const TypeId& a, const TypeId& b);

}  // namespace tovrin_ui_contract::runtime::type_id
