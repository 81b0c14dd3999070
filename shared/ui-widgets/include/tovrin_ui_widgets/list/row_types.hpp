#pragma once
// Small value types of the list row that other widgets share without the row itself.

namespace tovrin_ui_widgets::list::row {

// A thumbnail picture's aspect: its width over its height.
using ThumbAspect = float;

}  // namespace tovrin_ui_widgets::list::row
