#pragma once
// The saved forms of remembered values in the host's "remembered" section, and the link a staged
// kind-3 entry keeps to that section. Only the memory module and tests need this header.
//
// A kept binding's value: a TOML boolean, integer, float or string as its type asks; a float that
// is not finite is not stored, and a stored value of another type, or an integer out of the
// type's range, reads as nothing kept.
//
// `OpenState`: a TOML boolean, true for open; none while undecided. `Placement`: a table with
// "pos" and "size", each an array of two floats and each only when present. A stored placement is
// also read from a two-element array of such pairs; any other shape, a wrong count or a coordinate
// that is not a finite number reads as the default (neither part).

#include <toml++/toml.h>

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <string_view>
#include <variant>

#include "tovrin_ui_contract/runtime/memory/remember.hpp"

namespace tovrin_host {
struct Host;
}  // namespace tovrin_host

namespace tovrin_ui_contract::runtime::memory {

// A remembered value as the section holds it; compared as TOML values compare.
using SavedForm = std::variant<bool, std::int64_t, double, std::string, toml::table>;

struct Persist {
  SaveKey key;
  std::optional<SavedForm> baseline{};  // the saved form when the run took the slot
  std::shared_ptr<const tovrin_host::Host> host{};
  std::optional<SavedForm> (*saved_form)(const gui::Boxed& value) = nullptr;
  void (*store_saved)(const gui::Boxed& value, const tovrin_host::Host& host, std::string_view save_key) = nullptr;
};

// The saved form of a staged kind-3 value of T; none when undecided, not storable or not a T.
template <class T>
std::optional<SavedForm> saved_form(const gui::Boxed& value);
// Writes the value's saved form into the host's section under the key; nothing without one.
template <class T>
void store_saved(const gui::Boxed& value, const tovrin_host::Host& host, std::string_view save_key);
// A stored value read as T: its default when missing or unreadable.
template <class T>
T read_saved(const toml::node* stored);

template <>
std::optional<SavedForm> saved_form<open_state::OpenState>(const gui::Boxed& value);
template <>
std::optional<SavedForm> saved_form<shown_placement::Placement>(const gui::Boxed& value);
template <>
open_state::OpenState read_saved<open_state::OpenState>(const toml::node* stored);
template <>
shown_placement::Placement read_saved<shown_placement::Placement>(const toml::node* stored);
extern template void store_saved<open_state::OpenState>(const gui::Boxed&, const tovrin_host::Host&,
                                                                   std::string_view);
extern template void store_saved<shown_placement::Placement>(const gui::Boxed&, const tovrin_host::Host&,
                                                                        std::string_view);

// The remembered step of a write-back: stores a saved form the run changed, removes the key when
// the value lost its saved form.
void write_back_saved(const Persist& persist, const gui::Boxed& value);

}  // namespace tovrin_ui_contract::runtime::memory
