#pragma once
// The tab strip: a one-row collection of tabs over the caller's small copyable keys. It fits its
// tabs into its width, places end controls after them, lists the tabs it cannot show in an
// overflow menu, and hands the user's actions back as one output record per show.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>

#include <tovrin_behavior/item_source.hpp>
#include <tovrin_behavior/columns.hpp>
#include <tovrin_behavior/selection.hpp>

#include "tovrin_ui_contract/contract/collection/events.hpp"
#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/items/collection.hpp"
#include "tovrin_ui_widgets/menu/popup.hpp"
#include "tovrin_ui_widgets/tabs/strip/end.hpp"
#include "tovrin_ui_widgets/tabs/strip/layout.hpp"
#include "tovrin_ui_widgets/tabs/strip/mode.hpp"
#include "tovrin_ui_widgets/tabs/tab.hpp"

namespace tovrin_ui_widgets::tabs::strip {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace events = contract::collection::events;
namespace look = tovrin_ui_contract::style::look;
using tab::TabPartEvent;

// The name a key type gives itself in the strip's type name.
template <class T>
struct TabKeyName;

// A strip's key: small, copyable, comparable, with the word its item ids are made from.
template <class T>
concept TabKey = std::regular<T> && requires(const T& t) {
  { tab_item(t) } -> std::convertible_to<std::uint64_t>;
  { TabKeyName<T>::value } -> std::convertible_to<std::string_view>;
};

namespace detail {
inline constexpr std::string_view STRIP_NAME = "tovrin_ui_widgets::tabs::strip::TabStrip<";
template <class T>
struct StripTypeName {
  static constexpr std::string_view key = TabKeyName<T>::value;
  static constexpr std::array<char, STRIP_NAME.size() + key.size() + 1> chars = [] {
    std::array<char, STRIP_NAME.size() + key.size() + 1> out{};
    std::size_t i = 0;
    for (const char c : STRIP_NAME) out[i++] = c;
    for (const char c : key) out[i++] = c;
    out[i] = '>';
    return out;
  }();
  static constexpr std::string_view value{chars.data(), chars.size()};
};

// Key storage handed from one pass's strip to the next of the same key type, so a steady strip
// refills its selection without the heap. UI thread only.
template <class T>
std::vector<T>& spare_keys() {
  thread_local std::vector<T> keys;
  return keys;
}
}  // namespace detail

// A strip holds few tabs: its lists keep them inline.
inline constexpr std::size_t INLINE_TABS = 4;

template <class T>
using StripEvent = events::CollectionEvent<T, TabPartEvent>;
template <class T>
using StripResponse = events::CollectionResponse<T, TabPartEvent>;

// Tabs of this strip dragged and dropped back onto it.
template <class T>
struct StripDrop {
  std::vector<T> keys{};
  std::optional<events::DropAt<T>> spot{};
  tovrin_ui_contract::runtime::drag::DropOperation operation = tovrin_ui_contract::runtime::drag::DropOperation::Move;
  friend bool operator==(const StripDrop&, const StripDrop&) = default;
};

// One closing tab, kept to fade out in its place.
struct Ghost {
  std::string label{};
  std::optional<float> width{};
  std::size_t position = 0;
  friend bool operator==(const Ghost&, const Ghost&) = default;
};

// A ghost as the layout reads it: its tab's key id and its presence at this frame.
struct SeenGhost {
  std::uint64_t key_id = 0;
  Ghost ghost{};
  float presence = 0.0F;
};

// The count a tab's widths were measured with (`tab::count_word`), kept with the strip: its measures
// are kept under it, and a run that shows another count has the tab measured again.
struct SeenCount {
  std::uint64_t word = 0;
};

// Wheel deltas carried across passes until they make a whole step.
template <class T>
struct WheelCarry {
  float remainder = 0.0F;
  std::optional<T> tab{};
};

// One wheel input over a wheel-switching strip: the delta and the carried `remainder` (counted
// only when `same`, the carry belonging to the chosen tab, and of the delta's sign) in whole steps
// of `step` from the chosen tab, a positive delta toward the first. Gives the index to switch to
// and leaves what is left in `remainder`, 0 when the choice is already at its end. A step or delta
// that is not a finite number (or a step not above 0) changes nothing.
std::optional<std::size_t> wheel_target(float& remainder, bool same, float delta, float step,
                                        std::optional<std::size_t> chosen, std::size_t count);

template <class T>
struct TabStripOutput {
  StripResponse<T> response;
  std::optional<events::MenuRequest<T>> menu{};
  std::vector<T> closed{};
  absl::InlinedVector<std::pair<T, gui::Rect>, INLINE_TABS> tabs{};
  std::optional<StripDrop<T>> dropped{};
  std::optional<std::pair<gui::Rect, gui::Id>> overflow{};
  bool empty_menu = false;
  bool empty_double_click = false;
  std::optional<T> picked{};
  std::shared_ptr<const StripLayout> layout{};  // the pass's layout, to read its fit
};

// The shown tabs' keys and rectangles on screen for hit tests and assistive technology, with the
// offsets they were placed at and the view they lie in.
template <class T>
struct StripGeometry {
  std::vector<std::pair<T, gui::Rect>> rows{};
  double scroll_x = 0.0;
  double scroll_y = 0.0;
  gui::Rect view{};
};

template <class T>
struct TabStripStyleKey {
  StripMode mode = StripMode::Closable;
  friend bool operator==(const TabStripStyleKey&, const TabStripStyleKey&) = default;
};

class TabStripStyle final : public StyleOf<TabStripStyle> {
 public:
  StyleMetrics block{};  // only its leading inset is set
  float inset = 0.0F;
  bool underline_bar = false;
  float bar_height = 0.0F;
  float line_size = 0.0F;
  gui::Color32 underline_color{};
  float half_line = 0.0F;
  float underline_inset = 0.0F;
  StyleMetrics metrics() const override { return block; }
};

Styled<TabStripStyle> strip_style(StripMode mode, const StyleCx& cx);

// A tab's rectangle in the strip's rectangle from its place, mirrored in a right-to-left layout.
gui::Rect tab_rect(const TabPlace& place, gui::Rect strip, bool rtl);

// The width the tabs may take: the strip's, less its end controls.
float tab_zone(float width, float ends_width);
// The overflow control as (offset from the leading edge, width): hugging the last shown tab in
// mode `Overflow`, at the tab zone's far end in the others; none while every tab fits.
std::optional<std::pair<float, float>> overflow_span(const Report& r, float width, StripMode mode);
// The part between the shown tabs and the end controls that is neither, as (from, to) offsets from
// the leading edge; `from` equals `to` when it has no width.
std::pair<float, float> empty_span(const Report& r, float width, StripMode mode);
// The underline's ends under a tab at `start`, `width` wide, each end drawn in by `inset` but never
// past the tab's centre.
std::pair<float, float> underline_span(float start, float width, float inset);
// A rectangle from an offset along the strip and a width, mirrored in a right-to-left layout.
inline gui::Rect along(gui::Rect strip, float x, float width, bool rtl) {
  return tab_rect(TabPlace{0, x, width}, strip, rtl);
}

inline const tovrin_behavior::part::PartKey END_PART{"end"};
inline const tovrin_behavior::part::PartKey GHOST_PART{"ghost"};
inline const tovrin_behavior::part::PartKey OVERFLOW_PART{"overflow"};

// The id of the node of one of the strip's parts.
inline gui::Id part_node_id(gui::Id strip, std::string_view part) {
  return strip.with(std::string_view("node")).with(part);
}

// One row of the overflow menu: a tab's label, its key, and whether it is checked.
template <class T>
struct OverflowRow {
  std::string_view label{};
  T key{};
  bool checked = false;
  friend bool operator==(const OverflowRow&, const OverflowRow&) = default;
};

// The overflow rows as the menu's described items: each tab's label (borrowed from the strip),
// its key, enabled; checked rows carry their mark, and rows of the overflow mode carry none.
template <class T>
std::vector<menu::popup::ItemDescription<T>> overflow_items(std::span<const OverflowRow<T>> rows, bool marks) {
  std::vector<menu::popup::ItemDescription<T>> out;
  out.reserve(rows.size());
  for (const OverflowRow<T>& row : rows) {
    menu::popup::ItemDescription<T> d;
    d.label = menu::popup::Label::text(row.label);
    d.value = row.key;
    d.enabled = true;
    if (marks) d.on = row.checked;
    out.push_back(std::move(d));
  }
  return out;
}

// What laying the strip out reads besides its items and width.
struct LayoutInputs {
  float end_gap = 0.0F;  // space.gap.inline
  float height = 0.0F;   // size.bar.tab
  float inset = 0.0F;    // space.pad.regular, taken off the width while closing tabs fade
  std::vector<EndFit> end_fits{};
  std::span<const SeenGhost> ghosts{};
  gui::WeakContext ctx{};
};

// The collection settings a strip starts with: one chosen tab, focus taken on a press, arrows that
// move the focus ring only, and no scrolling of its own (tabs that do not fit go to the overflow
// menu).
inline contract::collection::props::CollectionProps strip_collection() {
  contract::collection::props::CollectionProps p;
  p.selection_mode = contract::collection::props::CollectionProps::SELECT_SINGLE;
  p.focus_on_secondary_press = true;
  p.no_own_scroll = true;
  p.vertical = false;
  p.key_role_kind = tovrin_ui_contract::runtime::focus::registration::KeyRole::CurrentOnly;
  p.tab_cycles = true;  // the next-tab command switches, wrapping over the shown tabs
  return p;
}

template <TabKey T>
struct TabStrip : Component<TabStrip<T>> {
  static constexpr TypeFacts FACTS{
      .type_name = detail::StripTypeName<T>::value,
      .role = gui::access::Role::TabList,
      .flags = Flags{}.with(Flag::DeclaresParts).with(Flag::Overlay).with(Flag::OwnsPopups)};
  using Style = TabStripStyle;
  using StyleKey = TabStripStyleKey<T>;
  using Key = T;
  using RowEvent = TabPartEvent;
  using Predicate = std::move_only_function<bool(const T&)>;
  static Styled<TabStripStyle> style(const StyleKey& key, const StyleCx& cx) { return strip_style(key.mode, cx); }
  StyleKey style_key() const { return {mode}; }

  contract::collection::props::CollectionProps collection = strip_collection();
  contract::container::ContainerProps container{};  // for the strip's popups
  // The binding's value: the chosen tab, rebuilt whenever the engine asks for it.
  tovrin_behavior::selection::Selection<T> selection{};
  std::vector<contract::items::drag::DropKind<T>> drop_kinds{};
  std::optional<std::move_only_function<bool(const events::DropAt<T>&)>> accepts_drop{};
  // The engine moves no tab by a drag: tabs dropped back on the strip are the strip's own update's.
  std::optional<std::function<bool(const tovrin_ui_contract::runtime::drag::Payload&, const contract::items::drag::DropSpot&)>>
      can_drop{[](const tovrin_ui_contract::runtime::drag::Payload&, const contract::items::drag::DropSpot&) { return false; }};
  std::vector<std::pair<std::string, float>> fading{};  // ghosts to paint this pass: label, presence
  std::optional<StripDrop<T>> dropped{};
  std::span<const end::StripEnd> ends{};
  SharedReport report{};
  std::optional<Predicate> can_drag{};
  std::optional<Predicate> closes_on_middle{};
  std::optional<Predicate> is_closing{};
  absl::InlinedVector<std::pair<T, std::string>, INLINE_TABS> items{};
  std::optional<gui::Rect> overflow_rect{};
  bool large = false;
  bool takes_drops = false;
  bool wheel_switches = false;
  bool empty_menu = false;
  bool empty_double_click = false;
  TabLook look = TabLook::Plain;
  std::optional<T> chosen{};
  std::optional<T> menu_pick{};
  std::optional<T> wheel_pick{};
  StripMode mode = StripMode::Closable;

  // Middle clicks close tabs in the closing modes; the wheel switches tabs when asked to.
  tovrin_behavior::sense::Sense sense() const {
    using tovrin_behavior::sense::Sense;
    std::uint32_t bits = Sense::CLICK.bits | Sense::DRAG.bits | Sense::FOCUS.bits | Sense::TAKE_FOCUS.bits;
    if (mode == StripMode::Closable || mode == StripMode::Overflow) bits |= Sense::MIDDLE_CLICK.bits;
    if (wheel_switches) bits |= Sense::WHEEL_Y.bits;
    return Sense{bits};
  }

  // A copy of the last fit.
  Report fit_report() const { return report.copy(); }

  // ---- What the collection engine asks ----
  using RowFn = absl::FunctionRef<tab::Tab(const T&, contract::cx::item::ItemCx&)>;
  using Response = StripResponse<T>;

  const contract::collection::props::CollectionProps& collection_props() const { return collection; }
  // Every tab shows, in the source's order.
  std::unique_ptr<const tovrin_behavior::item_source::ItemSource<T>> filtered(
      const tovrin_behavior::item_source::ItemSource<T>&, const Env&, const std::optional<T>&) {
    return nullptr;
  }
  // The selection is the chosen tab, rebuilt at every read: a strip keeps none of its own, and a
  // change reaches the caller only as the pass's selection event.
  std::optional<BindMut<tovrin_behavior::selection::Selection<T>>> selection_binding() {
    // Refilled in place, in the room the last pass's strip handed back (see `show_items`).
    if (selection.keys.capacity() == 0) selection.keys.swap(detail::spare_keys<T>());
    selection.keys.clear();
    selection.anchor.reset();
    selection.focus.reset();
    if (chosen) {
      selection.keys.push_back(*chosen);
      selection.anchor = chosen;
      selection.focus = chosen;
    }
    BindMut<tovrin_behavior::selection::Selection<T>> b;
    b.source = contract::values::bind::Value<tovrin_behavior::selection::Selection<T>>{&selection};
    return b;
  }
  std::shared_ptr<tovrin_behavior::item_layout::ItemLayout> item_layout_from(
      const tovrin_behavior::item_source::ItemSource<T>& source, float width, float extent,
      std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) {
    return item_layout_after(nullptr, source, width, extent, columns);
  }
  // Brings the last layout up to date when it fits the same tabs, so widths measured before stay
  // and a steady strip refits nothing; else a new one.
  std::shared_ptr<tovrin_behavior::item_layout::ItemLayout> item_layout_after(
      const std::shared_ptr<tovrin_behavior::item_layout::ItemLayout>& last,
      const tovrin_behavior::item_source::ItemSource<T>& source, float width, float extent,
      std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns);
  // Measures the shown tabs whose widths or heights are not yet known (at most twice each) and
  // gives the layout what earlier passes measured.
  void measure_items(const contract::run::MeasuringInputs& inputs, gui::Id id,
                     tovrin_behavior::item_layout::ItemLayout& layout, RowFn row_fn);
  // The strip's settings written into each tab.
  tab::Tab dress(tab::Tab t, const contract::cx::item::ItemCx& item) const {
    const bool is_chosen = chosen && item.index < items.size() && items[item.index].first == *chosen;
    t = std::move(t).mode(mode).look(look).selected(is_chosen);
    if (large) t = std::move(t).large(true);
    return t;
  }
  // A tab's close request as its row event; the tab's node handed to the strip.
  std::optional<gui::Response> row_output(tab::TabOutput out, const T& key, std::vector<StripEvent<T>>& events) const;

  // Runs the strip for one pass over the caller's tabs; `row_fn` makes each shown tab.
  TabStripOutput<T> show_items(gui::Ui& ui, const tovrin_behavior::item_source::ItemSource<T>& source, RowFn row_fn) &&;
  // The wheel routed to the strip this pass, turned into `wheel_pick`; registers the strip as the
  // next pass's wheel taker.
  void wheel_pass(const gui::Context& ctx, gui::Id id, gui::Rect rect, float line);
  // Closing tabs kept as ghosts in the keyed presence list under `id`, in the run's `stage`; the
  // ghosts of tabs that left fade out and become `fading`.
  void fade_pass(MemoryStage& stage, gui::Id id, const Env& env);
  // ---- What the strip adds around its tabs ----
  // The end controls, the fading ghosts and the overflow control as parts, with the popups they open.
  void parts(PartsCx& p, Cx<TabStrip>& cx);
  // Gestures on the empty part, the end controls' commands and this strip's tabs dropped back on it.
  void update(gui::Ui& ui, Cx<TabStrip>& cx);
  // A drag of this strip's own tabs over `inner`: registers the strip as its target and keeps a
  // drop that lands in `dropped`.
  void drop_pass(const RunCx& cx, gui::Id id, gui::Rect inner, bool rtl);
  // Where a drop at `at` lands: onto the shown tab under it, else before the first shown tab past
  // it (after the last when none is).
  events::DropAt<T> drop_spot(gui::Pos2 at, gui::Rect inner, bool rtl) const {
    namespace drag = tovrin_ui_contract::runtime::drag;
    const auto held = report.read();
    const Report& r = *held;
    events::DropAt<T> spot;
    spot.place = events::DropPlace::Between;
    spot.index = items.size();
    const float along_x = rtl ? inner.max.x - at.x : at.x - inner.min.x;
    float line = r.used;
    for (const TabPlace& t : r.tabs) {
      if (t.index >= items.size()) continue;
      if (along_x >= t.x && along_x <= t.x + t.width) {
        const gui::Rect box = tab_rect(t, inner, rtl);
        spot.place = events::DropPlace::Onto;
        spot.key = items[t.index].first;
        spot.index = t.index;
        spot.mark = drag::DropMark{drag::MarkInto{{{box.min.x, box.min.y}, {box.max.x, box.max.y}}}};
        return spot;
      }
      if (along_x < t.x && spot.index == items.size()) {
        spot.index = t.index;
        line = t.x;
      }
    }
    const float x = rtl ? inner.max.x - line : inner.min.x + line;
    spot.mark = drag::DropMark{drag::MarkLine{{x, inner.min.y}, {x, inner.max.y}}};
    return spot;
  }
  // The end controls' menus and the overflow menu, while open or closing.
  std::vector<gui::Id> overlay(const contract::OverlayCx& o, Cx<TabStrip>& cx);
  // The end controls', the fading ghosts' and the overflow control's stamps and the chosen tab's
  // underline.
  void paint_over(PaintUi& p, Cx<TabStrip>& cx);
  // Sub-nodes for the overflow control and the end controls.
  void access(Access& a, Cx<TabStrip>& cx) const;
  // The finish step hands the strip to the show, which assembles the output from it.
  contract::Response finish(Cx<TabStrip>&& cx) &&;
  std::optional<TabStrip>* after_run = nullptr;
  const tovrin_behavior::item_source::ItemSource<T>* source_seen = nullptr;  // this run's items
  bool mirrored = false;  // the run's layout direction, right to left
  gui::Id own_id{};       // the strip's id, known from its parts step on

  // The layout this pass built, kept for reading after the show.
  std::shared_ptr<StripLayout> pass_layout{};
  // What the layout reads besides the items, gathered from the theme when the show starts.
  LayoutInputs layout_inputs{};

  // The fitting inputs of `items` (closing tabs, ghosts, end controls, the chosen tab), after
  // refreshing `items` from the source.
  Fitting fitting_from(const tovrin_behavior::item_source::ItemSource<T>& source, const LayoutInputs& in) {
    const std::size_t count = source.len();
    items.clear();
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const auto text = source.text(i);
      items.emplace_back(source.key(i), text ? std::string(text->view()) : std::string());
    }
    Fitting f;
    if (chosen) f.chosen_index = source.index_of(*chosen).value_or(NO_INDEX);
    if (is_closing) {
      f.keep.reserve(count);
      for (const auto& item : items) f.keep.push_back((*is_closing)(item.first));
    }
    const bool fades = mode == StripMode::WholeFading && is_closing.has_value();
    if (fades) {
      std::size_t number = 0;
      for (const SeenGhost& g : in.ghosts) {
        const bool current = std::any_of(items.begin(), items.end(), [&](const auto& item) {
          return tab_item(item.first) == g.key_id;
        });
        if (current || !(g.presence > 0.0F)) continue;
        if (g.ghost.width) f.fading.push_back({number, std::min(g.ghost.position, count), *g.ghost.width});
        ++number;
      }
      f.ghost_count = number;
    }
    f.end_fits = in.end_fits;
    f.fit_mode = mode == StripMode::Overflow ? FitMode::Squeeze : FitMode::Whole;
    f.end_gap = in.end_gap;
    return f;
  }

  // The width the tabs fit into: less the inset while closing tabs fade.
  float view_of(float width, const LayoutInputs& in) const {
    return std::max(mode == StripMode::WholeFading ? width - in.inset : width, 0.0F);
  }

  // The layout of `items` in `width`: refreshes `items` from the source and gathers the fitting
  // inputs.
  std::shared_ptr<StripLayout> layout_from(const tovrin_behavior::item_source::ItemSource<T>& source, float width,
                                           const LayoutInputs& in) {
    Fitting f = fitting_from(source, in);
    return std::make_shared<StripLayout>(source.len(), std::move(f), report, in.ctx, view_of(width, in), in.height);
  }

  // The pass's layout takes the region's width, refitting when it differs.
  void fit_region(gui::Rect region) {
    if (pass_layout) pass_layout->set_view({view_of(region.width(), layout_inputs), 0.0F});
  }

  // The shown tabs in `region`, offset by `scroll_x` along the reading direction; the pass's layout
  // first takes the region's width, refitting when it differs. None before the tabs were laid out.
  std::optional<StripGeometry<T>> geometry(gui::Rect region, double scroll_x, bool rtl) {
    if (!pass_layout) return std::nullopt;
    fit_region(region);
    StripLayout& layout = *pass_layout;
    StripGeometry<T> out;
    out.view = region;
    out.scroll_x = scroll_x;
    const std::size_t count = std::min(items.size(), layout.count());
    out.rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (!layout.shown(i)) continue;
      const float from = static_cast<float>(static_cast<double>(layout.start(i)) - scroll_x);
      const float width = layout.shown_width(i);
      const float left = rtl ? region.max.x - from - width : region.min.x + from;
      out.rows.emplace_back(items[i].first,
                            gui::Rect{{left, region.min.y}, {left + width, region.min.y + layout.height()}});
    }
    return out;
  }

  // The overflow menu's rows: in mode Overflow only the hidden tabs, unchecked; else every tab,
  // the chosen one checked.
  std::vector<OverflowRow<T>> overflow_rows() const {
    std::vector<OverflowRow<T>> rows;
    if (mode == StripMode::Overflow) {
      const auto held = report.read();
      const Report& r = *held;
      for (const std::size_t i : r.hidden) {
        if (i < items.size()) rows.push_back({items[i].second, items[i].first, false});
      }
      return rows;
    }
    rows.reserve(items.size());
    for (const auto& [key, label] : items) rows.push_back({label, key, chosen.has_value() && *chosen == key});
    return rows;
  }

  // Shows the overflow menu (made and opened by the caller) over the overflow rows; a pick becomes
  // `menu_pick`, no selection change.
  menu::popup::MenuPick<T> overflow_menu(gui::Ui& ui, menu::popup::Menu menu) {
    const std::vector<OverflowRow<T>> rows = overflow_rows();
    const auto described = overflow_items<T>(rows, mode != StripMode::Overflow);
    std::vector<menu::popup::PickEntry<T>> entries;
    entries.reserve(described.size());
    for (const auto& d : described) entries.emplace_back(&d);
    menu::popup::MenuPick<T> out = std::move(menu).template pick<T>(ui, entries);
    if (out.picked) menu_pick = out.picked;
    return out;
  }

  // The output of a show from the engine's response: the tabs' rectangles, the overflow control,
  // the menu request and closed tabs taken out of the events, and the pass's own requests.
  TabStripOutput<T> assemble(StripResponse<T> response, gui::Rect rect, bool rtl, gui::Id id) && {
    std::optional<events::MenuRequest<T>> menu;
    std::vector<T> closed;
    auto& list = response.out.events;
    std::vector<StripEvent<T>> kept;
    kept.reserve(list.size());
    for (StripEvent<T>& e : list) {
      if (auto* request = std::get_if<typename StripEvent<T>::MenuRequested>(&e.kind)) {
        menu = std::move(request->request);
      } else if (const auto* middle = std::get_if<typename StripEvent<T>::ItemPressed>(&e.kind)) {
        const bool closes = closes_on_middle ? (*closes_on_middle)(middle->key) : mode == StripMode::Closable;
        if (closes) closed.push_back(middle->key);
      } else if (const auto* row = std::get_if<typename StripEvent<T>::Row>(&e.kind)) {
        closed.push_back(row->key);  // a tab's row event is its close request
      } else {
        kept.push_back(std::move(e));
      }
    }
    list = std::move(kept);
    if (wheel_pick) {
      tovrin_behavior::selection::Selection<T> now;
      now.keys.push_back(*wheel_pick);
      now.anchor = *wheel_pick;
      now.focus = *wheel_pick;
      list.push_back(StripEvent<T>{typename StripEvent<T>::SelectionChanged{std::move(now), std::nullopt}});
    }

    TabStripOutput<T> out{std::move(response)};
    out.menu = std::move(menu);
    out.closed = std::move(closed);
    const auto held = report.read();
    const Report& r = *held;
    out.tabs.reserve(r.tabs.size());
    for (const TabPlace& place : r.tabs) {
      if (place.index < items.size()) out.tabs.emplace_back(items[place.index].first, tab_rect(place, rect, rtl));
    }
    if (overflow_rect) out.overflow.emplace(*overflow_rect, part_node_id(id, "overflow"));
    out.dropped = std::move(dropped);
    out.empty_menu = empty_menu;
    out.empty_double_click = empty_double_click;
    out.picked = menu_pick;
    return out;
  }
};

}  // namespace tovrin_ui_widgets::tabs::strip
