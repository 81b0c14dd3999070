#pragma once
// A test-only stand-in for the collection engine: it calls the header, row and drop pieces in the
// engine's order each pass (read; content and widths while measuring; gestures while updating;
// requests while settling; write-back) and paints plain cells, rows and drop marks, so that tests
// can drive a collection end to end without the widget library.

#include <gui/context.hpp>
#include <gui/painter.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <tovrin_behavior/value.hpp>

#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/items/header_model.hpp"
#include "tovrin_ui_contract/contract/items/hooks.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace collection_engine {

namespace hd = tovrin_ui_contract::contract::items::header;
namespace cols = tovrin_ui_contract::contract::collection::columns;
using tovrin_ui_contract::contract::collection::events::ColumnEvent;
using tovrin_ui_contract::contract::collection::events::ColumnRequest;
using tovrin_ui_contract::contract::collection::props::CollectionProps;
using LayoutEdit = tovrin_behavior::value::EditEvent<cols::ColumnLayout>;

// What the user did this pass, as the engine's pointer and menu handling would report it.
struct DragEdgeTo {
  cols::ColumnKey key;
  float pointer_x = 0.0F;  // where the resize edge was let go
};
struct MenuCommand {
  cols::ColumnKey key;
  hd::ColumnCommands command;
};
struct ClickTitle {
  cols::ColumnKey key;
};
using Gesture = std::variant<DragEdgeTo, MenuCommand, ClickTitle>;

// Layouts compared by their bits: a NaN width read from a settings file is the same value again,
// and must not be sent back as an edit every pass.
inline bool same_bits(const cols::ColumnLayout& a, const cols::ColumnLayout& b) {
  if (a.order != b.order || a.hidden != b.hidden || a.widths.size() != b.widths.size()) return false;
  for (std::size_t i = 0; i < a.widths.size(); ++i) {
    if (!(a.widths[i].first == b.widths[i].first) ||
        std::bit_cast<std::uint32_t>(a.widths[i].second) != std::bit_cast<std::uint32_t>(b.widths[i].second)) {
      return false;
    }
  }
  return true;
}

struct Engine {
  gui::Id id = gui::Id::make("collection_engine");
  CollectionProps props{};
  std::optional<cols::ColumnLayout> bound{};
  hd::Header header{};
  std::vector<ColumnEvent> events{};
  std::optional<LayoutEdit> layout_edit{};
  gui::Rect rect{{0, 0}, {300, 20}};
  bool rtl = false;
  std::vector<float> widths{};

  void pass(const gui::Context& ctx, const std::vector<Gesture>& gestures, const std::vector<ColumnRequest>& requests) {
    tovrin_ui_contract::runtime::memory::MemoryStage stage(ctx, id, id, false);
    header.read(stage, id, props, bound ? &*bound : nullptr, {});
    header.unit = 12.0F;
    header.unit_copy = 12.0F;
    header.text_inset = 6.0F;
    header.standard_width = header.unit + header.text_inset;
    header.least = 2.0F * header.unit;
    bool titled = false;
    for (const auto& s : props.columns) titled = titled || !s.title.empty();
    header.header_height = header.show_header && titled ? 20.0F : 0.0F;
    header.events.clear();

    // Measuring and placing.
    header.read_content(ctx, id);
    header.widths_into(rect.width(), widths);
    header.cells.clear();
    float x = rtl ? rect.max.x : rect.min.x;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const float w = widths[i];
      const gui::Rect cell = rtl ? gui::Rect{{x - w, rect.min.y}, {x, rect.max.y}} : gui::Rect{{x, rect.min.y}, {x + w, rect.max.y}};
      x = rtl ? x - w : x + w;
      header.cells.push_back({i, cell, hd::hash_of(header.specs[i].key), std::nullopt});
    }

    // Updating.
    for (const Gesture& g : gestures) {
      if (const auto* d = std::get_if<DragEdgeTo>(&g)) {
        const auto i = header.visible(d->key);
        if (!i || !header.specs[*i].resizable) continue;
        const gui::Rect cell = header.cells[*i].rect;
        header.memory.pointer_resize = std::pair{d->key, 0.0F};
        const float width = rtl ? cell.max.x - d->pointer_x : d->pointer_x - cell.min.x;
        header.resize(d->key, width, cell.width());
        header.memory.pointer_resize.reset();
      } else if (const auto* m = std::get_if<MenuCommand>(&g)) {
        header.memory.menu = hd::HeaderMenu{m->key, {0, 0}, 1};
        const hd::HeaderFacts facts = header.facts(rtl);
        const bool applies = std::find(facts.commands.begin(), facts.commands.end(), m->command) != facts.commands.end();
        header.memory.menu.reset();
        if (!applies) continue;
        for (std::size_t e = 0; e < header.cells.size(); ++e) {
          if (header.specs[header.cells[e].column].key == m->key) header.run(m->command, e, rtl);
        }
      } else if (const auto* c = std::get_if<ClickTitle>(&g)) {
        const auto i = header.visible(c->key);
        if (i && header.specs[*i].sortable) header.sort_by(c->key);
      }
    }

    // Settling and write-back.
    header.apply_requests(ctx, requests, rtl);
    header.write_back(stage, id);
    std::move(stage).write_back();
    layout_edit.reset();
    if (header.layout_bound && bound && !same_bits(header.memory.layout, *bound)) {
      layout_edit = LayoutEdit{LayoutEdit::Set{header.memory.layout, *bound, {}}};
    }
    events = std::move(header.events);
    header.events.clear();
  }
};

}  // namespace collection_engine
