/*
 * Turns a record's field list into an `operator<<` that writes text like `Pins { colours: {},
 * refs: {} }`. The macros expand the list to one RecordPrinter chain, which passes each field to
 * the print_value overloads. Those unwrap containers and stream other values with their own
 * `operator<<`, so records nest.
 */
#pragma once
// Diagnostic printing of the library's plain records: each record prints as its type name with its
// fields in declared order, so test failures and logs show whole token sets readably.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace tovrin_theme::detail {

// Lookup for a nested standard type sees only overloads declared above the caller: a map of
// vectors prints, but a vector of optionals would land in this fallback, which cannot stream them.
template <class T>
void print_value(std::ostream& os, const T& v);

// Without this overload a byte would stream as a character: 65 as A.
inline void print_value(std::ostream& os, std::uint8_t v) { os << static_cast<unsigned>(v); }
inline void print_value(std::ostream& os, bool v) { os << (v ? "true" : "false"); }

template <class T, std::size_t N>
void print_value(std::ostream& os, const std::array<T, N>& v) {
  os << '[';
  for (std::size_t i = 0; i < N; ++i) {
    if (i) os << ", ";
    print_value(os, v[i]);
  }
  os << ']';
}

template <class T>
void print_value(std::ostream& os, const std::vector<T>& v) {
  os << '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) os << ", ";
    print_value(os, v[i]);
  }
  os << ']';
}

template <class T>
void print_value(std::ostream& os, const std::optional<T>& v) {
  if (!v) {
    os << "None";
    return;
  }
  os << "Some(";
  print_value(os, *v);
  os << ')';
}

template <class K, class V, class C>
void print_value(std::ostream& os, const std::map<K, V, C>& m) {
  os << '{';
  bool first = true;
  for (const auto& [k, v] : m) {
    if (!first) os << ", ";
    first = false;
    print_value(os, k);
    os << ": ";
    print_value(os, v);
  }
  os << '}';
}

// A record's `operator<<` is found here through its argument's namespace, so it must be declared
// beside its type.
template <class T>
void print_value(std::ostream& os, const T& v) {
  os << v;
}

class RecordPrinter {
 public:
  RecordPrinter(std::ostream& os, std::string_view name) : os_(os) { os_ << name << " { "; }
  template <class T>
  RecordPrinter& field(std::string_view name, const T& v) {
    if (!first_) os_ << ", ";
    first_ = false;
    // Fields named after C++ keywords carry a trailing underscore that their print leaves out.
    if (name.ends_with('_')) name.remove_suffix(1);
    os_ << name << ": ";
    print_value(os_, v);
    return *this;
  }
  // The opening already ends in a space, so a record without fields closes as `Name { }`.
  std::ostream& finish() { return os_ << (first_ ? "}" : " }"); }

 private:
  std::ostream& os_;
  bool first_ = true;
};

}  // namespace tovrin_theme::detail

#define TOVRIN_THEME_PARENS ()
// Each level multiplies the rescans, and each rescan lets the field loop advance. The depth bounds
// the list length: past it, macro names stay unexpanded.
#define TOVRIN_THEME_EXPAND(...) TOVRIN_THEME_EXPAND3(TOVRIN_THEME_EXPAND3(TOVRIN_THEME_EXPAND3(__VA_ARGS__)))
#define TOVRIN_THEME_EXPAND3(...) TOVRIN_THEME_EXPAND2(TOVRIN_THEME_EXPAND2(TOVRIN_THEME_EXPAND2(__VA_ARGS__)))
#define TOVRIN_THEME_EXPAND2(...) TOVRIN_THEME_EXPAND1(TOVRIN_THEME_EXPAND1(TOVRIN_THEME_EXPAND1(__VA_ARGS__)))
#define TOVRIN_THEME_EXPAND1(...) __VA_ARGS__
#define TOVRIN_THEME_FOR_EACH(m, ...) __VA_OPT__(TOVRIN_THEME_EXPAND(TOVRIN_THEME_FOR_EACH_HELPER(m, __VA_ARGS__)))
// A macro cannot expand inside itself, so the next step's parentheses are held back until a later
// rescan completes the call. After the last field `__VA_OPT__` yields nothing, ending the loop.
#define TOVRIN_THEME_FOR_EACH_HELPER(m, a, ...) m(a) __VA_OPT__(TOVRIN_THEME_FOR_EACH_AGAIN TOVRIN_THEME_PARENS(m, __VA_ARGS__))
#define TOVRIN_THEME_FOR_EACH_AGAIN() TOVRIN_THEME_FOR_EACH_HELPER
// `fill` becomes `.field("fill", v.fill)`, so the operator's parameter must be named `v`.
#define TOVRIN_THEME_PRINT_FIELD(f) .field(#f, v.f)

// Declares `operator<<` for a record, printing the listed fields in order.
#define TOVRIN_THEME_PRINTABLE(Type, ...)                                              \
  inline std::ostream& operator<<(std::ostream& os, const Type& v) {                   \
    return ::tovrin_theme::detail::RecordPrinter(os, #Type)                            \
        TOVRIN_THEME_FOR_EACH(TOVRIN_THEME_PRINT_FIELD, __VA_ARGS__).finish();          \
  }
