#include "gui/containers.hpp"

#include "gui/access_tree.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace gui {

struct UiAccess {
  static void set_menu(Ui& ui, Id id) { ui.menu_id_ = id; }
  static Placer& placer(Ui& ui) { return ui.placer_; }
};

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

Rect screen_rect(const Context& ctx) {
  return ctx.input([](const InputState& in) { return in.screen_rect; });
}

bool consume_key(const Context& ctx, Key key) {
  return ctx.write([&](ContextState& s) { return s.viewport().input.count_and_consume_key(Modifiers{}, key) > 0; });
}

std::uint64_t pass_nr(const Context& ctx) { return ctx.cumulative_pass_nr_for(ctx.viewport_id()); }

// Between a widget and the popup below it.
constexpr float POPUP_GAP = 2.0F;

// A click released in this pass that did not end a drag: where it was.
std::optional<Pos2> click_pos(const Context& ctx) {
  return ctx.input([](const InputState& in) -> std::optional<Pos2> {
    for (const auto& e : in.pointer.pointer_events()) {
      if (const auto* r = std::get_if<pointer_event::Released>(&e); r != nullptr && r->click) return r->click->pos;
    }
    return std::nullopt;
  });
}

}  // namespace

// ---- Frame ----

Frame Frame::group(const Style& s) {
  return {Margin::same(6.0F), Margin::same(0.0F), CornerRadius::same(4), {}, {}, s.visuals.widgets.noninteractive.bg_stroke};
}
Frame Frame::window(const Style& s) {
  return {s.spacing.window_margin, Margin::same(0.0F), s.visuals.window_corner_radius, s.visuals.window_shadow, s.visuals.window_fill,
          s.visuals.window_stroke};
}
Frame Frame::popup(const Style& s) {
  return {s.spacing.menu_margin, Margin::same(0.0F), CornerRadius::same(6), s.visuals.popup_shadow, s.visuals.window_fill,
          s.visuals.window_stroke};
}
Frame Frame::side_top_panel(const Style& s) {
  return {Margin::symmetric(8.0F, 2.0F), Margin::same(0.0F), {}, {}, s.visuals.panel_fill, {}};
}
Frame Frame::central_panel(const Style& s) { return {Margin::same(8.0F), Margin::same(0.0F), {}, {}, s.visuals.panel_fill, {}}; }

void Frame::paint(const Painter& painter, Rect content) const {
  const Rect r = expand(content, inner_margin);
  if (shadow.color != Color32{}) painter.add(shadow.as_shape(r, corner_radius));
  painter.add(body_shape(r));
}

Shape Frame::body_shape(Rect r) const {
  return {shape::Rect{.rect = r, .corner_radius = corner_radius, .fill = fill, .stroke = stroke, .stroke_kind = StrokeKind::Inside}};
}

InnerResponse<void> Frame::show(Ui& ui, const std::function<void(Ui&)>& add) const {
  // Placeholders, filled once the content's size is known.
  const ShapeIdx shadow_at = ui.painter().add(Shape{});
  const ShapeIdx body_at = ui.painter().add(Shape{});
  Rect room = shrink(shrink(ui.available_rect_before_wrap(), outer_margin), inner_margin);
  room.max.x = std::max(room.max.x, room.min.x);
  room.max.y = std::max(room.max.y, room.min.y);
  UiBuilder b;
  b.ui_kind = UiKind::Frame;
  b.max_rect = room;
  // The callback captures one pointer, so std::function holds it without allocating.
  const struct {
    const Frame& frame;
    Ui& ui;
    const std::function<void(Ui&)>& add;
    ShapeIdx shadow_at;
    ShapeIdx body_at;
  } held{*this, ui, add, shadow_at, body_at};
  auto result = ui.scope_builder(std::move(b), [h = &held](Ui& child) {
    h->add(child);
    const Frame& f = h->frame;
    const Rect r = expand(child.min_rect(), f.inner_margin);
    if (f.shadow.color != Color32{}) h->ui.painter().set(h->shadow_at, f.shadow.as_shape(r, f.corner_radius));
    h->ui.painter().set(h->body_at, f.body_shape(r));
    // The margins count as used, so the parent takes the whole frame.
    UiAccess::placer(child).expand_to_include_rect(expand(r, f.outer_margin));
  });
  return {{}, result.response};
}

// ---- Area ----

InnerResponse<void> Area::show(const Context& ctx, const std::function<void(Ui&)>& add) const {
  const LayerId lay = layer();
  const Rect screen = screen_rect(ctx);
  const auto state = ctx.area_state(id_);
  const bool sizing = !state || !state->size;
  Pos2 pos = fixed_pos_.value_or(state && state->pivot_pos ? *state->pivot_pos : default_pos_.value_or(screen.min));
  if (fixed_pos_) pos = *fixed_pos_;
  const Vec2 size = state && state->size ? *state->size : Vec2{};
  Pos2 left_top{pos.x - pivot_.x * size.x, pos.y - pivot_.y * size.y};
  if (constrain_) {
    left_top.x = std::max(screen.min.x, std::min(left_top.x, screen.max.x - size.x));
    left_top.y = std::max(screen.min.y, std::min(left_top.y, screen.max.y - size.y));
  }
  // Moving happens on the area's own background, under its widgets.
  Response move{ctx, ctx.viewport_id(), WidgetRect{}};
  const Rect last = Rect::from_min_size(left_top, size);
  if (movable_ && !sizing && !fixed_pos_) {
    WidgetRect w{id_.with("gui::area_move"), std::nullopt, lay, last, last.intersect(screen), Sense::drag(), true, true};
    move = ctx.create_widget(w, false);
    if (move.dragged()) {
      left_top = left_top + move.drag_delta();
      pos = pos + move.drag_delta();
    }
  }
  UiBuilder b;
  b.ui_kind = UiKind::Area;
  b.max_rect = Rect{left_top, {left_top.x + default_width_.value_or(std::max(0.0F, screen.max.x - left_top.x)),
                               std::max(left_top.y, screen.max.y)}};
  b.sizing_pass = sizing;
  b.access_parent = id_;
  Ui ui(ctx, lay, id_, std::move(b));
  ui.set_clip_rect(screen);
  if (sense_.interactive() && !sizing) (void)ui.interact(last, id_.with("gui::area_bg"), sense_);
  add(ui);
  const Rect used = ui.min_rect();
  AreaState st;
  st.pivot_pos = pos;
  st.pivot = pivot_;
  st.size = used.size();
  st.interactable = interactable_;
  if (state) st.last_became_visible_at = state->last_became_visible_at;
  ctx.set_area_state(lay, st);
  if (sizing) ctx.request_discard("an area learned its size");
  Response r = ctx.create_widget(WidgetRect{id_, std::nullopt, lay, used, used, Sense::hover(), true, !sizing}, false);
  return {{}, r};
}

// ---- Panels ----

namespace {
struct PanelRoom {
  std::uint64_t pass = ~std::uint64_t{0};
  Rect rect{};
};
const Id PANEL_ROOM_ID = Id::make("gui::panel_room");

void set_room(const Context& ctx, Rect r) {
  const auto p = pass_nr(ctx);
  const Id key = PANEL_ROOM_ID.with(ctx.viewport_id().value());
  ctx.data_mut([&](IdTypeMap& d) { d.get_temp_mut_or_default<PanelRoom>(key) = {p, r}; });
}
}  // namespace

Rect available_rect(const Context& ctx) {
  const auto p = pass_nr(ctx);
  const Id key = PANEL_ROOM_ID.with(ctx.viewport_id().value());
  const auto room = ctx.data_mut([&](IdTypeMap& d) { return d.get_temp_mut_or_default<PanelRoom>(key); });
  return room.pass == p ? room.rect : screen_rect(ctx);
}

InnerResponse<void> Panel::show(const Context& ctx, const std::function<void(Ui&)>& add) const {
  const Rect room = available_rect(ctx);
  const auto st = style(ctx);
  const Frame frame = frame_.value_or(Frame::side_top_panel(*st));
  const Id id = Id::make(id_);
  const LayerId lay{Order::Background, id};
  const bool side = side_ == PanelSide::Left || side_ == PanelSide::Right;
  Rect max = room;
  if (exact_ || default_) {
    const float s = exact_.value_or(*default_);
    if (side_ == PanelSide::Left) max.max.x = max.min.x + s;
    if (side_ == PanelSide::Right) max.min.x = max.max.x - s;
    if (side_ == PanelSide::Top) max.max.y = max.min.y + s;
    if (side_ == PanelSide::Bottom) max.min.y = max.max.y - s;
  }
  UiBuilder b;
  b.ui_kind = UiKind::Panel;
  b.max_rect = shrink(max, frame.inner_margin);
  b.layout = side_ == PanelSide::Bottom ? Layout::bottom_up() : Layout::top_down();
  b.access_parent = id;
  Ui ui(ctx, lay, id, std::move(b));
  ui.set_clip_rect(max);
  const ShapeIdx where = ui.painter().add(Shape{});
  add(ui);
  Rect content = expand(ui.min_rect(), frame.inner_margin);
  Rect panel = max;
  if (!exact_) {
    // The panel is as big as its content, at least its default size.
    if (side_ == PanelSide::Left) panel.max.x = std::max(panel.max.x * (default_ ? 1.0F : 0.0F), content.max.x);
    if (side_ == PanelSide::Right) panel.min.x = std::min(default_ ? panel.min.x : INF, content.min.x);
    if (side_ == PanelSide::Top) panel.max.y = default_ ? std::max(panel.max.y, content.max.y) : content.max.y;
    if (side_ == PanelSide::Bottom) panel.min.y = default_ ? std::min(panel.min.y, content.min.y) : content.min.y;
    if (side_ == PanelSide::Left && !default_) panel.max.x = content.max.x;
  }
  if (side) {
    panel.min.y = room.min.y;
    panel.max.y = room.max.y;
  } else {
    panel.min.x = room.min.x;
    panel.max.x = room.max.x;
  }
  ui.painter().set(where, Shape::rect_filled(panel, frame.corner_radius, frame.fill));
  const Stroke line = st->visuals.widgets.noninteractive.bg_stroke;
  Rect rest = room;
  switch (side_) {
    case PanelSide::Left: rest.min.x = panel.max.x; ui.painter().line_segment({panel.max.x, panel.min.y}, panel.max, line); break;
    case PanelSide::Right: rest.max.x = panel.min.x; ui.painter().line_segment(panel.min, {panel.min.x, panel.max.y}, line); break;
    case PanelSide::Top: rest.min.y = panel.max.y; ui.painter().line_segment({panel.min.x, panel.max.y}, panel.max, line); break;
    case PanelSide::Bottom: rest.max.y = panel.min.y; ui.painter().line_segment(panel.min, {panel.max.x, panel.min.y}, line); break;
  }
  set_room(ctx, rest);
  return {{}, ui.interact(panel, id.with("gui::panel"), Sense::hover())};
}

InnerResponse<void> CentralPanel::show(const Context& ctx, const std::function<void(Ui&)>& add) const {
  const Rect room = available_rect(ctx);
  const auto st = style(ctx);
  const Frame frame = frame_.value_or(Frame::central_panel(*st));
  const Id id = Id::make("central_panel");
  UiBuilder b;
  b.ui_kind = UiKind::CentralPanel;
  b.max_rect = shrink(room, frame.inner_margin);
  b.access_parent = id;
  Ui ui(ctx, LayerId{Order::Background, id}, id, std::move(b));
  ui.set_clip_rect(room);
  ui.painter().rect_filled(room, frame.corner_radius, frame.fill);
  add(ui);
  set_room(ctx, Rect{room.min, room.min});
  return {{}, ui.interact(room, id.with("gui::panel"), Sense::hover())};
}

// ---- Windows ----

std::optional<InnerResponse<void>> Window::show(const Context& ctx, const std::function<void(Ui&)>& add) const {
  if (open_ != nullptr && !*open_) return std::nullopt;
  const Id id = id_.value_or(Id::make(title_));
  const auto st = style(ctx);
  Area area(id);
  area.movable(!fixed_pos_).constrain(true).order(Order::Middle);
  if (fixed_pos_) area.fixed_pos(*fixed_pos_);
  area.default_pos(default_pos_.value_or(Pos2{screen_rect(ctx).min.x + 32.0F, screen_rect(ctx).min.y + 32.0F}));
  if (default_size_) area.default_width(default_size_->x + margin_sum(st->spacing.window_margin).x);
  bool close = false;
  auto r = area.show(ctx, [&](Ui& ui) {
    Frame::window(ui.style()).show(ui, [&](Ui& inner) {
      if (default_size_) {
        inner.set_min_width(default_size_->x);
      }
      if (title_bar_) {
        inner.horizontal([&](Ui& row) {
          row.strong(title_);
          if (open_ != nullptr) {
            row.with_layout(Layout::right_to_left(), [&](Ui& right) {
              if (right.add(Button(RichText("✕")).with_frame(false)).clicked()) close = true;
            });
          }
        });
        inner.separator();
      }
      if (default_size_) inner.set_min_height(default_size_->y);
      add(inner);
    });
  });
  if (close && open_ != nullptr) *open_ = false;
  return r;
}

void show_embedded_viewport(const Context& ctx, ViewportId id, const ViewportBuilder& builder, bool* open,
                            const std::function<void(Ui&)>& add) {
  Window w(builder.title.value_or(std::string{}));
  w.id(id.id()).open(open);
  if (builder.inner_size) w.default_size(*builder.inner_size);
  if (builder.position) w.default_pos(*builder.position);
  (void)w.show(ctx, add);
}

// ---- Scroll areas ----

namespace {

// The rectangle of the focused widget, with the focus move that put it there, when focus shows
// (the keyboard or an assistive technology moved it) and the widget joined the Tab order at
// position `from` or later on the area's own layer (a popup opened from inside floats apart).
// However focus came there (a key, a request after the area was drawn, a dialog opening on its
// first control), the control is in this area.
struct FocusInside {
  Rect rect{};
  std::uint64_t move = 0;
  bool given = false;  // the program moved it there
};
std::optional<FocusInside> visible_focus_in(const Context& ctx, std::size_t from, LayerId layer) {
  return ctx.read([&](const ContextState& s) -> std::optional<FocusInside> {
    const auto viewport = s.viewport_id();
    const auto f = s.memory.focus.find(viewport);
    if (f == s.memory.focus.end() || !f->second.focus_visible()) return std::nullopt;
    const auto id = f->second.focused();
    if (!id) return std::nullopt;
    const auto& order = f->second.focus_order();
    bool inside = false;
    for (std::size_t i = from; i < order.size() && !inside; ++i) inside = order[i].first == *id;
    if (!inside) return std::nullopt;
    const auto* vs = s.find_viewport(viewport);
    const auto* w = vs == nullptr ? nullptr : vs->interaction.this_pass.get(*id);
    if (w == nullptr || w->layer_id != layer) return std::nullopt;
    return FocusInside{w->rect, f->second.moves(), f->second.given()};
  });
}

}  // namespace

namespace {

// A rectangle to bring into view, good for the pass it was asked in.
struct ScrollReveal {
  std::uint64_t pass = ~std::uint64_t{0};
  std::optional<Rect> rect{};
};
const Id SCROLL_REVEAL_ID = Id::make("gui::scroll_reveal");
// The same for what a control the program focused brings along (`reveal_with_focus`).
const Id FOCUS_REVEAL_ID = Id::make("gui::focus_reveal");

std::optional<Rect> take_reveal(const Context& ctx, Id kind = SCROLL_REVEAL_ID) {
  const auto p = pass_nr(ctx);
  const Id key = kind.with(ctx.viewport_id().value());
  return ctx.data_mut([&](IdTypeMap& d) -> std::optional<Rect> {
    ScrollReveal& r = d.get_temp_mut_or_default<ScrollReveal>(key);
    if (r.pass != p) return std::nullopt;
    return std::exchange(r.rect, std::nullopt);
  });
}

void ask_reveal(const Context& ctx, Rect rect, Id kind) {
  const auto p = pass_nr(ctx);
  const Id key = kind.with(ctx.viewport_id().value());
  ctx.data_mut([&](IdTypeMap& d) { d.get_temp_mut_or_default<ScrollReveal>(key) = {p, rect}; });
}

}  // namespace

void scroll_to_rect(const Context& ctx, Rect rect) { ask_reveal(ctx, rect, SCROLL_REVEAL_ID); }

void reveal_with_focus(const Context& ctx, Rect rect) { ask_reveal(ctx, rect, FOCUS_REVEAL_ID); }

ScrollAreaOutput ScrollArea::show(Ui& ui, const std::function<void(Ui&)>& add) const {
  const Context& ctx = ui.ctx();
  const Id id = salt_ ? ui.make_persistent_id(*salt_) : ui.next_auto_id();
  ScrollState state = ctx.data_mut([&](IdTypeMap& d) { return d.get_temp_mut_or_default<ScrollState>(id); });
  if (offset_y_) state.offset.y = *offset_y_;
  const Spacing& sp = ui.spacing();
  const float bar_room = sp.scroll_bar_width + sp.scroll_bar_inner_margin + sp.scroll_bar_outer_margin;
  const Rect avail = ui.available_rect_before_wrap();
  const float max_w = std::min(avail.width(), max_width_);
  const float max_h = std::min(avail.height(), max_height_);
  // Solid bars take room beside the content when the content overflowed in the last pass.
  const bool had_v = bars_ && scroll_y_ && state.content_size.y > state.inner_rect.height() + 0.5F;
  const bool had_h = bars_ && scroll_x_ && state.content_size.x > state.inner_rect.width() + 0.5F;
  const float inner_w_max = std::max(0.0F, max_w - (had_v ? bar_room : 0.0F));
  const float inner_h_max = std::max(0.0F, max_h - (had_h ? bar_room : 0.0F));

  const Pos2 origin = avail.min - state.offset;
  UiBuilder b;
  b.ui_kind = UiKind::ScrollArea;
  // The id a "gui::scroll_content" salt gives, without a string made every pass.
  b.global_id = ui.id().with(std::string_view("gui::scroll_content"));
  b.max_rect = Rect::from_min_size(origin, {scroll_x_ ? INF : inner_w_max, scroll_y_ ? INF : inner_h_max});
  if (!std::isfinite(b.max_rect->max.x)) b.max_rect->max.x = INF;
  Ui content(ui.new_child(std::move(b)));
  const Rect clip{avail.min, {avail.min.x + inner_w_max, avail.min.y + inner_h_max}};
  content.shrink_clip_rect(clip);
  const std::size_t stops_before = ctx.focus_interest_count();
  // A reveal asked before this area is an enclosing area's; one asked inside it is this area's.
  const std::optional<Rect> enclosing_reveal = take_reveal(ctx);
  const std::optional<Rect> enclosing_focus_reveal = take_reveal(ctx, FOCUS_REVEAL_ID);
  add(content);
  const std::optional<Rect> reveal = take_reveal(ctx);
  const std::optional<Rect> focus_reveal = take_reveal(ctx, FOCUS_REVEAL_ID);
  if (enclosing_reveal) scroll_to_rect(ctx, *enclosing_reveal);
  if (enclosing_focus_reveal) reveal_with_focus(ctx, *enclosing_focus_reveal);
  const Vec2 content_size = content.min_rect().max - origin;

  Vec2 inner{inner_w_max, inner_h_max};
  if ((shrink_x_ || !std::isfinite(inner.x)) && scroll_x_) inner.x = std::min(inner.x, content_size.x);
  if (!scroll_x_ && (shrink_x_ || !std::isfinite(inner.x))) inner.x = std::min(inner.x, content.min_rect().max.x - avail.min.x);
  if ((shrink_y_ || !std::isfinite(inner.y)) && scroll_y_) inner.y = std::min(inner.y, content_size.y);
  if (!scroll_y_ && (shrink_y_ || !std::isfinite(inner.y))) inner.y = std::min(inner.y, content.min_rect().max.y - avail.min.y);
  const Rect inner_rect = Rect::from_min_size(avail.min, inner);
  const Vec2 max_offset{std::max(0.0F, content_size.x - inner.x), std::max(0.0F, content_size.y - inner.y)};

  // The wheel over the area scrolls it when the area's layer is drawn on top there, by the hit
  // test the hover comes from: a popup over the area takes it wherever it was opened, and the
  // order layers are moved into while this pass runs decides nothing. What the area used is taken
  // from the pass's scroll so that an outer area does not scroll too.
  Vec2 offset = state.offset;
  const auto pointer = ctx.input([](const InputState& in) { return in.pointer.hover_pos(); });
  if (pointer && inner_rect.contains(*pointer) && ui.clip_rect().contains(*pointer) &&
      ctx.pointer_layer_is(ui.layer_id())) {
    ctx.write([&](ContextState& s) {
      Vec2& delta = s.viewport().input.raw_scroll_delta;
      if (scroll_x_ && delta.x != 0.0F) {
        const float before = offset.x;
        offset.x = std::clamp(offset.x - delta.x, 0.0F, max_offset.x);
        delta.x -= before - offset.x;
      }
      if (scroll_y_ && delta.y != 0.0F) {
        const float before = offset.y;
        offset.y = std::clamp(offset.y - delta.y, 0.0F, max_offset.y);
        delta.y -= before - offset.y;
      }
    });
  }

  // What was asked to show, and a control inside that took focus, scroll into view, with a little
  // room around for the focus ring. The focused control is brought into view once: the wheel may
  // take it out of view again while it keeps focus. One the pointer rests on was reached by the
  // pointer (a list's entry that follows it) and stays where it is: moved, it would leave the
  // pointer over the next one.
  // A control the program focused comes with what its section asked to show along (its heading).
  const Rect* target = reveal ? &*reveal : nullptr;
  const auto focus_target = visible_focus_in(ctx, stops_before, ui.layer_id());
  if (focus_target && focus_target->move != state.focus_moves) {
    state.focus_moves = focus_target->move;
    const bool pointed = pointer && focus_target->rect.intersect(clip).contains(*pointer);
    if (!pointed) target = &focus_target->rect;
    const bool along = focus_target->given && focus_reveal && focus_reveal->contains(focus_target->rect.min) &&
                       focus_reveal->contains(focus_target->rect.max);
    if (!pointed && along) target = &*focus_reveal;
  }
  if (target != nullptr) {
    const float room = std::max(0.0F, sp.item_spacing.y) + 4.0F;
    const auto follow = [&](float lo, float hi, float view_lo, float view_hi, float& off, float max_off) {
      if (lo < view_lo) {
        off -= view_lo - lo + room;
      } else if (hi > view_hi) {
        // A control taller than the view keeps its start in view.
        off += std::min(hi - view_hi + room, lo - view_lo);
      }
      off = std::clamp(off, 0.0F, max_off);
    };
    if (scroll_y_) follow(target->min.y, target->max.y, inner_rect.min.y, inner_rect.max.y, offset.y, max_offset.y);
    if (scroll_x_) follow(target->min.x, target->max.x, inner_rect.min.x, inner_rect.max.x, offset.x, max_offset.x);
  }

  Rect outer = inner_rect;
  const Visuals& vis = ui.visuals();
  auto bar = [&](bool vertical) {
    const float content_len = vertical ? content_size.y : content_size.x;
    const float view_len = vertical ? inner.y : inner.x;
    if (!bars_ || !(content_len > view_len + 0.5F)) return;
    Rect track = vertical ? Rect{{inner_rect.max.x + sp.scroll_bar_inner_margin, inner_rect.min.y},
                                 {inner_rect.max.x + sp.scroll_bar_inner_margin + sp.scroll_bar_width, inner_rect.max.y}}
                          : Rect{{inner_rect.min.x, inner_rect.max.y + sp.scroll_bar_inner_margin},
                                 {inner_rect.max.x, inner_rect.max.y + sp.scroll_bar_inner_margin + sp.scroll_bar_width}};
    outer = outer.union_with(track);
    const float track_len = vertical ? track.height() : track.width();
    const float thumb_len =
        std::clamp(track_len * view_len / content_len, std::min(std::max(sp.scroll_handle_min_length, 0.0F), track_len), track_len);
    float& off = vertical ? offset.y : offset.x;
    const float max_off = vertical ? max_offset.y : max_offset.x;
    // The pointer's: the keyboard scrolls by moving focus, so the bar is no Tab stop.
    Response thumb_r = ui.interact(track, id.with(vertical ? "gui::vbar" : "gui::hbar"), Sense{Sense::CLICK | Sense::DRAG});
    // A screen reader hears the bar by its role and where the view stands in the content.
    access::with_node(ctx, thumb_r.id(), [&](access::Node& node) {
      node.role = access::Role::ScrollBar;
      node.numeric_value = off;
      node.min_numeric_value = 0.0;
      node.max_numeric_value = max_off;
    });
    if (thumb_r.dragged()) {
      const float d = vertical ? thumb_r.drag_delta().y : thumb_r.drag_delta().x;
      off = std::clamp(off + d * content_len / track_len, 0.0F, max_off);
    } else if (thumb_r.clicked() && thumb_r.interact_pointer_pos()) {
      // A click on the track moves the thumb's middle there.
      const Pos2 p = *thumb_r.interact_pointer_pos();
      const float at = (vertical ? p.y - track.min.y : p.x - track.min.x) - thumb_len * 0.5F;
      off = std::clamp(at / std::max(1.0F, track_len - thumb_len) * max_off, 0.0F, max_off);
    }
    const float start = max_off > 0.0F ? off / max_off * (track_len - thumb_len) : 0.0F;
    const Rect thumb = vertical ? Rect::from_min_size({track.min.x, track.min.y + start}, {track.width(), thumb_len})
                                : Rect::from_min_size({track.min.x + start, track.min.y}, {thumb_len, track.height()});
    if (ui.is_visible()) {
      const CornerRadius radius =
          vis.scroll_bar_corner_radius.value_or(CornerRadius::same(static_cast<std::uint8_t>(sp.scroll_bar_width * 0.5F)));
      // The handle answers the pointer on itself; held anywhere on the bar it shows pressed.
      const auto hover = thumb_r.hover_pos();
      enum class Held : std::uint8_t { Off, Rest, Hovered, Active };
      const Held held = !thumb_r.enabled()                                                                ? Held::Off
                        : thumb_r.is_pointer_button_down_on() || thumb_r.dragged() || thumb_r.has_focus() ? Held::Active
                        : hover && thumb.contains(*hover) ? Held::Hovered
                                                          : Held::Rest;
      Color32 track_fill = vis.extreme_bg_color;
      Color32 handle_fill = held == Held::Off       ? vis.widgets.noninteractive.bg_fill
                            : held == Held::Active  ? vis.widgets.active.bg_fill
                            : held == Held::Hovered ? vis.widgets.hovered.bg_fill
                                                    : vis.widgets.inactive.bg_fill;
      if (const auto& own = vis.scroll_bar_colors) {
        track_fill = own->track;
        handle_fill = held == Held::Active    ? own->handle_active
                      : held == Held::Hovered ? own->handle_hovered
                                              : own->handle;
      }
      ui.painter().rect_filled(track, radius, track_fill);
      ui.painter().rect_filled(thumb, radius, handle_fill);
    }
  };
  if (scroll_y_) bar(true);
  if (scroll_x_) bar(false);
  if (offset != state.offset) ctx.request_repaint();

  state.offset = offset;
  state.content_size = content_size;
  state.inner_rect = inner_rect;
  ctx.data_mut([&](IdTypeMap& d) { d.get_temp_mut_or_default<ScrollState>(id) = state; });
  ui.allocate_rect(outer, Sense::hover());
  return {id, state, inner_rect, content_size};
}

ScrollAreaOutput ScrollArea::show_rows(Ui& ui, float row_height, std::size_t rows,
                                       const std::function<void(Ui&, std::size_t, std::size_t)>& add) const {
  const Id id = salt_ ? ui.make_persistent_id(*salt_) : ui.next_auto_id();
  const ScrollState state = ui.ctx().data_mut([&](IdTypeMap& d) { return d.get_temp_mut_or_default<ScrollState>(id); });
  return show(ui, [&](Ui& content) {
    const float spacing = content.spacing().item_spacing.y;
    const float step = row_height + spacing;
    const float view = std::min(ui.available_height(), max_height_);
    const float top = offset_y_.value_or(state.offset.y);
    const auto first = static_cast<std::size_t>(std::max(0.0F, std::floor(top / step)));
    const std::size_t begin = std::min(first, rows);
    const float shown = std::isfinite(view) ? view : static_cast<float>(rows) * step;
    const std::size_t end = std::min(rows, begin + static_cast<std::size_t>(std::ceil(shown / step)) + 1);
    if (begin > 0) content.add_space(static_cast<float>(begin) * step);
    add(content, begin, end);
    if (end < rows) content.add_space(static_cast<float>(rows - end) * step - spacing);
  });
}

// ---- Modals ----

namespace popup {
// The layer of the open popup, if one is open.
std::optional<LayerId> modal_open_popup_layer(const Context& ctx);
}  // namespace popup

namespace {

// When a modal last showed, and the rest of the click that opened it: where and until when.
struct ModalShown {
  std::uint64_t pass = ~std::uint64_t{0};
  Pos2 at{};
  double quiet_until = 0.0;
};

// A modal a click opened (a press or release in the pass it first shows, or a button still down)
// lets the rest of that click pass for the double-click time after that pass: the second press of
// a double click and a release, at the place of the click, act nowhere. A press elsewhere is
// another click and acts; a modal opened otherwise takes every press at once.
void quiet_modal_after_its_click(const Context& ctx, Id id) {
  const auto [now, at] = ctx.input([](const InputState& in) {
    bool pointer = in.pointer.any_down();
    for (const auto& e : in.pointer.pointer_events())
      pointer = pointer || !std::holds_alternative<pointer_event::Moved>(e);
    return std::pair{in.time, pointer ? in.pointer.interact_pos() : std::nullopt};
  });
  const auto [delay, radius] = ctx.read([](const ContextState& s) {
    return std::pair{s.options.input.max_double_click_delay, s.options.input.max_click_dist};
  });
  const auto p = pass_nr(ctx);
  const ModalShown quiet = ctx.data_mut([&](IdTypeMap& d) {
    ModalShown& shown = d.get_temp_mut_or_default<ModalShown>(id.with("gui::modal_shown"));
    // Shown in the pass before (or already in this one): still open.
    const bool opened = shown.pass != p && shown.pass + 1 != p;
    if (opened) {
      shown.at = at.value_or(Pos2{});
      shown.quiet_until = at ? now + delay : now;
    }
    shown.pass = p;
    return shown;
  });
  if (quiet.quiet_until > now) ctx.quiet_modal_near(quiet.at, radius, quiet.quiet_until);
}

}  // namespace

ModalResponse Modal::show(const Context& ctx, const std::function<void(Ui&)>& add) const {
  const auto st = style(ctx);
  const Rect screen = screen_rect(ctx);
  const Area backdrop_area = Area(id_.with("gui::backdrop")).order(Order::Foreground).fixed_pos(screen.min);
  const LayerId backdrop_layer = backdrop_area.layer();
  const Area content_area =
      Area(id_).order(Order::Foreground).fixed_pos(screen.center()).pivot(Align2::center_center()).constrain(true);
  // Everything beneath the backdrop is out of reach while the modal shows.
  ctx.set_modal_layer(backdrop_layer);
  quiet_modal_after_its_click(ctx, id_);
  Response backdrop{ctx, ctx.viewport_id(), WidgetRect{}};
  {
    UiBuilder b;
    b.ui_kind = UiKind::Modal;
    b.max_rect = screen;
    Ui ui(ctx, backdrop_layer, id_.with("gui::backdrop"), std::move(b));
    ui.painter().rect_filled(screen, {}, backdrop_.value_or(st->visuals.modal_backdrop));
    // Clicks only: no Tab stop, so that Tab stays among the modal's controls.
    backdrop = ui.interact(screen, id_.with("gui::backdrop_click"), Sense{Sense::CLICK});
    // Pointer-only: the dialog's own buttons and Escape close it from the keyboard.
    access::with_node(ctx, backdrop.id(), [](access::Node& node) { node.hidden = true; });
    ctx.set_area_state(backdrop_layer, AreaState{screen.min, Align2::left_top(), screen.size(), true, std::nullopt});
  }
  ctx.move_to_top(backdrop_layer);
  // The content (and a popup it opened, a combo box's list) goes above the backdrop before its
  // widgets register: only widgets above the modal layer join the Tab order.
  const auto above = [&] {
    ctx.move_to_top(content_area.layer());
    if (const auto popup_layer = popup::modal_open_popup_layer(ctx)) ctx.move_to_top(*popup_layer);
  };
  above();
  auto inner = content_area.show(ctx, [&](Ui& ui) { frame_.value_or(Frame::window(*st)).show(ui, add); });
  // Again for content shown for the first time, which joins the drawing order only now.
  above();
  const bool escape = consume_key(ctx, Key::Escape);
  const bool outside = backdrop.clicked() && !(inner.response.rect().contains(backdrop.interact_pointer_pos().value_or(Pos2{})));
  return {inner.response, escape || outside};
}

// ---- Popups ----

namespace popup {

namespace {
struct OpenPopup {
  std::optional<Id> id{};
  bool focus_first = false;
  // Until it has been laid out at its size, the popup scrolls to its chosen entry.
  bool reveal_chosen = false;
  std::optional<Id> chosen{};
};
const Id POPUP_ID = Id::make("gui::open_popup");

template <class F>
decltype(auto) with_open(const Context& ctx, F&& f) {
  const Id key = POPUP_ID.with(ctx.viewport_id().value());
  return ctx.data_mut([&](IdTypeMap& d) -> decltype(auto) { return f(d.get_temp_mut_or_default<OpenPopup>(key)); });
}
}  // namespace

bool is_open(const Context& ctx, Id id) { return with_open(ctx, [&](OpenPopup& o) { return o.id == id; }); }
void open(const Context& ctx, Id id) {
  with_open(ctx, [&](OpenPopup& o) { o = {id, true, true, std::nullopt}; });
}
void close(const Context& ctx, Id id) {
  with_open(ctx, [&](OpenPopup& o) {
    if (o.id == id) o = {};
  });
}
bool any_open(const Context& ctx) {
  return with_open(ctx, [](OpenPopup& o) { return o.id.has_value(); });
}
std::optional<LayerId> modal_open_popup_layer(const Context& ctx) {
  const std::optional<Id> id = with_open(ctx, [](OpenPopup& o) { return o.id; });
  if (!id) return std::nullopt;
  return LayerId{Order::Foreground, *id};
}
void toggle(const Context& ctx, Id id) {
  if (is_open(ctx, id)) close(ctx, id);
  else open(ctx, id);
}

bool below_widget(const Context& ctx, Id popup_id, const Response& widget, float min_width,
                  const std::function<void(Ui&)>& add) {
  if (!is_open(ctx, popup_id)) return false;
  const auto st = style(ctx);
  const Area area = Area(popup_id)
                        .order(Order::Foreground)
                        .fixed_pos({widget.rect().min.x, widget.rect().max.y + POPUP_GAP})
                        .constrain(true);
  const auto before = ctx.area_state(popup_id);
  const bool sized = before && before->size;
  auto shown = area.show(ctx, [&](Ui& ui) {
    UiAccess::set_menu(ui, popup_id);
    Frame::menu(*st).show(ui, [&](Ui& inner) {
      inner.set_min_width(std::max(0.0F, min_width - margin_sum(st->spacing.menu_margin).x));
      inner.set_max_width(std::max(min_width, st->spacing.menu_width));
      UiBuilder b;
      b.ui_kind = UiKind::Menu;
      b.layout = Layout::top_down(Align::Min).with_cross_justify(true);
      inner.scope_builder(std::move(b), add);
    });
  });
  ctx.move_to_top(area.layer());
  const auto [focus_first, chosen] = with_open(ctx, [&](OpenPopup& o) {
    if (sized) o.reveal_chosen = false;
    return std::pair{o.focus_first, o.chosen};
  });
  if (focus_first) {
    // Keyboard users land on the chosen entry, else on the first; the arrows move from there.
    const WidgetRects widgets = ctx.widget_rects();
    std::optional<Id> first;
    for (const auto& w : widgets.layer(area.layer())) {
      if (!w.sense.is_focusable() || !w.enabled || !w.visible) continue;
      if (!first) first = w.id;
      if (chosen && w.id == *chosen) first = w.id;
    }
    if (first) {
      ctx.request_focus(*first);
      with_open(ctx, [&](OpenPopup& o) { o.focus_first = false; });
    }
  }
  // The pointer moving onto an entry makes it the current one, as the arrows do: the popup shows
  // one current entry, the one the keyboard or the pointer came to last.
  const std::optional<Id> pointed = ctx.read([&](const ContextState& s) -> std::optional<Id> {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr || vs->input.pointer.delta() == Vec2{}) return std::nullopt;
    const auto& hit = vs->interaction.hits.click;
    if (!hit || hit->layer_id != area.layer() || !hit->enabled || !hit->sense.is_focusable()) return std::nullopt;
    return hit->id;
  });
  if (pointed && !ctx.has_focus(*pointed)) {
    ctx.request_focus(*pointed);
    // The entry shows as current in the next pass, which the pointer at rest would not bring.
    ctx.request_repaint();
  }
  const auto click = click_pos(ctx);
  const Rect popup_rect = shown.response.rect();
  bool closed = false;
  if (click && !widget.rect().contains(*click) && !popup_rect.contains(*click)) {
    close(ctx, popup_id);
    closed = true;
  }
  if (consume_key(ctx, Key::Escape)) {
    close(ctx, popup_id);
    widget.request_focus();
    closed = true;
  }
  // This pass drew the popup: the next one shows it closed, whether or not more input comes.
  if (closed) ctx.request_repaint();
  return true;
}

void chosen_entry(const Ui& ui, const Response& entry) {
  const Id layer = ui.layer_id().id;
  const bool reveal = with_open(ui.ctx(), [&](OpenPopup& o) {
    if (o.id != layer) return false;
    o.chosen = entry.id();
    return o.reveal_chosen;
  });
  if (reveal) scroll_to_rect(ui.ctx(), entry.rect());
}

}  // namespace popup

void Ui::close_menu() const {
  if (menu_id_) popup::close(ctx_, *menu_id_);
}

Response Ui::menu_button(std::string text, const std::function<void(Ui&)>& add) {
  const Id popup_id = next_auto_id().with("gui::menu");
  Response r = button(std::move(text));
  if (r.clicked()) popup::toggle(ctx_, popup_id);
  popup::below_widget(ctx_, popup_id, r, spacing().menu_width, [&](Ui& ui) {
    add(ui);
    // A click on an entry ends the menu.
    if (click_pos(ctx_)) {
      const WidgetRects widgets = ui.ctx().widget_rects();
      for (const auto& w : widgets.layer(ui.layer_id())) {
        auto resp = ui.ctx().read_response(w.id);
        if (resp && w.sense.senses_click() && resp->clicked()) ui.close_menu();
      }
    }
  });
  return r;
}

// ---- Combo boxes ----

InnerResponse<bool> ComboBox::show_ui(Ui& ui, const std::function<void(Ui&)>& add) const {
  const Id id = ui.make_persistent_id(salt_);
  const Id popup_id = id.with("gui::popup");
  const Spacing& sp = ui.spacing();
  const float w = width_.value_or(sp.combo_width);
  const bool open = popup::is_open(ui.ctx(), popup_id);
  auto [rect, response] = [&] {
    auto [space_id, r] = ui.allocate_space({w, sp.interact_size.y});
    (void)space_id;
    return std::pair{r, ui.interact(r, id, Sense::click())};
  }();
  if (response.clicked()) popup::toggle(ui.ctx(), popup_id);
  if (ui.is_visible()) {
    const WidgetVisuals& v = open ? ui.visuals().widgets.open : ui.widget_visuals(response);
    ui.painter().add({shape::Rect{.rect = expand(rect, v.expansion), .corner_radius = v.corner_radius, .fill = v.weak_bg_fill,
                                  .stroke = v.bg_stroke, .stroke_kind = StrokeKind::Inside}});
    const float icon = sp.icon_width;
    TextWrapping wrap;
    wrap.max_width = std::max(0.0F, rect.width() - sp.button_padding.x * 2.0F - icon - sp.icon_spacing);
    wrap.max_rows = 1;
    auto galley = layout(ui.ctx(), RichText(selected_).into_job(ui, TextStyle::button(), v.text_color(), wrap));
    ui.painter().galley({rect.min.x + sp.button_padding.x, rect.center().y - galley->rect.height() * 0.5F}, galley, v.text_color());
    const Pos2 c{rect.max.x - sp.button_padding.x - icon * 0.5F, rect.center().y};
    ui.painter().add(Shape::convex_polygon({{c.x - icon * 0.35F, c.y - icon * 0.2F}, {c.x + icon * 0.35F, c.y - icon * 0.2F},
                                            {c.x, c.y + icon * 0.25F}},
                                           v.fg_stroke.color, {}));
  }
  bool shown = false;
  if (popup::is_open(ui.ctx(), popup_id)) {
    const float height = height_.value_or(sp.combo_height);
    // The list's own part of the reach: the popup stands a gap below the box, its frame's margins
    // around the list.
    const float least =
        reach_ ? std::clamp(*reach_ - POPUP_GAP - sp.menu_margin.top - sp.menu_margin.bottom, 0.0F, height) : 0.0F;
    shown = popup::below_widget(ui.ctx(), popup_id, response, w, [&](Ui& pu) {
      ScrollArea::vertical().id_salt("gui::combo_scroll").max_height(height).show(pu, [&](Ui& list) {
        if (least > 0.0F) list.set_min_height(least);
        add(list);
      });
      // Choosing an entry ends the popup.
      const WidgetRects widgets = pu.ctx().widget_rects();
      for (const auto& wr : widgets.layer(pu.layer_id())) {
        auto resp = pu.ctx().read_response(wr.id);
        if (resp && wr.sense.senses_click() && resp->clicked() && wr.id != pu.id().with("gui::vbar")) pu.close_menu();
      }
    });
  }
  return {shown, response};
}

Response ComboBox::show_index(Ui& ui, std::string salt, std::size_t* index, const std::vector<std::string>& labels) {
  const std::string shown = *index < labels.size() ? labels[*index] : std::string{};
  bool changed = false;
  auto r = ComboBox::from_id_salt(std::move(salt)).selected_text(shown).show_ui(ui, [&](Ui& list) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (list.selectable_value(*index, i, labels[i]).changed()) changed = true;
    }
  });
  Response resp = r.response;
  if (changed) resp.mark_changed();
  return resp;
}

// ---- Collapsing headers ----

CollapsingHeader::Output CollapsingHeader::show(Ui& ui, const std::function<void(Ui&)>& add) const {
  const Id id = ui.make_persistent_id(salt_.value_or(heading_));
  bool open = ui.ctx().data_mut([&](IdTypeMap& d) {
    if (auto v = d.get_temp<bool>(id)) return *v;
    (void)d.insert_temp(id, default_open_);
    return default_open_;
  });
  const Spacing& sp = ui.spacing();
  auto galley = layout(ui.ctx(), RichText(heading_).into_job(ui, TextStyle::button(), ui.visuals().text_color(), {}));
  const float w = std::isfinite(ui.available_width()) ? ui.available_width() : sp.icon_width + sp.icon_spacing + galley->rect.width();
  auto [rect, response] = ui.allocate_exact_size({w, std::max(sp.interact_size.y, galley->rect.height())}, Sense::click());
  if (response.clicked()) {
    open = !open;
    ui.ctx().data_mut([&](IdTypeMap& d) { (void)d.insert_temp(id, open); });
    response.mark_changed();
  }
  const float openness = animate_bool(ui.ctx(), id.with("gui::openness"), open);
  if (ui.is_visible()) {
    const WidgetVisuals& v = ui.widget_visuals(response);
    if (response.hovered()) ui.painter().rect_filled(rect, v.corner_radius, v.weak_bg_fill);
    const Pos2 c{rect.min.x + sp.icon_width * 0.5F, rect.center().y};
    const float s = sp.icon_width * 0.3F;
    // A triangle pointing right when closed, down when open.
    const float a = openness * std::numbers::pi_v<float> * 0.5F;
    auto rot = [&](float x, float y) { return Pos2{c.x + x * std::cos(a) - y * std::sin(a), c.y + x * std::sin(a) + y * std::cos(a)}; };
    ui.painter().add(Shape::convex_polygon({rot(-s, -s), rot(s, 0), rot(-s, s)}, v.fg_stroke.color, {}));
    ui.painter().galley({rect.min.x + sp.icon_width + sp.icon_spacing, rect.center().y - galley->rect.height() * 0.5F}, galley,
                        v.text_color());
  }
  if (open) ui.indent(heading_, [&](Ui& body) { add(body); });
  return {response, open};
}

std::optional<Response> Ui::collapsing(std::string heading, const std::function<void(Ui&)>& add) {
  auto out = CollapsingHeader(std::move(heading)).show(*this, add);
  return out.header;
}

// ---- Tables ----

std::vector<float> Table::widths(float width, float spacing) const {
  std::vector<float> w(columns_.size(), 0.0F);
  float fixed = 0.0F;
  std::size_t remainders = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    if (c.kind == Column::Kind::Remainder) {
      ++remainders;
      continue;
    }
    w[i] = std::max(c.width, c.min_width);
    fixed += w[i];
  }
  const float gaps = columns_.empty() ? 0.0F : spacing * static_cast<float>(columns_.size() - 1);
  const float left = std::isfinite(width) ? std::max(0.0F, width - fixed - gaps) : 0.0F;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].kind == Column::Kind::Remainder) w[i] = std::max(columns_[i].min_width, left / static_cast<float>(remainders));
  }
  return w;
}

TableRow::TableRow(Ui& ui, const std::vector<float>& widths, float height, std::size_t index, bool striped,
                   bool header)
    : ui_(&ui), widths_(&widths), height_(height), index_(index), header_(header) {
  const float gap = ui.spacing().item_spacing.x;
  const float total = std::accumulate(widths.begin(), widths.end(), 0.0F) +
                      (widths.empty() ? 0.0F : gap * static_cast<float>(widths.size() - 1));
  row_rect_ = ui.allocate_space({total, height}).second;
  const auto pointer = ui.ctx().input([](const InputState& in) { return in.pointer.hover_pos(); });
  hovered_ = pointer && row_rect_.contains(*pointer) && ui.clip_rect().contains(*pointer);
  if (striped && index % 2 == 1 && ui.is_visible()) ui.painter().rect_filled(row_rect_, {}, ui.visuals().faint_bg_color);
}

Response TableRow::col(const std::function<void(Ui&)>& add) {
  const float gap = ui_->spacing().item_spacing.x;
  float x = row_rect_.min.x;
  for (std::size_t i = 0; i < next_ && i < widths_->size(); ++i) x += (*widths_)[i] + gap;
  const float w = next_ < widths_->size() ? (*widths_)[next_] : 0.0F;
  ++next_;
  const Rect cell{{x, row_rect_.min.y}, {x + w, row_rect_.min.y + height_}};
  UiBuilder b;
  b.ui_kind = UiKind::TableCell;
  b.max_rect = cell;
  b.layout = Layout::left_to_right(Align::Center);
  b.id_salt = (header_ ? "h/" : "") + std::to_string(index_) + "/" + std::to_string(next_);
  Ui cell_ui = ui_->new_child(std::move(b));
  cell_ui.shrink_clip_rect(cell);
  add(cell_ui);
  return cell_ui.interact(cell, cell_ui.id(), Sense::hover());
}

void Table::show(Ui& ui, const std::function<void(TableRow&)>& header, std::size_t rows,
                 const std::function<void(TableRow&)>& row) const {
  if (!vscroll_) {
    const std::vector<float> heights(rows, row_height_);
    show_heterogeneous(ui, header, heights, row);
    return;
  }
  const float gap = ui.spacing().item_spacing.x;
  const float bar = ui.spacing().scroll_bar_width + ui.spacing().scroll_bar_inner_margin;
  const auto w = widths(ui.available_width() - bar, gap);
  ui.scope_builder(UiBuilder{}.id(salt_), [&](Ui& t) {
    t.spacing_mut().item_spacing.y = 0.0F;
    if (header) {
      TableRow hr(t, w, header_height_, 0, false, true);
      header(hr);
      if (header_separator_) t.separator();
    }
    ScrollArea::vertical().id_salt("gui::table_body").max_height(max_height_).auto_shrink(false, true).show_rows(
        t, row_height_, rows, [&](Ui& body, std::size_t begin, std::size_t end) {
          for (std::size_t i = begin; i < end; ++i) {
            TableRow r(body, w, row_height_, i, striped_);
            row(r);
          }
        });
  });
}

void Table::show_heterogeneous(Ui& ui, const std::function<void(TableRow&)>& header, std::span<const float> heights,
                               const std::function<void(TableRow&)>& row) const {
  const float gap = ui.spacing().item_spacing.x;
  const float bar = vscroll_ ? ui.spacing().scroll_bar_width + ui.spacing().scroll_bar_inner_margin : 0.0F;
  const auto w = widths(ui.available_width() - bar, gap);
  ui.scope_builder(UiBuilder{}.id(salt_), [&](Ui& t) {
    t.spacing_mut().item_spacing.y = 0.0F;
    if (header) {
      TableRow hr(t, w, header_height_, 0, false, true);
      header(hr);
      if (header_separator_) t.separator();
    }
    const auto body = [&](Ui& b) {
      for (std::size_t i = 0; i < heights.size(); ++i) {
        TableRow r(b, w, heights[i], i, striped_);
        row(r);
      }
    };
    if (vscroll_) {
      ScrollArea::vertical().id_salt("gui::table_body").max_height(max_height_).auto_shrink(false, true).show(t, body);
    } else {
      body(t);
    }
  });
}

}  // namespace gui
