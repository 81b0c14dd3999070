#include "tovrin_ui_contract/contract/items/parts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovrin_ui_contract::contract::items::parts {

namespace {

// A span [lo, hi] clamped into the band horizontally, with the band's height; none when empty.
std::optional<gui::Rect> clamped(gui::Rect band, float lo, float hi) {
  const float a = std::clamp(lo, band.min.x, band.max.x);
  const float b = std::clamp(hi, band.min.x, band.max.x);
  if (!(b > a)) return std::nullopt;
  return gui::Rect{{a, band.min.y}, {b, band.max.y}};
}

}  // namespace

HeaderPlace lay_out_header(gui::Rect band, std::span<const ColumnFacts> columns, float grip, double scroll_x,
                           bool right_to_left) {
  HeaderPlace out;
  const float band_w = band.width();
  float sum = 0.0F;
  for (const ColumnFacts& c : columns) sum += std::max(0.0F, c.width);
  const float content = std::isnan(sum) ? band_w : std::max(sum, band_w);
  out.content_width = content;
  const auto sx = static_cast<float>(scroll_x);
  const float start = right_to_left ? band.max.x + sx - content : band.min.x - sx;
  const float far = start + content;
  const float height = band.height();
  float x = start;    // left to right: the running left edge
  float end = far;    // right to left: the running right edge
  out.cells.reserve(columns.size());
  for (const ColumnFacts& c : columns) {
    const float w = std::isnan(c.width) ? 0.0F : std::max(0.0F, c.width);
    float left = 0.0F;
    float right = 0.0F;
    if (right_to_left) {
      right = end;
      left = std::max(start, end - w);
      end = left;
    } else {
      left = x;
      right = std::min(far, x + w);
      x = right;
    }
    CellPlace place;
    place.cell = {{left, band.min.y}, {right, band.max.y}};
    place.hit = clamped(band, left, right).value_or(gui::Rect{{left, band.min.y}, {left, band.max.y}});
    if (c.resizable) {
      place.grip = right_to_left ? clamped(band, left, left + grip) : clamped(band, right - grip, right);
    }
    if (c.removable) {
      const float side = std::min(height, right - left);
      place.remove = right_to_left ? clamped(band, left + grip, left + grip + side)
                                   : clamped(band, right - grip - side, right - grip);
    }
    out.cells.push_back(place);
  }
  out.room = right_to_left ? clamped(band, start, end) : clamped(band, x, far);
  return out;
}

gui::Rect screen(const tovrin_behavior::item_layout::ItemLayout& layout, gui::Rect view, std::size_t index,
                 bool right_to_left, double scroll_x, double scroll_y) {
  const auto r = layout.rect(index, {scroll_x, scroll_y});
  const float top = view.min.y + r.min.y;
  const float w = r.max.x - r.min.x;
  const float left = right_to_left ? view.min.x + (view.width() - r.max.x) : view.min.x + r.min.x;
  return {{left, top}, {left + w, top + (r.max.y - r.min.y)}};
}

std::optional<EdgeSpot> edge_at(const tovrin_behavior::item_layout::ItemLayout& layout, std::size_t len, gui::Rect body,
                                gui::Pos2 pointer, double scroll_x, double scroll_y, bool right_to_left) {
  if (len == 0 || !body.contains(pointer)) return std::nullopt;
  const double most = std::max(0.0, static_cast<double>(layout.content_size().y) - body.height());
  const double sy = std::clamp(scroll_y, 0.0, most);
  float x = pointer.x - body.min.x;
  if (right_to_left) x = body.width() - x;
  const auto at = layout.hit({x, pointer.y - body.min.y}, {scroll_x, sy});
  if (!at || *at >= len) return std::nullopt;
  const gui::Rect row = screen(layout, body, *at, right_to_left, scroll_x, sy);
  const auto band = [&](float y) {
    return gui::Rect{{row.min.x, y - EDGE_REACH}, {row.max.x, y + EDGE_REACH}};
  };
  if (*at > 0 && pointer.y - row.min.y <= EDGE_REACH) return EdgeSpot{*at, *at - 1, *at, band(row.min.y)};
  if (*at + 1 < len && row.max.y - pointer.y <= EDGE_REACH) return EdgeSpot{*at, *at, *at + 1, band(row.max.y)};
  return std::nullopt;
}

ScrollPlace scroll_place(gui::Rect body, float thickness, float content_height, double scroll_y, float medium_handle,
                         bool right_to_left) {
  ScrollPlace out;
  out.track = right_to_left ? gui::Rect{{body.min.x, body.min.y}, {body.min.x + thickness, body.max.y}}
                            : gui::Rect{{body.max.x - thickness, body.min.y}, {body.max.x, body.max.y}};
  const double view = body.height();
  const double content = std::isnan(content_height) ? 0.0 : content_height;
  out.offset = std::clamp(scroll_y, 0.0, std::max(0.0, content - view));
  out.total = std::max(content, view);
  out.min_thumb = std::min(2.0F * medium_handle, body.height());
  double length = out.total > 0.0 ? view * std::min(1.0, std::max(0.0, view / out.total)) : view;
  length = std::max(length, static_cast<double>(out.min_thumb));
  const double track = out.track.height();
  const double share =
      std::min(1.0, std::max(0.0, out.offset / std::max(out.total - view, std::numeric_limits<double>::epsilon())));
  const auto top = static_cast<float>(out.track.min.y + share * std::max(0.0, track - length));
  out.thumb = {{out.track.min.x, top}, {out.track.max.x, top + static_cast<float>(length)}};
  const float middle = (out.track.min.y + out.track.max.y) * 0.5F;
  out.covers_middle = out.thumb.min.y <= middle && out.thumb.max.y >= middle;
  return out;
}

std::pair<std::uint32_t, float> wheel_step_of(const std::optional<collection::props::WheelStep>& step,
                                              float body_line_height) {
  using Kind = collection::props::WheelStep::Kind;
  if (step && step->kind == Kind::Lines) return {0, step->amount * body_line_height};
  if (step && step->kind == Kind::Points) return {1, step->amount};
  return {0, 40.0F};
}

}  // namespace tovrin_ui_contract::contract::items::parts
