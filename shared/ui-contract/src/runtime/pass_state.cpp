/*
 * Moves each context's PassState between two homes: parked in the context's own memory, or held in
 * a list of the current thread where it can be reached without the parking slot's lock. hold
 * brings a state into the list and release parks it again, unless a pass of that context is
 * running. A state can also be taken out of the list altogether with take_for_tree and must then
 * come back through give_back. Readers of the list are counted, and changing it while one exists
 * is fatal.
 */
#include "tovrin_ui_contract/runtime/pass_state.hpp"

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include <thread>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::pass_state {

namespace {

constexpr std::string_view TARGET = "tovrin_ui_contract::runtime::pass_state";

// Indexed by the numeric value of Slot, so the rows must stay in the order of the enumerators. Too
// few rows would still compile and leave empty names at the end.
constexpr std::array<std::string_view, SLOT_COUNT> SLOT_NAMES = {
    "runtime::frame::FrameState",
    "runtime::memory::Registry",
    "runtime::overlay::Closes",
    "runtime::access::scope::Stack",
    "tovrin_ui_contract::runtime::theme::tokens::RootTokenCache",
    "style::cache::StyleCache",
    "style::cx::GroupCache",
    "contract::steps::scroll_owner::Reveals",
    "contract::steps::scroll_owner::ScrollMoves",
    "contract::steps::report::EditorRecords",
    "contract::body::scroll::Jumps",
    "layout::body::ShrinkReports",
    "layout::body::LeastReports",
    "layout::body::RowShortfalls",
    "contract::run::BarRules",
    "style::surface_shapes::Frames",
    "layout::body::FillCounts",
    "layout::body::ViewFills",
    "layout::body::HeldWidths",
    "layout::body::FirstLines",
    "layout::body::RowLines",
    "layout::body::WrapRows",
    "layout::body::FlowStarts",
    "layout::body::Brackets",
    "layout::body::Cursors",
    "contract::footer_slot::Slots",
    "layout::column_group::Open",
    "contract::overlay::popups::Popups",
    "runtime::toolkit::access::Reported",
    "runtime::windows::Shared",
    "runtime::drag::Board",
    "runtime::commands::board::Board",
    "runtime::inspect::Log",
    "runtime::replay::Recorder",
    "runtime::pen::InstalledPen",
    "runtime::toolkit::clipboard::Installed",
    "runtime::measure::Measuring",
    "contract::tooltip::Grace",
    "runtime::edit::Gestures",
    "runtime::edit::CancelAll",
    "PerViewport of runtime::focus::State",
    "PerViewport of runtime::wheel::State",
    "PerViewport of runtime::cursor::State",
    "PerViewport of runtime::layout_memory::Entries",
    "PerViewport of runtime::lazy::Store",
    "PerViewport of primitives::sensing::Arenas",
    "PerViewport of runtime::env::ViewportEnvs",
    "PerViewport of runtime::pointer::Memory",
    "PerViewport of runtime::pointer::Shapes",
    "PerViewport of runtime::overlay::Persist",
    "PerViewport of runtime::access::live::Announced",
    "PerViewport of runtime::motion::Wanted",
    "PerViewport of runtime::drag::Targets",
    "PerViewport of runtime::keys::Stage",
    "PerViewport of runtime::windows::Record",
    "PerViewport of runtime::toolkit::input::RawState",
    "PerViewport of Stamped runtime::reads::Reads",
    "PerViewport of Stamped runtime::reads::Runs",
    "PerViewport of Stamped contract::steps::id::IdPass",
    "PerViewport of Stamped runtime::pointer::PassPointer",
    "PerViewport of Stamped runtime::overlay::Pass",
    "PerViewport of Stamped contract::reorder::EdgeStepTaken",
};

// Keeps its own context handle beside the state, so the state can be parked later without the
// caller's context.
struct Held {
  gui::Context context;
  std::unique_ptr<PassState> state;
};

// This thread's held states, at most one per context.
struct HeldStates {
  std::vector<Held> entries;
  // A hint only: removals may leave it stale or out of range, so find checks both the range and
  // the identity before using it.
  std::size_t last_found = 0;
  std::uint32_t readers = 0;  // HeldRead borrows
  ~HeldStates();
};

// Set once the thread's held list is destroyed; plain so that it outlives every other per-thread value.
constinit thread_local bool HELD_GONE = false;
thread_local HeldStates HELD;

// This body runs before the entries are destroyed, so code run by a dying state already sees the
// flag set.
HeldStates::~HeldStates() { HELD_GONE = true; }

[[noreturn]] void fatal(std::string_view message) { tovrin_log::fatal(TARGET, message); }

// The flag is tested first because HELD must not be touched once destroyed. The reader check
// protects state pointers and positions that a HeldRead relies on.
HeldStates& held_for_change() {
  if (HELD_GONE) fatal("the held pass states were used after their thread ended");
  if (HELD.readers != 0) fatal("the held pass states were changed while being read");
  return HELD;
}

// Index of the context's entry, or entries.size().
std::size_t find(HeldStates& h, const void* identity) {
  if (h.last_found < h.entries.size() && h.entries[h.last_found].context.identity() == identity) {
    return h.last_found;
  }
  for (std::size_t i = 0; i < h.entries.size(); ++i) {
    if (h.entries[i].context.identity() == identity) {
      h.last_found = i;
      return i;
    }
  }
  return h.entries.size();
}

// Fills the gap with the last entry instead of shifting: taking index 0 from A, B, C leaves C, B.
// The size test avoids moving the last entry onto itself.
Held take_entry(HeldStates& h, std::size_t i) {
  Held out = std::move(h.entries[i]);
  if (i + 1 != h.entries.size()) h.entries[i] = std::move(h.entries.back());
  h.entries.pop_back();
  return out;
}

}  // namespace

// The parking slot in a context's memory. `state` is null while a thread holds it; `owner` is the
// first thread that held it, and park leaves it set.
struct Parked {
  std::unique_ptr<PassState> state = std::make_unique<PassState>();
  std::optional<std::thread::id> owner{};
};

namespace detail {

// While this equals a context's identity, hold and release do nothing for that context, because
// its state is then not managed through the list.
constinit thread_local const void* MARKED_CONTEXT = nullptr;
constinit thread_local PassState* MARKED_STATE = nullptr;

void fatal_borrowed_twice(Slot slot) {
  fatal(fmt::format("the pass-state part {} was borrowed while already borrowed", slot_name(slot)));
}

void fatal_other_type(Slot slot) {
  fatal(fmt::format("the pass-state slot {} holds a part of another type", slot_name(slot)));
}

void fatal_visited() { fatal("the pass state was visited"); }

// Leaves `borrowed_` unset when the list is gone or has no entry for the context, so the
// destructor lowers the count only if it was raised here.
HeldRead::HeldRead(const gui::Context& ctx) noexcept {
  if (HELD_GONE) return;
  auto& h = HELD;
  const auto i = find(h, ctx.identity());
  if (i == h.entries.size()) return;
  ++h.readers;
  borrowed_ = true;
  state_ = h.entries[i].state.get();
}

HeldRead::~HeldRead() {
  if (borrowed_) --HELD.readers;
}

// Returns false without calling `f` once the thread's list is gone. While `f` runs the reader
// count is raised, so anything in it that changes the held list is fatal.
bool visit_parked(const gui::Context& ctx, void (*f)(PassState&, void*) noexcept, void* data) {
  if (HELD_GONE) return false;
  hold(ctx);
  {
    // Scoped so that the borrow ends before release, which would otherwise find a reader and stop
    // the program.
    HeldRead held(ctx);
    if (held.state() == nullptr) fatal("the state was just taken");
    f(*held.state(), data);
  }
  release(ctx);
  return true;
}

// Unlike held_for_change, this answers empty instead of failing when the list is gone or being
// read. On success the caller alone owns the state.
std::optional<Marked> take_for_tree(const gui::Context& ctx) {
  if (HELD_GONE || HELD.readers != 0) return std::nullopt;
  auto& h = HELD;
  const auto i = find(h, ctx.identity());
  if (i == h.entries.size()) return std::nullopt;
  Held entry = take_entry(h, i);
  return Marked{std::move(entry.context), std::move(entry.state)};
}

void give_back(Marked marked) {
  // Whether a pass runs is asked now, not when the state was taken, since that may have changed in
  // between.
  if (frame::has_running(marked.context)) {
    keep(std::move(marked.context), std::move(marked.state));
  } else {
    park(marked.context, std::move(marked.state));
  }
}

}  // namespace detail

std::string_view slot_name(Slot slot) { return SLOT_NAMES[static_cast<std::size_t>(slot)]; }

PassState::~PassState() {
  for (auto& s : stores_) {
    // A null value is a part that was never created; the others are destroyed through the function
    // stored with them.
    if (s.value != nullptr) s.destroy(s.value);
  }
}

// Does not look for an existing entry, so the caller must know that the context has none. hold
// checks first, and give_back returns what was removed.
void keep(gui::Context ctx, std::unique_ptr<PassState> state) {
  auto& h = held_for_change();
  // The size before the push is the index of the new entry, so the next lookup hits at once.
  h.last_found = h.entries.size();
  h.entries.push_back(Held{std::move(ctx), std::move(state)});
}

void park(const gui::Context& ctx, std::unique_ptr<PassState> state) {
  auto displaced = toolkit::memory::Service<Parked>::run(
      ctx, [&](Parked& p) noexcept { return std::exchange(p.state, std::move(state)); });
  // `displaced` is destroyed here, outside the slot's lock.
}

void hold(const gui::Context& ctx) {
  if (detail::MARKED_CONTEXT == ctx.identity()) return;
  // Park every other state without a running pass on this thread, keeping the others' order.
  for (;;) {
    // Each round starts over from index 0, so no index or iterator is used across a call to park.
    auto& h = held_for_change();
    std::size_t i = 0;
    while (i < h.entries.size() &&
           (h.entries[i].context.identity() == ctx.identity() || frame::has_running(h.entries[i].context))) {
      ++i;
    }
    if (i == h.entries.size()) break;
    Held out = std::move(h.entries[i]);
    // The entry leaves the list before it is parked, so the list never shows a state that has
    // moved away.
    h.entries.erase(h.entries.begin() + static_cast<std::ptrdiff_t>(i));
    park(out.context, std::move(out.state));
  }
  auto& h = held_for_change();
  // Already held, as in a nested hold: nothing to fetch.
  if (find(h, ctx.identity()) != h.entries.size()) return;

  const auto me = std::this_thread::get_id();
  bool other_thread = false;
  auto state = toolkit::memory::Service<Parked>::run(ctx, [&](Parked& p) noexcept {
    if (p.owner && *p.owner != me) {
      // Only noted here; the fatal call waits until the slot's access has ended.
      other_thread = true;
      return std::unique_ptr<PassState>();
    }
    p.owner = me;
    return std::move(p.state);
  });
  if (other_thread) fatal("the pass state is used by another thread");
  // The slot may be empty, in which case the context goes on with a fresh state.
  if (!state) state = std::make_unique<PassState>();
  keep(ctx, std::move(state));
}

void release(const gui::Context& ctx) {
  if (detail::MARKED_CONTEXT == ctx.identity()) return;
  // During a running pass the state stays held, so a hold and release pair inside a pass does not
  // take it away from that pass.
  if (frame::has_running(ctx)) return;
  auto& h = held_for_change();
  const auto i = find(h, ctx.identity());
  if (i == h.entries.size()) return;
  Held out = take_entry(h, i);
  park(out.context, std::move(out.state));
}

}  // namespace tovrin_ui_contract::runtime::pass_state
