#pragma once
// Layout memory: what measuring found, kept per viewport so that the rest of the pass and later
// passes reuse it instead of measuring again; the undoing of tentative measuring; and the discards
// it asks when something a pass relied on turned out different.
//
// Order within a pass: a container asks `kept_serves`; if not served it brackets its measuring with
// `begin_measure`/`end_measure`, `emit`s what it found, and wraps tentative arrangements in `draft`,
// `probing` and `boundary`. Then each component's full run sits in its content scope
// (`open_content`, the body, `backstop`, `close_content`), and placement uses `read`/`record`.
// `close_pass` ends every pass.

#include <absl/functional/function_ref.h>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <tovrin_behavior/flow.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/runtime/any_box.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::frame {
struct PassFacts;
}  // namespace tovrin_ui_contract::runtime::frame

namespace tovrin_ui_contract::runtime::layout_memory {

// ---- Values found by measuring ----

// Two pairs whose meaning the emitter chooses, and the digest of the inputs read (`emit` sets it).
struct Measured {
  gui::Vec2 pair_a{};
  gui::Vec2 pair_b{};
  std::uint64_t digest = 0;
  friend bool operator==(const Measured&, const Measured&) = default;
};
// What a shrinking row decided for a child beside its width: dropped, or shrunk below its natural
// width.
struct ShrinkGiven {
  bool dropped = false;
  bool shrunk = false;
  friend bool operator==(const ShrinkGiven&, const ShrinkGiven&) = default;
};
struct Shrunk {
  Measured measured;
  ShrinkGiven given;
  friend bool operator==(const Shrunk&, const Shrunk&) = default;
};
struct Text {
  std::shared_ptr<const std::string> text;
};
// Plain, shrunk or text.
using Recorded = std::variant<Measured, Shrunk, Text>;

// ---- Contributions ----

using UndoFn = std::move_only_function<void(const gui::Context&)>;

// A side effect of a component while it is measured or run; kept with the measure so that serving
// it later applies it again.
class Contribution {
 public:
  virtual ~Contribution() = default;
  virtual void apply(const gui::Context& ctx) const = 0;
  // What the effect reports for comparing the measure with the full run; none when nothing.
  virtual std::optional<std::pair<std::uint64_t, float>> report() const = 0;
  // Restores the state as it was before `apply`; taken before `apply` runs. Empty when nothing.
  virtual UndoFn undo(const gui::Context& ctx) const = 0;
};

// ---- Measures ----

void begin_measure(const gui::Context& ctx, gui::Id id);
// Closes the measure of `id` and keeps it under `key`, of the measured thing's key type.
template <class K>
void end_measure(const gui::Context& ctx, gui::Id id, K key);

struct Call;
// Adds the calls to the leaf of the innermost measure, each unless an equal one is there.
void leaf_call(const gui::Context& ctx, gui::Id leaf, std::vector<Call> calls);

// Open measuring scopes; `calls_from` leaves trailing leaf calls out. Such a count, taken when a
// scope of the caller opens, is what the caller gives `read_input` as its first scope index.
std::size_t depth(const gui::Context& ctx);
std::size_t calls_from(const gui::Context& ctx);

// The value of an input for the code that is measuring: a replayed call's recorded value, else
// `value`, recorded (the largest per input) in the open scopes from `first_scope` inward.
float read_input(const gui::Context& ctx, gui::Id id, std::size_t first_scope, float value);

struct Transcript;
// The measure step's replay of a leaf's recorded calls: the transcript of the innermost content
// scope when it has one and the leaf was not checked yet in this run; null otherwise.
std::shared_ptr<const Transcript> check(const gui::Context& ctx, gui::Id leaf);

// While a fill is recorded or checked: whether it agrees (false: the caller reports a mismatch).
bool leaf_fill(const gui::Context& ctx, gui::Id owner, gui::Id leaf, tovrin_behavior::flow::Axis fill);
// The least size of a leaf's first fill call on one axis (0 horizontal, 1 vertical); 0 when none.
float fill_least(const gui::Context& ctx, gui::Id leaf, int axis);

// ---- Drafts, probes and boundaries ----

namespace detail {
void push_replay(const gui::Context& ctx, std::shared_ptr<const Transcript> transcript, gui::Id leaf, std::size_t call);
void pop_replay(const gui::Context& ctx);
void push_draft(const gui::Context& ctx);
void pop_draft(const gui::Context& ctx, bool keep);
void push_probe(const gui::Context& ctx);
void pop_probe(const gui::Context& ctx);
void push_boundary(const gui::Context& ctx);
void pop_boundary(const gui::Context& ctx);
void end_measure(const gui::Context& ctx, gui::Id id, AnyBox key);
// Whether a measuring run is open: what it contributes is kept with its measure.
bool measuring(const gui::Context& ctx);
// A shown pass's contribution: applied, and its report handed to the innermost content scope.
void contribute_shown(const gui::Context& ctx, const Contribution& contribution);
bool kept_serves(const gui::Context& ctx, gui::Id id, absl::FunctionRef<bool(const AnyBox&)> matches);
void kept_also_under(const gui::Context& ctx, gui::Id id, absl::FunctionRef<bool(const AnyBox&)> matches,
                     absl::FunctionRef<AnyBox()> boxed);

template <class K>
auto matcher(const K& key) {
  return [&key](const AnyBox& box) {
    const K* held = box.get<K>();
    return held != nullptr && *held == key;
  };
}

// Pops what a scoped operation pushed also when the body unwinds.
template <void (*Pop)(const gui::Context&)>
struct Popper {
  const gui::Context& ctx;
  ~Popper() { Pop(ctx); }
};
}  // namespace detail

// Runs `body` with a replay frame of the leaf's recorded call: input reads give what it read then.
template <class F>
decltype(auto) replay_call(const gui::Context& ctx, std::shared_ptr<const Transcript> transcript, gui::Id leaf,
                           std::size_t call, F&& body) {
  detail::push_replay(ctx, std::move(transcript), leaf, call);
  detail::Popper<&detail::pop_replay> pop{ctx};
  return std::forward<F>(body)();
}

// Runs `body` tentatively; `decide(result)` says whether its effects stay. Taken back, every undo
// callback runs after the borrow of the entries ended, in the order handed back.
template <class F, class D>
decltype(auto) draft(const gui::Context& ctx, F&& body, D&& decide) {
  detail::push_draft(ctx);
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    std::forward<F>(body)();
    detail::pop_draft(ctx, static_cast<bool>(decide()));
  } else {
    R out = std::forward<F>(body)();
    detail::pop_draft(ctx, static_cast<bool>(decide(std::as_const(out))));
    return out;
  }
}

// While a probe runs no kept measure is served and no found value is given.
template <class F>
decltype(auto) probing(const gui::Context& ctx, F&& body) {
  detail::push_probe(ctx);
  detail::Popper<&detail::pop_probe> pop{ctx};
  return std::forward<F>(body)();
}

// Nothing the body records reaches an enclosing measure.
template <class F>
decltype(auto) boundary(const gui::Context& ctx, F&& body) {
  detail::push_boundary(ctx);
  detail::Popper<&detail::pop_boundary> pop{ctx};
  return std::forward<F>(body)();
}

// ---- Reuse of kept measures ----

// The first pass of a frame, and a rerun that layout memory alone asked, may reuse kept measures.
bool reuse_allowed(const gui::Context& ctx);

// Serves the kept measure of `id` under `key` instead of measuring; the caller then takes its
// results from `measured`/`shrink`. Serving copies no transcript and allocates nothing once warm.
template <class K>
bool kept_serves(const gui::Context& ctx, gui::Id id, const K& key) {
  return detail::kept_serves(ctx, id, detail::matcher(key));
}

// The kept measure of `id`, measured in this pass, also holds under `key` (at most two such keys).
template <class K>
void kept_also_under(const gui::Context& ctx, gui::Id id, const K& key) {
  detail::kept_also_under(ctx, id, detail::matcher(key), [&key] { return AnyBox::of(key); });
}

// As above, keeping `kept(key)` in place of a copy of `key` (a key that owns what `key` borrows).
template <class K, class Keep>
void kept_also_under(const gui::Context& ctx, gui::Id id, const K& key, Keep&& kept) {
  detail::kept_also_under(ctx, id, detail::matcher(key), [&key, &kept] { return AnyBox::of(kept(key)); });
}

// Whether measuring emitted a value for `id` in this pass (not restored from a kept measure).
bool run_found(const gui::Context& ctx, gui::Id id);

// ---- Contributions ----

void contribute(const gui::Context& ctx, std::shared_ptr<const Contribution> contribution);
// As `contribute`, for a contribution the caller holds: a measure keeps a shared copy of it, while a
// shown pass only applies it and reports it to the content scope, and so shares nothing.
template <class C>
  requires std::derived_from<std::remove_cvref_t<C>, Contribution>
void contribute_value(const gui::Context& ctx, C&& contribution);
// Hands an undo callback to the innermost draft; with none open it is dropped unrun.
void note_undo(const gui::Context& ctx, UndoFn fn);
// Whether an undo would be kept now (measuring inside a draft): writers outside layout memory ask
// before they copy what they overwrite.
bool undo_wanted(const gui::Context& ctx);

// ---- Found values ----

void emit(const gui::Context& ctx, gui::Id id, Recorded value);
std::optional<Measured> measured(const gui::Context& ctx, gui::Id id);
std::optional<std::pair<Measured, ShrinkGiven>> shrink(const gui::Context& ctx, gui::Id id);

// ---- Placed values ----

std::optional<gui::Vec2> read(const gui::Context& ctx, gui::Id id);
void record(const gui::Context& ctx, gui::Id id, gui::Vec2 value);

// ---- Content scopes of a component's full run ----

void open_content(const gui::Context& ctx, gui::Id id, std::uint64_t pass, bool closed);
void backstop(const gui::Context& ctx, gui::Id id, gui::Vec2 value);
void close_content(const gui::Context& ctx, float tolerance, std::uint64_t frame);

// ---- Reruns ----

// Half a physical pixel in points, for the current viewport.
float tolerance(const gui::Context& ctx);
void mismatch(const gui::Context& ctx, const frame::PassFacts& facts, gui::Id id);
// A component asks for another pass; its place is logged.
void ask_discard(const gui::Context& ctx, std::source_location where = std::source_location::current());
// Whether the viewport's layout memory wants the pass of `frame` discarded.
bool discard_pending(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t frame);
// The end pass's layout-memory stage: settles the current viewport's pass and asks the toolkit for
// at most one discard per frame; a later change in the frame becomes a repaint.
void close_pass(const gui::Context& ctx);

// ---- Templates ----

template <class K>
void end_measure(const gui::Context& ctx, gui::Id id, K key) {
  detail::end_measure(ctx, id, AnyBox::of(std::move(key)));
}

template <class C>
  requires std::derived_from<std::remove_cvref_t<C>, Contribution>
void contribute_value(const gui::Context& ctx, C&& contribution) {
  if (detail::measuring(ctx)) {
    contribute(ctx, std::make_shared<const std::remove_cvref_t<C>>(std::forward<C>(contribution)));
  } else {
    detail::contribute_shown(ctx, contribution);
  }
}

}  // namespace tovrin_ui_contract::runtime::layout_memory
