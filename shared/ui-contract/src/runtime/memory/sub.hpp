#pragma once
// Sub-keys of widget memory: the id of one value a component keeps beside others under its own id.

#include <gui/id.hpp>

#include <string_view>

namespace tovrin_ui_contract::runtime::memory {

// A pair of texts naming a value under a parent id, such as ("anim", "open").
struct Sub {
  std::string_view name;
  std::string_view key;
};

inline gui::Id sub(gui::Id parent, Sub s) { return parent.with(s.name).with(s.key); }

}  // namespace tovrin_ui_contract::runtime::memory
