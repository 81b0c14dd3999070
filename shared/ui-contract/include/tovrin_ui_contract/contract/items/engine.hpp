#pragma once
// The collection engine: the shape strategy every collection component runs through the component
// pipeline. One engine record is built per run on the show function's stack; what must outlive the
// run lives in the collection's memory slots below, read at the start of the run and written at its
// end. The engine reaches its component only through `CollectionOps`.
//
// The template is defined in engine_impl.hpp, which only a collection's own source includes to
// instantiate it; its header declares the instantiation `extern template`.

#include <gui/id.hpp>
#include <gui/response.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_behavior/item_source.hpp>
#include <tovrin_behavior/middle_scroll.hpp>
#include <tovrin_behavior/selection.hpp>
#include <tovrin_behavior/value.hpp>

#include "tovrin_ui_contract/contract/body/size.hpp"
#include "tovrin_ui_contract/contract/collection/events.hpp"
#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/cx/item.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/items/drag.hpp"
#include "tovrin_ui_contract/contract/items/header_model.hpp"
#include "tovrin_ui_contract/contract/items/types.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/runtime/theme/surface_kind.hpp"

namespace tovrin_ui_contract::contract::steps::report {
struct ItemOwner;
}  // namespace tovrin_ui_contract::contract::steps::report

namespace tovrin_theme::tokens {
struct Tokens;
}  // namespace tovrin_theme::tokens

namespace tovrin_ui_contract::contract::items {

// ---- The collection's memory slots (kept while it is shown in consecutive passes) ----

// The selection, when the component binds none.
template <class T>
struct Held {
  T value{};
};

template <class K>
struct Lead {
  std::optional<K> lead{};
  std::optional<std::uint64_t> reset_key{};
  std::optional<K> announced{};
  std::size_t index = 0;
  std::size_t column = 0;
};

// The inline rename in progress.
template <class K>
struct Renaming {
  bool active = false;
  K key{};
  std::string text{};
  tovrin_behavior::value::GestureId gesture = 0;
  bool focus_asked = false;
  bool had_focus = false;  // held the focus in a pass that was neither sizing nor measuring
  bool text_changed = false;
  friend bool operator==(const Renaming&, const Renaming&) = default;
};

// The environment every row of a collection starts from, kept while the environment it was made
// from holds: each row writes its owner facts into the one record in place, so that showing rows
// copies no environment.
struct RowsEnv {
  std::shared_ptr<const runtime::env::Scoped> from{};
  bool scrolls = false;
  runtime::env::Presentation presentation{};
  std::optional<runtime::theme::SurfaceKind> surface{};
  runtime::env::Env env{};
};

template <class L>
struct LastLayout {
  std::shared_ptr<L> layout{};
};

// The row the view follows while rows above it change size: its id (0 none) and its place in the view.
struct ScrollAnchor {
  std::uint64_t row = 0;
  std::array<float, 2> at{};
  friend bool operator==(const ScrollAnchor&, const ScrollAnchor&) = default;
};

struct Scrolled {
  std::optional<ScrollAnchor> anchor{};
  double y = 0.0;
  double x = 0.0;
};

// Middle-button scrolling, with whether a press stopped it in this pass.
struct MiddleScroll {
  tovrin_behavior::middle_scroll::MiddleScroll state{};
  bool pressed = false;
  bool active() const { return state.anchor_point.has_value(); }
};

// The opener of a collection's item menu: its open state keeps the menu request alive.
inline gui::Id item_menu_opener(gui::Id collection) { return collection.with(std::string_view("item_menu")); }

// The horizontal offset that brings a header cell into the view: the cell's edge that lies past
// the view's meets it, clamped to [0, largest]; none when the cell is inside the view, covers it,
// or the shift is nothing. In a right-to-left layout offsets grow leftward.
inline std::optional<double> column_reveal(float cell_left, float cell_right, float view_left, float view_right,
                                           bool right_to_left, double scroll_x, double largest) {
  if (!(view_left < view_right)) return std::nullopt;
  if (cell_left <= view_left && cell_right >= view_right) return std::nullopt;
  double shift = 0.0;
  if (cell_left < view_left) {
    shift = static_cast<double>(cell_left) - view_left;
  } else if (cell_right > view_right) {
    shift = static_cast<double>(cell_right) - view_right;
  }
  if (shift == 0.0 || !std::isfinite(shift)) return std::nullopt;
  if (right_to_left) shift = -shift;
  const double top = largest > 0.0 ? largest : 0.0;
  return std::clamp(scroll_x + shift, 0.0, top);
}

// ---- What the engine asks of its component ----

// A row's size under a measuring offer, and whether the row keeps its own width: it does not fill
// the width it is offered, so its layout line narrows to it.
struct RowSize {
  gui::Vec2 size{};
  bool keeps_width = false;
};

// A collection type's own half of the engine; `CollectionAdapter<C>` answers it with direct calls.
template <class K, class E>
class CollectionOps {
 public:
  virtual ~CollectionOps() = default;
  virtual const CollectionProps& props() const = 0;
  // The filtered view of `source` when the component filters its items, keeping `keep` (the item
  // a rename was asked for) visible; null keeps the source as it is. The collection's memory may
  // keep a view between passes while what it was made from holds.
  virtual std::shared_ptr<const ItemSource<K>> filtered(const ItemSource<K>& source, const runtime::env::Env& env,
                                                        const std::optional<K>& keep,
                                                        runtime::memory::MemoryStage& stage, gui::Id id) const = 0;
  // Where the selection and the column layout live when the component binds them.
  virtual std::optional<values::BindMut<Selection<K>>> selection_binding() const = 0;
  virtual std::optional<values::BindMut<ColumnLayout>> columns_binding() const = 0;
  // This run's item layout from the items' size hints, of width `width` with the default line
  // extent, and the header's columns; null when the component lays out no items.
  virtual std::shared_ptr<ItemLayout> item_layout_from(const ItemSource<K>& items, float width, float extent,
                                                       std::span<const std::pair<collection::columns::ColumnKey, float>> columns) const = 0;
  // The same, given the layout the collection last built (null when none): a collection whose
  // layout keeps measured sizes brings that one up to date instead of starting over.
  virtual std::shared_ptr<ItemLayout> item_layout_after(
      const std::shared_ptr<ItemLayout>& /*last*/, const ItemSource<K>& items, float width, float extent,
      std::span<const std::pair<collection::columns::ColumnKey, float>> columns) const {
    return item_layout_from(items, width, extent, columns);
  }
  // Builds, dresses and shows the row of one item at `rect`; its own events join `events`. None
  // when the row did not run.
  virtual std::optional<gui::Response> run_row(gui::Ui& ui, const K& key, cx::item::ItemCx& item, gui::Rect rect,
                                               std::vector<collection::events::CollectionEvent<K, E>>& events) = 0;
  // Measures the items that `layout` shows and gives it their sizes, for collections whose layout
  // needs each item's own width; most take what the size hints gave.
  virtual void measure_items(const run::MeasuringInputs& /*inputs*/, gui::Id /*id*/, ItemLayout& /*layout*/) {}
  // The size of one item's row under a measuring offer, built and dressed as it is shown but never
  // run; none when the collection has no rows of its own to measure.
  virtual std::optional<RowSize> measure_row(gui::Ui& /*ui*/, const K& /*key*/, cx::item::ItemCx& /*item*/,
                                             run::CallRoom /*room*/) {
    return std::nullopt;
  }
  // Whether the collection measures its items itself (`measure_items`); the engine then measures
  // no rows of it.
  virtual bool measures_items() const { return false; }
  // Whether alternate rows are striped.
  virtual bool stripes() const { return false; }
  // The surface kind the collection stands on, if it has one of its own.
  virtual std::optional<runtime::theme::SurfaceKind> surface_kind() const { return std::nullopt; }
  // A hash of the options the component copies into every row: a change measures the rows again.
  virtual std::uint64_t row_options() const { return 0; }
  // The payload kinds the component accepts on or between its rows.
  virtual std::span<const drag::DropKind<K>> drop_kinds() const { return {}; }
  // Whether a drag of the component's own rows may land at `spot`.
  virtual bool can_drop(const runtime::drag::Payload& /*payload*/, const drag::DropSpot& /*spot*/) const { return true; }
  // The component's own payloads that travel with a drag of `keys`.
  virtual std::vector<runtime::drag::Payload> drag_payloads(std::span<const K> /*keys*/) const { return {}; }
  virtual bool offers_payloads() const { return false; }
  // Shows the rename editor over `rect`, editing `text`, with `placeholder` as its label; none for
  // a component without one.
  virtual std::optional<RenameEditor> rename_editor(gui::Ui& /*ui*/, gui::Id /*id*/, gui::Rect /*rect*/,
                                                    std::string& /*text*/, std::string_view /*placeholder*/) {
    return std::nullopt;
  }
  // Where the row that ran last reported its label; none when it reports none.
  virtual std::optional<gui::Rect> row_label() const { return std::nullopt; }
  // Where the row that ran last asks for its item menu to open; none when it asks for none.
  virtual std::optional<gui::Rect> row_menu() const { return std::nullopt; }
};

namespace measure {
// What a kept largest-item measurement holds for: it serves a later pass only while all are equal.
// Rooms compare as numbers, so a NaN room never matches.
struct ItemsInputs {
  std::optional<std::uint64_t> reset_key{};
  std::optional<std::uint64_t> revision{};
  body::size::EnvFacts env{};
  float width = 0.0F;
  float height = 0.0F;
  std::size_t len = 0;
  std::uint64_t options = 0;
  friend bool operator==(const ItemsInputs&, const ItemsInputs&) = default;
};
// The layout-memory ids of a collection's largest row (width, height) and of the sum of its row
// widths, each recorded with the room it was measured for.
gui::Id largest_key(gui::Id collection);
gui::Id total_key(gui::Id collection);
}  // namespace measure

// What a row's facts are read against: the lead, the key under rename, the caller's current key
// and the selection.
template <class K>
struct FactSource {
  const std::optional<K>* lead = nullptr;
  std::optional<K> renaming{};
  const K* current = nullptr;
  const Selection<K>* selection = nullptr;
};

// The facts of row `index` that depend only on the source and the fact source.
template <class K>
RowFacts known_row(const ItemSource<K>& items, std::size_t index, const FactSource<K>& s, bool striped) {
  RowFacts f;
  const K k = items.key(index);
  const std::size_t n = items.len();
  if (s.selection != nullptr) {
    f.selected = std::find(s.selection->keys.begin(), s.selection->keys.end(), k) != s.selection->keys.end();
  }
  f.lead = s.lead != nullptr && *s.lead && **s.lead == k;
  f.renaming = s.renaming && *s.renaming == k;
  f.current = s.current != nullptr && *s.current == k;
  f.open = items.has_children(index) && items.open(index);
  f.sub_row = items.sub_row(index);
  f.next_is_sub_row = index + 1 < n && items.sub_row(index + 1).has_value();
  f.last = index + 1 == n;
  f.striped = striped;
  if (f.selected) f.states |= row_state::SELECTED;
  if (f.open) f.states |= row_state::OPEN;
  if (f.current) f.states |= row_state::CURRENT;
  return f;
}

// The stripe count of consecutive rows of one run, so a row need not scan back to its section.
struct StripeCache {
  bool valid = false;
  std::size_t index = 0;
  std::size_t count = 0;
};
// Whether row `index` is striped: every second row counted from the nearest section row at or
// above it (a section row counts 0, the first row of a list without one counts 1); section rows
// never are.
template <class K>
bool striped_row(const ItemSource<K>& items, std::size_t index, StripeCache& cache) {
  std::size_t c = 0;
  if (cache.valid && index >= cache.index) {
    c = cache.count;
    for (std::size_t k = cache.index + 1; k <= index; ++k) c = items.is_section(k) ? 0 : c + 1;
  } else {
    std::size_t j = index + 1;
    while (j > 0 && !items.is_section(j - 1)) --j;
    // j - 1 is the section row at or above, when there is one.
    c = j == 0 ? index + 1 : index - (j - 1);
  }
  cache = {true, index, c};
  return c % 2 == 0 && !items.is_section(index);
}

// The row metrics of a collection from the theme: the estimated row height E, the fixed row height,
// the header allowance, and the height of the header band when it shows titles.
struct RowMetrics {
  float estimate = 0.0F;
  float fixed = 0.0F;
  float allowance = 0.0F;
  float trim = 0.0F;
};
RowMetrics row_metrics(const tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens, float text_scale);

// The vertical offset that brings item `index` into a view of height `view`: its top meets the
// view's top when it lies above, its bottom the view's bottom when below; clamped to the content.
double reveal_offset(const ItemLayout& layout, std::size_t index, double scroll_y, float view, float content);

// The extent of the rows for a room, from the layout's lines: rows past the items count at `row`.
// h(R) = R × row without items.
double rows_height(const ItemLayout* layout, std::size_t len, std::size_t rows, float row);

// The surface a collection's rows stand on: its own kind, unless that is none, a scrim or an
// outline, else the one its environment stands on.
std::optional<runtime::theme::SurfaceKind> surface_in_force(std::optional<runtime::theme::SurfaceKind> own,
                                                            std::optional<runtime::theme::SurfaceKind> environment);
// Paints a collection's own surface kind (none: nothing) over its rect, under everything it draws
// after.
void paint_own_surface(const gui::Ui& ui, const tovrin_theme::tokens::Tokens& tokens,
                       std::optional<runtime::theme::SurfaceKind> kind, gui::Rect rect, bool mirrored);
// The colour the edge fades fade from: the fill of the surface in force, the theme's shadow when
// none is.
gui::Color32 fade_color(const tovrin_theme::tokens::Tokens& tokens, std::optional<runtime::theme::SurfaceKind> kind);

// The keys a focused collection takes besides moves and Enter: Space and Command-Space, F2 when
// renamable, the delete keys when it reports them, and typed text for type-ahead.
runtime::focus::registration::KeySettings key_settings_of(const CollectionProps& p);

// ---- The engine record ----

template <class K, class E>
struct ItemsRecord {
  using Event = collection::events::CollectionEvent<K, E>;

  // The items in display order: the caller's source, or the filtered view the record owns.
  const ItemSource<K>* items = nullptr;
  std::shared_ptr<const ItemSource<K>> owned_items{};
  Selection<K> selection{};
  Selection<K> selection_read{};
  Selection<K> selection_start{};  // as read at the start of the pass, for the rows' facts
  std::optional<K> activated{};
  std::optional<K> pressed_row{};
  std::optional<K> lead{};
  std::optional<std::uint64_t> reset_key{};
  std::optional<K> announced{};
  std::size_t lead_index = 0;
  std::size_t lead_column = 0;
  std::optional<K> lead_read{};
  Renaming<K> renaming{};
  std::pair<bool, K> renaming_read{};
  std::optional<K> rename_request{};  // the request read found, left in place
  drag::Drags<K> drags{};
  std::optional<std::size_t> reveal_index{};
  std::optional<std::size_t> outer_reveal{};
  std::vector<Event> events{};
  collection::events::ShownRows<K> shown{};
  header::Header header{};
  std::optional<ColumnLayout> bound_columns{};
  // What of which row a held press is on: a toggle cell, or the row whose control it went down on.
  std::optional<runtime::env::values::RowPressed> pressed{};
  std::size_t pressed_index = 0;
  std::pair<std::uint32_t, float> wheel_step{0, 40.0F};
  std::optional<std::pair<K, K>> edge_hit{};  // the rows beside the edge under the pointer
  std::optional<gui::Rect> edge_band{};
  std::optional<gui::Rect> scroll_track{};    // the rows' scroll bar, which presses on rows skip
  struct PointerTransform {
    bool active = false;
    float scale = 1.0F;
    gui::Vec2 offset{};
  };
  PointerTransform pointer_transform{};
  std::shared_ptr<ItemLayout> layout{};
  std::shared_ptr<ItemLayout> last_layout{};
  // What this run's layout was built from: a later extent call of the run with the same inputs
  // keeps it, with the sizes it already holds.
  struct LayoutFrom {
    const ItemSource<K>* items = nullptr;
    std::size_t len = 0;
    float width = 0.0F;
    float row = 0.0F;
    std::vector<std::pair<collection::columns::ColumnKey, float>> columns{};
    bool remembered = false;  // the remembered sizes were applied
  };
  LayoutFrom layout_from{};
  gui::Vec2 content_size{};
  gui::Vec2 room{};
  float remembered_width = 0.0F;  // the largest item's width, as layout memory kept it
  std::pair<std::size_t, std::size_t> visible{};
  std::uint32_t column_count = 0;
  float size_token = 0.0F;
  double scroll_y = 0.0;
  double scroll_x = 0.0;
  double scroll_y_read = 0.0;
  double scroll_x_read = 0.0;
  std::optional<ScrollAnchor> anchor{};
  std::optional<ScrollAnchor> anchor_read{};
  bool content_width = false;
  bool inherited_height = false;
  bool scrolls = true;
  bool max_rows_set = false;
  bool vertical = true;
  bool rename_ended = false;
  bool refocus = false;
  // The pointer steps on the rows are skipped in this run (no layout, a measuring run, or the press
  // that stopped middle scrolling through its release): the rows' clicks then choose nothing.
  bool pointer_held_back = true;
  std::uint8_t activated_clicks = 0;

  const ItemSource<K>& source() const { return *items; }
  // The display index of a key: the lead's remembered index first, else the source's lookup.
  std::optional<std::size_t> index_of(const K& key) const {
    if (lead_index < items->len() && items->key(lead_index) == key) return lead_index;
    return items->index_of(key);
  }
  template <class T>
  void raise(T&& kind) {
    events.push_back(Event{std::forward<T>(kind)});
  }
};

// ---- The engine ----

template <class K, class E>
class ItemsHooks final : public ShapeHooks {
 public:
  using Out = collection::events::ItemsOut<K, E>;
  using Response = collection::events::CollectionResponse<K, E>;

  ItemsHooks(const ItemSource<K>& items, CollectionOps<K, E>& ops);
  ~ItemsHooks() override;
  ItemsHooks(const ItemsHooks&) = delete;
  ItemsHooks& operator=(const ItemsHooks&) = delete;

  ItemsRecord<K, E>& record() { return rec_; }
  const ItemsRecord<K, E>& record() const { return rec_; }
  // The response of the run, from the component's toolkit response and what settle left; a run
  // that never settled answers the empty output.
  Response response(gui::Response toolkit) &&;

  Shape shape() const override { return Shape::Collection; }
  bool in_flow() const override { return true; }
  bool declares_parts() const override { return true; }
  bool shows_label() const override { return true; }
  run::Host host(gui::Ui&, const runtime::env::Env&, gui::Id, std::string_view, gui::Vec2) override {
    return run::Inline{};
  }
  void dismissed(CxCore&, CloseReason) override {}
  std::optional<gui::Id> focus() const override { return std::nullopt; }
  gui::Vec2 sized(const gui::Ui& ui, gui::Id id, gui::Vec2 measured, props::Fill fill) const override;
  bool fills_width(props::Fill fill) const override { return fill == props::Fill::Both || fill == props::Fill::Width; }
  std::optional<float> first_line(float height) const override;
  bool first_is_row_line() const override { return false; }
  bool member() const override { return true; }
  bool fills_width_only(props::Fill fill) const override { return fills_width(fill); }
  std::uint8_t sense(std::uint8_t request) const override;
  std::optional<std::uint64_t> arena() const override { return std::nullopt; }
  gui::Vec2 pad(const tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens) const override;
  gui::Vec2 extent() const override { return {}; }
  gui::Vec2 measured_extent(const run::MeasuringInputs& inputs, CxCore& core) const override;
  gui::Vec2 pass_extent() const override { return {}; }
  gui::Vec2 pass_extent_of(const run::MeasuringInputs& inputs, runtime::memory::MemoryStage& stage) override;
  gui::Vec2 measuring_extent(const run::MeasuringInputs& inputs, CxCore& core) override;
  std::uint8_t overflow() const override { return 0; }
  void read(const gui::Context&, gui::Id, bool) const override {}
  void read_run(const gui::Context& ctx, gui::Id id, bool registration_suspended, runtime::memory::MemoryStage& stage,
                const runtime::env::Env& env) override;
  std::optional<tovrin_keymap::scope::CommandScope> instance_scope() const override { return std::nullopt; }
  const runtime::env::overrides::ThemeScope* theme_scope() const override { return nullptr; }
  std::optional<std::uint8_t> fit_rank() const override { return 0; }
  std::optional<gui::Id> memory_owner() const override { return std::nullopt; }
  void parts(CxCore&) override {}
  void declare_parts(CxCore& core, cx::PartsCx& p) override;
  void sensed(CxCore& core) override;
  void updated(CxCore& core) override;
  void apply(CxCore& core) override;
  void content(CxCore& core, gui::Ui& ui) override;
  void settle(CxCore& core) override;
  void record(const gui::Context&, gui::Id) override {}
  std::size_t regions(absl::FunctionRef<void(gui::Id, float, float)>) const override { return 0; }
  std::pair<runtime::focus::registration::KeyRole, std::uint8_t> key_role() const override;
  std::optional<runtime::focus::registration::KeySettings> key_settings() const override {
    return key_settings_of(props());
  }

  // The rows to show, of the visible ones (as the layout lists them) and the lead, the anchor, the
  // item under rename and the grabbed row of the collection's own drag, each once. The view starts
  // `from_y` below the scroll offset: the part of the rows an enclosing scroll area shows.
  // The rows in view and the rows run, in room the caller lends.
  struct Built {
    std::vector<std::size_t>& visible;
    std::vector<std::size_t>& run;
  };
  void built(gui::Rect viewport, double from_y, const Built& out) const;
  // The visible rows' keys and rectangles in screen space; none without a layout.
  struct Geometry {
    std::vector<std::pair<K, gui::Rect>> rows{};
    double scroll_x = 0.0;
    double scroll_y = 0.0;
    gui::Rect rows_area{};
  };
  std::optional<Geometry> geometry(gui::Rect region, bool right_to_left) const;
  // Moves the header's pending column events into the run's events.
  void take_column_events();

 private:
  const CollectionProps& props() const { return ops_->props(); }
  gui::Vec2 items_extent(const run::MeasuringInputs& inputs, runtime::memory::MemoryStage* stage);
  // Measures every row for the largest row's width when the collection's width can depend on it,
  // publishing it in layout memory; within a pass and across passes with equal inputs it reuses
  // what was measured. Answers the largest row's width.
  void record_largest(const run::MeasuringInputs& inputs, gui::Id id, gui::Vec2 inner);
  float largest_in(gui::Ui& ui, const runtime::env::Env* env, gui::Id id, float width, float height);
  // The heights and fits earlier passes measured for the layout's auto rows, then the visible auto
  // rows measured until none is stale; each row at most twice.
  void remembered_sizes(const gui::Context& ctx, gui::Id id, ItemLayout& layout) const;
  void measured_heights(const gui::Context& ctx, gui::Id id, ItemLayout& layout) const;
  void restore_fits(const gui::Context& ctx, gui::Id id, ItemLayout& layout) const;
  // Runs one row of the content step: its facts and environment, its measure when stale, the
  // row itself, its item node and its toggle cells.
  // What building a row takes besides its index: the rows' environment with its owner record, the
  // header's column facts, and scratch lists for the row's cells.
  struct RowBuild {
    runtime::env::Env env{};  // the rows', installed while they run
    steps::report::ItemOwner* owner = nullptr;
    bool stripes = false;
    StripeCache stripe_cache{};
    std::vector<collection::columns::ColumnKey> toggle_columns{};
    tovrin_behavior::item_layout::Cells cells{};
    std::vector<std::pair<collection::columns::ColumnKey, gui::Rect>> placed{};
    std::vector<cx::item::ColumnAlignOf> aligns{};
    std::vector<std::pair<collection::columns::ColumnKey, tovrin_keymap::chord::Chord>> chords{};
  };
  struct RowRun;
  // Where a row is placed: the body it lies in, mirrored or not, and the scroll offsets.
  struct RowPlace {
    gui::Rect area{{0.0F, 0.0F}, {0.0F, 0.0F}};
    bool rtl = false;
    tovrin_behavior::geom::Scroll scroll{};
  };
  // The environment every row starts from, made from the component's and kept in the stage while
  // that and the collection's settings hold.
  runtime::env::Env rows_env(const runtime::env::Env& component, runtime::env::Presentation presentation,
                             runtime::memory::MemoryStage* stage);
  // Readies `b` for building rows: the rows' environment and the header's column facts.
  void start_rows(RowBuild& b, const runtime::env::Env& component, runtime::env::Presentation presentation,
                  runtime::memory::MemoryStage* stage);
  // Builds row `index`'s item context and owner facts from `facts`, as both the runner and the
  // measures ahead of it build them; answers the row's facts (without pointer and focus facts).
  RowFacts build_row(RowBuild& b, const ItemLayout& layout, std::size_t index, const FactSource<K>& facts, const RowPlace& at,
                     cx::item::ItemCx& item);
  // The row facts as they are now, and as the pass read them.
  FactSource<K> now_facts() const;
  FactSource<K> read_facts() const;
  void run_one(RowRun& run, std::size_t index);
  // The accessibility node of a section stop, unless the component declared a part for it.
  void section_node(RowRun& run, std::size_t index);
  // The edge fades over the hidden rows and the scroll bar, over the rows' body.
  void scroll_marks(CxCore& core, gui::Ui& ui, gui::Rect body, bool rtl) const;
  void measure_ahead(gui::Ui& ui, gui::Id id, ItemLayout& layout, gui::Vec2 inner, float row);
  // Measures the auto row `i` as it is shown and gives the layout its height and fit; false when
  // the collection has no row of its own to measure there, or the row draws below itself.
  bool measure_line(gui::Ui& ui, ItemLayout& layout, std::size_t i, const FactSource<K>& facts,
                    std::optional<gui::Id> id = std::nullopt);
  // Scrolls row `target` just into a view of height `view`, measuring the auto rows in view up to
  // it that nothing measured yet, until their heights move it no more.
  void place_reveal(gui::Ui& ui, std::size_t target, float view);
  // Keeps the row at the top of the view where it was on screen when rows above it changed
  // height: corrects the offset and asks for the pass again.
  void keep_anchor(const gui::Context& ctx, gui::Vec2 view);
  // The rows' area of the component's content rectangle: below the header, less a scroll bar.
  gui::Rect rows_area(gui::Rect region) const;
  std::vector<std::size_t> revealed_{};  // the rows this pass's reveal measured
  RowBuild ahead_{};  // builds the rows measured ahead of the runner

  CollectionOps<K, E>* ops_;
  ItemsRecord<K, E> rec_{};
  gui::Id id_{};
  std::optional<Out> out_{};
  // What settle copies for the response besides the output.
  std::pair<std::size_t, std::size_t> out_visible_{};
  bool out_renamable_ = false;
  bool out_key_role_set_ = false;
  collection::props::Selection out_selection_mode_ = collection::props::Selection::None;
};

}  // namespace tovrin_ui_contract::contract::items
