#pragma once
// Values and bindings: where a component's shown value comes from (a binding to the host's data, or
// a value the framework keeps for it), the records the value step keeps in widget memory, validity
// checks and their memo keys, and the entries of choice lists.

#include <gui/id.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/value.hpp>

#include "tovrin_ui_contract/contract/memo.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::contract::values {

using tovrin_behavior::value::Applied;
using tovrin_behavior::value::CancelReason;
using tovrin_behavior::value::EditEvent;
using tovrin_behavior::value::GestureId;
using tovrin_behavior::value::Shared;
using Message = runtime::env::label::Message;

// The environment's bytes that reach the value flags: the selected byte (nonzero: reported as the
// selected state), and the lock byte (nonzero: edits are refused and the state reads read-only).
// They cascade through every scope.
inline bool selected_flag(const runtime::env::Scoped& s) { return s.cascade_bytes[2] != 0; }
inline bool locked(const runtime::env::Scoped& s) { return s.cascade_bytes[1] != 0; }

// The value type of components that show no value: every comparison equal, every binding absent.
struct NoValue {
  friend constexpr bool operator==(NoValue, NoValue) = default;
};

// A possibly mixed value: none when several differing values are bound (as `EditEvent::apply_mixed`
// reads it).
template <class V>
using Mixed = std::optional<V>;

template <class V>
using Validity = tovrin_behavior::value::Validity<V, Message>;

// A check with the word that stands for it in memo keys.
template <class V>
struct CheckFn {
  std::function<Validity<V>(const V&)> check;
  std::uint64_t key = 0;
};

template <class V>
struct BindCheck {
  std::shared_ptr<const CheckFn<V>> fn{};

  Validity<V> validity(const V& v) const {
    if (fn && fn->check) return fn->check(v);
    return Validity<V>{typename Validity<V>::Valid{}};
  }
};

// Checkers whose results are memoised: the verdict, and everything that decides it.
template <class V>
class Checker {
 public:
  virtual ~Checker() = default;
  virtual Validity<V> validity(const V& v) const = 0;
  virtual void key(memo::MemoKey& k) const = 0;
};

// A check paired with the inputs it reads.
template <class V>
class WithInputs final : public Checker<V> {
 public:
  using Inputs = std::variant<double, std::optional<double>>;
  WithInputs(BindCheck<V> check, Inputs inputs) : check_(std::move(check)), inputs_(inputs) {}

  Validity<V> validity(const V& v) const override { return check_.validity(v); }
  void key(memo::MemoKey& k) const override {
    if (check_.fn) {
      k.push(1);
      k.push64(check_.fn->key);
    } else {
      k.push(0);
    }
    const double d = std::holds_alternative<double>(inputs_)
                         ? std::get<double>(inputs_)
                         : std::get<std::optional<double>>(inputs_).value_or(std::numeric_limits<double>::quiet_NaN());
    k.push64(std::bit_cast<std::uint64_t>(d));
  }

 private:
  BindCheck<V> check_;
  Inputs inputs_;
};

// A keeper gives a kept binding its value; null when it has none.
template <class V>
using Keeper = std::function<std::shared_ptr<const V>(runtime::memory::MemoryStage&, gui::Id)>;

// The forms of a binding, in the order their numbers name them.
namespace bind {
// 0: a possibly mixed value of the host, read only.
template <class V>
struct View {
  const Mixed<V>* value = nullptr;
};
// 1: a plain value of the host.
template <class V>
struct Value {
  V* value = nullptr;
};
// 2: a possibly mixed value of the host.
template <class V>
struct MixedValue {
  Mixed<V>* value = nullptr;
};
// 3 and 4: host data with a revision counter and two words that name the data.
template <class V>
struct Counted {
  V* value = nullptr;
  std::uint64_t* revision = nullptr;
  std::array<std::uint64_t, 2> ident{};
};
template <class V>
struct CountedMixed {
  Mixed<V>* value = nullptr;
  std::uint64_t* revision = nullptr;
  std::array<std::uint64_t, 2> ident{};
};
// 5: the framework keeps the value.
struct Kept {};
// Form 0 of an owned binding: the component holds the value itself.
template <class V>
struct Held {
  Mixed<V> value{};
};
}  // namespace bind

// A binding's value as `get` reads it.
template <class V>
struct Got {
  enum class Kind : std::uint8_t { Nothing, Mixed, One };
  Kind kind = Kind::Nothing;
  std::optional<V> value{};
};

// The borrowed view of a binding; the source's index is the form's number.
template <class V>
struct BindMut {
  using Source = std::variant<bind::View<V>, bind::Value<V>, bind::MixedValue<V>, bind::Counted<V>,
                              bind::CountedMixed<V>, bind::Kept>;
  Source source{};
  const Keeper<V>* keeper = nullptr;
  std::shared_ptr<const V> default_value{};
  const BindCheck<V>* check = nullptr;
  const runtime::memory::SaveKey* save_key = nullptr;
  bool commit_only = false;

  bool is_kept() const { return std::holds_alternative<bind::Kept>(source); }
  // A read-only view of the host's value.
  bool is_view() const { return std::holds_alternative<bind::View<V>>(source); }
  // Host data with a revision counter.
  bool is_counted() const {
    return std::holds_alternative<bind::Counted<V>>(source) || std::holds_alternative<bind::CountedMixed<V>>(source);
  }

  // The bound value in place: null for kept values and for a mixed source holding a mix.
  const V* peek() const {
    return std::visit(
        [](const auto& s) -> const V* {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, bind::Kept>) {
            return nullptr;
          } else if constexpr (std::is_same_v<S, bind::Value<V>> || std::is_same_v<S, bind::Counted<V>>) {
            return s.value;
          } else {
            return s.value != nullptr && s.value->has_value() ? &**s.value : nullptr;
          }
        },
        source);
  }
  // A possibly mixed source that holds several values.
  bool is_mixed() const { return !is_kept() && peek() == nullptr; }

  Got<V> get() const {
    if (is_kept()) return {};
    if (const V* v = peek()) return {Got<V>::Kind::One, *v};
    return {Got<V>::Kind::Mixed, std::nullopt};
  }

  bool shown_matches(const V& shown) const {
    const V* v = peek();
    return v != nullptr && *v == shown;
  }
  // The revision and the name of counted host data holding one value; none for other forms.
  std::optional<std::pair<std::uint64_t, std::array<std::uint64_t, 2>>> counted_at() const {
    if (const auto* c = std::get_if<bind::Counted<V>>(&source); c != nullptr && c->value != nullptr && c->revision != nullptr)
      return std::pair{*c->revision, c->ident};
    return std::nullopt;
  }

  // Applies an edit to the bound data; counted forms count each change.
  Applied apply(const EditEvent<V>& e) {
    return std::visit(
        [&](auto& s) -> Applied {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, bind::Kept> || std::is_same_v<S, bind::View<V>>) {
            return Applied::Unchanged;
          } else {
            if (s.value == nullptr) return Applied::Unchanged;
            Applied a;
            if constexpr (std::is_same_v<S, bind::Value<V>> || std::is_same_v<S, bind::Counted<V>>) {
              a = e.apply(*s.value);
            } else {
              a = e.apply_mixed(*s.value);
            }
            if constexpr (std::is_same_v<S, bind::Counted<V>> || std::is_same_v<S, bind::CountedMixed<V>>) {
              if (a != Applied::Unchanged && s.revision != nullptr) ++*s.revision;
            }
            return a;
          }
        },
        source);
  }

  // An edit from outside a component run: kept values are replaced in their slot.
  Applied write(const EditEvent<V>& e, runtime::memory::MemoryStage& stage, gui::Id id) {
    if (!is_kept()) return apply(e);
    auto& slot = kept_slot(stage, id);
    V now = slot.value ? *slot.value : (default_value ? *default_value : V{});
    const Applied a = e.apply(now);
    if (a != Applied::Unchanged || !slot.value) slot.value = std::make_shared<const V>(std::move(now));
    return a;
  }

  // The value of a kept binding: its keeper's, else the kept slot's, else the default.
  std::shared_ptr<const V> kept(runtime::memory::MemoryStage& stage, gui::Id id) const {
    if (keeper != nullptr && *keeper) {
      if (auto v = (*keeper)(stage, id)) return v;
    }
    if (keeper == nullptr || !*keeper) {
      if (const auto& v = kept_slot(stage, id).value) return v;
    }
    return default_value;
  }

  // The identity of the bound data, for finding earlier reads of it in the pass; a value the
  // component holds itself (form 0) has none.
  std::optional<runtime::reads::BindKey> bind_key(gui::Id id) const {
    namespace key = runtime::reads::key;
    return std::visit(
        [&](const auto& s) -> std::optional<runtime::reads::BindKey> {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, bind::View<V>>) {
            return std::nullopt;
          } else if constexpr (std::is_same_v<S, bind::Value<V>>) {
            return key::Place{reinterpret_cast<std::uintptr_t>(s.value), runtime::type_id::of<V>()};
          } else if constexpr (std::is_same_v<S, bind::MixedValue<V>>) {
            return key::Place{reinterpret_cast<std::uintptr_t>(s.value), runtime::type_id::of<Mixed<V>>()};
          } else if constexpr (std::is_same_v<S, bind::Counted<V>>) {
            return key::Tracked{s.ident[0], s.ident[1], 0, runtime::type_id::of<V>()};
          } else if constexpr (std::is_same_v<S, bind::CountedMixed<V>>) {
            return key::Tracked{s.ident[0], s.ident[1], 0, runtime::type_id::of<Mixed<V>>()};
          } else if (save_key != nullptr) {
            return key::Kept{runtime::memory::memory_id(save_key->text())};
          } else {
            return key::Record{id};
          }
        },
        source);
  }
  // Notes that `reader` read the bound data outside a run, so that a later change in the pass is
  // seen; a value the component holds notes nothing.
  void note_read(const gui::Context& ctx, gui::Id reader, bool measuring) const {
    if (const auto key = bind_key(reader)) runtime::reads::note(ctx, *key, reader, measuring, {});
  }
  // Where a kept value lives: under its save key's id when it has one.
  gui::Id kept_id(gui::Id id) const { return save_key != nullptr ? runtime::memory::memory_id(save_key->text()) : id; }
  // The slot of a kept value: remembered in the host's section under its save key when its type
  // can be, else kept while the component is shown.
  runtime::memory::KeptValue<V>& kept_slot(runtime::memory::MemoryStage& stage, gui::Id id) const {
    if constexpr (runtime::memory::Rememberable<V>) {
      if (save_key != nullptr) return runtime::memory::remembered_slot<runtime::memory::KeptValue<V>>(stage, *save_key);
    }
    return stage.template slot<runtime::memory::KEPT, runtime::memory::KeptValue<V>>(kept_id(id));
  }
};

// The owned binding a component keeps among its props.
template <class V>
struct Bind {
  using Source = std::variant<bind::Held<V>, bind::Value<V>, bind::MixedValue<V>, bind::Counted<V>,
                              bind::CountedMixed<V>, bind::Kept>;
  Source source{};
  std::shared_ptr<const V> default_value{};
  BindCheck<V> check{};
  std::shared_ptr<const Keeper<V>> keeper{};
  std::optional<runtime::memory::SaveKey> save_key{};
  bool commit_only = false;

  static Bind value(V& v) { return Bind{bind::Value<V>{&v}}; }
  // Host data whose every change, the host's own too, counts up `revision`; `ident` names the
  // data apart from any other (a value at the same place later has another).
  static Bind counted(V& v, std::uint64_t& revision, std::array<std::uint64_t, 2> ident) {
    return Bind{bind::Counted<V>{&v, &revision, ident}};
  }
  static Bind mixed(Mixed<V>& v) { return Bind{bind::MixedValue<V>{&v}}; }
  static Bind held(V v) { return Bind{bind::Held<V>{std::move(v)}}; }
  static Bind kept_value() { return Bind{bind::Kept{}}; }

  BindMut<V> binding() const {
    BindMut<V> m;
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, bind::Held<V>>) {
            m.source = bind::View<V>{&s.value};
          } else {
            m.source = s;
          }
        },
        source);
    m.keeper = keeper.get();
    m.default_value = default_value;
    m.check = &check;
    m.save_key = save_key ? &*save_key : nullptr;
    m.commit_only = commit_only;
    return m;
  }

  // The identity of the bound data; a value the component holds has none.
  std::optional<runtime::reads::BindKey> bind_key(gui::Id id) const { return binding().bind_key(id); }
};

// The value a component showed, kept between passes; an unchanged value keeps its pointer. When
// it was read from counted host data, the revision and name it was read at: while they hold, the
// host still holds this value.
template <class V>
struct Shown {
  std::shared_ptr<const V> value{};
  std::optional<std::pair<std::uint64_t, std::array<std::uint64_t, 2>>> counted{};
};

// An edit gesture in progress, as the value step reads and resets it.
template <class V>
struct Gesture {
  enum class State : std::uint8_t { None, Single, Mixed };
  State state = State::None;
  GestureId id = 0;
  std::uint64_t cancel_mark = 0;
  std::optional<V> start{};
  std::optional<V> proposed{};
  std::optional<V> recorded{};
  std::optional<V> expected{};
  std::optional<V> host_seen{};
  bool held = false;

  // After a cancel: no gesture, nothing proposed, new gestures held off until the gate clears it.
  void reset() {
    state = State::None;
    start.reset();
    proposed.reset();
    recorded.reset();
    expected.reset();
    host_seen.reset();
    held = true;
  }
};

// The gesture slot's id.
inline gui::Id gesture_id(gui::Id component) { return component.with(std::string_view("gesture")); }

// The value step's result.
template <class V>
struct ValueStep {
  std::optional<EditEvent<V>> edit{};
  std::shared_ptr<const V> shown{};
  bool mixed = false;
};

// One entry of a choice list: kind 4 is an item, kind 2 carries a text.
template <class V>
struct Item {
  runtime::env::label::Label label{};
  std::array<std::optional<runtime::env::label::Label>, 3> more{};
  V value{};
  std::optional<std::uint64_t> decoration{};
  // The icon or glyph shown before the label (on a picker's face while the item is current).
  std::optional<primitives::icon::IconSpec> lead{};
  bool enabled = true;
  bool flag = false;
  bool stop = true;
};

template <class V>
struct Entry {
  enum class Kind : std::uint8_t { First, Second, Text, Fourth, Item, Sixth };
  Kind kind = Kind::First;
  std::shared_ptr<const std::string> text{};
  std::unique_ptr<Item<V>> item{};

  static Entry make(std::string label, V value) {
    Entry e;
    e.kind = Kind::Item;
    e.item = std::make_unique<Item<V>>();
    e.item->label = runtime::env::label::Label::shared(std::make_shared<const std::string>(std::move(label)));
    e.item->value = std::move(value);
    return e;
  }
};

// The entries that keyboard stepping stops at, in order: enabled items that stop.
template <class V>
std::vector<std::size_t> step_stops(std::span<const Entry<V>> entries) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry<V>& e = entries[i];
    if (e.kind == Entry<V>::Kind::Item && e.item && e.item->enabled && e.item->stop) out.push_back(i);
  }
  return out;
}

}  // namespace tovrin_ui_contract::contract::values
