#pragma once
// Small value types of pictures that buttons and list rows share without the picture itself.

namespace tovrin_ui_widgets::display::aspect {

// A thumbnail picture's aspect: its width over its height.
using ThumbAspect = float;

}  // namespace tovrin_ui_widgets::display::aspect
