#pragma once
// The pass state: one record per toolkit context holding every pass-wide part of the runtime and
// its per-viewport stores. Parts are named by type; each type says where it lives with
// `static constexpr pass_state::Slot PASS_SLOT`, so this header names no store type.
//
// The record rests in the context's parked slot (a service) between passes, sits in this thread's
// held list while a pass of the context runs, and is marked for the length of a component-tree run.
// It is made for one UI thread: the first hold records the thread and any other thread that reaches
// for it stops the program.

#include <gui/context.hpp>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tovrin_ui_contract::runtime::pass_state {

// The stores in the order a pass state destroys them: 40 pass-wide parts, then 22 per-viewport
// stores (`frame::PerViewport` of the named element type).
enum class Slot : std::uint8_t {
  FrameState,           // runtime::frame::FrameState
  MemoryRegistry,       // runtime::memory::Registry
  OverlayCloses,        // runtime::overlay::Closes
  AccessScopeStack,     // runtime::access::scope::Stack
  RootTokenCache,       // tovrin_ui_contract::runtime::theme::tokens::RootTokenCache
  StyleCache,           // style::cache::StyleCache
  GroupCache,           // style::cx::GroupCache
  Reveals,              // contract::steps::scroll_owner::Reveals
  ScrollMoves,          // contract::steps::scroll_owner::ScrollMoves
  EditorRecords,        // contract::steps::report::EditorRecords
  ScrollJumps,          // contract::body::scroll::Jumps
  ShrinkReports,        // layout::body::ShrinkReports
  LeastReports,         // layout::body::LeastReports
  RowShortfalls,        // layout::body::RowShortfalls
  BarRules,             // contract::run::BarRules
  SurfaceFrames,        // style::surface_shapes::Frames
  FillCounts,           // layout::body::FillCounts
  ViewFills,            // layout::body::ViewFills
  HeldWidths,           // layout::body::HeldWidths
  FirstLines,           // layout::body::FirstLines
  RowLines,             // layout::body::RowLines
  WrapRows,             // layout::body::WrapRows
  FlowStarts,           // layout::body::FlowStarts
  Brackets,             // layout::body::Brackets
  Cursors,              // layout::body::Cursors
  FooterSlots,          // tovrin_ui_contract::contract::run::footer_slot::Slots
  ColumnGroups,         // layout::column_group::Open
  Popups,               // contract::overlay::popups::Popups
  AccessReported,       // runtime::toolkit::access::Reported
  WindowsShared,        // runtime::windows::Shared
  DragBoard,            // runtime::drag::Board
  CommandBoard,         // runtime::commands::board::Board
  InspectLog,           // runtime::inspect::Log
  ReplayRecorder,       // tovrin_ui_contract::runtime::journal::Recorder
  InstalledPen,         // runtime::pen::InstalledPen
  InstalledClipboard,   // runtime::toolkit::clipboard::Installed
  Measuring,            // runtime::measure::Measuring
  TooltipGrace,         // contract::tooltip::Grace
  EditGestures,         // runtime::edit::Gestures
  CancelAll,            // runtime::edit::CancelAll
  FocusStates,          // runtime::focus::State
  WheelStates,          // runtime::wheel::State
  CursorStates,         // runtime::cursor::State
  LayoutMemoryEntries,  // runtime::layout_memory::Entries
  LazyStores,           // runtime::lazy::Store
  SensingArenas,        // tovrin_ui_contract::runtime::sensing::Arenas
  ViewportEnvs,         // runtime::env::ViewportEnvs
  PointerMemory,        // runtime::pointer::Memory
  PointerShapes,        // runtime::pointer::Shapes
  OverlayPersist,       // runtime::overlay::Persist
  LiveAnnounced,        // runtime::access::live::Announced
  MotionWanted,         // runtime::motion::Wanted
  DragTargets,          // runtime::drag::Targets
  KeyStages,            // runtime::keys::Stage
  WindowRecords,        // runtime::windows::Record
  RawInputStates,       // runtime::toolkit::input::RawState
  PassReads,            // Stamped of runtime::reads::Reads
  PassRuns,             // Stamped of runtime::reads::Runs
  IdPasses,             // Stamped of contract::steps::id::IdPass
  PassPointers,         // Stamped of a shared runtime::pointer::PassPointer
  OverlayPasses,        // Stamped of runtime::overlay::Pass
  EdgeSteps,            // Stamped of contract::reorder::EdgeStepTaken
};

inline constexpr std::size_t SLOT_COUNT = static_cast<std::size_t>(Slot::EdgeSteps) + 1;
inline constexpr std::size_t PASS_WIDE_COUNT = static_cast<std::size_t>(Slot::CancelAll) + 1;
static_assert(PASS_WIDE_COUNT == 40 && SLOT_COUNT - PASS_WIDE_COUNT == 22);

std::string_view slot_name(Slot slot);

// Where a type lives in the pass state; specialised for wrappers such as `frame::PerViewport`.
template <class T>
struct SlotOf {};
template <class T>
  requires requires {
    { T::PASS_SLOT } -> std::convertible_to<Slot>;
  }
struct SlotOf<T> {
  static constexpr Slot value = T::PASS_SLOT;
};

template <class T>
concept Part = requires { SlotOf<T>::value; };

namespace detail {
template <class T>
void destroy(void* p) noexcept {
  delete static_cast<T*>(p);
}
// The destroy function doubles as the stored type's tag.
using Destroy = void (*)(void*) noexcept;
[[noreturn]] void fatal_borrowed_twice(Slot slot);
[[noreturn]] void fatal_other_type(Slot slot);
[[noreturn]] void fatal_visited();
}  // namespace detail

class PassState {
 public:
  PassState() = default;
  PassState(const PassState&) = delete;
  PassState& operator=(const PassState&) = delete;
  // Destroys the stores in slot order.
  ~PassState();

  // Borrows part T exclusively for `f`, making it with T's default on first use. A second borrow
  // of the same part while the first lasts stops the program; different parts nest freely.
  template <Part T, class F>
  decltype(auto) with(F&& f) {
    static_assert(std::is_nothrow_invocable_v<F&, T&>, "a pass-state closure must be noexcept");
    constexpr auto index = static_cast<std::size_t>(SlotOf<T>::value);
    Store& s = stores_[index];
    if (s.value == nullptr) [[unlikely]] {
      s.value = new T();
      s.destroy = &detail::destroy<T>;
    } else if (s.destroy != &detail::destroy<T>) [[unlikely]] {
      detail::fatal_other_type(SlotOf<T>::value);
    }
    if (s.borrowed) [[unlikely]] detail::fatal_borrowed_twice(SlotOf<T>::value);
    s.borrowed = true;
    struct Unborrow {
      bool& flag;
      ~Unborrow() { flag = false; }
    } unborrow{s.borrowed};
    return f(*static_cast<T*>(s.value));
  }

  // Whether the store of a slot has been made.
  bool has(Slot slot) const { return stores_[static_cast<std::size_t>(slot)].value != nullptr; }

 private:
  struct Store {
    void* value = nullptr;
    detail::Destroy destroy = nullptr;
    bool borrowed = false;
  };
  std::array<Store, SLOT_COUNT> stores_{};
};

// The value of a context's parked slot (a service): the pass state between passes, and the UI
// thread that took it first.
struct Parked;

namespace detail {
// The pair marked by the running component tree; null outside one. The hot path is one compare.
extern constinit thread_local const void* MARKED_CONTEXT;
extern constinit thread_local PassState* MARKED_STATE;

// This thread's held state of the context, with the held list borrowed for reading meanwhile.
class HeldRead {
 public:
  explicit HeldRead(const gui::Context& ctx) noexcept;
  ~HeldRead();
  HeldRead(const HeldRead&) = delete;
  HeldRead& operator=(const HeldRead&) = delete;
  PassState* state() const { return state_; }

 private:
  PassState* state_ = nullptr;
  bool borrowed_ = false;
};

// Holds the context's state for one call of `f` and releases it after. False when this thread's
// per-thread values are already gone and `f` did not run.
bool visit_parked(const gui::Context& ctx, void (*f)(PassState&, void*) noexcept, void* data);

template <class F>
bool visit_any(const gui::Context& ctx, F& f) {
  if (MARKED_CONTEXT == ctx.identity()) {
    f(*MARKED_STATE);
    return true;
  }
  {
    HeldRead held(ctx);
    if (held.state() != nullptr) {
      f(*held.state());
      return true;
    }
  }
  return visit_parked(
      ctx, [](PassState& s, void* data) noexcept { (*static_cast<F*>(data))(s); }, &f);
}
}  // namespace detail

// Runs `f` once with the context's whole pass state: the marked one, else the one this thread
// holds, else the parked one, held for the call.
template <class F>
void visit(const gui::Context& ctx, F&& f) {
  static_assert(std::is_nothrow_invocable_v<F&, PassState&>, "a pass-state closure must be noexcept");
  if (!detail::visit_any(ctx, f)) [[unlikely]] detail::fatal_visited();
}

// Runs `f` on part T; false when it could not run, for callers that stop with their own message.
template <Part T, class F>
bool try_with(const gui::Context& ctx, F&& f) {
  static_assert(std::is_nothrow_invocable_v<F&, T&>, "a pass-state closure must be noexcept");
  auto part = [&f](PassState& s) noexcept { s.with<T>(f); };
  return detail::visit_any(ctx, part);
}

// Runs `f` on part T of the context's pass state and returns its result.
template <Part T, class F>
std::invoke_result_t<F&, T&> with(const gui::Context& ctx, F&& f) {
  using R = std::invoke_result_t<F&, T&>;
  static_assert(!std::is_reference_v<R>, "a borrowed part must not outlive its borrow");
  if (detail::MARKED_CONTEXT == ctx.identity()) return detail::MARKED_STATE->with<T>(f);
  if constexpr (std::is_void_v<R>) {
    if (!try_with<T>(ctx, f)) [[unlikely]] detail::fatal_visited();
  } else {
    std::optional<R> out;
    try_with<T>(ctx, [&](T& part) noexcept { out.emplace(f(part)); });
    if (!out) [[unlikely]] detail::fatal_visited();
    return std::move(*out);
  }
}

// Makes the context's pass state held by this thread (begin pass does, after its running record).
void hold(const gui::Context& ctx);
// Ends holding unless a pass of the context still runs on this thread (end pass does).
void release(const gui::Context& ctx);
// Puts a state into this thread's held list.
void keep(gui::Context ctx, std::unique_ptr<PassState> state);
// Puts a state into the context's parked slot, replacing and destroying what was parked.
void park(const gui::Context& ctx, std::unique_ptr<PassState> state);

namespace detail {
struct Marked {
  gui::Context context;
  std::unique_ptr<PassState> state;
};
// Takes the context's held state out for a marked run; none when there is nothing to mark.
std::optional<Marked> take_for_tree(const gui::Context& ctx);
// Gives the state back: held while a pass of its context runs on this thread, else parked.
void give_back(Marked marked);
}  // namespace detail

// Runs a component tree with the context's held state marked, so that every access in it is one
// compare. Nested runs, or a state that is not held, run plainly.
template <class F>
decltype(auto) with_component_tree(const gui::Context& ctx, F&& body) {
  static_assert(std::is_nothrow_invocable_v<F&>, "a component tree run must be noexcept");
  if (detail::MARKED_CONTEXT != nullptr) return body();
  auto marked = detail::take_for_tree(ctx);
  if (!marked) return body();
  detail::MARKED_CONTEXT = marked->context.identity();
  detail::MARKED_STATE = marked->state.get();
  struct Restore {
    std::optional<detail::Marked>& marked;
    ~Restore() {
      detail::MARKED_CONTEXT = nullptr;
      detail::MARKED_STATE = nullptr;
      detail::give_back(std::move(*marked));
    }
  } restore{marked};
  return body();
}

}  // namespace tovrin_ui_contract::runtime::pass_state
