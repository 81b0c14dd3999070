/*
 * Gives GoogleTest a PrintTo for each value type; it finds them by argument-dependent lookup, so
 * each overload must stay in the namespace of its type, and inline lets several test sources
 * include the header.
 */
#pragma once
// Readable failure messages for the library's values.

#include <ostream>

#include "tovrin_keymap/chord.hpp"
#include "tovrin_keymap/command.hpp"
#include "tovrin_keymap/keymap.hpp"

namespace tovrin_keymap::chord {
inline void PrintTo(Key k, std::ostream* os) { *os << fmt::format("{}", k); }
inline void PrintTo(const Mods& m, std::ostream* os) { *os << fmt::format("{}", m); }
inline void PrintTo(const Chord& c, std::ostream* os) { *os << fmt::format("{}", c); }
inline void PrintTo(const Trigger& t, std::ostream* os) { *os << fmt::format("{}", t); }
inline void PrintTo(const ParseError& e, std::ostream* os) { *os << e.to_string(); }
}  // namespace tovrin_keymap::chord

namespace tovrin_keymap::command {
inline void PrintTo(const CommandRef& r, std::ostream* os) { *os << r.key_text(); }
}  // namespace tovrin_keymap::command

namespace tovrin_keymap::keymap::binding {
inline void PrintTo(const BindingError& e, std::ostream* os) { *os << e.to_string(); }
}  // namespace tovrin_keymap::keymap::binding

namespace tovrin_keymap::keymap {
// The kind is printed as its underlying number, so a failure message has to be matched against the
// enum's values by hand.
inline void PrintTo(const Problem& p, std::ostream* os) {
  *os << "Problem{" << static_cast<int>(p.kind) << ", " << p.key << ", " << p.text << "}";
}
}  // namespace tovrin_keymap::keymap
