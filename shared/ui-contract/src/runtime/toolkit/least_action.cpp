/*
 * Translates an accessibility action request from the toolkit's types into the behaviour layer's
 * own. The entry point copies the action as a number and hands any attached data to a visitor,
 * which picks the matching AccessData case by the type held. Nothing is stored between calls.
 */
#include "tovrin_ui_contract/runtime/toolkit/least_action.hpp"

#include <string>
#include <type_traits>
#include <variant>

namespace tovrin_ui_contract::runtime::toolkit::least_action {

namespace {

using tovrin_behavior::intent::AccessData;

AccessData least_action_data(const gui::access::ActionData& data) {
  return std::visit(
      [](const auto& v) -> AccessData {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::int32_t>) {
          return AccessData{AccessData::CustomAction{v}};
        } else if constexpr (std::is_same_v<V, std::string>) {
          return AccessData{AccessData::Value{tovrin_behavior::intent::SharedText(v)}};
        } else if constexpr (std::is_same_v<V, double>) {
          return AccessData{AccessData::NumericValue{v}};
        } else if constexpr (std::is_same_v<V, gui::access::ScrollUnit>) {
          // Scroll units and hints travel as plain numbers, so whoever reads them must use the
          // toolkit's numbering.
          return AccessData{AccessData::ScrollUnit{static_cast<std::uint8_t>(v)}};
        } else if constexpr (std::is_same_v<V, gui::access::ScrollHint>) {
          return AccessData{AccessData::ScrollHint{static_cast<std::uint8_t>(v)}};
        } else if constexpr (std::is_same_v<V, gui::Pos2>) {
          return AccessData{AccessData::ScrollToPoint{v.x, v.y}};
        } else if constexpr (std::is_same_v<V, gui::Vec2>) {
          return AccessData{AccessData::SetScrollOffset{v.x, v.y}};
        } else {
          // The last branch takes whatever type is left and reads an anchor and a focus from it. A
          // new data type without these members fails to compile here until it gets a branch of
          // its own.
          return AccessData{AccessData::SetTextSelection{{v.anchor.node.value, v.anchor.character_index},
                                                         {v.focus.node.value, v.focus.character_index}}};
        }
      },
      data);
}

}  // namespace

tovrin_behavior::intent::AccessRequest request(const gui::access::ActionRequest& request) {
  tovrin_behavior::intent::AccessRequest out;
  out.action = static_cast<std::uint8_t>(request.action);
  // A request without data leaves the output's data at its default.
  if (request.data) out.data = least_action_data(*request.data);
  return out;
}

}  // namespace tovrin_ui_contract::runtime::toolkit::least_action
