#pragma once
// The collection engine's template code; included only by a collection's source, which
// instantiates `ItemsHooks<K, E>` once.

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/contract/items/engine.hpp"
#include "tovrin_ui_contract/contract/items.hpp"
#include "tovrin_ui_contract/contract/items/empty_text.hpp"
#include "tovrin_ui_contract/contract/items/header.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/contract/items/input_impl.hpp"
#include "tovrin_ui_contract/contract/items/parts.hpp"
#include "tovrin_ui_contract/contract/items/press.hpp"
#include "tovrin_ui_contract/contract/items/rename.hpp"
#include "tovrin_ui_contract/contract/items/request.hpp"
#include "tovrin_ui_contract/contract/items/rows.hpp"
#include "tovrin_ui_contract/contract/body/measure.hpp"
#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/lasting_facts.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"
#include <tovrin_log/log.hpp>
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/contract/overlay/opener.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/access/emit.hpp"
#include "tovrin_ui_contract/contract/steps/access.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/keys/nodes.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include <tovrin_behavior/nav/step.hpp>
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"
#include "tovrin_ui_contract/runtime/access/items.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/style/surface.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/primitives/scroll_bar.hpp"
#include "tovrin_ui_contract/contract/cx/parts.hpp"

namespace tovrin_ui_contract::contract::items {

using collection::props::WidthMode;

namespace engine_detail {
// Memory slot ids of a collection: one per slot type under the collection's id.
inline gui::Id slot_id(gui::Id collection) { return collection; }
// The first operand when the second is not a number.
inline float keep_number(float a, float b) { return std::isnan(b) ? a : b; }
// The largest offset along an axis: never below 0, NaN counts as 0.
inline double largest_offset(float content, float view) {
  const double d = static_cast<double>(content) - static_cast<double>(view);
  return d > 0.0 ? d : 0.0;
}
// The theme tokens an environment carries, if any.
inline const tovrin_theme::tokens::Tokens* tokens_in(const runtime::env::Env* env) {
  if (env == nullptr || !*env || !env->inherited().tokens) return nullptr;
  return env->inherited().tokens->tokens.get();
}
// The presentation a component's run resolves: its own settings, else its scope's.
inline runtime::env::Presentation presentation_of(const contract::props::Common* common, const runtime::env::Scoped& scope) {
  runtime::env::Presentation out = scope.presentation;
  if (common == nullptr) return out;
  if (common->control_size) out.control_size = *common->control_size;
  if (common->style_salt) out.style_salt = *common->style_salt;
  return out;
}
// A run's scratch list, lent from one kept per thread and tag and handed back empty with its room,
// so a steady pass grows none. A nested run finds the list lent out and grows its own.
template <class T, int TAG>
class Lent {
 public:
  Lent() : list_(std::move(kept())) { list_.clear(); }
  ~Lent() {
    list_.clear();
    if (kept().capacity() < list_.capacity()) kept() = std::move(list_);
  }
  Lent(const Lent&) = delete;
  Lent& operator=(const Lent&) = delete;
  std::vector<T>& operator*() { return list_; }

 private:
  static std::vector<T>& kept() {
    thread_local std::vector<T> list;
    return list;
  }
  std::vector<T> list_;
};
// The key lists of a run's selections, lent from ones kept per thread and tag and handed back
// empty with their room, so a steady pass copying its selection allocates nothing. A nested run of
// the same key type finds them lent out and grows its own.
template <class K, int TAG>
std::vector<K>& kept_keys() {
  thread_local std::vector<K> list;
  return list;
}
template <class K, int TAG>
void lend_keys(std::vector<K>& to) {
  to = std::move(kept_keys<K, TAG>());
  to.clear();
}
template <class K, int TAG>
void give_back_keys(std::vector<K>& from) {
  from.clear();
  if (kept_keys<K, TAG>().capacity() < from.capacity()) kept_keys<K, TAG>() = std::move(from);
}
}  // namespace engine_detail

// Records whether a measured row keeps its own width, and narrows or widens its layout line when
// that changed. A width that is no positive number keeps no fit.
inline bool keep_fit_of(const gui::Context& ctx, gui::Id id, std::uint64_t hash, const RowSize& size, ItemLayout& layout,
                        std::size_t index) {
  const bool keep = size.keeps_width && std::isfinite(size.size.x) && size.size.x > 0.0F;
  if (!rows::keep_fit(ctx, id, hash, keep, size.size.x)) return false;
  layout.set_fit(index, keep ? std::optional<float>(size.size.x) : std::nullopt);
  return true;
}

template <class K, class E>
ItemsHooks<K, E>::ItemsHooks(const ItemSource<K>& items, CollectionOps<K, E>& ops) : ops_(&ops) {
  rec_.items = &items;
  engine_detail::lend_keys<K, 0>(rec_.selection.keys);
  engine_detail::lend_keys<K, 1>(rec_.selection_read.keys);
  engine_detail::lend_keys<K, 2>(rec_.selection_start.keys);
}

template <class K, class E>
ItemsHooks<K, E>::~ItemsHooks() {
  engine_detail::give_back_keys<K, 0>(rec_.selection.keys);
  engine_detail::give_back_keys<K, 1>(rec_.selection_read.keys);
  engine_detail::give_back_keys<K, 2>(rec_.selection_start.keys);
}

template <class K, class E>
auto ItemsHooks<K, E>::response(gui::Response toolkit) && -> Response {
  Response r{std::move(out_).value_or(Out{}), std::move(toolkit)};
  out_.reset();
  r.visible = out_visible_;
  r.renamable = out_renamable_;
  r.key_role_set = out_key_role_set_;
  r.selection_mode = out_selection_mode_;
  return r;
}

template <class K, class E>
gui::Vec2 ItemsHooks<K, E>::sized(const gui::Ui& ui, gui::Id id, gui::Vec2 measured, props::Fill /*fill*/) const {
  gui::Vec2 out = measured;
  const CollectionProps& p = props();
  if (p.width_mode != WidthMode::Content && !rec_.content_width) {
    out.x = layout::body::fill_size(ui, id, layout::body::Axis::Horizontal, true, measured.x, rec_.room.x);
  }
  const float room_h = rec_.room.y;
  if (rec_.scrolls && std::isfinite(room_h)) {
    if (p.width_mode == WidthMode::FillBounded || p.width_mode == WidthMode::Content || rec_.inherited_height || rec_.max_rows_set) {
      out.y = std::min(measured.y, room_h);
    } else {
      out.y = room_h;
    }
  }
  return out;
}

template <class K, class E>
std::optional<float> ItemsHooks<K, E>::first_line(float height) const {
  if (rec_.vertical) return std::nullopt;
  return height * 0.5F;
}

template <class K, class E>
std::uint8_t ItemsHooks<K, E>::sense(std::uint8_t request) const {
  if (props().focus_on_secondary_press) return request;
  // A secondary press must not move focus into the collection: it keeps the focus where it is.
  return static_cast<std::uint8_t>((request & ~0x40U) | 0x20U);
}

template <class K, class E>
gui::Vec2 ItemsHooks<K, E>::pad(const tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens) const {
  const std::uint8_t step = props().padding;
  if (step == 0 || tokens == nullptr || !tokens->tokens) return {};
  const auto& pads = tokens->tokens->space.pad;
  const float choices[] = {pads.control, pads.regular, pads.dialog, pads.roomy, pads.chip};
  const float p = step >= 6 ? choices[4] * 2.5F : choices[std::min<std::size_t>(step, 5) - 1];
  return {p, p};
}

template <class K, class E>
gui::Vec2 ItemsHooks<K, E>::measured_extent(const run::MeasuringInputs& /*inputs*/, CxCore& /*core*/) const {
  // A measuring run that starts without the record asks the run's own extent instead.
  return {};
}

template <class K, class E>
gui::Vec2 ItemsHooks<K, E>::measuring_extent(const run::MeasuringInputs& inputs, CxCore& core) {
  // A sizing pass lays the rows out as a shown pass does: a content-sized body or popup learns the
  // list's natural (capped) size from it, not an empty one.
  return items_extent(inputs, core.stage);
}

template <class K, class E>
gui::Vec2 ItemsHooks<K, E>::pass_extent_of(const run::MeasuringInputs& inputs, runtime::memory::MemoryStage& stage) {
  return items_extent(inputs, &stage);
}

template <class K, class E>
gui::Vec2 ItemsHooks<K, E>::items_extent(const run::MeasuringInputs& inputs, runtime::memory::MemoryStage* stage) {
  using engine_detail::keep_number;
  ItemsRecord<K, E>& r = rec_;
  const CollectionProps& p = props();
  const ItemSource<K>& items = r.source();
  const float inf = std::numeric_limits<float>::infinity();

  // 1, 2. Room, and the room inside the padding.
  gui::Vec2 room{inputs.width.value_or(inf), inf};
  if (inputs.rect) {
    room = {inputs.rect->width(), inputs.rect->height()};
  } else if (inputs.ui != nullptr) {
    const layout::body::Room f = layout::body::flow_room(*inputs.ui);
    room = {inputs.width.value_or(f.width), f.height};
  }
  r.room = room;
  const tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens =
      inputs.env != nullptr && *inputs.env ? inputs.env->inherited().tokens.get() : nullptr;
  const float pad = this->pad(tokens).x;
  const gui::Vec2 inner{std::max(room.x - 2.0F * pad, 0.0F), std::max(room.y - 2.0F * pad, 0.0F)};

  // 3, 4. Flags and the row metrics.
  r.content_width = false;
  r.inherited_height = false;
  // Items that lie side by side (tiles) measure their widths themselves, but a room without a
  // width still lays them out from the widest one.
  const bool tiles = ops_->measures_items();
  // Tiles asked for their content's width report it instead of filling the room: while measured,
  // or when no content-sized grid column measures them already.
  if (tiles && inputs.ui != nullptr && inputs.env != nullptr && *inputs.env) {
    const runtime::env::Scoped& scoped = **inputs.env;
    if (layout::facts::label_column(scoped) || layout::facts::width_by_content(scoped)) {
      r.content_width = runtime::measure::active(inputs.ui->ctx()) || !layout::body::in_grid_content_column(*inputs.ui);
    }
  }
  const RowMetrics m = row_metrics(tokens, 1.0F);
  const float estimate = m.estimate;
  bool titled = false;
  for (const auto& c : p.columns) titled = titled || !c.title.empty();
  const float trimmed = std::isnan(m.trim) ? estimate : std::max(estimate, m.trim);
  r.header.header_height = p.show_header && titled ? trimmed : 0.0F;
  r.header.unit = estimate;
  r.header.standard_width = estimate + m.allowance;
  r.header.least = 2.0F * estimate;
  r.header.unit_copy = estimate;
  r.header.text_inset = m.allowance;
  if (inputs.ui != nullptr) r.header.read_content(inputs.ui->ctx(), id_);
  const float row = std::max(0.0F, p.fixed_rows ? m.fixed : estimate);
  const gui::Id own = id_ != gui::Id{} ? id_ : inputs.id;
  if (inputs.ui != nullptr) {
    record_largest(inputs, own, inner);
    const auto kept = runtime::layout_memory::measured(inputs.ui->ctx(), measure::largest_key(own));
    r.remembered_width = kept ? keep_number(0.0F, kept->pair_b.x) : 0.0F;
  }

  // 5, 6. The layout width; in content-width mode the least width gives every tile the widest
  // one's width, never more than the room.
  const WidthMode mode = p.width_mode;
  const bool empty = items.is_empty();
  std::optional<float> least_width;
  if (tiles && r.content_width && mode != WidthMode::Content && !empty && inputs.ui != nullptr) {
    const float widest = keep_number(0.0F, r.remembered_width);
    least_width = std::min(std::max(widest, keep_number(0.0F, widest * static_cast<float>(items.len()))), inner.x);
  }
  float width = 0.0F;
  if (std::isfinite(inner.x) && mode != WidthMode::Content) {
    width = least_width.value_or(inner.x);
  } else if (empty) {
    width = std::isfinite(inner.x) ? inner.x : 0.0F;
  } else {
    float floor = 0.0F;
    if (inputs.env != nullptr && *inputs.env) {
      if (const auto* f = inputs.env->inherited().values.template find<overlay::props::LayerFloor>()) {
        floor = keep_number(0.0F, f->width);
      }
    }
    const float header = r.header.specs.empty() ? 0.0F : r.header.content_width();
    // Tiles get the widest one's width each.
    const float remembered =
        tiles ? keep_number(0.0F, r.remembered_width * static_cast<float>(items.len())) : r.remembered_width;
    const float wanted = std::max(floor, std::max(0.0F, keep_number(remembered, header)));
    width = std::min(inner.x, keep_number(0.0F, std::max(remembered, wanted)));
  }
  // Never narrower than the tiles together, as last measured for this room.
  if (tiles && !empty && (!std::isfinite(inner.x) || least_width) && inputs.ui != nullptr) {
    const gui::Context& ctx = inputs.ui->ctx();
    if (const auto total = runtime::layout_memory::measured(ctx, measure::total_key(own))) {
      const float t = runtime::layout_memory::tolerance(ctx);
      const float at = total->pair_a.x;
      const float sum = total->pair_b.x;
      const bool serves = at == inner.x || std::fabs(at - inner.x) <= t || (sum < at - t && sum <= inner.x + t);
      if (serves && !std::isnan(sum) && std::min(sum, inner.x) > width) {
        width = std::min(sum, inner.x);
        if (least_width) least_width = std::max(*least_width, width);
      }
    }
  }

  // 7, 8. A new layout from the hints; the previous one is dropped once this exists.
  std::vector<std::pair<collection::columns::ColumnKey, float>> columns;
  if (!r.header.specs.empty()) columns = r.header.columns(width);
  // Rows measured ahead count the columns they are laid out in.
  r.column_count = static_cast<std::uint32_t>(columns.size());
  // An earlier call of this run with the same inputs built the layout already.
  const typename ItemsRecord<K, E>::LayoutFrom& from = r.layout_from;
  const bool kept = r.layout && !ops_->measures_items() && from.items == &items && from.len == items.len() &&
                    from.width == width && from.row == row && from.columns == columns &&
                    (from.remembered || inputs.ui == nullptr);
  std::shared_ptr<ItemLayout> built;
  if (kept) {
    built = r.layout;
  } else {
    built = ops_->item_layout_after(r.layout ? r.layout : r.last_layout, items, width, row, columns);
    r.layout_from.items = &items;
    r.layout_from.len = items.len();
    r.layout_from.width = width;
    r.layout_from.row = row;
    r.layout_from.columns.assign(columns.begin(), columns.end());
    r.layout_from.remembered = false;
  }
  r.last_layout.reset();
  if (built && inputs.ui != nullptr && !ops_->measures_items()) {
    if (!kept) {
      remembered_sizes(inputs.ui->ctx(), own, *built);
      r.layout_from.remembered = true;
    }
    if (!items.is_empty()) {
      // Without the component's environment the rows start from the ui's, with its presentation.
      const bool own_env = inputs.env != nullptr && *inputs.env;
      const runtime::env::Env fallback = own_env ? runtime::env::Env{} : runtime::env::Env::of(*inputs.ui);
      const runtime::env::Env& from = own_env ? *inputs.env : fallback;
      start_rows(ahead_, from, engine_detail::presentation_of(inputs.common, *from), stage);
      measure_ahead(*inputs.ui, own, *built, inner, row);
    }
  }
  if (built && inputs.ui != nullptr && !items.is_empty()) ops_->measure_items(inputs, own, *built);

  // 10. Content size.
  const std::size_t len = items.len();
  const gui::Vec2 content = built ? gui::Vec2{built->content_size().x, built->content_size().y}
                                  : gui::Vec2{width, static_cast<float>(static_cast<double>(len) * row)};
  r.content_size = {width, content.y};

  // 11. Row-count bounds.
  const double least = rows_height(built.get(), len, p.min_rows, row);
  std::optional<double> cap;
  if (p.max_rows) {
    const double top = rows_height(built.get(), len, *p.max_rows, row);
    cap = std::isnan(least) ? top : std::max(top, least);
  }
  // 12.
  r.layout = std::move(built);

  // 13, 14. Height: the rows (or the empty text), at least the least rows, at most the cap.
  double h = content.y;
  if (empty && p.empty_text && inputs.ui != nullptr && inputs.env != nullptr && *inputs.env) {
    const float e = empty_text::height(inputs.ui->ctx(), *inputs.env, *p.empty_text, width);
    if (!std::isnan(e)) h = std::max(h, static_cast<double>(e));
  }
  if (!std::isnan(least)) h = std::max(h, least);
  if (cap) h = std::min(h, *cap);
  h += r.header.header_height;

  // 15. What the collection reports.
  // Content-width tiles answer their least width (0 without tiles).
  const bool by_content = tiles && r.content_width && mode != WidthMode::Content;
  if (r.scrolls && std::isfinite(inner.y)) {
    const float w = mode == WidthMode::Content ? width : by_content ? least_width.value_or(0.0F) : 0.0F;
    const bool bounded = mode == WidthMode::FillBounded || mode == WidthMode::Content || r.max_rows_set || r.inherited_height;
    const float height = bounded ? std::min(inner.y, static_cast<float>(h)) : 0.0F;
    return {w, height};
  }
  return {by_content ? least_width.value_or(0.0F) : width, static_cast<float>(h)};
}

template <class K, class E>
void ItemsHooks<K, E>::record_largest(const run::MeasuringInputs& inputs, gui::Id id, gui::Vec2 inner) {
  const ItemsRecord<K, E>& r = rec_;
  if (r.source().is_empty()) return;
  // Only an unbounded room, a width taken from the content or a content-sized column can use it.
  const bool content_column = std::any_of(r.header.specs.begin(), r.header.specs.end(), [](const auto& s) {
    return s.width_kind == collection::columns::ColumnSpec::AUTO;
  });
  if (std::isfinite(inner.x) && props().width_mode != WidthMode::Content && !content_column && !r.content_width) return;
  (void)largest_in(*inputs.ui, inputs.env, id, inner.x, inner.y);
}

template <class K, class E>
float ItemsHooks<K, E>::largest_in(gui::Ui& ui, const runtime::env::Env* env, gui::Id id, float width, float height) {
  namespace lm = runtime::layout_memory;
  using collection::columns::ColumnKey;
  const gui::Context& ctx = ui.ctx();
  const ItemsRecord<K, E>& r = rec_;
  const ItemSource<K>& items = r.source();
  const gui::Id largest = measure::largest_key(id);
  const float t = lm::tolerance(ctx);

  // A measurement of this pass serves a room it fits: the same room within the tolerance, or a
  // room the rows were narrower than and still fit.
  const auto reuse = [&]() -> std::optional<float> {
    const auto m = lm::measured(ctx, largest);
    if (!m) return std::nullopt;
    const float room = m->pair_a.x;
    const float widest = m->pair_b.x;
    if (width == room || std::fabs(width - room) <= t || (room - t > widest && width + t >= widest)) return widest;
    return std::nullopt;
  };
  if (const auto w = reuse()) return *w;

  std::optional<measure::ItemsInputs> inputs;
  const CollectionProps& p = props();
  // Tiles without a revision stand for themselves by their keys: their measures are kept while
  // the same keys come in the same order.
  const bool tiles = ops_->measures_items();
  if (p.reset_key || items.revision() || tiles) {
    measure::ItemsInputs in;
    in.reset_key = p.reset_key;
    in.revision = items.revision();
    if (!in.revision && tiles) {
      std::uint64_t keys = 0xcbf29ce484222325ULL;
      for (std::size_t i = 0; i < items.len(); ++i) keys = (keys ^ key_hash(item_word(items.key(i)))) * 0x100000001b3ULL;
      in.revision = keys;
    }
    if (env != nullptr && *env) in.env = body::measure::env_facts(*env);
    in.width = width;
    in.height = height;
    in.len = items.len();
    in.options = ops_->row_options();
    inputs = in;
  }
  if (inputs) {
    const bool served = runtime::measure::measuring(ctx, [&] {
      return lm::reuse_allowed(ctx) && runtime::measure::depth(ctx) == 1 && lm::kept_serves(ctx, largest, *inputs);
    });
    if (served) {
      if (const auto w = reuse()) return *w;
    }
  }

  // Every row but the section stops, at its natural size.
  std::vector<std::pair<ColumnKey, float>> cells;
  const bool collects = std::any_of(r.header.specs.begin(), r.header.specs.end(), [](const auto& s) {
    return s.width_kind == collection::columns::ColumnSpec::AUTO;
  });
  gui::Vec2 widest{};
  double total = 0.0;
  lm::boundary(ctx, [&] {
    if (inputs) lm::begin_measure(ctx, largest);
    steps::id::keeping_ids(ctx, [&] {
      runtime::measure::measuring(ctx, [&] {
        using Cells = runtime::measure::CellWidths;
        using runtime::toolkit::memory::Service;
        const std::size_t len = items.len();
        for (std::size_t i = 0; i < len; ++i) {
          if (items.section_stop(i)) continue;
          const K key = items.key(i);
          cx::item::ItemCx item{i, id.with(std::string_view("key")).with(key_hash(item_word(key)))};
          if (collects) Service<Cells>::run(ctx, [](Cells& c) noexcept { c.frames.emplace_back(); });
          const std::optional<RowSize> measured =
              ops_->measure_row(ui, key, item, run::CallRoom{run::RoomKind::Ideal, 0.0F, 0.0F});
          const std::optional<gui::Vec2> size = measured ? std::optional<gui::Vec2>(measured->size) : std::nullopt;
          if (collects) {
            auto frame = Service<Cells>::run(ctx, [](Cells& c) noexcept {
              std::vector<std::pair<ColumnKey, float>> top;
              if (!c.frames.empty()) {
                top = std::move(c.frames.back());
                c.frames.pop_back();
              }
              return top;
            });
            for (auto& [column, w] : frame) {
              const auto at = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.first == column; });
              if (at == cells.end()) {
                cells.emplace_back(std::move(column), w);
              } else if (!std::isnan(w) && (std::isnan(at->second) || w > at->second)) {
                at->second = w;
              }
            }
          }
          if (!size) continue;
          widest = {engine_detail::keep_number(widest.x, std::max(widest.x, size->x)),
                    engine_detail::keep_number(widest.y, std::max(widest.y, size->y))};
          if (std::isfinite(size->x)) total += size->x;
        }
      });
    });
    const gui::Vec2 room{width, height};
    lm::emit(ctx, largest, lm::Measured{room, widest});
    lm::emit(ctx, measure::total_key(id), lm::Measured{room, {static_cast<float>(total), 0.0F}});
    if (collects) {
      const tovrin_i18n::words::Words fallback;
      const auto* words = env != nullptr && *env && env->inherited().words ? env->inherited().words.get() : &fallback;
      for (std::size_t c = 0; c < r.header.specs.size(); ++c) {
        const auto& spec = r.header.specs[c];
        if (spec.width_kind != collection::columns::ColumnSpec::AUTO) continue;
        const auto at = std::find_if(cells.begin(), cells.end(), [&](const auto& e) { return e.first == spec.key; });
        const float content = at != cells.end() && !std::isnan(at->second) ? at->second : 0.0F;
        const float label =
            r.header.label_width([&](header::HeaderText&& text) { return header::text_width(ui, text); }, *words, c);
        const float value = !std::isnan(label) && label >= content ? label : content;
        rows::record_measure(ctx, id, header::content_id(id, spec.key), value, 0.0F);
      }
    }
    if (inputs) lm::end_measure(ctx, largest, *inputs);
  });
  return widest.x;
}

template <class K, class E>
void ItemsHooks<K, E>::remembered_sizes(const gui::Context& ctx, gui::Id id, ItemLayout& layout) const {
  measured_heights(ctx, id, layout);
  restore_fits(ctx, id, layout);
}

template <class K, class E>
void ItemsHooks<K, E>::measured_heights(const gui::Context& ctx, gui::Id id, ItemLayout& layout) const {
  const ItemSource<K>& items = rec_.source();
  const std::size_t len = items.len();
  // Auto rows take the heights they were last measured at.
  engine_detail::Lent<std::pair<std::size_t, float>, 0> lent_heights;
  std::vector<std::pair<std::size_t, float>>& heights = *lent_heights;
  rows::recorded_heights(
      ctx, id, len,
      [&](std::size_t i) -> std::optional<std::uint64_t> {
        if (!layout.is_auto(i)) return std::nullopt;
        return item_word(items.key(i));
      },
      [&](std::size_t i, float h) { heights.emplace_back(i, h); });
  // Each height set alone moves the lines after it, the batch asks after every auto row: a few
  // heights (fewer than the square root of the rows) go in one by one.
  if (heights.size() * heights.size() <= len) {
    for (const auto& [i, h] : heights) layout.set_height(i, h);
  } else {
    std::size_t next = 0;
    layout.measured([&](std::size_t i) -> std::optional<float> {
      while (next < heights.size() && heights[next].first < i) ++next;
      if (next < heights.size() && heights[next].first == i) return heights[next].second;
      return std::nullopt;
    });
  }
}

template <class K, class E>
void ItemsHooks<K, E>::restore_fits(const gui::Context& ctx, gui::Id id, ItemLayout& layout) const {
  // Rows narrower than the layout keep their fitted widths, once any row has one.
  const auto marker = rows::recorded(ctx, id, rows::fit_marker(id));
  if (!marker || !((*marker)[0] > 0.0F)) return;
  const ItemSource<K>& items = rec_.source();
  rows::recorded_each(
      ctx, id, items.len(),
      [&](std::size_t i) -> std::optional<gui::Id> { return rows::sub_id(id, "row_fit", key_hash(item_word(items.key(i)))); },
      [&](std::size_t i, std::array<float, 2> kept) {
        if (kept[0] > 0.0F && std::isfinite(kept[0])) layout.set_fit(i, kept[0]);
      });
}

template <class K, class E>
void ItemsHooks<K, E>::measure_ahead(gui::Ui& ui, gui::Id id, ItemLayout& layout, gui::Vec2 inner, float row) {
  const gui::Context& ctx = ui.ctx();
  const ItemsRecord<K, E>& r = rec_;
  const CollectionProps& p = props();
  const ItemSource<K>& items = r.source();
  const std::size_t len = items.len();
  const float t = runtime::layout_memory::tolerance(ctx);
  const float width = layout.content_size().x;
  const FactSource<K> facts = read_facts();
  engine_detail::Lent<std::pair<std::size_t, std::uint8_t>, 0> lent_counts;
  engine_detail::Lent<std::size_t, 0> lent_visible;
  engine_detail::Lent<std::size_t, 1> lent_round;
  std::vector<std::pair<std::size_t, std::uint8_t>>& counts = *lent_counts;
  std::vector<std::size_t>& visible = *lent_visible;
  std::vector<std::size_t>& round = *lent_round;
  const auto count_of = [&](std::size_t i) -> std::uint8_t* {
    for (auto& c : counts) {
      if (c.first == i) return &c.second;
    }
    return nullptr;
  };
  for (;;) {
    // The rows in view: all of them for a collection that does not scroll.
    double view = layout.content_size().y;
    if (p.max_rows) view = std::min(view, rows_height(&layout, len, *p.max_rows, row));
    if (r.scrolls && std::isfinite(inner.y)) {
      view = std::min(view, std::max(0.0, static_cast<double>(inner.y) - r.header.header_height));
    }
    visible.clear();
    layout.visible({r.scroll_x, std::max(r.scroll_y, 0.0)}, {width, static_cast<float>(view)}, visible);
    std::sort(visible.begin(), visible.end());
    round.clear();
    for (const std::size_t i : visible) {
      if (i >= len || !layout.is_auto(i) || items.section_stop(i)) continue;
      if (const std::uint8_t* c = count_of(i); c != nullptr && *c >= 2) continue;
      const auto kept = rows::recorded_in_pass(ctx, id, rows::sub_id(id, "row_size", key_hash(item_word(items.key(i)))));
      const float at = layout.rect(i, {}).width();
      if (!kept || !kept->this_pass || std::fabs(kept->value[0] - at) > t) round.push_back(i);
    }
    if (round.empty()) return;
    for (const std::size_t i : round) {
      if (std::uint8_t* c = count_of(i)) {
        ++*c;
      } else {
        counts.emplace_back(i, 1);
      }
      // A collection without rows of its own to measure keeps its hints; a row that draws below
      // itself is measured whole by the runner.
      if (!measure_line(ui, layout, i, facts, id)) *count_of(i) = 2;
    }
  }
}

template <class K, class E>
bool ItemsHooks<K, E>::measure_line(gui::Ui& ui, ItemLayout& layout, std::size_t i, const FactSource<K>& facts,
                                    std::optional<gui::Id> own) {
  const gui::Context& ctx = ui.ctx();
  const ItemSource<K>& items = rec_.source();
  const gui::Id id = own.value_or(id_);
  const K key = items.key(i);
  const std::uint64_t hash = key_hash(item_word(key));
  // Built as the runner builds it, at the body's corner.
  RowBuild& b = ahead_;
  cx::item::ItemCx item{i, id.with(std::string_view("key")).with(hash)};
  (void)build_row(b, layout, i, facts, RowPlace{}, item);
  item.collection = id;
  const float at = layout.rect(i, {}).width();
  const std::optional<RowSize> size = runtime::env::Env::run_in(ui, b.env, [&](gui::Ui& in) {
    return runtime::layout_memory::boundary(ctx, [&] {
      return steps::id::keeping_ids(ctx, [&] {
        return runtime::measure::measuring(ctx, [&] { return ops_->measure_row(in, key, item, run::CallRoom{run::RoomKind::Width, at, 0.0F}); });
      });
    });
  });
  if (!size || item.draw) return false;
  const float h = engine_detail::keep_number(0.0F, size->size.y);
  rows::record_measure(ctx, id, rows::sub_id(id, "row_size", hash), at, h);
  layout.set_height(i, h);
  keep_fit_of(ctx, id, hash, *size, layout, i);
  return true;
}

template <class K, class E>
FactSource<K> ItemsHooks<K, E>::now_facts() const {
  const ItemsRecord<K, E>& r = rec_;
  return {&r.lead, r.renaming.active ? std::optional<K>(r.renaming.key) : std::nullopt, select::current_key<K>(props()),
          &r.selection};
}

template <class K, class E>
FactSource<K> ItemsHooks<K, E>::read_facts() const {
  const ItemsRecord<K, E>& r = rec_;
  return {&r.lead_read, r.renaming_read.first ? std::optional<K>(r.renaming_read.second) : std::nullopt,
          select::current_key<K>(props()), &r.selection_start};
}

template <class K, class E>
void ItemsHooks<K, E>::read_run(const gui::Context& ctx, gui::Id id, bool registration_suspended,
                                runtime::memory::MemoryStage& stage, const runtime::env::Env& env) {
  namespace memory = runtime::memory;
  using layout::body::Axis;
  id_ = id;
  const CollectionProps& p = props();
  ItemsRecord<K, E>& r = rec_;
  const bool measuring = registration_suspended || stage.read_only() || runtime::measure::active(ctx);

  // 1. Flags.
  r.max_rows_set = p.max_rows.has_value();
  r.vertical = p.vertical;
  if (r.max_rows_set) {
    r.scrolls = true;
  } else if (p.no_own_scroll) {
    r.scrolls = false;
  } else {
    r.scrolls = !env || !layout::facts::scrolls(*env, r.vertical ? Axis::Vertical : Axis::Horizontal);
  }

  // 2. Selection: the binding's, else the collection's own.
  const auto binding = ops_->selection_binding();
  if (binding) {
    // Copied into the lent lists' room; kept and mixed read as none.
    if (const Selection<K>* v = binding->peek()) {
      r.selection = *v;
    } else {
      r.selection.keys.clear();
      r.selection.anchor.reset();
      r.selection.focus.reset();
    }
  } else {
    r.selection = stage.template slot<memory::KEPT, Held<Selection<K>>>(id).value;
  }
  r.selection_read = r.selection;

  // 3, 4. Rename, and a rename asked for this collection, which the keyboard step takes.
  r.renaming = stage.template slot<memory::KEPT, Renaming<K>>(id);
  r.rename_request.reset();
  if (!r.renaming.active) r.rename_request = request::peek_rename<K>(ctx, id);

  // 5. Filter.
  if (!r.owned_items) {
    std::optional<K> keep = r.renaming.active ? std::optional<K>(r.renaming.key) : r.rename_request;
    if (auto view = ops_->filtered(*r.items, env, keep, stage, id)) {
      r.owned_items = std::move(view);
      r.items = r.owned_items.get();
    }
  }

  // 6. Last layout, taken out of its slot.
  r.last_layout = std::exchange(stage.template slot<memory::KEPT, LastLayout<ItemLayout>>(id).layout, nullptr);

  // 7, 8. Column layout and header.
  r.bound_columns.reset();
  if (const auto columns = ops_->columns_binding()) {
    const auto got = columns->get();
    r.bound_columns = got.value ? *got.value : ColumnLayout{};
  }
  r.header.read(stage, id, p, r.bound_columns ? &*r.bound_columns : nullptr, {});

  // 9, 10. Drags and lead.
  r.drags = stage.template slot<memory::KEPT, drag::Drags<K>>(id);
  {
    const Lead<K>& l = stage.template slot<memory::KEPT, Lead<K>>(id);
    r.lead = l.lead;
    r.reset_key = l.reset_key;
    r.announced = l.announced;
    r.lead_index = l.index;
    r.lead_column = l.column;
  }

  // 11. A collection in an overlay that opens this pass starts without the lead it remembered.
  if (const auto parent = runtime::overlay::drawing_parent(ctx); parent && runtime::overlay::opening(ctx, *parent)) {
    r.lead.reset();
    r.reset_key.reset();
    r.announced.reset();
    r.lead_index = 0;
    r.lead_column = 0;
  }

  // 12. Reset key.
  if (p.reset_key != r.reset_key) {
    r.lead.reset();
    r.announced.reset();
    r.lead_index = 0;
    r.lead_column = 0;
    r.reset_key = p.reset_key;
    if (!binding) r.selection = Selection<K>{};
  }

  // 13. Lead from the selection's focus when there is none.
  if (!r.lead && r.selection.focus) {
    if (const auto at = r.index_of(*r.selection.focus)) {
      r.lead = r.selection.focus;
      r.lead_index = *at;
    }
  }
  r.lead_read = r.lead;
  r.renaming_read = {r.renaming.active, r.renaming.key};
  r.selection_start = r.selection;

  // 14. Scroll state.
  if (r.scrolls) {
    const Scrolled& s = stage.template slot<memory::KEPT, Scrolled>(id);
    r.scroll_y = s.y;
    r.scroll_x = s.x;
    r.anchor = s.anchor;
  } else {
    r.scroll_y = r.scroll_x = 0.0;
    r.anchor.reset();
  }
  r.scroll_y_read = r.scroll_y;
  r.scroll_x_read = r.scroll_x;
  r.anchor_read = r.anchor;

  // 15. Wheel: left for the real pass while measuring.
  if (r.scrolls) {
    const auto share = measuring ? runtime::wheel::peek(ctx, id) : runtime::wheel::take(ctx, id);
    if (share) {
      const auto& w = share->wheel;
      if (std::isfinite(w.delta.x)) r.scroll_x -= static_cast<double>(w.delta.x);
      if (std::isfinite(w.delta.y)) r.scroll_y -= static_cast<double>(w.delta.y);
      const float factor = w.zoom.y;
      if (!measuring && std::isfinite(factor) && factor != 1.0F) {
        r.raise(typename ItemsRecord<K, E>::Event::Zoomed{{w.pos.x, w.pos.y}, factor});
      }
    }
  }
}

template <class K, class E>
void ItemsHooks<K, E>::declare_parts(CxCore& core, cx::PartsCx& p) {
  using cx::PartKey;
  using cx::PartRef;
  using cx::Sense;
  ItemsRecord<K, E>& r = rec_;
  const CollectionProps& props = this->props();
  const bool rtl = p.mirrored();
  const gui::Rect region = p.content();
  const runtime::env::Env* env = core.env;
  const tovrin_theme::tokens::Tokens* tokens =
      env != nullptr && *env && env->inherited().tokens ? env->inherited().tokens->tokens.get() : nullptr;
  const float thickness = tokens != nullptr ? style::paint::list_scroll_bar_look_of(*tokens).bar_thickness : 0.0F;

  // The header: its cells with their grips and remove buttons, and the room past them.
  header::Header& h = r.header;
  h.cells.clear();
  h.band = {};
  h.room.reset();
  if (h.header_height > 0.0F) {
    h.band = {{region.min.x, region.min.y}, {region.max.x, std::min(region.max.y, region.min.y + h.header_height)}};
    const std::vector<float> widths = h.widths(h.band.width());
    std::vector<parts::ColumnFacts> facts;
    facts.reserve(h.specs.size());
    for (std::size_t i = 0; i < h.specs.size(); ++i) {
      const auto& spec = h.specs[i];
      facts.push_back({i < widths.size() ? widths[i] : 0.0F, spec.resizable, spec.remove_label.has_value()});
    }
    const parts::HeaderPlace place = parts::lay_out_header(h.band, facts, thickness, r.scroll_x, rtl);
    // The header words' tip, translated where the environment's words have it.
    const props::Label tip = props::Label::key(
        "table.headerTip", "Click to sort, drag to move the column. Drag its edge to resize it.");
    // Assistive technology reads the cells as column headers with their sort state.
    const bool reported = env != nullptr && *env && runtime::toolkit::access::building(core.ctx);
    std::vector<runtime::access::items::HeaderCell> reports;
    for (std::size_t i = 0; i < place.cells.size(); ++i) {
      const auto& spec = h.specs[i];
      const parts::CellPlace& cell = place.cells[i];
      const std::uint64_t hash = header::hash_of(spec.key);
      // A secondary press asks for the header menu, so the cell takes it as well.
      Sense sense = spec.sortable ? (Sense::CLICK | Sense::FOCUS | Sense::CONTEXT_CLICK) : Sense{};
      if (spec.sortable && spec.movable) sense = sense | Sense::DRAG;
      (void)p.part(PartRef{PartKey("header"), hash}, cell.hit).sense(sense).priority(1, 0).tooltip(spec.note ? *spec.note : tip);
      if (cell.grip) {
        (void)p.part(PartRef{PartKey("header_grip"), hash}, *cell.grip)
            .sense(Sense::CLICK | Sense::DRAG)
            .priority(1, 1)
            .cursor(cx::Cursor{tovrin_behavior::cursor::CursorIcon::ResizeHorizontal})
            .command("Resize Column… resizes from the keyboard");
      }
      if (cell.remove) {
        (void)p.part(PartRef{PartKey("header_remove"), hash}, *cell.remove)
            .sense(Sense::CLICK | Sense::FOCUS)
            .priority(1, 2)
            .inactive(!spec.removable)
            .tooltip(*spec.remove_label)
            .access(*spec.remove_label);
      }
      h.cells.push_back(header::HeaderCell{i, cell.cell, hash, cell.remove});
      if (reported) {
        using runtime::access::Sort;
        const auto direction = h.sort_of(spec.key);
        runtime::access::items::HeaderCell report;
        report.part = PartRef{PartKey("header"), hash};
        report.title = env->text_of(spec.title);
        if (report.title.empty() && spec.spoken) report.title = *spec.spoken;
        report.rect = cell.hit;
        report.sortable = spec.sortable;
        report.sort = !direction                                              ? Sort::None
                      : *direction == collection::columns::SortDirection::Descending ? Sort::Descending
                                                                                     : Sort::Ascending;
        reports.push_back(std::move(report));
      }
    }
    if (reported) runtime::access::items::report_header(core.ctx, id_, p.enabled(), reports);
    h.room = place.room;
    if (h.room) {
      (void)p.part(PartKey("header_room"), *h.room)
          .sense(Sense::CLICK | Sense::CONTEXT_CLICK)
          .priority(1, 0)
          .command("the Menu key on a header opens the header menu");
    }
  }

  const gui::Rect body{{region.min.x, std::min(region.max.y, region.min.y + h.header_height)}, region.max};

  // The edge between two rows, pressed with the edge press's modifiers.
  r.edge_hit.reset();
  r.edge_band.reset();
  const auto frame = runtime::pointer::frame_raw(core.ctx);
  if (props.edge_press && props.edge_press->cursor && frame.pos && frame.mods == props.edge_press->mods && r.layout) {
    tovrin_behavior::geom::Pos2 at = *frame.pos;
    if (r.pointer_transform.active && r.pointer_transform.scale != 0.0F) {
      at = {(at.x - r.pointer_transform.offset.x) / r.pointer_transform.scale,
            (at.y - r.pointer_transform.offset.y) / r.pointer_transform.scale};
    }
    const gui::Pos2 pointer{at.x, at.y};
    const auto spot = parts::edge_at(*r.layout, r.source().len(), body, pointer, r.scroll_x, r.scroll_y, rtl);
    const bool over_toggle = spot && input::toggle_at(r, props, input::RowsView{body, rtl}, spot->row, *frame.pos);
    if (spot && !over_toggle && r.source().enabled(spot->above) && r.source().enabled(spot->below)) {
      const K above = r.source().key(spot->above);
      const K below = r.source().key(spot->below);
      if (const auto cursor = (*props.edge_press->cursor)(item_word(above), item_word(below))) {
        (void)p.part(PartKey("items_edge"), spot->band)
            .sense(Sense::CLICK)
            .priority(2, 0)
            .over()
            .cursor(*cursor)
            .command("The edge press is a pointer shortcut; the app's commands do the same from the keyboard");
        r.edge_hit = std::pair<K, K>{above, below};
        r.edge_band = spot->band;
      }
    }
  }

  // The wheel step, in points.
  const float line = tokens != nullptr ? tokens->typography.body.line_height : 0.0F;
  r.wheel_step = parts::wheel_step_of(props.wheel_step, line);

  // The rows' scroll bar.
  r.scroll_track.reset();
  if (r.scrolls) {
    const float handle = tokens != nullptr ? tokens->size.handle.md : 0.0F;
    const parts::ScrollPlace bar = parts::scroll_place(body, thickness, r.content_size.y, r.scroll_y, handle, rtl);
    r.scroll_y = bar.offset;
    constexpr std::string_view NOTE = "Page Up and Page Down scroll the region";
    const PartKey name("items_scroll");
    // Over the rows, which would otherwise take the bar's presses.
    (void)p.part(name, bar.track).sense(Sense::CLICK | Sense::CONTEXT_CLICK).priority(1, 0).over().command(NOTE);
    (void)p.part(PartRef{name, 0}, bar.thumb)
        .sense(Sense::DRAG | Sense::CONTEXT_CLICK)
        .priority(1, 1)
        .over()
        .command(NOTE);
    cx::ScrollBarDecl decl;
    decl.track = bar.track;
    decl.thumb = bar.thumb;
    decl.name = name;
    decl.min = 0.0;
    decl.max = bar.total;
    decl.offset = bar.offset;
    decl.end = bar.offset + body.height();
    decl.min_thumb = bar.min_thumb;
    // Heard while it shows: while the rows are taller than the body.
    decl.heard = r.content_size.y > body.height();
    internal::parts_step_of(p).scroll_bars.push_back(decl);
    if (bar.track.width() > 0.0F && r.content_size.y > body.height()) r.scroll_track = bar.track;
  }
}

template <class K, class E>
void ItemsHooks<K, E>::sensed(CxCore& core) {
  ItemsRecord<K, E>& r = rec_;
  if (!r.scrolls || !r.layout) return;
  const gui::Rect clip = core.visible_rect;
  const float header = r.header.header_height;
  const float view_w = clip.width();
  const float view_h = std::max(0.0F, clip.height() - header);
  const bool wide = r.content_size.x > view_w;
  const bool tall = r.content_size.y - view_h > std::numeric_limits<float>::min();
  runtime::wheel::Taker t;
  t.notch = r.wheel_step.first == 0 ? runtime::wheel::WheelNotch::points(r.wheel_step.second)
                                    : runtime::wheel::WheelNotch::points(r.wheel_step.second);
  t.owner = id_;
  t.rect = {{clip.min.x, clip.min.y}, {clip.max.x, clip.max.y}};
  t.horizontal = wide;
  t.vertical = r.vertical ? tall : wide;
  t.scrolls = true;
  // A zoom over the rows reaches the collection, which hands it to its caller as an event.
  t.zoom = true;
  const double right = engine_detail::largest_offset(r.content_size.x, view_w) - r.scroll_x;
  const double down = engine_detail::largest_offset(r.content_size.y, view_h) - r.scroll_y;
  // The toolkit's positive delta moves the content down or right, so the offsets shrink by it: the
  // room for a positive delta is the offset itself, for a negative one what lies past the view.
  t.room = runtime::wheel::WheelRoom{{static_cast<float>(std::max(0.0, r.scroll_x)),
                                      static_cast<float>(std::max(0.0, r.scroll_y))},
                                     {static_cast<float>(std::max(0.0, right)), static_cast<float>(std::max(0.0, down))}};
  runtime::wheel::register_taker(core.ctx, t);
}

template <class K, class E>
void ItemsHooks<K, E>::updated(CxCore& core) {
  ItemsRecord<K, E>& r = rec_;
  const gui::Rect region = core.rect;
  const float rows_h = std::max(0.0F, region.height() - r.header.header_height);
  // The scroll bar's thumb dragged, or its track pressed.
  for (const cx::ScrollProposal& bar : core.scroll_proposals) {
    if (bar.name == cx::PartKey("items_scroll") && bar.pointer && std::isfinite(bar.pointer_range.first)) {
      r.scroll_y = bar.pointer_range.first;
    }
  }
  r.scroll_y = std::clamp(r.scroll_y, 0.0, engine_detail::largest_offset(r.content_size.y, rows_h));
  if (!runtime::measure::active(core.ctx) && core.stage != nullptr && !core.stage->read_only()) {
    input::header_step(r, core, id_);
    take_column_events();
    // The edge between two rows, clicked with the edge press's modifiers.
    if (r.edge_hit) {
      const auto edge = core.part_results.find(cx::PartRef{cx::PartKey("items_edge"), std::nullopt});
      if (edge != core.part_results.end() && input::primary_click(&edge->second)) {
        r.raise(typename ItemsRecord<K, E>::Event::EdgePressed{{r.edge_hit->first, r.edge_hit->second},
                                                               runtime::pointer::frame_raw(core.ctx).mods});
      }
    }
  }
  r.scroll_x = std::clamp(r.scroll_x, 0.0, engine_detail::largest_offset(r.content_size.x, region.width()));
  // Pointer and key input need rows to act on.
  input::run(r, props(), *ops_, core, id_, props().key_role_kind != runtime::focus::registration::KeyRole::CurrentOnly);
}

template <class K, class E>
void ItemsHooks<K, E>::apply(CxCore& core) {
  ItemsRecord<K, E>& r = rec_;
  if (r.selection == r.selection_read) return;
  auto binding = ops_->selection_binding();
  if (!binding) {
    if (core.stage != nullptr && !core.stage->read_only()) {
      core.stage->template slot<runtime::memory::KEPT, Held<Selection<K>>>(id_).value = r.selection;
    }
    return;
  }
  using Edit = tovrin_behavior::value::EditEvent<Selection<K>>;
  const std::string_view label = core.facts != nullptr ? core.facts->label : std::string_view{};
  const Edit e{typename Edit::Set{r.selection, r.selection_read, {std::make_shared<const std::string>(label)}}};
  binding->apply(e);
  // Later edits of the run compare against what was written.
  r.selection_read = r.selection;
}

template <class K, class E>
gui::Rect ItemsHooks<K, E>::rows_area(gui::Rect region) const {
  gui::Rect a = region;
  a.min.y = std::min(a.max.y, a.min.y + rec_.header.header_height);
  return a;
}

template <class K, class E>
struct ItemsHooks<K, E>::RowRun : RowBuild {
  CxCore* core = nullptr;
  gui::Ui* rows = nullptr;
  gui::Rect area{};
  bool rtl = false;
  tovrin_behavior::geom::Scroll scroll{};
  runtime::env::Env base{};
  FactSource<K> now{};
  FactSource<K> read{};
  bool focused = false;
  float tolerance = 0.0F;
  // The pointer over the collection, and the same while a press on it is held.
  std::optional<gui::Pos2> hover{};
  std::optional<gui::Pos2> held{};
  bool menu_open = false;
  // The focused stop of the first row that holds the keyboard, and that row's id.
  std::optional<runtime::focus::Target> focused_row{};
  gui::Id focused_row_id{};
  // The rows' focus ids, registered as the collection's row groups once the rows ran.
  std::vector<gui::Id>* groups = nullptr;
  // The widest cell content of the header's pending fit column.
  std::optional<collection::columns::ColumnKey> fit_column{};
  float widest = 0.0F;
};

template <class K, class E>
runtime::env::Env ItemsHooks<K, E>::rows_env(const runtime::env::Env& component, runtime::env::Presentation presentation,
                                             runtime::memory::MemoryStage* stage) {
  const ItemsRecord<K, E>& r = rec_;
  const std::optional<runtime::theme::SurfaceKind> surface = ops_->surface_kind();
  RowsEnv fresh;
  RowsEnv* kept = &fresh;
  if (stage != nullptr && !stage->read_only()) kept = &stage->template slot<runtime::memory::KEPT, RowsEnv>(id_);
  if (kept->env && kept->from == component.ptr() && kept->scrolls == r.scrolls && kept->presentation == presentation &&
      kept->surface == surface) {
    return kept->env;
  }
  runtime::env::Env env = component;
  runtime::env::Scoped& scoped = env.local_mut();
  // The collection scrolls its rows and takes the moves they leave.
  if (r.scrolls) scoped.room.scroll_owner = id_;
  scoped.room.fallback_owner = id_;
  scoped.presentation = presentation;
  scoped.surface_kind = surface_in_force(surface, scoped.surface_kind);
  scoped.layer.slot_d.reset();
  scoped.layer.slot_e.reset();
  scoped.inherited_mut().values.set(steps::report::ItemOwner{});
  scoped.recompute_key();
  *kept = RowsEnv{component.ptr(), r.scrolls, presentation, surface, std::move(env)};
  return kept->env;
}

template <class K, class E>
void ItemsHooks<K, E>::start_rows(RowBuild& b, const runtime::env::Env& component, runtime::env::Presentation presentation,
                                  runtime::memory::MemoryStage* stage) {
  const ItemsRecord<K, E>& r = rec_;
  b.env = rows_env(component, presentation, stage);
  // Made as a writable value by the set, and only this run's rows read it while they run.
  b.owner = const_cast<steps::report::ItemOwner*>(b.env.inherited().values.template find<steps::report::ItemOwner>());
  b.stripes = ops_->stripes();
  b.stripe_cache = {};
  b.toggle_columns.clear();
  for (const auto& spec : r.header.specs) {
    if (spec.toggle) b.toggle_columns.push_back(spec.key);
  }
  b.aligns.clear();
  b.chords.clear();
  if (!r.header.specs.empty()) {
    r.header.aligns_into(b.aligns);
    b.chords = r.header.toggle_keys();
  }
}

template <class K, class E>
RowFacts ItemsHooks<K, E>::build_row(RowBuild& b, const ItemLayout& layout, std::size_t index, const FactSource<K>& source,
                                     const RowPlace& at, cx::item::ItemCx& item) {
  const ItemsRecord<K, E>& r = rec_;
  const ItemSource<K>& items = r.source();
  const K key = items.key(index);
  const auto place = [&](const tovrin_behavior::geom::Rect& g) {
    // Mirrored inside the body's width, then moved by its corner.
    if (at.rtl) return gui::Rect{{at.area.max.x - g.max.x, at.area.min.y + g.min.y}, {at.area.max.x - g.min.x, at.area.min.y + g.max.y}};
    return gui::Rect{{at.area.min.x + g.min.x, at.area.min.y + g.min.y}, {at.area.min.x + g.max.x, at.area.min.y + g.max.y}};
  };
  item.last = index + 1 == items.len();
  item.next_is_child = !item.last && items.depth(index + 1) > items.depth(index);
  item.sub_row = items.sub_row(index);
  item.striped = b.stripes && striped_row(items, index, b.stripe_cache);

  RowFacts facts = known_row(items, index, source, item.striped);
  facts.dragged = r.drags.grabbed && *r.drags.grabbed == key;
  facts.drop_target = !r.drags.dragged.empty() && r.drags.drop_spot && r.drags.drop_spot->parent == index;
  if (r.pressed && r.pressed_index == index) facts.pressed = r.pressed;
  facts.activated = r.activated && *r.activated == key;
  if (facts.dragged) facts.states |= row_state::DRAGGED;
  if (facts.drop_target) facts.states |= row_state::DROP_TARGET;

  // The row's environment: its place, state and columns, for the row's state and for the report
  // of its node and cells.
  steps::report::ItemOwner& owner = *b.owner;
  owner.component = item.row;
  owner.states = facts.states;
  owner.row = index;
  // The one owner record serves every row: a row without children carries no open state.
  owner.open = items.has_children(index) ? std::optional<bool>(items.open(index)) : std::nullopt;
  const std::size_t n = items.len();
  runtime::access::SetPosition position;
  position.size = n - std::min(n, items.section_stops_before(n));
  position.index = index - std::min(index, items.section_stops_before(index));
  if (layout.nav() == tovrin_behavior::nav::step::NavShape::Kind::Tree) {
    position.level = static_cast<std::size_t>(items.depth(index)) + 1;
  }
  position.columns = r.column_count;
  owner.position = position;
  b.cells.clear();
  layout.cells(index, at.scroll, b.cells);
  b.placed.clear();
  for (const auto& [column, cell] : b.cells) b.placed.emplace_back(column, place(cell));
  owner.columns.clear();
  for (const auto& cell : b.cells) owner.columns.push_back(cell.first);
  owner.toggle_columns.assign(b.toggle_columns.begin(), b.toggle_columns.end());

  item.facts = facts;
  item.key_hash = key_hash(item_word(key));
  item.collection = id_;
  item.rect = place(layout.rect(index, at.scroll));
  item.depth = items.depth(index);
  item.position = position;
  item.cells = b.placed;
  item.aligns = b.aligns;
  item.toggle_chords = b.chords;
  item.count = n;
  item.columns = r.column_count;
  return facts;
}

template <class K, class E>
void ItemsHooks<K, E>::content(CxCore& core, gui::Ui& ui) {
  ItemsRecord<K, E>& r = rec_;
  r.shown.clear();
  r.visible = {0, 0};
  r.pressed_row.reset();
  if (!r.layout || runtime::measure::active(core.ctx)) return;
  // The collection's own surface lies under everything it draws.
  if (const tovrin_theme::tokens::Tokens* t = engine_detail::tokens_in(core.env)) {
    paint_own_surface(ui, *t, ops_->surface_kind(), core.rect, core.mirrored);
  }
  // Whatever the rows did, the rename settles after them.
  struct AfterRows {
    ItemsRecord<K, E>& r;
    const gui::Context& ctx;
    gui::Id id;
    bool sizing;
    ~AfterRows() { rename::after_rows(r, ctx, id, sizing); }
  } after_rows{r, core.ctx, id_, ui.is_sizing_pass()};
  // A grip double-pressed fits its column to its title and its widest content: the widest the
  // rows measured, or what the header kept of them.
  const auto fit_column = [&](float found) {
    if (!r.header.fit || core.env == nullptr || !*core.env) return;
    const auto& words = core.env->inherited().words;
    const tovrin_i18n::words::Words fallback;
    const std::optional<std::size_t> at = r.header.visible(r.header.fit->first);
    const float kept = at && *at < r.header.content.size() ? r.header.content[*at] : 0.0F;
    const float widest = std::isnan(kept) ? found : std::max(found, kept);
    r.header.apply_fit([&](header::HeaderText&& text) { return header::text_width(ui, text); },
                       words ? *words : fallback, widest);
    take_column_events();
  };
  const gui::Rect area = rows_area(core.content_rect);
  const bool rtl = core.mirrored;
  r.scroll_y = std::clamp(r.scroll_y, 0.0, engine_detail::largest_offset(r.content_size.y, area.height()));
  revealed_.clear();
  // The rows start from the collection's environment, with its presentation as its run resolved
  // it.
  const runtime::env::Env rows_base = runtime::env::Env::of(ui);
  const runtime::env::Env& component = core.env != nullptr && *core.env ? *core.env : rows_base;
  runtime::env::Presentation presentation = component->presentation;
  if (core.facts != nullptr && core.facts->env != nullptr) presentation = {core.facts->env->control_size, core.facts->env->style_salt};
  if (const auto target = std::exchange(r.reveal_index, std::nullopt); target && *target < r.source().len()) {
    start_rows(ahead_, component, presentation, core.stage);
    const double before = r.scroll_y;
    place_reveal(ui, *target, area.height());
    if (r.scroll_y != before) {
      tovrin_ui_contract::runtime::journal::note_unsettled(core.ctx);
      core.ctx.request_repaint();
    }
  }
  if (r.source().is_empty()) {
    fit_column(0.0F);
    if (props().empty_text) empty_text::show(ui, id_.with(std::string_view("empty")), *props().empty_text, area);
    if (r.scrolls) scroll_marks(core, ui, area, rtl);
    return;
  }
  // The rows' indices in room kept from pass to pass.
  engine_detail::Lent<std::size_t, 2> lent_in_view;
  engine_detail::Lent<std::size_t, 3> lent_run;
  const Built built_rows{*lent_in_view, *lent_run};
  // A collection that leaves scrolling to an enclosing area builds only the rows that area shows:
  // a sheet's long list costs a frame what its rows in sight cost.
  gui::Rect sight = area;
  double from_y = 0.0;
  if (!r.scrolls && !ui.is_sizing_pass()) {
    const gui::Rect clip = ui.clip_rect();
    if (std::isfinite(clip.min.y) && std::isfinite(clip.max.y) && std::isfinite(area.min.y)) {
      const float top = std::clamp(clip.min.y - area.min.y, 0.0F, area.height());
      const float bottom = std::clamp(clip.max.y - area.min.y, top, area.height());
      from_y = top;
      sight = gui::Rect{{area.min.x, area.min.y + top}, {area.max.x, area.min.y + bottom}};
    }
  }
  built(sight, from_y, built_rows);
  if (!built_rows.visible.empty()) r.visible = {built_rows.visible.front(), built_rows.visible.back() + 1};
  const tovrin_behavior::geom::Scroll scroll{r.scroll_x, r.scroll_y};
  // Rows paint inside the rows' area only, and are the collection's children for assistive technology.
  gui::UiBuilder b;
  b.access_parent = id_;
  gui::Ui rows = ui.new_child(std::move(b));
  rows.shrink_clip_rect(area);
  RowRun run;
  run.core = &core;
  run.rows = &rows;
  run.area = area;
  run.rtl = rtl;
  run.scroll = scroll;
  run.base = runtime::env::Env::of(rows);
  start_rows(run, component, presentation, core.stage);
  run.now = now_facts();
  run.read = read_facts();
  run.focused = (core.state_flags & cx::STATE_FOCUSED) != 0;
  run.tolerance = runtime::layout_memory::tolerance(core.ctx);
  // Pointer facts: where the pointer is while it is over the collection, and while a press on
  // it is held.
  {
    const auto frame = runtime::pointer::frame_raw(core.ctx);
    if (frame.pos && core.ctx.is_above_modal_layer(core.layer) && core.visible_rect.contains(gui::Pos2{frame.pos->x, frame.pos->y})) {
      run.hover = gui::Pos2{frame.pos->x, frame.pos->y};
      if (r.drags.press_at) run.held = run.hover;
    }
  }
  if (r.drags.item_menu && core.stage != nullptr) {
    run.menu_open = core.stage
                        ->template slot<runtime::memory::KEPT, overlay::opener::OpenerOpen>(
                            overlay::opener::open_key(item_menu_opener(id_)))
                        .open;
  }
  if (r.header.fit) run.fit_column = r.header.fit->first;
  engine_detail::Lent<gui::Id, 0> lent_groups;
  run.groups = &*lent_groups;
  {
    const runtime::env::Restore restore(core.ctx, runtime::env::Env::install_for(rows, run.env));
    for (const std::size_t index : built_rows.run) {
      // A section stop is no row: it is reported as the collection's section node.
      if (index >= r.source().len()) continue;
      if (r.source().section_stop(index)) {
        section_node(run, index);
        continue;
      }
      run_one(run, index);
    }
  }
  runtime::focus::register_row_groups(core.ctx, id_, rtl, *run.groups);
  fit_column(run.widest);
  if (r.scrolls) scroll_marks(core, rows, area, rtl);
  if (r.scrolls && !ui.is_sizing_pass() && !runtime::measure::active(core.ctx)) {
    keep_anchor(core.ctx, {area.width(), area.height()});
  }
  // Assistive technology follows the lead row while the collection or a part of that row holds
  // the keyboard; a component inside the row that holds it reports its own focus.
  if (r.lead && (run.focused || run.focused_row) && runtime::toolkit::access::building(core.ctx)) {
    if (const auto at = r.index_of(*r.lead); at && r.source().section_stop(*at)) {
      if (run.focused) runtime::toolkit::access::set_focus(core.ctx, runtime::access::part_node(id_, section_part(*r.lead)));
    } else if (at) {
      const gui::Id row = id_.with(std::string_view("key")).with(key_hash(item_word(*r.lead)));
      if (run.focused_row && run.focused_row_id == row && run.focused_row->id == row && run.focused_row->part) {
        runtime::toolkit::access::set_focus(core.ctx, runtime::access::part_node(row, *run.focused_row->part));
      } else if (run.focused) {
        runtime::toolkit::access::set_focus(core.ctx, row);
      }
    }
  }
}

template <class K, class E>
void ItemsHooks<K, E>::section_node(RowRun& run, std::size_t index) {
  const ItemsRecord<K, E>& r = rec_;
  const ItemSource<K>& items = r.source();
  const gui::Context& ctx = run.core->ctx;
  if (!runtime::toolkit::access::building(ctx)) return;
  const K key = items.key(index);
  const tovrin_behavior::part::PartRef part = section_part(key);
  // A part the component declares for the section stands for it.
  if (run.core->part_results.contains(part)) return;
  const tovrin_behavior::geom::Rect at = r.layout->rect(index, run.scroll);
  runtime::access::emit::SubReport report;
  report.owner = id_;
  report.parent = id_;
  report.component = "Collection";
  runtime::access::SubNode& sub = report.sub;
  sub.part = part;
  sub.role = runtime::access::Role::Heading;
  const auto text = items.text(index);
  sub.name.kind = runtime::access::Name::Text{text ? std::string(text->view()) : std::string()};
  sub.level = static_cast<std::size_t>(items.depth(index)) + 1;
  if (items.has_children(index)) sub.expanded = items.open(index);
  // Mirrored inside the body's width, then moved by its corner.
  sub.bounds = run.rtl ? gui::Rect{{run.area.max.x - at.max.x, run.area.min.y + at.min.y}, {run.area.max.x - at.min.x, run.area.min.y + at.max.y}}
                       : gui::Rect{{run.area.min.x + at.min.x, run.area.min.y + at.min.y}, {run.area.min.x + at.max.x, run.area.min.y + at.max.y}};
  report.enabled = items.enabled(index);
  // Its requests are the collection's: a click makes the section the lead and activates it.
  report.clickable = report.enabled;
  runtime::access::emit::report_sub(ctx, report);
}

template <class K, class E>
void ItemsHooks<K, E>::run_one(RowRun& run, std::size_t index) {
  using Role = runtime::access::Role;
  ItemsRecord<K, E>& r = rec_;
  const CollectionProps& p = props();
  const ItemSource<K>& items = r.source();
  const gui::Context& ctx = run.core->ctx;
  const K key = items.key(index);
  const std::uint64_t hash = key_hash(item_word(key));
  const auto place = [&](const tovrin_behavior::geom::Rect& at) {
    // Mirrored inside the body's width, then moved by its corner.
    if (run.rtl) return gui::Rect{{run.area.max.x - at.max.x, run.area.min.y + at.min.y}, {run.area.max.x - at.min.x, run.area.min.y + at.max.y}};
    return gui::Rect{{run.area.min.x + at.min.x, run.area.min.y + at.min.y}, {run.area.min.x + at.max.x, run.area.min.y + at.max.y}};
  };
  cx::item::ItemCx item{index, id_.with(std::string_view("key")).with(hash)};
  // Facts now and as the pass began: a row whose facts changed is measured again.
  RowFacts facts = build_row(run, *r.layout, index, run.now, RowPlace{run.area, run.rtl, run.scroll}, item);
  gui::Rect rect = item.rect;
  const bool changed = std::find(revealed_.begin(), revealed_.end(), index) == revealed_.end() &&
                       !known_row(items, index, run.now, item.striped).same_facts(known_row(items, index, run.read, item.striped));
  const auto inside = [&](const std::optional<gui::Pos2>& at) {
    return at && at->x >= rect.min.x && at->x <= rect.max.x && at->y >= rect.min.y && at->y <= rect.max.y;
  };
  facts.hovered = inside(run.hover);
  facts.pointer_in = inside(run.held);
  facts.menu_open = run.menu_open && r.drags.item_menu && r.drags.item_menu->key == key;
  if (facts.hovered && r.drags.dragged.empty()) r.pressed_row = key;
  // The lead row holds the keyboard when the focused stop is its own or one inside it.
  bool holds_focus = false;
  if (facts.lead) {
    if (const auto stop = runtime::focus::focused_stop(ctx)) {
      const auto rec = runtime::focus::stop_rec(ctx, *stop);
      holds_focus = stop->id == item.row || (rec && rec->group && *rec->group == item.row);
      if (holds_focus && !run.focused_row) {
        run.focused_row = *stop;
        run.focused_row_id = item.row;
      }
    }
  }
  // The lead shows as current while the collection or the row holds the focus, or always when a
  // secondary press leaves the focus where it is.
  if (facts.lead && (run.focused || holds_focus || !p.focus_on_secondary_press)) facts.states |= row_state::LEAD;

  // Cells selected in a collection that selects cells, and the lead cell, for the row's cell parts.
  // The selection keeps rows: a chosen row has every column chosen.
  if (p.selection_mode == collection::props::Selection::Cells) {
    rows::CellFlags flags;
    const std::size_t columns = r.column_count;
    for (std::size_t c = 0; c < columns; ++c) {
      std::uint32_t f = 0;
      if (facts.selected) f |= row_state::SELECTED;
      if (facts.lead && run.focused && r.lead_column == c) f |= row_state::LEAD;
      if (f != 0) flags.emplace_back(c, f);
    }
    rows::put_cell_flags(ctx, item.row, std::move(flags));
  }
  run.owner->states = facts.states;
  item.facts = facts;

  // An auto row measured at another width, or not in this pass, or whose facts changed, is measured
  // here; a fresh height that moved asks for the pass again. A collection that measures its items
  // itself has measured them.
  std::optional<float> component_height;
  if (!ops_->measures_items() && r.layout->is_auto(index)) {
    const float width = rect.width();
    const gui::Id size_id = rows::sub_id(id_, "row_size", hash);
    const auto kept = rows::recorded_in_pass(ctx, id_, size_id);
    const bool fresh = kept && kept->this_pass && std::fabs(kept->value[0] - width) <= run.tolerance;
    if (!fresh || changed) {
      const std::optional<RowSize> size = runtime::layout_memory::boundary(ctx, [&] {
        return steps::id::keeping_ids(ctx, [&] {
          return runtime::measure::measuring(
              ctx, [&] { return ops_->measure_row(*run.rows, key, item, run::CallRoom{run::RoomKind::Width, width, 0.0F}); });
        });
      });
      if (size && item.draw) {
        // The drawing below the row adds its height once it ran.
        component_height = engine_detail::keep_number(0.0F, size->size.y);
      } else if (size) {
        const float h = engine_detail::keep_number(0.0F, size->size.y);
        rows::record_measure(ctx, id_, size_id, width, h);
        if (fresh && !(std::fabs(kept->value[1] - h) <= run.tolerance)) {
          runtime::toolkit::sizing::request_discard(ctx, runtime::toolkit::sizing::Rerun::Layout{});
        }
        const bool refit = keep_fit_of(ctx, id_, hash, *size, *r.layout, index);
        if (rect.height() != h || refit) {
          r.layout->set_height(index, h);
          rect = place(r.layout->rect(index, run.scroll));
        }
      }
    }
  }

  item.rect = rect;

  // The widest content of the header's pending fit column, measured at the row's natural size.
  if (run.fit_column) {
    using Cells = runtime::measure::CellWidths;
    using runtime::toolkit::memory::Service;
    Service<Cells>::run(ctx, [](Cells& c) noexcept { c.frames.emplace_back(); });
    (void)runtime::layout_memory::boundary(ctx, [&] {
      return steps::id::keeping_ids(ctx, [&] {
        return runtime::measure::measuring(
            ctx, [&] { return ops_->measure_row(*run.rows, key, item, run::CallRoom{run::RoomKind::Ideal, 0.0F, 0.0F}); });
      });
    });
    const auto frame = Service<Cells>::run(ctx, [](Cells& c) noexcept {
      std::vector<std::pair<collection::columns::ColumnKey, float>> top;
      if (!c.frames.empty()) {
        top = std::move(c.frames.back());
        c.frames.pop_back();
      }
      return top;
    });
    const auto at = std::find_if(frame.begin(), frame.end(), [&](const auto& e) { return e.first == *run.fit_column; });
    const float w = at != frame.end() ? at->second : 0.0F;
    if (!std::isnan(w)) run.widest = std::max(run.widest, w);
  }

  // A row that draws below itself shows its component in the top part of its line. The drawing is
  // kept only for an auto row of a layout that measures its rows: the row's measure found it.
  gui::Rect component = rect;
  if (component_height) component.max.y = std::min(rect.max.y, rect.min.y + *component_height);
  // The row function fills the slots again for the run.
  item.openers.clear();
  item.run = nullptr;
  item.draw = nullptr;
  run.groups->push_back(item.row);
  const std::size_t events_before = r.events.size();
  const auto shown = ops_->run_row(*run.rows, key, item, component, r.events);
  // A row that asks for its item menu: the menu opens at the bottom-left corner of the rectangle it
  // names, between the row's open change and its own event.
  if (const auto menu = ops_->row_menu(); menu && std::isfinite(menu->min.x) && std::isfinite(menu->max.y)) {
    runtime::keys::intents::request_context(ctx, id_, *menu, std::nullopt);
    collection::events::MenuRequest<K> request;
    request.origin = collection::events::MenuOrigin::RowMenu;
    request.key = key;
    request.anchor = {menu->min.x, menu->max.y};
    if (r.pointer_transform.active) {
      request.anchor = {request.anchor.x * r.pointer_transform.scale + r.pointer_transform.offset.x,
                        request.anchor.y * r.pointer_transform.scale + r.pointer_transform.offset.y};
    }
    std::size_t at = events_before;
    if (at < r.events.size() && r.events[at].template as<typename ItemsRecord<K, E>::Event::OpenChanged>() != nullptr) ++at;
    r.drags.item_menu = request;
    r.events.insert(r.events.begin() + static_cast<std::ptrdiff_t>(at),
                    typename ItemsRecord<K, E>::Event{typename ItemsRecord<K, E>::Event::MenuRequested{request}});
  }
  // The row has sensed the pointer for this pass: a click on a part of it that chooses the row
  // reaches the collection in the same pass.
  if (!run.rows->is_sizing_pass()) input::click_outcome(r, p, ctx, item.row, index);
  if (item.draw && component_height) {
    gui::UiBuilder b;
    b.global_id = item.draw_id();
    b.max_rect = gui::Rect{{rect.min.x, component.max.y}, {rect.max.x, INFINITY}};
    gui::Ui below = run.rows->new_child(std::move(b));
    const float drawn = engine_detail::keep_number(0.0F, item.draw(below));
    const float h = *component_height + drawn;
    rows::record_measure(ctx, id_, rows::sub_id(id_, "row_size", hash), rect.width(), h);
    if (!(std::fabs(rect.height() - h) <= run.tolerance)) {
      r.layout->set_height(index, h);
      runtime::toolkit::sizing::request_discard(ctx, runtime::toolkit::sizing::Rerun::Layout{});
    }
  }
  if (auto& slow = r.drags.slow_rename; slow && slow->key == key && !slow->on_label) {
    const auto label = ops_->row_label();
    slow->on_label = label && label->contains(gui::Pos2{slow->at.x, slow->at.y});
  }
  // Assistive requests aimed at the row reach the collection, which selects and opens its items.
  runtime::keys::nodes::redirect_node(ctx, item.row.value(), id_,
                                      tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey("item_node"), item_word(key)});

  // The header's toggle columns report a node per row cell, checked as the source says.
  if (!run.toggle_columns.empty() && runtime::toolkit::access::building(ctx)) {
    const runtime::env::Env& here = run.base;
    const tovrin_i18n::words::Words fallback;
    const tovrin_i18n::words::Words& words = here && here.inherited().words ? *here.inherited().words : fallback;
    const bool key_words =
        !(here && here.inherited().shell) || here.inherited().shell->os != tovrin_host::target::Os::MacOs;
    for (const auto& spec : r.header.specs) {
      if (!spec.toggle) continue;
      const auto cell = std::find_if(run.cells.begin(), run.cells.end(), [&](const auto& c) { return c.first == spec.key; });
      if (cell == run.cells.end()) continue;
      const auto name = r.header.cell_name(ctx, item.row, spec.key, words);
      if (!name) continue;
      const auto column = toggles::declared_index(p, spec.key);
      runtime::access::emit::SubReport report;
      report.owner = item.row;
      report.parent = item.row;
      report.component = "toggle_cell";
      runtime::access::SubNode& sub = report.sub;
      sub.part = toggle_cell_part(key, spec.key);
      sub.role = spec.toggle->exclusive ? Role::RadioButton : Role::Switch;
      sub.name.kind = runtime::access::Name::Text{name->first};
      const std::optional<bool> on = column ? items.toggled(index, *column) : std::nullopt;
      if (on && *on) sub.states |= runtime::access::state::CHECKED;
      if (name->second) sub.states |= runtime::access::state::MIXED;
      if (spec.toggle_chord) sub.shortcut = spec.toggle_chord->display_key_with(key_words, std::nullopt, false);
      const tovrin_behavior::geom::Rect at = cell->second;
      sub.bounds = place(at);
      report.enabled = items.enabled(index) && !items.is_section(index) && column && items.toggle_enabled(index, *column);
      report.clickable = report.enabled;
      runtime::access::emit::report_sub(ctx, report);
      // Its requests are the collection's: a click flips the cell.
      runtime::keys::nodes::redirect_node(ctx, runtime::access::part_node(item.row, sub.part).value(), id_, sub.part);
    }
  }

  if (r.renaming.active && !r.rename_ended && r.renaming.key == key) {
    rename::rename_row(r, p, *ops_, *run.rows, ctx, id_, run.rtl, index, key, ops_->row_label().value_or(rect));
  }
  collection::events::ShownRow<K> row;
  row.cells.assign(run.placed.begin(), run.placed.end());
  // The openers the row declared that the pointer can reach this pass.
  if (!item.openers.empty()) {
    for (auto& [opener, answer] : press::item_openers(*run.rows, item.row, items.enabled(index), item.openers)) {
      row.openers.push_back(opener);
    }
  }
  row.id = item.row;
  row.key = key;
  row.rect = component;
  row.hovered = shown && shown->hovered();
  r.shown.push_back(std::move(row));
}

template <class K, class E>
void ItemsHooks<K, E>::scroll_marks(CxCore& core, gui::Ui& ui, gui::Rect body, bool rtl) const {
  const ItemsRecord<K, E>& r = rec_;
  const tovrin_theme::tokens::Tokens* tokens = engine_detail::tokens_in(core.env);
  if (tokens == nullptr) return;
  const tovrin_theme::tokens::Tokens& t = *tokens;
  if (!std::isfinite(body.width()) || !std::isfinite(body.height())) return;
  const gui::Painter& painter = ui.painter();
  // Fades over the content each side hides; left and right swap in a right-to-left layout.
  const auto number = [](double v) { return std::isfinite(v) ? static_cast<float>(std::max(v, 0.0)) : 0.0F; };
  const float left = number(r.scroll_x);
  const float right = number(static_cast<double>(r.content_size.x) - body.width() - r.scroll_x);
  const std::array<float, 4> hidden{rtl ? right : left, rtl ? left : right, number(r.scroll_y),
                                    number(static_cast<double>(r.content_size.y) - body.height() - r.scroll_y)};
  // They fade from the surface the rows stand on.
  const gui::Color32 fade = fade_color(t, surface_in_force(ops_->surface_kind(), (*core.env)->surface_kind));
  primitives::scroll_bar::each_fade(body, hidden, fade, [&](gui::Shape s) { painter.add(std::move(s)); });
  // The bar, where the parts step laid its track: only while the rows are taller than the body.
  if (!r.scroll_track) return;
  primitives::scroll_bar::ScrollRange range;
  range.content_end = r.content_size.y;
  range.visible_start = r.scroll_y;
  range.visible_end = r.scroll_y + body.height();
  const cx::PartState state = cx::scroll_bar_state(core, cx::PartKey("items_scroll"));
  const primitives::scroll_bar::BarState bar{tovrin_theme::stateful::Flags{state.flags},
                                             tovrin_theme::stateful::Mix{state.hover, state.press, state.on}, state.mode};
  const auto shapes = primitives::scroll_bar::ScrollBar::shapes(style::paint::list_scroll_bar_look_of(t),
                                                                *r.scroll_track, true, rtl, range, bar);
  for (const gui::Shape& s : shapes) painter.add(s);
}

template <class K, class E>
void ItemsHooks<K, E>::place_reveal(gui::Ui& ui, std::size_t target, float view) {
  ItemsRecord<K, E>& r = rec_;
  const gui::Context& ctx = ui.ctx();
  const ItemSource<K>& items = r.source();
  ItemLayout& layout = *r.layout;
  engine_detail::Lent<std::size_t, 0> lent_visible;
  std::vector<std::size_t>& visible = *lent_visible;
  for (;;) {
    r.scroll_y = reveal_offset(layout, target, r.scroll_y, view, r.content_size.y);
    visible.clear();
    layout.visible({r.scroll_x, r.scroll_y}, {layout.content_size().x, view}, visible);
    std::sort(visible.begin(), visible.end());
    // The auto rows in view up to the target that nothing measured yet: their heights move it.
    bool measured = false;
    for (const std::size_t i : visible) {
      if (i > target || i >= items.len() || !layout.is_auto(i) || items.section_stop(i)) continue;
      if (std::find(revealed_.begin(), revealed_.end(), i) != revealed_.end()) continue;
      const std::uint64_t hash = key_hash(item_word(items.key(i)));
      if (rows::recorded(ctx, id_, rows::sub_id(id_, "row_size", hash))) continue;
      revealed_.push_back(i);
      measured = measure_line(ui, layout, i, now_facts()) || measured;
    }
    if (!measured) return;
    r.content_size = {layout.content_size().x, layout.content_size().y};
  }
}

template <class K, class E>
void ItemsHooks<K, E>::keep_anchor(const gui::Context& ctx, gui::Vec2 view) {
  namespace lazy = runtime::lazy;
  ItemsRecord<K, E>& r = rec_;
  const ItemSource<K>& items = r.source();
  const gui::Id base = id_.with(std::string_view("key"));
  const tovrin_behavior::geom::Scroll scroll{r.scroll_x, r.scroll_y};
  const std::optional<gui::Id> anchored =
      r.anchor && r.anchor->row != 0 ? std::optional<gui::Id>(gui::Id::from_hash(r.anchor->row)) : std::nullopt;
  lazy::Placed placed;
  const auto visit = [&](std::size_t i, bool candidates) {
    if (items.section_stop(i)) return;
    const tovrin_behavior::geom::Rect at = r.layout->rect(i, scroll);
    const gui::Id row = base.with(key_hash(item_word(items.key(i))));
    if (anchored && row == *anchored) placed.followed_placed = gui::Rect{{0.0F, at.min.y}, {at.max.x - at.min.x, at.max.y}};
    if (candidates && !placed.candidate.item && at.min.y >= 0.0F) placed.candidate = lazy::Anchor{row, {0.0F, at.min.y}};
  };
  for (std::size_t i = r.visible.first; i < r.visible.second && i < items.len(); ++i) visit(i, true);
  if (anchored && !placed.followed_placed) {
    const bool had_candidate = placed.candidate.item.has_value();
    for (std::size_t i = 0; i < items.len() && !placed.followed_placed; ++i) visit(i, false);
    if (!had_candidate && placed.followed_placed && placed.followed_placed->min.y >= 0.0F) {
      placed.candidate = lazy::Anchor{*anchored, {0.0F, placed.followed_placed->min.y}};
    }
  }
  lazy::Anchor anchor;
  if (anchored) anchor = lazy::Anchor{anchored, {r.anchor->at[0], r.anchor->at[1]}};
  const double top = engine_detail::largest_offset(r.content_size.y, view.y);
  const lazy::Room room{0.0F, static_cast<float>(r.scroll_y), 0.0F, static_cast<float>(top - r.scroll_y)};
  const gui::Vec2 moved{0.0F, static_cast<float>(r.scroll_y - r.scroll_y_read)};
  const std::optional<gui::Vec2> correction = lazy::follow(anchor, placed, room, false, true, moved, view);
  if (anchor.item) {
    r.anchor = ScrollAnchor{anchor.item->value(), {anchor.offset.x, anchor.offset.y}};
  } else {
    r.anchor.reset();
  }
  if (!correction) return;
  r.scroll_y = std::clamp(r.scroll_y + static_cast<double>(correction->y), 0.0, top);
  tovrin_log::debug("tovrin_ui::rerun", "collection {} keeps its anchor row in place by {}", id_.value(), correction->y);
  runtime::toolkit::sizing::request_discard(ctx, runtime::toolkit::sizing::Rerun::Layout{});
}

template <class K, class E>
void ItemsHooks<K, E>::take_column_events() {
  for (auto& e : rec_.header.events) rec_.raise(typename ItemsRecord<K, E>::Event::Column{std::move(e)});
  rec_.header.events.clear();
}

template <class K, class E>
void ItemsHooks<K, E>::settle(CxCore& core) {
  namespace memory = runtime::memory;
  ItemsRecord<K, E>& r = rec_;
  const CollectionProps& p = props();
  memory::MemoryStage* stage = core.stage;
  const bool writes = stage != nullptr && !stage->read_only();

  if (writes) {
    // Scroll state, only when it moved.
    if (r.scrolls && (r.scroll_y != r.scroll_y_read || r.scroll_x != r.scroll_x_read || r.anchor != r.anchor_read)) {
      Scrolled& s = stage->template slot<memory::KEPT, Scrolled>(id_);
      s.anchor = r.anchor;
      s.y = r.scroll_y;
      s.x = r.scroll_x;
    }
    Lead<K>& l = stage->template slot<memory::KEPT, Lead<K>>(id_);
    l.lead = r.lead;
    l.reset_key = r.reset_key;
    l.announced = r.announced;
    l.index = r.lead_index;
    l.column = r.lead_column;
    stage->template slot<memory::KEPT, LastLayout<ItemLayout>>(id_).layout = r.layout;
  }

  // The column layout goes back to its binding once per run, when the user changed it.
  if (const std::optional<ColumnLayout> bound = std::exchange(r.bound_columns, std::nullopt)) {
    if (!(r.header.memory.layout == *bound)) {
      if (auto binding = ops_->columns_binding()) {
        using Edit = tovrin_behavior::value::EditEvent<ColumnLayout>;
        const std::string_view label = core.facts != nullptr ? core.facts->label : std::string_view{};
        binding->apply(Edit{typename Edit::Set{r.header.memory.layout, *bound, {std::make_shared<const std::string>(label)}}});
      }
    }
  }
  if (writes) r.header.write_back(*stage, id_);

  // The item menu request lives while a menu opened for it is open, or a new one was asked for.
  const bool asked = std::any_of(r.events.begin(), r.events.end(), [](const auto& e) {
    return e.template as<typename ItemsRecord<K, E>::Event::MenuRequested>() != nullptr;
  });
  if (!asked && r.drags.item_menu && writes &&
      !stage->template slot<memory::KEPT, overlay::opener::OpenerOpen>(overlay::opener::open_key(item_menu_opener(id_)))
           .open) {
    r.drags.item_menu.reset();
  }

  if (writes) {
    stage->template slot<memory::KEPT, drag::Drags<K>>(id_) = r.drags;
    stage->template slot<memory::KEPT, Renaming<K>>(id_) = r.renaming;
  }

  Out out;
  out.pressed_row = std::exchange(r.pressed_row, std::nullopt);
  out.events = std::move(r.events);
  r.events.clear();
  out.shown = std::move(r.shown);
  r.shown.clear();
  out.activated_clicks = r.activated_clicks;
  out.pending_drop = r.drags.pending_drop;
  if (r.drags.item_menu && r.index_of(r.drags.item_menu->key)) out.item_menu = r.drags.item_menu;
  if (writes) out.middle_scrolling = stage->template slot<memory::KEPT, MiddleScroll>(id_).active();
  out_ = std::move(out);
  out_visible_ = r.visible;
  out_renamable_ = p.renamable;
  out_key_role_set_ = p.key_role_kind != runtime::focus::registration::KeyRole::None;
  out_selection_mode_ = p.selection_mode;
}

template <class K, class E>
std::pair<runtime::focus::registration::KeyRole, std::uint8_t> ItemsHooks<K, E>::key_role() const {
  return {props().key_role_kind, 0};
}

template <class K, class E>
void ItemsHooks<K, E>::built(gui::Rect viewport, double from_y, const Built& out) const {
  out.visible.clear();
  out.run.clear();
  const ItemsRecord<K, E>& r = rec_;
  if (!r.layout) return;
  if (viewport.height() > 0.0F || from_y == 0.0) {
    r.layout->visible(tovrin_behavior::geom::Scroll{r.scroll_x, r.scroll_y + from_y},
                      tovrin_behavior::geom::Vec2{viewport.width(), viewport.height()}, out.visible);
  }
  out.run = out.visible;
  const auto add = [&](const std::optional<K>& key) {
    if (!key) return;
    const auto at = r.index_of(*key);
    // An item the layout keeps out of view (a tab in the overflow menu) is never built.
    if (at && r.layout->shown(*at) && std::find(out.run.begin(), out.run.end(), *at) == out.run.end()) {
      out.run.push_back(*at);
    }
  };
  add(r.lead);
  add(r.selection.anchor);
  if (r.renaming.active) add(r.renaming.key);
  add(r.drags.grabbed);
}

template <class K, class E>
auto ItemsHooks<K, E>::geometry(gui::Rect /*region*/, bool /*right_to_left*/) const -> std::optional<Geometry> {
  if (!rec_.layout) return std::nullopt;
  return Geometry{};
}

}  // namespace tovrin_ui_contract::contract::items
