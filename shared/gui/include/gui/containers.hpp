#pragma once
// Containers: frames around content, areas on layers of their own (fixed or movable), panels at
// the window's edges and the central panel, in-window windows, scroll areas with solid bars,
// modals over a backdrop, popups (combo boxes and menus), collapsing headers and tables.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gui/ui.hpp"
#include "gui/widgets.hpp"

namespace gui {

// A background, outline and margins around content.
struct Frame {
  Margin inner_margin = Margin::same(0.0F);
  Margin outer_margin = Margin::same(0.0F);
  CornerRadius corner_radius{};
  Shadow shadow{};
  Color32 fill{};
  Stroke stroke{};

  static Frame none() { return {}; }
  static Frame group(const Style& style);
  static Frame window(const Style& style);
  static Frame popup(const Style& style);
  static Frame menu(const Style& style) { return popup(style); }
  static Frame side_top_panel(const Style& style);
  static Frame central_panel(const Style& style);

  Frame& with_fill(Color32 c) { fill = c; return *this; }
  Frame& with_stroke(Stroke s) { stroke = s; return *this; }
  Frame& with_inner_margin(Margin m) { inner_margin = m; return *this; }
  Frame& with_corner_radius(CornerRadius r) { corner_radius = r; return *this; }

  // Paints the frame behind what `add` places in a child ui, sized to it.
  InnerResponse<void> show(Ui& ui, const std::function<void(Ui&)>& add) const;
  // Paints the frame around a content rectangle.
  void paint(const Painter& painter, Rect content) const;

 private:
  Shape body_shape(Rect r) const;
};

// A region on a layer of its own, at a fixed or remembered place. The first pass in which an area
// shows it is laid out invisibly to learn its size.
class Area {
 public:
  explicit Area(Id id) : id_(id) {}
  Area& order(Order o) { order_ = o; return *this; }
  Area& fixed_pos(Pos2 pos) { fixed_pos_ = pos; return *this; }
  Area& default_pos(Pos2 pos) { default_pos_ = pos; return *this; }
  Area& pivot(Align2 p) { pivot_ = p; return *this; }
  Area& movable(bool m) { movable_ = m; return *this; }
  Area& interactable(bool i) { interactable_ = i; return *this; }
  // Kept inside the screen.
  Area& constrain(bool c) { constrain_ = c; return *this; }
  Area& default_width(float w) { default_width_ = w; return *this; }
  Area& sense(Sense s) { sense_ = s; return *this; }
  LayerId layer() const { return {order_, id_}; }

  InnerResponse<void> show(const Context& ctx, const std::function<void(Ui&)>& add) const;

 private:
  Id id_;
  Order order_ = Order::Middle;
  std::optional<Pos2> fixed_pos_{};
  std::optional<Pos2> default_pos_{};
  Align2 pivot_ = Align2::left_top();
  bool movable_ = false;
  bool interactable_ = true;
  bool constrain_ = false;
  std::optional<float> default_width_{};
  Sense sense_ = Sense::hover();
};

// ---- Panels ----

// What panels have left of the screen in this pass; the central panel takes the rest.
Rect available_rect(const Context& ctx);

enum class PanelSide : std::uint8_t { Left, Right, Top, Bottom };

class Panel {
 public:
  static Panel left(std::string id) { return Panel(PanelSide::Left, std::move(id)); }
  static Panel right(std::string id) { return Panel(PanelSide::Right, std::move(id)); }
  static Panel top(std::string id) { return Panel(PanelSide::Top, std::move(id)); }
  static Panel bottom(std::string id) { return Panel(PanelSide::Bottom, std::move(id)); }
  // The width of a side panel, the height of a top or bottom panel; otherwise what the content takes.
  Panel& exact_size(float s) { exact_ = s; return *this; }
  Panel& default_size(float s) { default_ = s; return *this; }
  Panel& with_frame(Frame f) { frame_ = f; return *this; }
  InnerResponse<void> show(const Context& ctx, const std::function<void(Ui&)>& add) const;

 private:
  Panel(PanelSide side, std::string id) : side_(side), id_(std::move(id)) {}
  PanelSide side_;
  std::string id_;
  std::optional<float> exact_{};
  std::optional<float> default_{};
  std::optional<Frame> frame_{};
};
using SidePanel = Panel;
using TopBottomPanel = Panel;

class CentralPanel {
 public:
  CentralPanel& with_frame(Frame f) { frame_ = f; return *this; }
  InnerResponse<void> show(const Context& ctx, const std::function<void(Ui&)>& add) const;

 private:
  std::optional<Frame> frame_{};
};

// ---- Windows ----

// A movable window drawn inside the parent window: a title bar with a close button over a framed
// body. Embedded viewports show in one.
class Window {
 public:
  explicit Window(std::string title) : title_(std::move(title)) {}
  Window& id(Id id) { id_ = id; return *this; }
  Window& open(bool* open) { open_ = open; return *this; }
  Window& default_pos(Pos2 p) { default_pos_ = p; return *this; }
  Window& fixed_pos(Pos2 p) { fixed_pos_ = p; return *this; }
  Window& default_size(Vec2 s) { default_size_ = s; return *this; }
  Window& title_bar(bool t) { title_bar_ = t; return *this; }
  // Nothing when it is closed.
  std::optional<InnerResponse<void>> show(const Context& ctx, const std::function<void(Ui&)>& add) const;

 private:
  std::string title_;
  std::optional<Id> id_{};
  bool* open_ = nullptr;
  std::optional<Pos2> default_pos_{};
  std::optional<Pos2> fixed_pos_{};
  std::optional<Vec2> default_size_{};
  bool title_bar_ = true;
};

// Shows an embedded viewport's ui in an in-window window (what `Context::show_viewport_immediate`
// runs when viewports are embedded). `open` turns false when its close button is pressed.
void show_embedded_viewport(const Context& ctx, ViewportId id, const ViewportBuilder& builder, bool* open,
                            const std::function<void(Ui&)>& add);

// ---- Scroll areas ----

struct ScrollState {
  Vec2 offset{};
  Vec2 content_size{};
  Rect inner_rect{};
  // The focus move (`Focus::moves`) whose control inside the area was last brought into view.
  std::uint64_t focus_moves = 0;
  friend bool operator==(const ScrollState&, const ScrollState&) = default;
};

struct ScrollAreaOutput {
  Id id{};
  ScrollState state{};
  Rect inner_rect{};
  Vec2 content_size{};
};

class ScrollArea {
 public:
  static ScrollArea vertical() { return ScrollArea(false, true); }
  static ScrollArea horizontal() { return ScrollArea(true, false); }
  static ScrollArea both() { return ScrollArea(true, true); }
  ScrollArea& id_salt(std::string salt) { salt_ = std::move(salt); return *this; }
  ScrollArea& max_height(float h) { max_height_ = h; return *this; }
  ScrollArea& max_width(float w) { max_width_ = w; return *this; }
  // Shrinks to the content when it is smaller than the room, per axis.
  ScrollArea& auto_shrink(bool x, bool y) { shrink_x_ = x; shrink_y_ = y; return *this; }
  ScrollArea& vertical_scroll_offset(float y) { offset_y_ = y; return *this; }
  ScrollArea& scroll_bar_visible(bool v) { bars_ = v; return *this; }
  ScrollAreaOutput show(Ui& ui, const std::function<void(Ui&)>& add) const;
  // Only the rows that can be seen are built: `add` gets the range of row indices.
  ScrollAreaOutput show_rows(Ui& ui, float row_height, std::size_t rows,
                             const std::function<void(Ui&, std::size_t, std::size_t)>& add) const;

 private:
  ScrollArea(bool x, bool y) : scroll_x_(x), scroll_y_(y) {}
  bool scroll_x_;
  bool scroll_y_;
  std::optional<std::string> salt_{};
  float max_height_ = std::numeric_limits<float>::infinity();
  float max_width_ = std::numeric_limits<float>::infinity();
  bool shrink_x_ = true;
  bool shrink_y_ = true;
  std::optional<float> offset_y_{};
  bool bars_ = true;
};

// ---- Modals ----

struct ModalResponse {
  Response response;
  // Escape was pressed or the backdrop clicked: the caller decides whether to close.
  bool should_close = false;
};

// A window in the middle of the screen over a backdrop that takes every click; only widgets above
// it react while it shows.
class Modal {
 public:
  explicit Modal(Id id) : id_(id) {}
  Modal& with_frame(Frame f) { frame_ = f; return *this; }
  Modal& backdrop_color(Color32 c) { backdrop_ = c; return *this; }
  ModalResponse show(const Context& ctx, const std::function<void(Ui&)>& add) const;

 private:
  Id id_;
  std::optional<Frame> frame_{};
  std::optional<Color32> backdrop_{};
};

// ---- Popups and menus ----

namespace popup {
bool is_open(const Context& ctx, Id id);
void open(const Context& ctx, Id id);
void close(const Context& ctx, Id id);
void toggle(const Context& ctx, Id id);
// Some popup of the current viewport is open.
bool any_open(const Context& ctx);
// Shows the popup below a widget while it is open; a click outside it or Escape closes it.
// Returns whether it was shown.
bool below_widget(const Context& ctx, Id popup_id, const Response& widget, float min_width,
                  const std::function<void(Ui&)>& add);
// Marks `entry`, drawn in `ui`, as the chosen one of the open popup `ui` lies in (a list's current
// value): the popup opens scrolled to show it, and the keyboard starts on it. Nothing outside an
// open popup.
void chosen_entry(const Ui& ui, const Response& entry);
}  // namespace popup

// Asks the scroll area being drawn around the current widget to bring `rect` into view in this
// pass; the innermost area whose content asked takes it.
void scroll_to_rect(const Context& ctx, Rect rect);
// Asks the same area, when it brings a control the program just focused into view in this pass,
// to bring `rect` (which holds that control) into view in its place: a section brings its heading
// along. Nothing when focus came by the keys or the pointer, or is already in view as it came.
void reveal_with_focus(const Context& ctx, Rect rect);

class ComboBox {
 public:
  static ComboBox from_id_salt(std::string salt) { return ComboBox(std::move(salt)); }
  ComboBox& selected_text(std::string t) { selected_ = std::move(t); return *this; }
  ComboBox& width(float w) { width_ = w; return *this; }
  ComboBox& height(float h) { height_ = h; return *this; }
  // The open list's edge stands at least `below` points under the box (within its height): what
  // lies under the box up to there is covered whole, however few the entries.
  ComboBox& reach(float below) {
    reach_ = below;
    return *this;
  }
  // The popup's contents run only while it is open; `inner` is set then.
  InnerResponse<bool> show_ui(Ui& ui, const std::function<void(Ui&)>& add) const;
  // A list of choices: selects `*index` by the clicked entry.
  static Response show_index(Ui& ui, std::string salt, std::size_t* index, const std::vector<std::string>& labels);

 private:
  explicit ComboBox(std::string salt) : salt_(std::move(salt)) {}
  std::string salt_;
  std::string selected_{};
  std::optional<float> width_{};
  std::optional<float> height_{};
  std::optional<float> reach_{};
};

// ---- Collapsing headers ----

class CollapsingHeader {
 public:
  explicit CollapsingHeader(std::string heading) : heading_(std::move(heading)) {}
  CollapsingHeader& default_open(bool open) { default_open_ = open; return *this; }
  CollapsingHeader& id_salt(std::string salt) { salt_ = std::move(salt); return *this; }
  struct Output {
    Response header;
    bool open = false;
  };
  Output show(Ui& ui, const std::function<void(Ui&)>& add) const;

 private:
  std::string heading_;
  std::optional<std::string> salt_{};
  bool default_open_ = false;
};

// ---- Tables ----

struct Column {
  enum class Kind : std::uint8_t { Exact, Initial, Remainder };
  Kind kind = Kind::Initial;
  float width = 100.0F;
  float min_width = 0.0F;
  static Column exact(float w) { return {Kind::Exact, w, w}; }
  static Column initial(float w) { return {Kind::Initial, w, 0.0F}; }
  static Column remainder() { return {Kind::Remainder, 0.0F, 0.0F}; }
  Column& at_least(float w) { min_width = w; return *this; }
};

// One row of a table: each `col` fills the next cell.
class TableRow {
 public:
  Response col(const std::function<void(Ui&)>& add);
  std::size_t index() const { return index_; }
  float height() const { return height_; }
  // The whole row, cells and the gaps between them.
  Rect rect() const { return row_rect_; }
  // The pointer is over the row (inside the table's clip).
  bool hovered() const { return hovered_; }

 private:
  friend class Table;
  TableRow(Ui& ui, const std::vector<float>& widths, float height, std::size_t index, bool striped,
           bool header = false);
  Ui* ui_;
  const std::vector<float>* widths_;
  float height_;
  std::size_t index_;
  std::size_t next_ = 0;
  Rect row_rect_{};
  bool hovered_ = false;
  bool header_ = false;  // its cells take ids apart from the first body row's
};

// Rows of cells in columns that line up, an optional header row and striping; the body scrolls.
class Table {
 public:
  explicit Table(std::string salt) : salt_(std::move(salt)) {}
  Table& column(Column c) { columns_.push_back(c); return *this; }
  Table& striped(bool s) { striped_ = s; return *this; }
  Table& header_height(float h) { header_height_ = h; return *this; }
  Table& row_height(float h) { row_height_ = h; return *this; }
  Table& max_height(float h) { max_height_ = h; return *this; }
  // Off: the body is laid out in the parent as it is, every row built, and no room is kept for a
  // scroll bar; whatever holds the table scrolls it.
  Table& vscroll(bool on) { vscroll_ = on; return *this; }
  // Off: no separator line under the header row.
  Table& header_separator(bool on) { header_separator_ = on; return *this; }
  // The column widths for a table `width` wide (cell spacing included).
  std::vector<float> widths(float width, float spacing) const;
  void show(Ui& ui, const std::function<void(TableRow&)>& header, std::size_t rows,
            const std::function<void(TableRow&)>& row) const;
  // Rows of their own heights, one per entry of `heights`; every row is built.
  void show_heterogeneous(Ui& ui, const std::function<void(TableRow&)>& header, std::span<const float> heights,
                          const std::function<void(TableRow&)>& row) const;

 private:
  std::string salt_;
  std::vector<Column> columns_{};
  bool striped_ = false;
  float header_height_ = 20.0F;
  float row_height_ = 18.0F;
  float max_height_ = std::numeric_limits<float>::infinity();
  bool vscroll_ = true;
  bool header_separator_ = true;
};

}  // namespace gui
