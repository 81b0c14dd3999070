/*
 * Lays out the rows of the settings and pairs what is drawn with accessibility nodes. `show`
 * measures the label unwrapped, chooses between one line and a control under its label, and hands
 * the control the label's widget id, which a picker can pass on to `combo_node`. The other helpers
 * add their widget first and then fill in the node found by the response's id.
 */
#include "widgets/rows.hpp"

#include <algorithm>
#include <limits>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "palevo_launcher_ui/theme.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::widgets {

namespace {
constexpr float CONTROL_BOX_HEIGHT = 34.0F;
constexpr float NOTE_SIZE = 12.0F;
}  // namespace

namespace setting_row_detail {

// Both branches call `control` once. `setting_row` depends on that: it dereferences the optional
// that the call fills.
void show(gui::Ui& ui, std::string_view label, float control_width, const std::function<void(gui::Ui&, gui::Id)>& control) {
  const theme::Palette p = theme::palette(ui.ctx());
  gui::LayoutJob job;
  gui::TextFormat format;
  format.font_id = ui.font(gui::TextStyle::body());
  format.color = p.ink;
  job.append(label, 0.0F, format);
  // Without a wrap limit the measured width is what the label needs on one line, whatever room the
  // window has.
  job.wrap.max_width = std::numeric_limits<float>::infinity();
  const float label_width = gui::layout(ui.ctx(), job)->rect.width();
  const float needed = label_width + control_width + ui.spacing().item_spacing.x;
  const gui::RichText text = gui::RichText(std::string(label)).with_color(p.ink);

  const float room = ui.available_width();
  // A 120-point label, a 200-point control and 8 points of spacing need 328: a room of 328 keeps
  // them on one line, 327 puts the control below.
  if (room < needed) {
    const gui::Response caption = ui.add(gui::Label(text));
    widgets::support::report_label(caption, label);
    control(ui, caption.id());
    return;
  }
  const gui::Layout line = ui.layout().prefer_right_to_left() ? gui::Layout::right_to_left(gui::Align::Center)
                                                              : gui::Layout::left_to_right(gui::Align::Center);
  ui.allocate_ui_with_layout({room, ui.spacing().interact_size.y}, line, [&](gui::Ui& row) {
    // `extend` keeps the label from wrapping, in line with the measurement that chose this branch.
    const gui::Response caption = row.add(gui::Label(text).extend());
    // A node of its own, so that the control can name it as its label.
    widgets::support::report_label(caption, label);
    // Filling from the right pins the box to the end of the room the label left; inside the box
    // the layout runs left to right again for the control's own parts.
    row.with_layout(gui::Layout::right_to_left(gui::Align::Center), [&](gui::Ui& end) {
      const gui::Vec2 box{std::min(control_width, end.available_width()), CONTROL_BOX_HEIGHT};
      end.allocate_ui_with_layout(box, gui::Layout::left_to_right(gui::Align::Center),
                                  [&](gui::Ui& inner) { control(inner, caption.id()); });
    });
  });
}

}  // namespace setting_row_detail

void setting_note(gui::Ui& ui, std::string_view text) {
  const theme::Palette p = theme::palette(ui.ctx());
  const gui::Response r = ui.add(gui::Label(gui::RichText(std::string(text)).with_size(NOTE_SIZE).with_color(p.ink_muted)));
  widgets::support::report_label(r, text);
}

gui::Response setting_check(gui::Ui& ui, bool& value, std::string_view text, bool enabled) {
  const gui::Response r = ui.add_enabled(enabled, gui::Checkbox(value, gui::RichText(std::string(text))));
  widgets::support::report(r, gui::access::Role::CheckBox, text);
  // Comes after the check box has handled its click, so a toggle made in this pass is announced
  // with its new state. `report` has already set role and name.
  gui::access::with_node(ui.ctx(), r.id(), [&](gui::access::Node& node) {
    node.toggled = value ? gui::access::Toggled::True : gui::access::Toggled::False;
    node.disabled = !enabled;
  });
  return r;
}

void combo_node(gui::Ui& ui, const gui::Response& combo, std::string_view face, gui::Id label) {
  gui::access::with_node(ui.ctx(), combo.id(), [&](gui::access::Node& node) {
    node.role = gui::access::Role::ComboBox;
    node.value = std::string(face);
    node.labelled_by.push_back(gui::access::node_id(label));
  });
}

// Writes the name as text instead of linking to a node, for a picker with no label widget to point
// at.
void combo_node(gui::Ui& ui, const gui::Response& combo, std::string_view face, std::string_view name) {
  gui::access::with_node(ui.ctx(), combo.id(), [&](gui::access::Node& node) {
    node.role = gui::access::Role::ComboBox;
    node.value = std::string(face);
    node.label = std::string(name);
  });
}

}  // namespace palevo_launcher_ui::widgets
