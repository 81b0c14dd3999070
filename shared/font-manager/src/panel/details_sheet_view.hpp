#pragma once
// The family details sheet: a modal dialog over the fonts panel showing everything known about the
// panel's details target, drawn anew from the panel each frame. Work the user asks for is carried
// out on the panel after the dialog is drawn.

#include <gui/response.hpp>

namespace gui {
class Ui;
}

namespace tovrin_font_manager::panel::app {
class FontsPanel;
}

namespace tovrin_font_manager::panel::details {

struct DetailsShown {
  gui::Response response;
  bool closed = false;  // the sheet closed in this frame; the panel's target is already cleared
};

struct DetailsSheet {
  // One frame of the sheet for `panel.details`; call it every frame while the target is set. The
  // host comes from the environment. Samples are drawn at the panel's size, but at least 24.
  static DetailsShown show(app::FontsPanel& panel, gui::Ui& ui);
};

}  // namespace tovrin_font_manager::panel::details
