#pragma once
// What a headless frame of the apps page showed: the buttons assistive technology sees, with their
// places, the tooltips, the links handed to the browser and the texts painted.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/output.hpp>
#include <gui/shape.hpp>

namespace launcher_ui_support {

// Buttons and menu items.
struct SeenButton {
  std::string label;
  gui::Rect rect;
  bool disabled = false;
};

struct Seen {
  std::vector<SeenButton> buttons;  // top to bottom, then left to right
  std::vector<std::string> tooltips;
  std::vector<std::string> opened;
  std::vector<std::string> texts;  // every text painted, layer by layer
  gui::FullOutput out;

  explicit Seen(gui::FullOutput o) : out(std::move(o)) {
    if (const auto& tree = out.platform_output.accessibility_update) {
      for (const auto& [id, node] : tree->nodes) {
        const bool pressable = node.role == gui::access::Role::Button || node.role == gui::access::Role::MenuItem;
        if (pressable && node.label && node.bounds) {
          buttons.push_back({*node.label, *node.bounds, node.disabled});
        }
      }
    }
    std::ranges::sort(buttons, [](const SeenButton& a, const SeenButton& b) {
      return a.rect.min.y != b.rect.min.y ? a.rect.min.y < b.rect.min.y : a.rect.min.x < b.rect.min.x;
    });
    for (const auto& layer : out.layers) {
      for (const auto& s : layer.shapes) {
        if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v)) {
          if (layer.layer.order == gui::Order::Tooltip) tooltips.push_back(t->galley->text);
          texts.push_back(t->galley->text);
        }
      }
    }
    for (const auto& c : out.platform_output.commands) {
      if (const auto* o = std::get_if<gui::command::OpenUrl>(&c)) opened.push_back(o->url);
    }
  }

  const SeenButton* find(std::string_view label) const {
    const auto it = std::ranges::find(buttons, label, &SeenButton::label);
    return it == buttons.end() ? nullptr : &*it;
  }
  const SeenButton& named(std::string_view label) const {
    if (const SeenButton* b = find(label)) return *b;
    ADD_FAILURE() << "no button " << label;
    static const SeenButton none;
    return none;
  }
  bool has_text(std::string_view text) const { return std::ranges::find(texts, text) != texts.end(); }
  std::vector<std::string> labels() const {
    std::vector<std::string> out_labels;
    for (const SeenButton& b : buttons) out_labels.push_back(b.label);
    return out_labels;
  }
};

}  // namespace launcher_ui_support
