#pragma once
// How the members of a group find it: the group publishes a handle to the state it shares with
// its members in the application values of its content, under a type named by the group's kind,
// so groups of different kinds never see each other and an inner group hides an outer one of the
// same kind from its own members.

#include <cstdint>
#include <memory>
#include <string_view>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/env/app_values.hpp"

namespace tovrin_ui_contract::contract::group {

inline constexpr std::string_view LOG_TARGET = "tovrin_ui_contract::contract::group";

// K names the group's kind; `K::State` is what the group and its members share.
template <class K>
struct GroupHandle {
  std::shared_ptr<typename K::State> state{};
  // The pass it was published in: memo keys under a group change every pass, since its members'
  // looks follow state the keys cannot see.
  std::uint64_t pass = 0;

  static void write_key(const GroupHandle& h, runtime::env::app_values::KeySink sink) {
    runtime::env::app_values::write_le(sink, h.pass, 8);
  }
};

// The debug line of a member shown where no group of its kind is.
inline void member_outside(std::string_view kind_name) {
  tovrin_log::debug(LOG_TARGET, "a {} member is shown outside any group", kind_name);
}

}  // namespace tovrin_ui_contract::contract::group
