#include "tovrin_ui_contract/contract/items/header_model.hpp"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <tovrin_behavior/grid.hpp>
#include <tovrin_hash/siphash13.hpp>
#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/items/header.hpp"
#include "tovrin_ui_contract/contract/items/rows.hpp"
#include "tovrin_ui_contract/contract/steps/access.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::contract::items::header {

namespace {

using tovrin_behavior::grid::ColumnRule;

// The single-precision epsilon: a smaller change of width is no resize.
constexpr float WIDTH_EPSILON = 1.1920929e-7F;

// max(a, b) where a NaN `b` leaves `a`.
float at_least(float a, float b) { return std::isnan(b) ? a : std::max(a, b); }

template <class List>
std::optional<std::size_t> header_find_key(const List& list, const ColumnKey& key) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == key) return i;
  }
  return std::nullopt;
}

// A bound layout may come from a settings file: a non-finite width counts as no entry, and one
// below the least width is used as the least width without rewriting it.
std::optional<float> header_remembered_width(const ColumnLayout& layout, const ColumnKey& key, float least) {
  for (const auto& [k, w] : layout.widths) {
    if (k == key && std::isfinite(w)) return at_least(w, least);
  }
  return std::nullopt;
}

// The row's published names, as kept in temporary memory.
struct ToggleNameList {
  ToggleNames names{};
};
using SharedNames = std::shared_ptr<const ToggleNameList>;

gui::Id toggle_names_id(gui::Id item) { return item.with("toggle_names"); }

}  // namespace

std::uint64_t hash_of(const ColumnKey& key) {
  tovrin_hash::siphash13::Hasher h;
  if (key.is_index()) {
    h.write_u64(1);
    h.write_u32(key.as_index());
  } else {
    h.write_u64(0);
    h.write(key.name());
    const std::byte end{0xFF};
    h.write(std::span(&end, 1));
  }
  return h.finish();
}

gui::Id content_id(gui::Id collection, const ColumnKey& key) {
  return rows::sub_id(collection, "column_content", hash_of(key));
}

void Header::read(runtime::memory::MemoryStage& stage, gui::Id collection,
                  const collection::props::CollectionProps& props, const ColumnLayout* bound,
                  std::span<const ColumnKey> extra) {
  extra_keys.assign(extra.begin(), extra.end());
  memory = stage.slot<runtime::memory::KEPT, HeaderMemory>(collection);
  layout_bound = bound != nullptr;
  if (bound != nullptr) memory.layout = *bound;
  sort.reset();
  if (props.sort_column) sort.emplace(*props.sort_column, props.sort_direction);
  show_header = props.show_header;
  hideable_keys.clear();
  specs.clear();
  for (const ColumnSpec& s : props.columns) {
    if (s.hideable) hideable_keys.push_back(s.key);
  }
  for (const ColumnSpec& s : props.columns) {
    if (s.hideable && header_find_key(memory.layout.hidden, s.key)) continue;
    specs.push_back(s);
  }
  const auto& order = memory.layout.order;
  const auto rank = [&](const ColumnSpec& s) {
    return header_find_key(order, s.key).value_or(std::numeric_limits<std::size_t>::max());
  };
  // Stable, and unlike std::stable_sort takes no buffer from the heap; a header has few columns.
  for (std::size_t i = 1; i < specs.size(); ++i) {
    for (std::size_t j = i; j > 0 && rank(specs[j]) < rank(specs[j - 1]); --j) std::swap(specs[j], specs[j - 1]);
  }
  content.assign(specs.size(), 0.0F);
}

void Header::read_content(const gui::Context& ctx, gui::Id collection) {
  content.resize(specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const ColumnSpec& s = specs[i];
    if (s.width_kind != ColumnSpec::AUTO) {
      content[i] = 0.0F;
      continue;
    }
    const auto record = rows::recorded(ctx, collection, content_id(collection, s.key));
    const float measured = record ? (*record)[0] : 0.0F;
    content[i] = at_least(measured, s.least_content);
  }
}

void Header::widths_into(float available, std::vector<float>& out) const {
  const std::size_t n = std::min(specs.size(), content.size());
  absl::InlinedVector<float, 16> c(n);
  absl::InlinedVector<ColumnRule, 16> rules(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ColumnSpec& s = specs[i];
    c[i] = at_least(content[i], least);
    ColumnRule r{ColumnRule::FIXED, 0.0F};
    std::optional<float> kept;
    if (s.width_kind == ColumnSpec::AUTO || s.width_kind == ColumnSpec::FILL) {
      kept = header_remembered_width(memory.layout, s.key, least);
    }
    if (s.width_kind == ColumnSpec::STANDARD) {
      r.value = standard_width;
    } else if (s.width_kind == ColumnSpec::FIXED) {
      r.value = s.width_value;
    } else if (s.width_kind == ColumnSpec::UNITS) {
      r.value = s.width_value * unit;
    } else if (kept) {
      r.value = *kept;
    } else if (s.width_kind == ColumnSpec::AUTO && s.capped && available > 0.0F) {
      const float cap = s.cap_share * available;
      r.value = std::isnan(cap) ? c[i] : std::min(c[i], cap);
    } else if (s.width_kind == ColumnSpec::AUTO) {
      r = {ColumnRule::AUTO, 0.0F};
    } else if (s.width_kind == ColumnSpec::FILL) {
      r = {ColumnRule::WEIGHT, s.width_value};
    } else {
      r.value = 0.0F;  // an unknown kind has no width of its own
    }
    rules[i] = r;
  }
  // A fill column squeezed below the least width stays at it; the others share what is left.
  // Resolved into the caller's list as the grid rule does (gap 0), so a steady pass allocates nothing.
  out.resize(n);
  for (;;) {
    double weights = 0.0;
    double taken = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = rules[i].is_auto() ? c[i] : rules[i].is_weight() ? 0.0F : rules[i].value;
      if (rules[i].is_weight()) weights += rules[i].value;
      taken += out[i];
    }
    if (weights > 0.0) {
      double free = static_cast<double>(available) - taken;
      if (!(free > 0.0)) free = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        if (rules[i].is_weight()) out[i] = static_cast<float>(rules[i].value * free / weights);
      }
    }
    bool again = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (rules[i].is_weight() && out[i] < least) {
        rules[i] = {ColumnRule::FIXED, least};
        again = true;
      }
    }
    if (!again) return;
  }
}

std::vector<float> Header::widths(float available) const {
  std::vector<float> out;
  widths_into(available, out);
  return out;
}

std::vector<std::pair<ColumnKey, float>> Header::columns(float available) const {
  const std::vector<float> w = widths(available);
  std::vector<std::pair<ColumnKey, float>> out;
  out.reserve(std::min(w.size(), specs.size()));
  for (std::size_t i = 0; i < w.size() && i < specs.size(); ++i) out.emplace_back(specs[i].key, w[i]);
  return out;
}

std::vector<std::tuple<ColumnKey, ColumnAlign, bool>> Header::aligns() const {
  std::vector<std::tuple<ColumnKey, ColumnAlign, bool>> out;
  aligns_into(out);
  return out;
}

void Header::aligns_into(std::vector<std::tuple<ColumnKey, ColumnAlign, bool>>& out) const {
  out.clear();
  for (const ColumnSpec& s : specs) out.emplace_back(s.key, s.align, s.align_flag);
}

namespace {

// The columns' widths summed: fixed kinds as they are, automatic and fill columns at their kept
// width, else fill columns (and, when `capped_least`, capped automatic ones) at the least width,
// else at their content's width.
float header_sum(const Header& h, bool capped_least) {
  const std::size_t n = std::min(h.specs.size(), h.content.size());
  float total = 0.0F;
  for (std::size_t i = 0; i < n; ++i) {
    const ColumnSpec& s = h.specs[i];
    if (s.width_kind == ColumnSpec::STANDARD) {
      total += h.standard_width;
    } else if (s.width_kind == ColumnSpec::FIXED) {
      total += s.width_value;
    } else if (s.width_kind == ColumnSpec::UNITS) {
      total += s.width_value * h.unit;
    } else if (s.width_kind == ColumnSpec::AUTO || s.width_kind == ColumnSpec::FILL) {
      if (const auto kept = header_remembered_width(h.memory.layout, s.key, h.least)) {
        total += *kept;
      } else if (s.width_kind == ColumnSpec::FILL || (capped_least && s.capped)) {
        total += h.least;
      } else {
        total += at_least(h.content[i], h.least);
      }
    }
  }
  return total;
}

}  // namespace

float Header::least_width() const { return header_sum(*this, true); }

float Header::content_width() const { return header_sum(*this, false); }

std::string Header::title_of(const ColumnSpec& spec, const tovrin_i18n::words::Words& words) const {
  return spec.title.text(words);
}

float Header::label_width(MeasureText measure, const tovrin_i18n::words::Words& words, std::size_t index) const {
  if (index >= specs.size() || !(header_height > 0.0F)) return 0.0F;
  const ColumnSpec& s = specs[index];
  HeaderText text;
  text.title = s.title.empty() ? Label{} : Label::shared(std::make_shared<const std::string>(title_of(s, words)));
  text.text_inset = text_inset;
  text.sort_mark = sort_of(s.key);
  return measure(std::move(text));
}

void Header::apply_fit(MeasureText measure, const tovrin_i18n::words::Words& words, float content_w) {
  auto pending = std::exchange(fit, std::nullopt);
  if (!pending) return;
  const auto i = visible(pending->first);
  if (!i) return;
  float w = label_width(measure, words, *i);
  if (specs[*i].remove_label) w += header_height;
  const float old = std::isnan(w) ? content_w : pending->second;
  resize(pending->first, at_least(content_w, w), old);
}

void Header::resize(const ColumnKey& key, float width, float old_width) {
  const float w = at_least(width, least);
  if (std::abs(w - old_width) <= WIDTH_EPSILON) return;
  const auto i = visible(key);
  const bool fixed = i && (specs[*i].width_kind == ColumnSpec::FIXED || specs[*i].width_kind == ColumnSpec::UNITS ||
                           specs[*i].width_kind == ColumnSpec::STANDARD);
  if (!fixed) {
    auto& widths = memory.layout.widths;
    auto it = std::find_if(widths.begin(), widths.end(), [&](const auto& e) { return e.first == key; });
    if (it != widths.end()) {
      it->second = w;
    } else {
      widths.emplace_back(key, w);
    }
  }
  events.push_back({ColumnEvent::Resized{w, key}});
}

void Header::move_to(const ColumnKey& key, std::size_t target) {
  std::vector<ColumnKey> keys;
  keys.reserve(specs.size());
  for (const ColumnSpec& s : specs) keys.push_back(s.key);
  const auto from = header_find_key(keys, key);
  if (!from) return;
  const std::size_t to = std::min(target, keys.size() - 1);
  if (to == *from) return;
  ColumnKey moved = std::move(keys[*from]);
  keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(*from));
  keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  memory.layout.order = std::move(keys);
  events.push_back({ColumnEvent::Moved{to, key}});
}

void Header::run(ColumnCommands command, std::size_t cell, bool right_to_left) {
  if (cell >= cells.size() || cells[cell].column >= specs.size()) return;
  const ColumnKey key = specs[cells[cell].column].key;
  const bool left = command.value == ColumnCommands::MoveLeft;
  switch (command.value) {
    case ColumnCommands::Resize:
      memory.keyboard_resize = key;
      return;
    case ColumnCommands::MoveLeft:
    case ColumnCommands::MoveRight: {
      // Toward the start of the list: left in left-to-right layouts, right in right-to-left ones.
      const bool toward_start = left != right_to_left;
      if (toward_start) {
        if (cell == 0) return;  // no neighbour on that side
        move_to(key, cell - 1);
      } else {
        if (cell + 1 >= cells.size()) return;
        move_to(key, cell + 1);
      }
      return;
    }
    default:
      return;
  }
}

void Header::sort_by(const ColumnKey& key) {
  SortDirection direction = SortDirection::Ascending;
  if (sort && sort->first == key) {
    direction = sort->second == SortDirection::Ascending ? SortDirection::Descending : SortDirection::Ascending;
  } else if (const auto i = visible(key)) {
    if (specs[*i].descending_first) direction = SortDirection::Descending;
  }
  events.push_back({ColumnEvent::Sorted{direction, key}});
}

std::optional<SortDirection> Header::sort_of(const ColumnKey& key) const {
  if (sort && sort->first == key) return sort->second;
  return std::nullopt;
}

std::optional<ColumnGap> Header::gap_at(bool right_to_left, float x) const {
  const std::size_t count = cells.size();
  if (count == 0) return std::nullopt;
  const auto rect_at = [&](std::size_t i) -> const gui::Rect& { return cells[right_to_left ? count - 1 - i : i].rect; };
  std::size_t g = count;
  for (std::size_t i = 0; i < count; ++i) {
    const gui::Rect& r = rect_at(i);
    if ((r.min.x + r.max.x) * 0.5F > x) {
      g = i;
      break;
    }
  }
  const float gx = g < count ? rect_at(g).min.x : rect_at(count - 1).max.x;
  const gui::Rect& first = rect_at(0);
  return ColumnGap{right_to_left ? count - g : g, {gx, first.min.y}, {gx, first.max.y}};
}

bool Header::command_applies(ColumnCommands command, std::size_t e, bool right_to_left) const {
  const ColumnSpec& s = specs[cells[e].column];
  const std::size_t n = cells.size();
  const bool has_left = right_to_left ? e + 1 < n : e > 0;
  const bool has_right = right_to_left ? e > 0 : e + 1 < n;
  switch (command.value) {
    case ColumnCommands::Resize:
      return s.resizable;
    case ColumnCommands::MoveLeft:
      return s.movable && has_left;
    case ColumnCommands::MoveRight:
      return s.movable && has_right;
    default:
      return false;
  }
}

std::optional<std::size_t> Header::cell_of(const ColumnKey& key) const {
  for (std::size_t e = 0; e < cells.size(); ++e) {
    if (cells[e].column < specs.size() && specs[cells[e].column].key == key) return e;
  }
  return std::nullopt;
}

HeaderFacts Header::facts(bool right_to_left) const {
  HeaderFacts out;
  out.hidden = memory.layout.hidden;
  if (memory.menu && memory.menu->column) {
    if (const auto e = cell_of(*memory.menu->column)) {
      for (const auto c : {ColumnCommands::Resize, ColumnCommands::MoveLeft, ColumnCommands::MoveRight}) {
        if (command_applies(ColumnCommands{c}, *e, right_to_left)) out.commands.push_back(ColumnCommands{c});
      }
    }
  }
  out.menu = memory.menu;
  out.menu_opened = menu_opened;
  return out;
}

std::vector<std::pair<ColumnKey, tovrin_keymap::chord::Chord>> Header::toggle_keys() const {
  std::vector<std::pair<ColumnKey, tovrin_keymap::chord::Chord>> out;
  for (const ColumnSpec& s : specs) {
    if (s.toggle && s.toggle_chord) out.emplace_back(s.key, *s.toggle_chord);
  }
  return out;
}

std::optional<std::pair<std::string, bool>> Header::cell_name(const gui::Context& ctx, gui::Id item,
                                                               const ColumnKey& key,
                                                               const tovrin_i18n::words::Words& words) const {
  const auto published = runtime::toolkit::memory::peek_clone<SharedNames>(ctx, toggle_names_id(item));
  bool flag = false;
  if (published && *published) {
    const ToggleNames& names = (*published)->names;
    const auto it = std::find_if(names.begin(), names.end(), [&](const ToggleName& n) { return n.key == key; });
    if (it == names.end()) return std::nullopt;
    if (!it->text.empty()) return std::pair{it->text, it->flag};
    flag = it->flag;
  }
  const auto i = visible(key);
  if (!i) return std::pair{std::string(), flag};
  std::string title = title_of(specs[*i], words);
  if (title.empty() && specs[*i].spoken) title = *specs[*i].spoken;
  return std::pair{std::move(title), flag};
}

void put_toggle_names(const gui::Context& ctx, gui::Id item, ToggleNames names) {
  // A row hands its names in every build; the same names leave the published list as it is.
  const auto published = runtime::toolkit::memory::peek_clone<SharedNames>(ctx, toggle_names_id(item));
  if (published && *published) {
    const ToggleNames& was = (*published)->names;
    const bool same = std::equal(was.begin(), was.end(), names.begin(), names.end(), [](const ToggleName& a, const ToggleName& b) {
      return a.key == b.key && a.text == b.text && a.flag == b.flag;
    });
    if (same) return;
  }
  runtime::toolkit::memory::put<SharedNames>(ctx, toggle_names_id(item),
                                             std::make_shared<const ToggleNameList>(ToggleNameList{std::move(names)}));
}

bool reports_toggle(const runtime::env::Env& env, gui::Id item, const collection::columns::ColumnKey& column) {
  const auto* owner = env ? env.inherited().values.find<steps::report::ItemOwner>() : nullptr;
  return owner != nullptr && owner->component == item &&
         std::find(owner->toggle_columns.begin(), owner->toggle_columns.end(), column) != owner->toggle_columns.end();
}

void Header::apply_requests(const gui::Context& ctx, std::span<const ColumnRequest> requests, bool right_to_left) {
  for (const ColumnRequest& r : requests) {
    bool changed = false;
    if (const auto* set = std::get_if<ColumnRequest::SetShown>(&r.kind)) {
      if (!header_find_key(hideable_keys, set->key)) continue;
      auto& hidden = memory.layout.hidden;
      if (header_find_key(hidden, set->key)) {
        if (set->shown) {
          std::erase_if(hidden, [&](const ColumnKey& k) { return k == set->key; });
          events.push_back({ColumnEvent::Shown{true, set->key}});
          changed = true;
        }
      } else if (!set->shown) {
        hidden.push_back(set->key);
        events.push_back({ColumnEvent::Shown{false, set->key}});
        if (sort && sort->first == set->key) events.push_back({ColumnEvent::Unsorted{}});
        changed = true;
      }
    } else if (std::holds_alternative<ColumnRequest::Reset>(r.kind)) {
      memory.layout = ColumnLayout{};
      memory.keyboard_resize.reset();
      memory.pointer_resize.reset();
      events.push_back({ColumnEvent::Reset{}});
      changed = true;
    } else if (const auto* command = std::get_if<ColumnRequest::Command>(&r.kind)) {
      if (memory.menu && memory.menu->column) {
        if (const auto e = cell_of(*memory.menu->column)) {
          if (command_applies(command->command, *e, right_to_left)) run(command->command, *e, right_to_left);
        }
      }
      changed = true;
    }
    if (changed) {
      tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
      runtime::toolkit::repaint::request(ctx);
    }
  }
}

void Header::write_back(runtime::memory::MemoryStage& stage, gui::Id collection) const {
  auto& slot = stage.slot<runtime::memory::KEPT, HeaderMemory>(collection);
  if (!(slot == memory)) slot = memory;
}

std::optional<std::size_t> Header::visible(const ColumnKey& key) const {
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (specs[i].key == key) return i;
  }
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::contract::items::header
