#include "support.hpp"

#include <algorithm>
#include <string>

#include <gui/access_tree.hpp>
#include <gui/response.hpp>
#include <gui/widgets.hpp>

namespace palevo_launcher_ui::widgets::support {

namespace {

std::uint8_t times_channel(std::uint8_t c, float factor) {
  const float v = static_cast<float>(c) * factor + 0.5F;
  if (!(v > 0.0F)) return 0;
  return static_cast<std::uint8_t>(std::min(v, 255.0F));
}

}  // namespace

gui::Color32 times(gui::Color32 c, float factor) {
  return {times_channel(c.r, factor), times_channel(c.g, factor), times_channel(c.b, factor), times_channel(c.a, factor)};
}

void report(const gui::Response& response, gui::access::Role role, std::string_view label,
            std::optional<bool> selected) {
  gui::access::with_node(response.ctx(), response.id(), [&](gui::access::Node& node) {
    node.role = role;
    node.label = std::string(label);
    if (selected) node.selected = *selected;
  });
}

void report_label(const gui::Response& response, std::string_view text) {
  report(response, gui::access::Role::Label, text, std::nullopt);
}

void report_button(const gui::Response& response, std::string_view label, std::optional<bool> selected) {
  report(response, gui::access::Role::Button, label, selected);
}

void tooltip(const gui::Response& response, std::string_view text) {
  if (text.empty() || !response.contains_pointer()) return;
  gui::on_hover_text(response, std::string(text));
}

}  // namespace palevo_launcher_ui::widgets::support
