// The body layout's per-pass records: opened by a body, filled by its children, taken back by the body.

#include <cmath>
#include <limits>

#include <gui/context.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::layout::body {

using runtime::pass_state::with;

// Indexing creates a missing entry at zero, so a count for a key that was not opened still leaves
// a record of 1 for close_fill_count to return, unlike report_held and report_least, which drop
// such reports.
void count_fill(const gui::Context& ctx, gui::Id key) {
  with<FillCounts>(ctx, [&](FillCounts& r) noexcept { r.map[key] += 1; });
}
// Assigns rather than inserts, so a count left over under the same key restarts from zero.
// Opening, counting three fills and closing gives 3.
void open_fill_count(const gui::Context& ctx, gui::Id key) {
  with<FillCounts>(ctx, [&](FillCounts& r) noexcept { r.map[key] = 0; });
}
// Takes the record out of the map, so a second close returns nullopt. Zero means the key was
// opened and nothing filled, while nullopt means there was no record.
std::optional<std::uint32_t> close_fill_count(const gui::Context& ctx, gui::Id key) {
  return with<FillCounts>(ctx, [&](FillCounts& r) noexcept -> std::optional<std::uint32_t> {
    const auto node = r.map.extract(key);
    if (node.empty()) return std::nullopt;
    return node.mapped();
  });
}

// True only during a measuring run, when the environment fills along this axis and holds no fill
// share. The Env handle ends with its block, before the context is asked about measuring.
bool counting_fills(const gui::Ui& ui, Axis axis) {
  bool wanted = false;
  {
    const runtime::env::Env env = runtime::env::Env::of(ui);
    wanted = facts::fill_axis(*env) == axis && !facts::fill_share(*env);
  }
  return wanted && runtime::measure::active(runtime::env::ui_context(ui));
}

// Erases instead of storing an empty line, because report_first_line keeps whatever entry it
// finds. A leftover entry would shut out the reports of this pass.
void open_first_lines(const gui::Context& ctx, std::span<const gui::Id> keys) {
  with<FirstLines>(ctx, [&](FirstLines& r) noexcept {
    for (const gui::Id k : keys) r.map.erase(k);
  });
}
// The first report for a key wins. An empty line is a report too: nullopt followed by 8 closes as
// a reported empty line, not as 8.
void report_first_line(const gui::Context& ctx, gui::Id key, std::optional<float> line) {
  with<FirstLines>(ctx, [&](FirstLines& r) noexcept { r.map.try_emplace(key, line); });
}
// The outer optional says whether anything was reported, the inner one whether that report carried
// a line.
std::optional<std::optional<float>> close_first_line(const gui::Context& ctx, gui::Id key) {
  bool had = false;
  const std::optional<float> line = with<FirstLines>(ctx, [&](FirstLines& r) noexcept -> std::optional<float> {
    const auto node = r.map.extract(key);
    if (node.empty()) return std::nullopt;
    // The lambda returns nullopt both for a missing entry and for an entry with an empty line, so
    // this flag has to carry the difference out.
    had = true;
    return node.mapped();
  });
  if (!had) return std::nullopt;
  return std::optional<std::optional<float>>(std::in_place, line);
}

// The flag stays readable until close_flow_start, which place_in_cell calls when it places a child
// of the row. Opening again overwrites it.
void open_flow_start(const gui::Context& ctx, gui::Id row, bool flag) {
  with<FlowStarts>(ctx, [&](FlowStarts& r) noexcept { r.map[row] = flag; });
}
// Reads without removing. After the row's first child has been placed the record is gone and this
// returns nullopt.
std::optional<bool> flow_start(const gui::Context& ctx, gui::Id row) {
  return with<FlowStarts>(ctx, [&](FlowStarts& r) noexcept -> std::optional<bool> {
    const auto it = r.map.find(row);
    if (it == r.map.end()) return std::nullopt;
    return it->second;
  });
}
void close_flow_start(const gui::Context& ctx, gui::Id row) {
  with<FlowStarts>(ctx, [&](FlowStarts& r) noexcept { r.map.erase(row); });
}

// Leaves an empty map for the column, clearing any old children. An empty map still differs from
// no map: report_held needs it to exist before it accepts anything.
void open_held(const gui::Context& ctx, gui::Id column) {
  with<HeldWidths>(ctx, [&](HeldWidths& r) noexcept { r.map[column].clear(); });
}
std::optional<HeldKind> held_kind(const gui::Context& ctx, gui::Id column, gui::Id child) {
  return with<HeldWidths>(ctx, [&](HeldWidths& r) noexcept -> std::optional<HeldKind> {
    const auto col = r.map.find(column);
    if (col == r.map.end()) return std::nullopt;
    const auto it = col->second.find(child);
    if (it == col->second.end()) return std::nullopt;
    return it->second.first;
  });
}
// The kind of a child's first report stays and later reports can only lower the width. Reports of
// 120 and then 90 keep the first kind with 90, and a NaN gives way to any number.
void report_held(const gui::Context& ctx, gui::Id column, gui::Id child, HeldKind kind, float width) {
  with<HeldWidths>(ctx, [&](HeldWidths& r) noexcept {
    const auto col = r.map.find(column);
    if (col == r.map.end()) return;
    const auto [it, fresh] = col->second.try_emplace(child, kind, width);
    if (!fresh) it->second.second = std::fmin(it->second.second, width);
  });
}
// Infinity means nothing limits the column: it is not open, no child has reported, or the widths
// are all NaN, which fmin passes over.
float held_width(const gui::Context& ctx, gui::Id column) {
  return with<HeldWidths>(ctx, [&](HeldWidths& r) noexcept {
    float least = std::numeric_limits<float>::infinity();
    const auto col = r.map.find(column);
    if (col == r.map.end()) return least;
    for (const auto& [child, held] : col->second) least = std::fmin(least, held.second);
    return least;
  });
}
std::optional<IdMap<std::pair<HeldKind, float>>> close_held(const gui::Context& ctx, gui::Id column) {
  return with<HeldWidths>(ctx, [&](HeldWidths& r) noexcept -> std::optional<IdMap<std::pair<HeldKind, float>>> {
    // The node is not const, so that the child map can be moved out below instead of copied.
    auto node = r.map.extract(column);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped());
  });
}

void open_least(const gui::Context& ctx, gui::Id row) {
  with<LeastReports>(ctx, [&](LeastReports& r) noexcept { r.map[row].clear(); });
}
// The last report of a child replaces its earlier one, and a report for a row that is not open is
// dropped.
void report_least(const gui::Context& ctx, gui::Id row, gui::Id child, float least) {
  with<LeastReports>(ctx, [&](LeastReports& r) noexcept {
    const auto it = r.map.find(row);
    if (it != r.map.end()) it->second[child] = least;
  });
}
std::optional<IdMap<float>> close_least(const gui::Context& ctx, gui::Id row) {
  return with<LeastReports>(ctx, [&](LeastReports& r) noexcept -> std::optional<IdMap<float>> {
    auto node = r.map.extract(row);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped());
  });
}

// Empties any list left under this row, since report_shrink appends and would otherwise mix old
// reports with new ones.
void open_shrink(const gui::Context& ctx, gui::Id row) {
  with<ShrinkReports>(ctx, [&](ShrinkReports& r) noexcept { r.map[row].clear(); });
}
// Fills a record in which floor does not exceed least, nor least natural. With natural 100, a pair
// of 60 and 40 gives least 60 and floor 40, while 120 and 80 gives least 100 and floor 80.
void report_shrink(const gui::Context& ctx, gui::Id row, gui::Id child, std::optional<std::pair<float, float>> least_pair,
                   bool yields, std::optional<std::uint8_t> priority, float used, float natural) {
  Reported rep;
  rep.child = child;
  rep.natural = natural;
  rep.used = used;
  rep.priority = priority;
  rep.yields = yields;
  if (least_pair) {
    // fmin: a NaN natural width counts as absent.
    rep.least = std::fmin(least_pair->first, natural);
    // The floor is capped by least as well as by natural, so a pair given the wrong way round,
    // such as 40 and 60 with natural 100, yields 40 for both.
    rep.floor = std::fmin(rep.least, std::fmin(least_pair->second, natural));
  } else {
    // Without a pair the child has nothing to give up, as both bounds equal its natural width. The
    // flag below tells this apart from a child that reported such bounds itself.
    rep.least = natural;
    rep.floor = natural;
    rep.least_missing = true;
  }
  // Reports keep their call order, and a child that reports twice appears twice.
  with<ShrinkReports>(ctx, [&](ShrinkReports& r) noexcept { r.map[row].push_back(std::move(rep)); });
}
std::optional<std::vector<Reported>> close_shrink(const gui::Context& ctx, gui::Id row) {
  return with<ShrinkReports>(ctx, [&](ShrinkReports& r) noexcept -> std::optional<std::vector<Reported>> {
    auto node = r.map.extract(row);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped());
  });
}

// The first ask registers the row and returns an empty outer optional. Later asks return an
// engaged one holding the stored shortfall, if there is one. Ask, set 12, ask, ask gives nothing,
// then 12, then an engaged optional with an empty value.
std::optional<std::optional<float>> ask_shortfall(const gui::Context& ctx, gui::Id row) {
  bool registered = false;
  const std::optional<float> shortfall = with<RowShortfalls>(ctx, [&](RowShortfalls& r) noexcept -> std::optional<float> {
    const auto [it, fresh] = r.map.try_emplace(row, std::nullopt);
    if (fresh) return std::nullopt;
    registered = true;
    // Empties the value but keeps the entry, so a shortfall is handed out once while the row stays
    // registered.
    return std::exchange(it->second, std::nullopt);
  });
  if (!registered) return std::nullopt;
  return std::optional<std::optional<float>>(std::in_place, shortfall);
}

// Stores only for rows that ask_shortfall has registered; for others the value is dropped.
void set_shortfall(const gui::Context& ctx, gui::Id row, std::optional<float> shortfall) {
  with<RowShortfalls>(ctx, [&](RowShortfalls& r) noexcept {
    const auto it = r.map.find(row);
    if (it != r.map.end()) it->second = shortfall;
  });
}
// Ends the registration. The result does not tell an unregistered row from one without a
// shortfall.
std::optional<float> take_shortfall(const gui::Context& ctx, gui::Id row) {
  return with<RowShortfalls>(ctx, [&](RowShortfalls& r) noexcept -> std::optional<float> {
    const auto node = r.map.extract(row);
    if (node.empty()) return std::nullopt;
    return node.mapped();
  });
}

void open_bracket(const gui::Context& ctx, gui::Id row) {
  with<Brackets>(ctx, [&](Brackets& r) noexcept { r.map[row] = BracketTook{}; });
}
// Collects the middles of the first and last controls and the furthest edge on one side. Left
// edges are stored negated so that fmax serves both sides: edges at 10 and 4 become -10 and -4,
// and the reach is -4.
void report_bracket_control(const gui::Context& ctx, gui::Id row, gui::Rect rect, bool left) {
  with<Brackets>(ctx, [&](Brackets& r) noexcept {
    const auto it = r.map.find(row);
    if (it == r.map.end()) return;
    BracketTook& b = it->second;
    const float m = (rect.min.y + rect.max.y) / 2.0F;
    // Set once, while last is overwritten on every report, so the two follow report order and not
    // height.
    if (!b.first) b.first = m;
    b.last = m;
    const float x = left ? -rect.min.x : rect.max.x;
    // Without this check a NaN edge reported first would make the reach engaged but NaN, instead
    // of leaving it empty.
    if (!std::isnan(x)) b.reach = b.reach ? std::fmax(*b.reach, x) : x;
  });
}
// Returns a copy and leaves the record open, so that record_bracket can still add the drawn rect
// before take_bracket removes it.
std::optional<BracketTook> read_bracket(const gui::Context& ctx, gui::Id row) {
  return with<Brackets>(ctx, [&](Brackets& r) noexcept -> std::optional<BracketTook> {
    const auto it = r.map.find(row);
    if (it == r.map.end()) return std::nullopt;
    return it->second;
  });
}
void record_bracket(const gui::Context& ctx, gui::Id row, gui::Rect rect) {
  with<Brackets>(ctx, [&](Brackets& r) noexcept {
    const auto it = r.map.find(row);
    if (it != r.map.end()) it->second.bracket = rect;
  });
}
std::optional<BracketTook> take_bracket(const gui::Context& ctx, gui::Id row) {
  return with<Brackets>(ctx, [&](Brackets& r) noexcept -> std::optional<BracketTook> {
    const auto node = r.map.extract(row);
    if (node.empty()) return std::nullopt;
    return node.mapped();
  });
}

// fmax turns a negative or NaN minimum into zero, so the later maximums start from a usable
// number.
void open_row_line(const gui::Context& ctx, gui::Id row, float min_height) {
  with<RowLines>(ctx, [&](RowLines& r) noexcept { r.map[row] = LineTook{std::nullopt, 0.0F, std::fmax(min_height, 0.0F)}; });
}
void add_to_row_line(const gui::Context& ctx, gui::Id row, std::optional<float> line, float height) {
  with<RowLines>(ctx, [&](RowLines& r) noexcept {
    const auto it = r.map.find(row);
    if (it == r.map.end()) return;
    LineTook& t = it->second;
    if (line) {
      t.above = t.above ? std::fmax(*t.above, *line) : *line;
      t.below = std::fmax(t.below, height - *line);
    } else {
      t.plain = std::fmax(t.plain, height);
    }
  });
}
std::optional<LineTook> close_row_line(const gui::Context& ctx, gui::Id row) {
  return with<RowLines>(ctx, [&](RowLines& r) noexcept -> std::optional<LineTook> {
    const auto node = r.map.extract(row);
    if (node.empty()) return std::nullopt;
    return node.mapped();
  });
}

namespace {
// The value counts only for kinds that carry one, so tracks of another kind match whatever their
// value field holds.
bool body_layout_track_eq(const Track& a, const Track& b) {
  if (a.kind != b.kind) return false;
  if (track_carries_value(a.kind)) return a.value == b.value;  // NaN never equals
  return true;
}
}  // namespace

// Equal indexes are checked first, which keeps the std::get calls below from throwing. A grid with
// a NaN track is unequal even to itself.
bool BodyLayout::eq(const BodyLayout& a, const BodyLayout& b) {
  if (a.value.index() != b.value.index()) return false;
  if (const auto* ra = std::get_if<Row>(&a.value)) {
    const auto& rb = std::get<Row>(b.value);
    return ra->wrap == rb.wrap && ra->placement == rb.placement;
  }
  if (const auto* ga = std::get_if<Grid>(&a.value)) {
    const auto& gb = std::get<Grid>(b.value);
    const auto ta = ga->track_list();
    const auto tb = gb.track_list();
    if (ta.size() != tb.size()) return false;
    for (std::size_t i = 0; i < ta.size(); ++i) {
      if (!body_layout_track_eq(ta[i], tb[i])) return false;
    }
    return ga->fit_columns == gb.fit_columns && ga->align_top == gb.align_top;
  }
  // Other alternatives have no fields compared here, so the same index is enough.
  return true;
}

}  // namespace tovrin_ui_contract::layout::body
