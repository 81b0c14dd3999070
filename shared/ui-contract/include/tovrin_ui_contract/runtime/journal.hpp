#pragma once
// The pass journal: while a journal frame is open it records what a pass did that a later pass could
// repeat without running the component tree (notes), and the facts that decide whether such a
// repeat is still valid. This system never switches it on: `OPEN` stays 0, every hook returns after
// one test of it, and no frame is ever opened. Only the journal's own tests set the switch.

#include <fmt/format.h>
#include <gui/context.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"
#include "tovrin_ui_contract/runtime/journal_shift.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::inputs {
enum class Kind : std::uint8_t;
}  // namespace tovrin_ui_contract::runtime::inputs

namespace tovrin_ui_contract::runtime::journal {

// The process-wide switch: the journal is on when it is not 0.
inline std::atomic<std::uint32_t> OPEN{0};

using shift::Offset;

// A journal note: one operation of a pass with its value, to be repeated in a later pass.
class Noted {
 public:
  virtual ~Noted() = default;
  // Repeats the operation in the current pass, with the value moved by the shift.
  virtual void call(const gui::Context& ctx, const Offset& shift) const = 0;
  virtual std::shared_ptr<const Noted> shifted(const Offset& shift) const = 0;
  // The note's own type, for type tests.
  virtual type_id::TypeId note_type() const = 0;
  // The same note type with an equal value.
  virtual bool same(const Noted& other) const = 0;
  // The callback's name, then the value's debug text in parentheses.
  virtual void describe(std::string& out) const = 0;

  // The note as a `N`, or null when it is another note type.
  template <class N>
  const N* as_any() const {
    return note_type() == type_id::of<N>() ? static_cast<const N*>(this) : nullptr;
  }
};
using Entry = std::shared_ptr<const Noted>;

namespace detail {
template <auto F>
consteval std::string_view callback_name() {
  std::string_view f = __PRETTY_FUNCTION__;
  const auto start = f.find("F = ") + 4;
  const auto end = f.find_first_of(";]", start);
  return f.substr(start, end - start);
}
}  // namespace detail

// The one kind of note: a value and the stateless operation `F(ctx, value)` it repeats; each
// (value type, operation) pair is its own note type.
template <class V, auto F>
class Note final : public Noted {
 public:
  explicit Note(V value) : value_(std::move(value)) {}

  const V& value() const { return value_; }

  void call(const gui::Context& ctx, const Offset& shift) const override {
    if (shift.is_identity()) {
      F(ctx, value_);
    } else {
      F(ctx, shift::shifted(value_, shift));
    }
  }
  std::shared_ptr<const Noted> shifted(const Offset& shift) const override {
    return std::make_shared<const Note>(shift::shifted(value_, shift));
  }
  type_id::TypeId note_type() const override { return type_id::of<Note>(); }
  bool same(const Noted& other) const override {
    const Note* o = other.as_any<Note>();
    return o != nullptr && o->value_ == value_;
  }
  void describe(std::string& out) const override {
    out += detail::callback_name<F>();
    out += '(';
    if constexpr (fmt::is_formattable<V>::value) {
      fmt::format_to(std::back_inserter(out), "{}", value_);
    } else {
      out += "…";
    }
    out += ')';
  }

 private:
  V value_;
};

struct Facts {
  std::optional<double> wake{};  // the earliest wake time noted, pass clock seconds
  std::vector<gui::Id> owners{};
  std::vector<gui::Id> node_owners{};
  std::vector<gui::Id> layout_keeps{};
  std::vector<gui::Id> instances{};
  std::vector<std::tuple<gui::LayerId, gui::Id, std::uint8_t>> overlays{};
  std::vector<gui::Id> layers{};
  std::vector<reads::BindKey> reads{};  // a set: each key once, in noting order
};

// One journal frame.
struct Open {
  Facts facts{};
  std::uint16_t inputs = 0;  // bit n: input kind n was consumed
  bool unsettled = false;
  bool blocked = false;
  bool discarded = false;
  std::size_t start = 0;  // where this frame's notes begin in `entries`
  bool skip_places = false;
};

struct Recorder {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::ReplayRecorder;
  std::vector<Entry> entries{};
  std::vector<Open> opens{};  // innermost last
  bool stopped = false;
};

inline bool on() { return OPEN.load(std::memory_order_relaxed) != 0; }

namespace detail {
bool recording(const gui::Context& ctx);
bool journaling(const gui::Context& ctx);
void note_input(const gui::Context& ctx, inputs::Kind kind);
void note_discard(const gui::Context& ctx);
void note_unsettled(const gui::Context& ctx);
void block(const gui::Context& ctx);
void note_node_owner(const gui::Context& ctx, gui::Id widget);
void note_layout_keep(const gui::Context& ctx, gui::Id widget);
void note_owner(const gui::Context& ctx, gui::Id widget);
void note_instance(const gui::Context& ctx, gui::Id widget);
void note_layer(const gui::Context& ctx, gui::Id widget);
void note_overlay(const gui::Context& ctx, gui::LayerId layer, gui::Id widget, std::uint8_t code);
void note_wake(const gui::Context& ctx, double time);
void note_read(const gui::Context& ctx, const reads::BindKey& key);
}  // namespace detail

// Whether a journal frame is open.
inline bool recording(const gui::Context& ctx) { return on() && detail::recording(ctx); }
// Whether notes are journalled now: switch on, a frame open, no measuring run, not stopped.
// Callers make their note only after this answered true.
inline bool journaling(const gui::Context& ctx) { return on() && detail::journaling(ctx); }

void journal(const gui::Context& ctx, Entry note);
// Appends the note unless an equal one was journalled since the innermost frame opened.
void journal_distinct(const gui::Context& ctx, Entry note);

// Hooks on the innermost open frame: nothing happens with the switch off, without a running pass of
// the context on this thread, or without an open frame.
inline void note_input(const gui::Context& ctx, inputs::Kind kind) {
  if (on()) [[unlikely]] detail::note_input(ctx, kind);
}
inline void note_discard(const gui::Context& ctx) {
  if (on()) [[unlikely]] detail::note_discard(ctx);
}
inline void note_unsettled(const gui::Context& ctx) {
  if (on()) [[unlikely]] detail::note_unsettled(ctx);
}
inline void block(const gui::Context& ctx) {
  if (on()) [[unlikely]] detail::block(ctx);
}
inline void note_node_owner(const gui::Context& ctx, gui::Id widget) {
  if (on()) [[unlikely]] detail::note_node_owner(ctx, widget);
}
inline void note_layout_keep(const gui::Context& ctx, gui::Id widget) {
  if (on()) [[unlikely]] detail::note_layout_keep(ctx, widget);
}
inline void note_owner(const gui::Context& ctx, gui::Id widget) {
  if (on()) [[unlikely]] detail::note_owner(ctx, widget);
}
inline void note_instance(const gui::Context& ctx, gui::Id widget) {
  if (on()) [[unlikely]] detail::note_instance(ctx, widget);
}
inline void note_layer(const gui::Context& ctx, gui::Id widget) {
  if (on()) [[unlikely]] detail::note_layer(ctx, widget);
}
inline void note_overlay(const gui::Context& ctx, gui::LayerId layer, gui::Id widget, std::uint8_t code) {
  if (on()) [[unlikely]] detail::note_overlay(ctx, layer, widget, code);
}
// Keeps the earliest wake time; a NaN time changes nothing.
inline void note_wake(const gui::Context& ctx, double time) {
  if (on()) [[unlikely]] detail::note_wake(ctx, time);
}
// Records the key among the frame's reads, except a `Place` key while the frame skips places.
inline void note_read(const gui::Context& ctx, const reads::BindKey& key) {
  if (on()) [[unlikely]] detail::note_read(ctx, key);
}

}  // namespace tovrin_ui_contract::runtime::journal
