// The initial answer of the body's extent without measuring: the given rectangle's size, else
// nothing. The content and extent hooks replace it.
#include "tovrin_ui_contract/contract/body/hooks.hpp"

namespace tovrin_ui_contract::contract::body {

gui::Vec2 BodyHooks::extent_for(std::optional<gui::Rect> given) const {
  return given ? given->size() : gui::Vec2{};
}

}  // namespace tovrin_ui_contract::contract::body
