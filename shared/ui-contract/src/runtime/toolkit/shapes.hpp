#pragma once
// Shapes already painted in the current pass, reached through the toolkit.

#include <gui/shape.hpp>

#include <cstddef>
#include <span>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::shapes {

struct Blank {
  gui::LayerId layer{};
  std::size_t first = 0;
  std::size_t end = 0;
};

// Replaces the shapes of each range by the empty shape, keeping their clips, under one write lock;
// indexes past the end of a layer's list are skipped. Answers how many shapes were blanked.
std::size_t blank(const gui::Context& ctx, std::span<const Blank> ranges);

// How many shapes the layer holds so far in the current viewport's pass: the index the next one takes.
std::size_t count(const gui::Context& ctx, gui::LayerId layer);

}  // namespace tovrin_ui_contract::runtime::toolkit::shapes
