#pragma once

#include <cstdint>

namespace tovrin_behavior::focus {

// The kind of thing that owns keyboard focus in a layer.
enum class OwnerClass : std::uint8_t { Widget, Text, Recorder, App, Popup, PassivePopup, Menu, Dialog };

}  // namespace tovrin_behavior::focus
