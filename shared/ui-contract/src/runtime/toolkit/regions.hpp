#pragma once
// The ancestry of a toolkit ui region, as the environment walks it.

#include <gui/id.hpp>

#include <cstdint>

namespace gui {
class Ui;
struct UiStack;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::regions {

// One entry: the region's own, then each parent's.
class Entry {
 public:
  explicit Entry(const gui::UiStack* node) : node_(node) {}
  gui::Id id() const;
  // Made by a container of the toolkit (panel, area, frame, scroll area, menu, ...).
  bool has_kind() const;
  Entry parent() const;
  explicit operator bool() const { return node_ != nullptr; }

 private:
  const gui::UiStack* node_;
};

Entry own_entry(const gui::Ui& ui);
// Disabled, and not in a sizing pass.
bool disabled_outside_sizing(const gui::Ui& ui);

}  // namespace tovrin_ui_contract::runtime::toolkit::regions
