#pragma once
// A collection's header row as column-header sub-nodes.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <span>
#include <string>

#include "tovrin_ui_contract/runtime/access.hpp"

namespace tovrin_ui_contract::runtime::access::items {

struct HeaderCell {
  PartRef part{};
  std::string title{};
  gui::Rect rect = gui::Rect::nothing();
  bool sortable = false;
  bool focus = false;
  Sort sort = Sort::None;
};

void report_header(const gui::Context& ctx, gui::Id owner, bool enabled, std::span<const HeaderCell> cells);

}  // namespace tovrin_ui_contract::runtime::access::items
