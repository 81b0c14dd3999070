#pragma once
// The placer and the ui handle. A `Ui` is a region of a layer in which widgets are placed one after
// another in a layout's direction (down, up, right or left, optionally wrapping), each taking a
// rectangle at the cursor; what was taken grows the ui's used rectangle, which its parent then
// takes in turn. Child uis inherit the style, the enabled state, the clip rectangle and an id
// derived from the parent's.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "gui/response.hpp"
#include "gui/style.hpp"
#include "gui/text.hpp"

namespace gui {

enum class Direction : std::uint8_t { LeftToRight, RightToLeft, TopDown, BottomUp };

struct Layout {
  Direction main_dir = Direction::TopDown;
  bool main_wrap = false;
  Align main_align = Align::Min;
  bool main_justify = false;
  Align cross_align = Align::Min;
  bool cross_justify = false;

  static constexpr Layout top_down(Align cross = Align::Min) { return {Direction::TopDown, false, Align::Min, false, cross, false}; }
  static constexpr Layout bottom_up(Align cross = Align::Min) { return {Direction::BottomUp, false, Align::Min, false, cross, false}; }
  static constexpr Layout left_to_right(Align cross = Align::Center) { return {Direction::LeftToRight, false, Align::Min, false, cross, false}; }
  static constexpr Layout right_to_left(Align cross = Align::Center) { return {Direction::RightToLeft, false, Align::Min, false, cross, false}; }
  // One child filling the whole room, centred in it.
  static constexpr Layout centered_and_justified(Direction dir) { return {dir, false, Align::Center, true, Align::Center, true}; }

  constexpr Layout with_main_wrap(bool v) const { Layout l = *this; l.main_wrap = v; return l; }
  constexpr Layout with_main_align(Align v) const { Layout l = *this; l.main_align = v; return l; }
  constexpr Layout with_main_justify(bool v) const { Layout l = *this; l.main_justify = v; return l; }
  constexpr Layout with_cross_align(Align v) const { Layout l = *this; l.cross_align = v; return l; }
  constexpr Layout with_cross_justify(bool v) const { Layout l = *this; l.cross_justify = v; return l; }

  constexpr bool is_horizontal() const { return main_dir == Direction::LeftToRight || main_dir == Direction::RightToLeft; }
  constexpr bool is_vertical() const { return !is_horizontal(); }
  // Text and marks within widgets read from the right (a right-to-left row, or a column aligned right).
  constexpr bool prefer_right_to_left() const {
    return main_dir == Direction::RightToLeft || (is_vertical() && cross_align == Align::Max);
  }
  constexpr Align horizontal_align() const { return is_horizontal() ? (main_dir == Direction::RightToLeft ? Align::Max : Align::Min) : cross_align; }
  friend constexpr bool operator==(Layout, Layout) = default;
};

// Where the next widget of a ui goes. `max_rect` is the room the ui may use; `min_rect` what it
// used so far (it starts as an empty rectangle at the start corner); the cursor is where placement
// continues: for rows the current row's top and bottom with the next edge along the row, for
// columns the next edge along the column.
class Placer {
 public:
  Placer(Rect max_rect, Layout layout);

  const Layout& layout() const { return layout_; }
  Rect max_rect() const { return max_rect_; }
  Rect min_rect() const { return min_rect_; }
  Rect cursor() const { return cursor_; }
  void set_cursor(Rect cursor) { cursor_ = cursor; }
  // The room left at the cursor, without moving to a new row.
  Rect available_rect_before_wrap() const;
  // The rectangle set aside for a widget of `size`: along a row it spans the row's height (or
  // more), down a column the whole width; wrapping rows start a new row when it does not fit.
  Rect next_space(Vec2 size, Vec2 item_spacing) const;
  // Where a widget of `size` sits within its space, by the layout's alignment and justification.
  Rect justify_and_align(Rect frame, Vec2 size) const;
  // Moves the cursor past `frame` and grows the used rectangle by `widget`.
  void advance_after_rects(Rect frame, Rect widget, Vec2 item_spacing);
  // Moves the cursor on by `amount` along the main direction, taking that much room.
  void advance_cursor(float amount);
  // Widens the used rectangle (and, when it grows past it, the room).
  void expand_to_include_rect(Rect rect);
  void set_max_rect(Rect rect) { max_rect_ = rect; }
  // Lets the used rectangle span at least `width` from the start edge.
  void set_min_width(float width);
  void set_min_height(float height);

 private:
  Rect wrapped_cursor(Rect cur, Vec2 spacing) const;
  bool at_row_start(Rect cur) const;

  Layout layout_;
  Rect max_rect_;
  Rect min_rect_;
  Rect cursor_;
};

// What made a ui, for code that asks what it sits in.
enum class UiKind : std::uint8_t { Panel, CentralPanel, Area, Frame, ScrollArea, Menu, Modal, TableCell };

// One entry of a ui's ancestry: made with the ui, shared by its children. The flags follow the ui.
struct UiStack {
  Id id{};
  std::optional<UiKind> kind{};
  bool disabled = false;
  bool sizing_pass = false;
  std::shared_ptr<const UiStack> parent{};
};

// How a ui is made.
struct UiBuilder {
  std::optional<std::string> id_salt{};
  std::optional<Id> global_id{};  // exactly this id instead of one derived from the parent's
  std::optional<Rect> max_rect{};
  std::optional<Layout> layout{};
  bool disabled = false;
  bool invisible = false;
  // Laid out to learn sizes only: nothing is shown and nothing reacts.
  bool sizing_pass = false;
  std::optional<std::shared_ptr<const Style>> style{};
  // The accessibility parent of the ui's widgets.
  std::optional<Id> access_parent{};
  std::optional<UiKind> ui_kind{};

  UiBuilder& id(std::string salt) { id_salt = std::move(salt); return *this; }
  UiBuilder& rect(Rect r) { max_rect = r; return *this; }
  UiBuilder& with_layout(Layout l) { layout = l; return *this; }
  UiBuilder& disable() { disabled = true; return *this; }
  UiBuilder& make_invisible() { invisible = true; return *this; }
  UiBuilder& make_sizing_pass() { sizing_pass = true; invisible = true; return *this; }
  UiBuilder& kind(UiKind k) { ui_kind = k; return *this; }
};

template <class R>
struct InnerResponse {
  R inner;
  Response response;
};

template <>
struct InnerResponse<void> {
  std::monostate inner;
  Response response;
};

class Ui;
class TextEdit;
struct TextEditOutput;

// Anything that places itself in a ui: `Response ui(Ui&) &&`.
template <class W>
concept Widget = requires(W w, Ui& ui) {
  { std::move(w).ui(ui) } -> std::same_as<Response>;
};

class Ui {
 public:
  // A top-level ui on a layer (what panels, areas and windows make).
  Ui(Context ctx, LayerId layer, Id id, UiBuilder builder);

  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;
  Ui(Ui&&) noexcept = default;
  Ui& operator=(Ui&&) noexcept = default;

  const Context& ctx() const { return ctx_; }
  Id id() const { return id_; }
  LayerId layer_id() const { return painter_.layer_id(); }
  const Painter& painter() const { return painter_; }
  Painter& painter_mut() { return painter_; }

  // ---- Style ----
  const Style& style() const { return *style_; }
  const std::shared_ptr<const Style>& style_ptr() const { return style_; }
  // A copy of the style for this ui (and its later children) to change.
  Style& style_mut();
  void set_style(std::shared_ptr<const Style> style) { style_ = std::move(style); owned_style_.reset(); }
  const Visuals& visuals() const { return style_->visuals; }
  const Spacing& spacing() const { return style_->spacing; }
  Spacing& spacing_mut() { return style_mut().spacing; }
  FontId font(const TextStyle& text_style) const { return style_->font_of(text_style); }
  // The look of a widget by its response: disabled, pressed or focused, hovered, or at rest.
  const WidgetVisuals& widget_visuals(const Response& response) const;

  // ---- Identity ----
  Id make_persistent_id(std::string_view salt) const { return id_.with(salt); }
  Id make_persistent_id(std::uint64_t salt) const { return id_.with(salt); }
  // An id for the next widget that names none: unique within the ui as long as widgets come in
  // the same order from pass to pass.
  Id next_auto_id() const { return id_.with(next_auto_salt_); }
  // Takes the next `count` automatic ids unused: widgets drawn elsewhere on some passes leave the
  // ids of the widgets after them as they are on the others.
  void skip_ahead_auto_ids(std::uint64_t count) { next_auto_salt_ += count; }
  std::optional<Id> access_parent() const { return access_parent_; }
  // This ui's entry of its ancestry; the parent entries are reachable from it.
  const UiStack& stack() const { return *stack_; }

  // ---- State scopes ----
  bool is_enabled() const { return enabled_; }
  // Widgets added from now on are disabled: they take no input and are drawn faded.
  void disable();
  void set_enabled(bool enabled) { if (!enabled) disable(); }
  bool is_visible() const { return visible_; }
  void set_invisible();
  bool is_sizing_pass() const { return sizing_pass_; }
  Rect clip_rect() const { return painter_.clip_rect(); }
  void set_clip_rect(Rect clip) { painter_.set_clip_rect(clip); }
  void shrink_clip_rect(Rect clip) { painter_.set_clip_rect(painter_.clip_rect().intersect(clip)); }

  // ---- Placement ----
  const Layout& layout() const { return placer_.layout(); }
  const Placer& placer() const { return placer_; }
  Rect max_rect() const { return placer_.max_rect(); }
  Rect min_rect() const { return placer_.min_rect(); }
  Rect cursor() const { return placer_.cursor(); }
  void set_max_rect(Rect r) { placer_.set_max_rect(r); }
  void set_min_width(float w) { placer_.set_min_width(w); }
  void set_min_height(float h) { placer_.set_min_height(h); }
  void set_max_width(float w);
  Rect available_rect_before_wrap() const { return placer_.available_rect_before_wrap(); }
  Vec2 available_size() const { return available_rect_before_wrap().size(); }
  float available_width() const { return available_size().x; }
  float available_height() const { return available_size().y; }

  // Takes room for a widget of `size` (at least; justified layouts may give more).
  std::pair<Id, Rect> allocate_space(Vec2 size);
  // Takes exactly `size` (placed within whatever room the layout sets aside) and registers it.
  std::pair<Rect, Response> allocate_exact_size(Vec2 size, Sense sense);
  Response allocate_response(Vec2 size, Sense sense);
  std::pair<Rect, Response> allocate_at_least(Vec2 size, Sense sense);
  // Takes a rectangle of the caller's choosing and moves the cursor past it.
  Response allocate_rect(Rect rect, Sense sense);
  // Registers a widget without taking room.
  Response interact(Rect rect, Id id, Sense sense);
  // Moves the cursor past a rectangle that was painted on without `allocate_*`.
  void advance_cursor_after_rect(Rect rect);
  // Empty room along the layout's direction.
  void add_space(float amount);

  // ---- Child uis ----
  Ui new_child(UiBuilder builder);
  // Runs `add` in a child ui and takes the room the child used.
  template <class F>
  auto scope_builder(UiBuilder builder, F&& add) -> InnerResponse<std::invoke_result_t<F, Ui&>>;
  template <class F>
  auto scope(F&& add) { return scope_builder(UiBuilder{}, std::forward<F>(add)); }
  template <class F>
  auto add_enabled_ui(bool enabled, F&& add) {
    UiBuilder b;
    b.disabled = !enabled;
    return scope_builder(std::move(b), std::forward<F>(add));
  }
  template <class F>
  auto add_visible_ui(bool visible, F&& add) {
    UiBuilder b;
    b.invisible = !visible;
    return scope_builder(std::move(b), std::forward<F>(add));
  }
  // Places a child of `size` with its own layout and takes what the child used.
  template <class F>
  auto allocate_ui_with_layout(Vec2 size, Layout layout, F&& add) -> InnerResponse<std::invoke_result_t<F, Ui&>>;
  template <class F>
  auto with_layout(Layout layout, F&& add) {
    UiBuilder b;
    b.layout = layout;
    return scope_builder(std::move(b), std::forward<F>(add));
  }
  // A row as tall as an interactive widget, its items centred in it.
  template <class F>
  auto horizontal(F&& add) { return row(Layout::left_to_right(Align::Center), std::forward<F>(add)); }
  template <class F>
  auto horizontal_top(F&& add) { return row(Layout::left_to_right(Align::Min), std::forward<F>(add)); }
  template <class F>
  auto horizontal_wrapped(F&& add) { return row(Layout::left_to_right(Align::Center).with_main_wrap(true), std::forward<F>(add)); }
  template <class F>
  auto right_to_left(F&& add) { return row(Layout::right_to_left(Align::Center), std::forward<F>(add)); }
  template <class F>
  auto vertical(F&& add) { return with_layout(Layout::top_down(Align::Min), std::forward<F>(add)); }
  template <class F>
  auto vertical_centered(F&& add) { return with_layout(Layout::top_down(Align::Center), std::forward<F>(add)); }
  // The contents moved right by the indent.
  template <class F>
  auto indent(std::string_view salt, F&& add) -> InnerResponse<std::invoke_result_t<F, Ui&>>;

  // ---- Widgets ----
  template <Widget W>
  Response add(W widget) { return std::move(widget).ui(*this); }
  template <Widget W>
  Response add_enabled(bool enabled, W widget) {
    return add_enabled_ui(enabled, [&](Ui& ui) { return ui.add(std::move(widget)); }).inner;
  }
  Response label(std::string text);
  Response colored_label(Color32 color, std::string text);
  Response heading(std::string text);
  Response small(std::string text);
  Response monospace(std::string text);
  Response strong(std::string text);
  Response weak(std::string text);
  Response button(std::string text);
  Response small_button(std::string text);
  Response selectable_label(bool selected, std::string text);
  template <class T>
  Response selectable_value(T& current, T value, std::string text) {
    Response r = selectable_label(current == value, std::move(text));
    if (r.clicked() && !(current == value)) {
      current = std::move(value);
      r.mark_changed();
    }
    return r;
  }
  Response checkbox(bool& checked, std::string text);
  Response radio_value_label(bool selected, std::string text);
  Response hyperlink(std::string url);
  Response hyperlink_to(std::string text, std::string url);
  Response spinner();
  Response separator();
  Response image(std::string uri, Vec2 size);
  // A text field in this ui's look, as wide as the style's text edit width (or the room left).
  Response text_edit_singleline(std::string& text);
  Response text_edit_multiline(std::string& text);
  // Places a field as the caller set it up; `text_edit_style` gives the look of this ui.
  TextEditOutput add_text_edit(TextEdit edit);
  // A header that opens and closes the contents below it; the open state is kept under its id.
  std::optional<Response> collapsing(std::string heading, const std::function<void(Ui&)>& add);
  // A button that opens a popup menu below it.
  Response menu_button(std::string text, const std::function<void(Ui&)>& add);
  // Closes the popup or menu this ui sits in.
  void close_menu() const;

 private:
  friend struct UiAccess;
  Ui(const Ui& parent, UiBuilder builder);
  template <class F>
  auto row(Layout layout, F&& add) {
    return allocate_ui_with_layout(Vec2{available_width(), spacing().interact_size.y}, layout, std::forward<F>(add));
  }
  Response text_label(std::string text, TextStyle text_style, std::optional<Color32> color);
  void bump_auto_id() { ++next_auto_salt_; }

  Context ctx_;
  Id id_;
  std::uint64_t next_auto_salt_ = 0;
  Painter painter_;
  std::shared_ptr<const Style> style_;
  std::shared_ptr<Style> owned_style_{};  // set while this ui has its own changed copy
  Placer placer_;
  bool enabled_ = true;
  bool visible_ = true;
  bool sizing_pass_ = false;
  std::optional<Id> access_parent_{};
  std::optional<Id> menu_id_{};  // the popup this ui sits in
  std::shared_ptr<UiStack> stack_{};
};

template <class F>
auto Ui::scope_builder(UiBuilder builder, F&& add) -> InnerResponse<std::invoke_result_t<F, Ui&>> {
  using R = std::invoke_result_t<F, Ui&>;
  Ui child(*this, std::move(builder));
  bump_auto_id();
  auto finish = [&]() {
    const Rect used = child.min_rect();
    advance_cursor_after_rect(used);
    return interact(used, child.id(), Sense::hover());
  };
  if constexpr (std::is_void_v<R>) {
    std::forward<F>(add)(child);
    return {{}, finish()};
  } else {
    R inner = std::forward<F>(add)(child);
    return {std::move(inner), finish()};
  }
}

template <class F>
auto Ui::allocate_ui_with_layout(Vec2 size, Layout layout, F&& add) -> InnerResponse<std::invoke_result_t<F, Ui&>> {
  using R = std::invoke_result_t<F, Ui&>;
  const Vec2 spacing_ = spacing().item_spacing;
  const Rect frame = placer_.next_space(size, spacing_);
  const Rect child_rect = placer_.justify_and_align(frame, size);
  UiBuilder b;
  b.max_rect = child_rect;
  b.layout = layout;
  Ui child(*this, std::move(b));
  bump_auto_id();
  auto finish = [&]() {
    const Rect used = child.min_rect();
    placer_.advance_after_rects(used, used, spacing_);
    return interact(used, child.id(), Sense::hover());
  };
  if constexpr (std::is_void_v<R>) {
    std::forward<F>(add)(child);
    return {{}, finish()};
  } else {
    R inner = std::forward<F>(add)(child);
    return {std::move(inner), finish()};
  }
}

template <class F>
auto Ui::indent(std::string_view salt, F&& add) -> InnerResponse<std::invoke_result_t<F, Ui&>> {
  const float indent = spacing().indent;
  Rect r = available_rect_before_wrap();
  r.min.x += indent;
  UiBuilder b;
  b.id_salt = std::string(salt);
  b.max_rect = r;
  return scope_builder(std::move(b), [&](Ui& child) {
    // The indent itself counts as used, so the parent takes it.
    struct Widen {
      Ui& ui;
      Rect indent;
      ~Widen() { ui.placer_.expand_to_include_rect(indent); }
    } widen{child, Rect{{r.min.x - indent, r.min.y}, {r.min.x, r.min.y}}};
    return std::forward<F>(add)(child);
  });
}

}  // namespace gui
