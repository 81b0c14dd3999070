/*
 * Turns remembered values into TOML and back, and moves them between the host's remembered section
 * and widget memory. When a stage first takes a remembered slot, the stored value is loaded under
 * an id derived from the save key, and the staged entry gets a link with the saved form it had at
 * that moment. The write-back compares the value's form with that baseline and touches the section
 * only when they differ. The template bodies live here, so the types other code may use are
 * instantiated explicitly. Two small helpers for press slots and column ids close the code.
 */
#include "tovrin_ui_contract/runtime/memory/remember.hpp"

#include <gui/geometry.hpp>
#include <tovrin_behavior/columns.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_settings/remember.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "tovrin_ui_contract/runtime/env/host.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "runtime/memory/saved.hpp"

namespace tovrin_ui_contract::runtime::memory {

namespace {

using runtime::memory::open_state::OpenState;
using runtime::memory::shown_placement::Placement;
using tovrin_settings::remember::RememberedSection;
using Pair = std::pair<float, float>;

// Ids of remembered values hang under this base and not under a widget's id, so equal save keys
// reach the same slot wherever they are used.
constexpr gui::Id SAVE_KEY_BASE = gui::Id::from_hash(0x5AFE4E7B1D0C3A91ULL);
constexpr std::uint64_t SUB_WORD = 0x53554221ULL;  // separates column sub-ids from plain children

// Exactly two numbers, integers taken as floats, each finite as a 32-bit float.
std::optional<Pair> two_numbers(const toml::node& node) {
  const toml::array* array = node.as_array();
  if (array == nullptr || array->size() != 2) return std::nullopt;
  float out[2] = {};
  for (std::size_t i = 0; i < 2; ++i) {
    const toml::node& n = *array->get(i);
    double v = 0.0;
    if (const auto* f = n.as_floating_point()) {
      v = f->get();
    } else if (const auto* k = n.as_integer()) {
      v = static_cast<double>(k->get());
    } else {
      return std::nullopt;
    }
    out[i] = static_cast<float>(v);
    // Tested after the narrowing: 1e39 is a finite double but becomes infinite as a float, and is
    // refused.
    if (!std::isfinite(out[i])) return std::nullopt;
  }
  return Pair{out[0], out[1]};
}

std::optional<Placement> read_placement(const toml::node& stored) {
  Placement out;
  if (const toml::table* table = stored.as_table()) {
    for (auto [name, field] : {std::pair{"pos", &Placement::pos}, std::pair{"size", &Placement::size}}) {
      const toml::node* n = table->get(name);
      // A missing part just stays unset, while a part that is present but malformed rejects the
      // whole placement.
      if (n == nullptr) continue;
      auto pair = two_numbers(*n);
      if (!pair) return std::nullopt;
      out.*field = *pair;
    }
    // A negative size could place nothing: the placement is dropped whole.
    if (out.size && (out.size->first < 0.0F || out.size->second < 0.0F)) return std::nullopt;
    return out;
  }
  // The array shape has no names, so both parts are required in the order position, size: [[10,
  // 20], [300, 200]] is position 10, 20 and size 300, 200.
  if (const toml::array* array = stored.as_array(); array != nullptr && array->size() == 2) {
    auto pos = two_numbers(*array->get(0));
    auto size = two_numbers(*array->get(1));
    if (!pos || !size) return std::nullopt;
    if (size->first < 0.0F || size->second < 0.0F) return std::nullopt;
    return Placement{pos, size};
  }
  return std::nullopt;
}

// TOML floats for the pair; none when a coordinate is not finite, which could not be read back.
std::optional<toml::array> pair_form(const Pair& p) {
  if (!std::isfinite(p.first) || !std::isfinite(p.second)) return std::nullopt;
  return toml::array{static_cast<double>(p.first), static_cast<double>(p.second)};
}

// Looks into the box without copying; the pointer is null when the box holds another type and is
// good only as long as the box keeps its value.
template <class T>
const T* remembered_value(const gui::Boxed& value) {
  const auto* w = value.get<Wrapped<REMEMBERED, T>>();
  return w != nullptr ? &w->value : nullptr;
}

void store_form(const tovrin_host::Host& host, std::string_view save_key, const SavedForm& form) {
  // The section is read whole, changed at one key and set back whole, which carries the other keys
  // along.
  auto section = host.setting<RememberedSection>();
  std::visit(
      [&](const auto& v) {
        using F = std::decay_t<decltype(v)>;
        // A table is already a TOML node and goes in as it is; the scalar forms have to be wrapped
        // in a value node first.
        if constexpr (std::is_same_v<F, toml::table>) {
          section.set(std::string(save_key), v);
        } else {
          section.set(std::string(save_key), toml::value<F>(v));
        }
      },
      form);
  host.set_setting(section);
}

// The saved form of a kept binding's value.
std::optional<SavedForm> kept_form(bool v) { return SavedForm(v); }
// Widened because the saved form has a single integer type of 64 bits; reading checks the range on
// the way back.
std::optional<SavedForm> kept_form(std::int32_t v) { return SavedForm(static_cast<std::int64_t>(v)); }
std::optional<SavedForm> kept_form(std::int64_t v) { return SavedForm(v); }
std::optional<SavedForm> kept_form(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return SavedForm(v);
}
std::optional<SavedForm> kept_form(float v) { return kept_form(static_cast<double>(v)); }
std::optional<SavedForm> kept_form(const std::string& v) { return SavedForm(v); }

// A stored value read as a kept binding's value; none when the section holds another type.
template <class V>
std::optional<V> read_kept(const toml::node& stored) {
  // Must come before the integral branch, as bool counts as an integral type too and would
  // otherwise be read from a TOML integer.
  if constexpr (std::is_same_v<V, bool>) {
    if (const auto* b = stored.as_boolean()) return b->get();
  } else if constexpr (std::is_integral_v<V>) {
    if (const auto* i = stored.as_integer()) {
      const std::int64_t v = i->get();
      // An integer that does not fit is refused, not cut: 3000000000 reads as nothing for a 32-bit
      // binding.
      if (v >= std::numeric_limits<V>::min() && v <= std::numeric_limits<V>::max()) return static_cast<V>(v);
    }
  } else if constexpr (std::is_floating_point_v<V>) {
    double v = 0.0;
    if (const auto* f = stored.as_floating_point()) {
      v = f->get();
    } else if (const auto* i = stored.as_integer()) {
      // A whole number written without a decimal point, such as 2, is accepted as 2.0.
      v = static_cast<double>(i->get());
    } else {
      return std::nullopt;
    }
    // Tested in the target type, so a double too large for a float binding reads as nothing.
    if (std::isfinite(static_cast<V>(v))) return static_cast<V>(v);
  } else {
    if (const auto* t = stored.as_string()) return t->get();
  }
  return std::nullopt;
}

template <class V>
using Kept = KeptValue<V>;

}  // namespace

// ---- Saved forms ----

template <>
std::optional<SavedForm> saved_form<OpenState>(const gui::Boxed& value) {
  const OpenState* state = remembered_value<OpenState>(value);
  // Having no form here is what lets the write-back remove the key of a state that returned to
  // undecided.
  if (state == nullptr || *state == OpenState::undecided()) return std::nullopt;
  return SavedForm(*state == OpenState::open());
}

template <>
std::optional<SavedForm> saved_form<Placement>(const gui::Boxed& value) {
  const Placement* placement = remembered_value<Placement>(value);
  if (placement == nullptr) return std::nullopt;
  toml::table table;
  for (auto [name, field] : {std::pair{"pos", &Placement::pos}, std::pair{"size", &Placement::size}}) {
    if (!(placement->*field)) continue;
    auto form = pair_form(*(placement->*field));
    // One part that is not finite withholds the whole form, so a half placement is not stored in
    // place of a full one.
    if (!form) return std::nullopt;
    table.insert(name, std::move(*form));
  }
  // A placement with neither part still has a form, the empty table; it differs from having no
  // form, which would remove the key.
  return SavedForm(std::move(table));
}

template <>
OpenState read_saved<OpenState>(const toml::node* stored) {
  if (stored == nullptr) return OpenState::undecided();
  if (const auto* flag = stored->as_boolean()) return flag->get() ? OpenState::open() : OpenState::closed();
  return OpenState::undecided();
}

template <>
Placement read_saved<Placement>(const toml::node* stored) {
  if (stored == nullptr) return {};
  return read_placement(*stored).value_or(Placement{});
}

// Every other remembered type is the kept value of a binding.
template <class T>
std::optional<SavedForm> saved_form(const gui::Boxed& value) {
  const T* kept = remembered_value<T>(value);
  // A null pointer means that nothing is kept, which has no saved form.
  if (kept == nullptr || !kept->value) return std::nullopt;
  return kept_form(*kept->value);
}

template <class T>
T read_saved(const toml::node* stored) {
  using V = typename std::decay_t<decltype(*T{}.value)>;
  T out;
  if (stored == nullptr) return out;
  // When the stored type does not match, the pointer stays null, the same result as for a missing
  // key.
  if (auto v = read_kept<V>(*stored)) out.value = std::make_shared<const V>(std::move(*v));
  return out;
}

template <class T>
void store_saved(const gui::Boxed& value, const tovrin_host::Host& host, std::string_view save_key) {
  auto form = saved_form<T>(value);
  if (!form) return;
  store_form(host, save_key, *form);
}

// Instantiated here because the header only declares these as extern templates.
template void store_saved<OpenState>(const gui::Boxed&, const tovrin_host::Host&, std::string_view);
template void store_saved<Placement>(const gui::Boxed&, const tovrin_host::Host&, std::string_view);

void write_back_saved(const Persist& persist, const gui::Boxed& value) {
  // A link without a host or without its functions cannot be written, so the section stays as it
  // is.
  if (!persist.host || persist.saved_form == nullptr || persist.store_saved == nullptr) return;
  const std::optional<SavedForm> current = persist.saved_form(value);
  if (current) {
    // With baseline true, a value that is true again writes nothing and one that is now false is
    // stored. Without a baseline, a value that has gained a form is stored too.
    if (!persist.baseline || *current != *persist.baseline) persist.store_saved(value, *persist.host, persist.key.text());
    return;
  }
  // No form at the start and none now: there is nothing to remove.
  if (!persist.baseline) return;
  // The value lost its saved form: its key leaves the section; an absent key rewrites nothing.
  auto section = persist.host->setting<RememberedSection>();
  auto it = section.values.find(persist.key.text());
  if (it == section.values.end()) return;
  section.values.erase(it);
  persist.host->set_setting(section);
}

// ---- Loading and taking ----

gui::Id memory_id(std::string_view save_key) { return SAVE_KEY_BASE.with(save_key); }

template <class T>
void load_saved(const gui::Context& ctx, std::string_view save_key) {
  using W = Wrapped<REMEMBERED, T>;
  const gui::Id id = memory_id(save_key);
  // A value already in memory wins over the section, so the section is read on first use and does
  // not overwrite later changes.
  if (toolkit::memory::contains(ctx, toolkit::memory::key_of<W>(id))) return;
  const auto host = env::host_of(ctx);
  // Without a host nothing is put in memory.
  if (!host) return;
  const auto section = host->setting<RememberedSection>();
  // Put even when the key is missing from the section, in which case the type's default is stored.
  toolkit::memory::put(ctx, id, W{read_saved<T>(section.get(save_key))});
  // The slot is recorded with its own id as owner, not with that of the widget that asked for it.
  detail::record_slot(ctx, SlotKey::of<REMEMBERED, T>(id), id, &remove_slot<REMEMBERED, T>);
}

template <class T>
T& remembered_slot(MemoryStage& stage, const SaveKey& save_key) {
  const gui::Id id = memory_id(save_key.text());
  // Loading and linking happen once per stage; a second call must not replace the baseline with a
  // value that the run has already changed.
  if (stage.staged(SlotKey::of<REMEMBERED, T>(id)) == nullptr) {
    // Has to run before the entry is made, so that the entry can take the loaded value.
    load_saved<T>(stage.context(), save_key.text());
    Entry& e = stage.entry(SlotKey::of<REMEMBERED, T>(id), &slot::create<REMEMBERED, T>);
    // A read-only stage discards its entries at write-back, so it needs no link to the host.
    if (!stage.read_only()) {
      if (auto host = env::host_of(stage.context())) {
        // The baseline is taken before the caller receives the reference, and therefore shows the
        // value as it was before any change by this run.
        e.persist = std::make_unique<Persist>(
            Persist{save_key, saved_form<T>(e.value), std::move(host), &saved_form<T>, &store_saved<T>});
      }
    }
  }
  return stage.slot<REMEMBERED, T>(id);
}

template void load_saved<OpenState>(const gui::Context&, std::string_view);
template void load_saved<Placement>(const gui::Context&, std::string_view);
template OpenState& remembered_slot<OpenState>(MemoryStage&, const SaveKey&);
template Placement& remembered_slot<Placement>(MemoryStage&, const SaveKey&);
template void load_saved<Kept<bool>>(const gui::Context&, std::string_view);
template void load_saved<Kept<std::int32_t>>(const gui::Context&, std::string_view);
template void load_saved<Kept<std::int64_t>>(const gui::Context&, std::string_view);
template void load_saved<Kept<float>>(const gui::Context&, std::string_view);
template void load_saved<Kept<double>>(const gui::Context&, std::string_view);
template void load_saved<Kept<std::string>>(const gui::Context&, std::string_view);
template Kept<bool>& remembered_slot<Kept<bool>>(MemoryStage&, const SaveKey&);
template Kept<std::int32_t>& remembered_slot<Kept<std::int32_t>>(MemoryStage&, const SaveKey&);
template Kept<std::int64_t>& remembered_slot<Kept<std::int64_t>>(MemoryStage&, const SaveKey&);
template Kept<float>& remembered_slot<Kept<float>>(MemoryStage&, const SaveKey&);
template Kept<double>& remembered_slot<Kept<double>>(MemoryStage&, const SaveKey&);
template Kept<std::string>& remembered_slot<Kept<std::string>>(MemoryStage&, const SaveKey&);

// ---- Press slots and column sub-ids ----

bool press_ended(const gui::Boxed& value) {
  const auto* press = value.get<Wrapped<PRESS, std::optional<gui::Pos2>>>();
  // True only for a press slot whose position is empty; a box of another type is not an ended
  // press.
  return press != nullptr && !press->value.has_value();
}

gui::Id sub(gui::Id parent, const tovrin_behavior::columns::ColumnKey& key) {
  const gui::Id base = parent.with(SUB_WORD);
  // The 0 or 1 before the last part keeps indexed and named columns on separate paths: index 3
  // becomes parent, SUB_WORD, 0, 3, and the name "size" becomes parent, SUB_WORD, 1, "size".
  if (key.is_index()) return base.with(std::uint64_t{0}).with(std::uint64_t{key.as_index()});
  return base.with(std::uint64_t{1}).with(key.name());
}

}  // namespace tovrin_ui_contract::runtime::memory
