/*
 * Places widgets inside a rectangle and registers them for input. A Placer holds the `cursor_`,
 * which bounds the room still free along the main direction, `min_rect_`, the area used so far,
 * and `max_rect_`, which widens when content spills over. A placement runs `next_space`,
 * `justify_and_align` and `advance_after_rects` in that order with the same spacing;
 * `Ui::allocate_space` does so, and `allocate_at_least` and `allocate_exact_size` then hand the
 * rectangle to `interact`. A child Ui starts from its parent's painter, style and flags, but the
 * parent's cursor moves only when the caller advances it.
 */
#include "gui/ui.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "gui/recycling.hpp"

namespace gui {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// A rectangle whose max is never left of or above its min.
Rect sane(Rect r) {
  r.max.x = std::max(r.max.x, r.min.x);
  r.max.y = std::max(r.max.y, r.min.y);
  return r;
}

// An open-ended range aligns to its finite end, whatever `align` says. Otherwise `Center` of a
// size 20 in 10 to 110 gives (10 + 110 - 20) / 2 = 50; a size larger than the range sticks out
// evenly on both sides.
float align_in(float min, float max, float size, Align align) {
  if (!std::isfinite(max - min)) return std::isfinite(min) ? min : max - size;
  switch (align) {
    case Align::Min: return min;
    case Align::Center: return (min + max - size) * 0.5F;
    case Align::Max: return max - size;
  }
  return min;
}

}  // namespace

// ---- Placer ----

namespace {
// Where a vertical layout's used region starts across: a right-aligned column starts at its right
// edge, so the room to the left of its items is not counted as used.
float cross_seed(Rect m, Align cross) {
  if (cross == Align::Max && std::isfinite(m.max.x)) return m.max.x;
  return m.min.x;
}
}  // namespace

// The cursor starts open towards the main direction: to infinity along x for rows, where its
// height is that of the current row and begins at zero. `min_rect_` starts as a point, so nothing
// counts as used yet.
Placer::Placer(Rect max_rect, Layout layout) : layout_(layout), max_rect_(max_rect) {
  const Rect m = max_rect;
  switch (layout.main_dir) {
    case Direction::LeftToRight:
      cursor_ = {{m.min.x, m.min.y}, {INF, m.min.y}};
      min_rect_ = {m.min, m.min};
      break;
    case Direction::RightToLeft:
      cursor_ = {{-INF, m.min.y}, {m.max.x, m.min.y}};
      min_rect_ = {{m.max.x, m.min.y}, {m.max.x, m.min.y}};
      break;
    case Direction::TopDown:
      cursor_ = {{m.min.x, m.min.y}, {m.max.x, INF}};
      min_rect_ = {{cross_seed(m, layout.cross_align), m.min.y}, {cross_seed(m, layout.cross_align), m.min.y}};
      break;
    case Direction::BottomUp:
      cursor_ = {{m.min.x, -INF}, {m.max.x, m.max.y}};
      min_rect_ = {{cross_seed(m, layout.cross_align), m.max.y}, {cross_seed(m, layout.cross_align), m.max.y}};
      break;
  }
}

Rect Placer::available_rect_before_wrap() const {
  const Rect m = max_rect_;
  const Rect c = cursor_;
  switch (layout_.main_dir) {
    case Direction::LeftToRight: return sane({{c.min.x, c.min.y}, {m.max.x, m.max.y}});
    case Direction::RightToLeft: return sane({{m.min.x, c.min.y}, {c.max.x, m.max.y}});
    case Direction::TopDown: return sane({{m.min.x, c.min.y}, {m.max.x, m.max.y}});
    case Direction::BottomUp: {
      Rect r{{m.min.x, m.min.y}, {m.max.x, c.max.y}};
      r.min.y = std::min(r.min.y, r.max.y);
      return sane(r);
    }
  }
  return m;
}

// Stops an item wider than the whole row from wrapping again when it already starts the row.
bool Placer::at_row_start(Rect cur) const {
  return layout_.main_dir == Direction::LeftToRight ? cur.min.x <= max_rect_.min.x : cur.max.x >= max_rect_.max.x;
}

Rect Placer::wrapped_cursor(Rect cur, Vec2 spacing) const {
  const float top = cur.max.y + spacing.y;
  if (layout_.main_dir == Direction::LeftToRight) return {{max_rect_.min.x, top}, {INF, top}};
  return {{-INF, top}, {max_rect_.max.x, top}};
}

// Picks the frame for an item without moving the cursor; `advance_after_rects` commits it. In rows
// the frame is at least as tall as the row, in columns at least as wide as the column, so
// `justify_and_align` has room to align in.
Rect Placer::next_space(Vec2 size, Vec2 spacing) const {
  Rect cur = cursor_;
  if (layout_.is_horizontal()) {
    const bool ltr = layout_.main_dir == Direction::LeftToRight;
    const float room = ltr ? max_rect_.max.x - cur.min.x : cur.max.x - max_rect_.min.x;
    // With a right edge at 100 and the cursor at 80, an item 30 wide exceeds the room of 20 and
    // wraps.
    if (layout_.main_wrap && !at_row_start(cur) && size.x > room) cur = wrapped_cursor(cur, spacing);
    // A row is at least as tall as the room it was given when that is bounded (a row of buttons).
    float row_height = cur.max.y - cur.min.y;
    const float given = max_rect_.max.y - cur.min.y;
    if (std::isfinite(given) && cur.min.y == max_rect_.min.y) row_height = std::max(row_height, given);
    float h = std::max(size.y, row_height);
    if (layout_.cross_justify && std::isfinite(given)) h = std::max(h, given);
    float w = size.x;
    const float now_room = ltr ? max_rect_.max.x - cur.min.x : cur.max.x - max_rect_.min.x;
    if (layout_.main_justify && std::isfinite(now_room)) w = std::max(w, now_room);
    const float x = ltr ? cur.min.x : cur.max.x - w;
    return {{x, cur.min.y}, {x + w, cur.min.y + h}};
  }
  float x0 = max_rect_.min.x;
  float x1 = max_rect_.max.x;
  // In an open-ended or too narrow column the frame takes the item's size on the side the
  // alignment picks. For 0 to 50 and a size of 80, `Max` gives x = -30 and a frame from -30 to 50,
  // `Min` one from 0 to 80.
  if (!std::isfinite(x1 - x0) || x1 - x0 < size.x) {
    const float x = align_in(x0, x1, size.x, layout_.cross_align);
    x0 = std::isfinite(x) ? std::min(x, x0) : x0;
    x1 = std::max(x1, x0 + size.x);
    if (!std::isfinite(x1)) x1 = x0 + size.x;
  }
  float h = size.y;
  const Rect avail = available_rect_before_wrap();
  if (layout_.main_justify && std::isfinite(avail.height())) h = std::max(h, avail.height());
  float y = layout_.main_dir == Direction::TopDown ? cur.min.y : cur.max.y - h;
  // Centred and end-aligned columns place the item in the whole free height rather than at the
  // cursor.
  if (layout_.main_align != Align::Min && !layout_.main_justify && std::isfinite(avail.height())) {
    y = align_in(avail.min.y, avail.max.y, h, layout_.main_align);
  }
  return {{x0, y}, {x1, y + h}};
}

Rect Placer::justify_and_align(Rect frame, Vec2 size) const {
  float w = size.x;
  float h = size.y;
  float x = 0.0F;
  float y = 0.0F;
  if (layout_.is_horizontal()) {
    if (layout_.main_justify) w = std::max(w, frame.width());
    if (layout_.cross_justify) h = std::max(h, frame.height());
    const bool ltr = layout_.main_dir == Direction::LeftToRight;
    x = ltr ? frame.min.x : frame.max.x - w;
    if (layout_.main_justify && layout_.main_align != Align::Min) x = align_in(frame.min.x, frame.max.x, w, layout_.main_align);
    y = align_in(frame.min.y, frame.max.y, h, layout_.cross_align);
  } else {
    if (layout_.cross_justify) w = std::max(w, frame.width());
    if (layout_.main_justify) h = std::max(h, frame.height());
    x = align_in(frame.min.x, frame.max.x, w, layout_.cross_align);
    y = layout_.main_dir == Direction::TopDown ? frame.min.y : frame.max.y - h;
    // A column with this alignment gives up the stretched height: the item keeps the height asked
    // for and is aligned inside the frame.
    if (layout_.main_justify && layout_.main_align != Align::Min) y = align_in(frame.min.y, frame.max.y, size.y, layout_.main_align), h = size.y;
  }
  return Rect::from_min_size({x, y}, {w, h});
}

void Placer::advance_after_rects(Rect frame, Rect widget, Vec2 spacing) {
  switch (layout_.main_dir) {
    case Direction::LeftToRight:
    case Direction::RightToLeft: {
      // A frame below the current row means the placement wrapped.
      if (frame.min.y > cursor_.min.y && frame.min.y >= cursor_.max.y) {
        // The row's top is taken from the frame, since a caller of `Ui::allocate_rect` may place
        // it lower than `wrapped_cursor` would.
        cursor_ = wrapped_cursor(cursor_, spacing);
        cursor_.min.y = frame.min.y;
        cursor_.max.y = frame.min.y;
      }
      if (layout_.main_dir == Direction::LeftToRight) cursor_.min.x = frame.max.x + spacing.x;
      else cursor_.max.x = frame.min.x - spacing.x;
      cursor_.max.y = std::max(cursor_.max.y, frame.max.y);
      break;
    }
    case Direction::TopDown: cursor_.min.y = frame.max.y + spacing.y; break;
    case Direction::BottomUp: cursor_.max.y = frame.min.y - spacing.y; break;
  }
  // Counts the widget and not the frame, so room left over by alignment is not reported as used.
  expand_to_include_rect(widget);
}

// Moves by exactly `amount`, without item spacing, and leaves `max_rect_` alone. A negative amount
// moves the cursor back, but the used area does not shrink.
void Placer::advance_cursor(float amount) {
  Rect r = min_rect_;
  switch (layout_.main_dir) {
    case Direction::LeftToRight: cursor_.min.x += amount; r.max.x = std::max(r.max.x, cursor_.min.x); break;
    case Direction::RightToLeft: cursor_.max.x -= amount; r.min.x = std::min(r.min.x, cursor_.max.x); break;
    case Direction::TopDown: cursor_.min.y += amount; r.max.y = std::max(r.max.y, cursor_.min.y); break;
    case Direction::BottomUp: cursor_.max.y -= amount; r.min.y = std::min(r.min.y, cursor_.max.y); break;
  }
  min_rect_ = r;
}

void Placer::expand_to_include_rect(Rect rect) {
  min_rect_ = min_rect_.union_with(rect);
  max_rect_ = max_rect_.union_with(rect);
}

// Claims the width with a rectangle of no height, measured from the right edge when items align
// there: for 0 to 200 and a width of 50 that is 150 to 200.
void Placer::set_min_width(float width) {
  if (layout_.horizontal_align() == Align::Max) {
    expand_to_include_rect({{max_rect_.max.x - width, min_rect_.min.y}, {max_rect_.max.x, min_rect_.min.y}});
  } else {
    expand_to_include_rect({{max_rect_.min.x, min_rect_.min.y}, {max_rect_.min.x + width, min_rect_.min.y}});
  }
}

void Placer::set_min_height(float height) {
  const float y0 = layout_.main_dir == Direction::BottomUp ? max_rect_.max.y - height : max_rect_.min.y;
  expand_to_include_rect({{min_rect_.min.x, y0}, {min_rect_.min.x, y0 + height}});
}

// ---- Ui ----

Ui::Ui(Context ctx, LayerId layer, Id id, UiBuilder b)
    : ctx_(ctx),
      id_(b.global_id.value_or(b.id_salt ? id.with(*b.id_salt) : id)),
      painter_(ctx, layer, Rect::everything()),
      style_(b.style.value_or(gui::style(ctx))),
      placer_(b.max_rect.value_or(ctx.input([](const InputState& in) { return in.screen_rect; })),
              b.layout.value_or(Layout{})),
      access_parent_(b.access_parent),
      stack_(std::allocate_shared<UiStack>(detail::Recycling<UiStack>{}, UiStack{id_, b.ui_kind, false, false, nullptr})) {
  painter_.set_clip_rect(expand(placer_.max_rect(), 0.0F));
  if (b.disabled) disable();
  if (b.invisible) set_invisible();
  // A sizing pass lays out without painting, and `interact` then asks for hover alone.
  if (b.sizing_pass) {
    sizing_pass_ = true;
    set_invisible();
  }
  stack_->sizing_pass = sizing_pass_;
}

// The id comes from `global_id`, else the salt, else the parent's next automatic salt. A child can
// add the disabled, invisible and sizing states but not lift the parent's. `stack_` reads `id_`,
// `enabled_` and `sizing_pass_`, so the class must declare those before it.
Ui::Ui(const Ui& parent, UiBuilder b)
    : ctx_(parent.ctx_),
      id_(b.global_id.value_or(b.id_salt ? parent.id_.with(std::string_view(*b.id_salt)) : parent.id_.with(parent.next_auto_salt_))),
      painter_(parent.painter_),
      style_(b.style.value_or(parent.style_)),
      placer_(b.max_rect.value_or(parent.available_rect_before_wrap()), b.layout.value_or(parent.layout())),
      enabled_(parent.enabled_),
      visible_(parent.visible_),
      sizing_pass_(parent.sizing_pass_ || b.sizing_pass),
      access_parent_(b.access_parent ? b.access_parent : parent.access_parent_),
      menu_id_(parent.menu_id_),
      stack_(std::allocate_shared<UiStack>(detail::Recycling<UiStack>{}, UiStack{id_, b.ui_kind, !enabled_, sizing_pass_, parent.stack_})) {
  if (b.disabled) disable();
  if (b.invisible || b.sizing_pass) set_invisible();
}

namespace {

// Styles that uis changed, kept for the next ui that changes its own: assigning into a kept copy
// reuses its maps' nodes, so the styles a steady pass changes cost no allocation. A kept style
// whose only owner is this list is free.
constexpr std::size_t UI_SPARE_STYLES_KEPT = 256;

struct UiSpareStyles {
  std::vector<std::shared_ptr<Style>> kept;
  std::size_t next = 0;
};

// The list is per thread, so it needs no lock. The search starts after the copy handed out last
// and takes the first one that nobody else owns; when the list is full and all are in use, the new
// copy is returned without being kept.
std::shared_ptr<Style> ui_style_copy(const Style& from) {
  thread_local UiSpareStyles spare;
  const std::size_t n = spare.kept.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = (spare.next + i) % n;
    if (spare.kept[at].use_count() != 1) continue;
    spare.next = (at + 1) % n;
    *spare.kept[at] = from;
    return spare.kept[at];
  }
  auto made = std::make_shared<Style>(from);
  if (n < UI_SPARE_STYLES_KEPT) spare.kept.push_back(made);
  return made;
}

}  // namespace

// Copies the shared style on the first call, so changes stay out of the parent. Children made
// afterwards share the owned style and see later changes too; those made before keep the old one.
Style& Ui::style_mut() {
  if (!owned_style_) {
    owned_style_ = ui_style_copy(*style_);
    style_ = owned_style_;
  }
  return *owned_style_;
}

void Ui::disable() {
  // Dimming multiplies, so a second call would dim twice: 0.5 would become 0.25.
  if (!enabled_) return;
  enabled_ = false;
  stack_->disabled = true;
  painter_.multiply_opacity(visuals().disabled_alpha);
}

void Ui::set_invisible() {
  visible_ = false;
  painter_.set_opacity(0.0F);
}

void Ui::set_max_width(float w) {
  Rect r = placer_.max_rect();
  if (layout().horizontal_align() == Align::Max) r.min.x = r.max.x - w;
  else r.max.x = r.min.x + w;
  placer_.set_max_rect(r);
}

const WidgetVisuals& Ui::widget_visuals(const Response& r) const {
  const Widgets& w = visuals().widgets;
  if (!r.enabled() || !r.sense().interactive()) return w.noninteractive;
  if (r.is_pointer_button_down_on() || r.dragged() || r.has_focus()) return w.active;
  if (r.hovered()) return w.hovered;
  return w.inactive;
}

std::pair<Id, Rect> Ui::allocate_space(Vec2 size) {
  const Id id = next_auto_id();
  bump_auto_id();
  const Vec2 spacing_ = spacing().item_spacing;
  const Rect frame = placer_.next_space(size, spacing_);
  const Rect widget = placer_.justify_and_align(frame, size);
  placer_.advance_after_rects(frame, widget, spacing_);
  return {id, widget};
}

std::pair<Rect, Response> Ui::allocate_at_least(Vec2 size, Sense sense) {
  auto [id, rect] = allocate_space(size);
  return {rect, interact(rect, id, sense)};
}

std::pair<Rect, Response> Ui::allocate_exact_size(Vec2 size, Sense sense) {
  auto [id, rect] = allocate_space(size);
  // Justified layouts hand out more than asked: centre the exact size in it.
  const Rect exact = Rect::from_min_size({align_in(rect.min.x, rect.max.x, size.x, Align::Center),
                                          align_in(rect.min.y, rect.max.y, size.y, Align::Center)},
                                         size);
  return {exact, interact(exact, id, sense)};
}

Response Ui::allocate_response(Vec2 size, Sense sense) { return allocate_at_least(size, sense).second; }

// The caller picks the place, so `next_space` is not asked, but the cursor still moves past the
// rectangle.
Response Ui::allocate_rect(Rect rect, Sense sense) {
  const Id id = next_auto_id();
  bump_auto_id();
  advance_cursor_after_rect(rect);
  return interact(rect, id, sense);
}

Response Ui::interact(Rect rect, Id id, Sense sense) {
  WidgetRect w;
  w.id = id;
  w.parent_id = access_parent_;
  w.layer_id = layer_id();
  w.rect = rect;
  w.interact_rect = clip_rect().intersect(rect);
  w.sense = sizing_pass_ ? Sense::hover() : sense;
  w.enabled = enabled_;
  w.visible = visible_;
  Response r = ctx_.create_widget(w);
  if (enabled_ && visible_ && sense.senses_click() && r.has_focus()) {
    // Enter or Space activates the focused widget, once per press.
    const auto presses = ctx_.write([](ContextState& s) {
      auto& in = s.viewport().input;
      return in.count_and_consume_key(Modifiers{}, Key::Enter) + in.count_and_consume_key(Modifiers{}, Key::Space);
    });
    // The presses are consumed above, so later widgets do not see them; two presses in one pass
    // still make one click.
    if (presses > 0) r.add_keyboard_click(Click{rect.center(), PointerButton::Primary, 1, {}});
  }
  return r;
}

void Ui::advance_cursor_after_rect(Rect rect) { placer_.advance_after_rects(rect, rect, spacing().item_spacing); }

void Ui::add_space(float amount) { placer_.advance_cursor(amount); }

// Ids advance after the child is built, because its constructor reads the parent's next automatic
// salt. The parent's cursor does not move: advance it with the child's final rectangle, or the
// next widget lands on top.
Ui Ui::new_child(UiBuilder builder) {
  Ui child(*this, std::move(builder));
  bump_auto_id();
  return child;
}

}  // namespace gui
