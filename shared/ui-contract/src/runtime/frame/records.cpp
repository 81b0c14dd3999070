/*
 * Keeps the thread's list of running passes and the clock step of a viewport record. A pass is
 * pushed when it starts and popped when it ends, and lookups search from the newest entry back, so
 * nested passes of one context find the innermost. The service slots live in the running record
 * and so last no longer than its pass.
 */
#include "tovrin_ui_contract/runtime/frame/records.hpp"

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::frame {

namespace {

struct RunningList {
  std::vector<RunningPass> records;  // oldest first
  ~RunningList();
};

// A plain bool has no destructor, so it can still be read after RUNNING is destroyed at thread
// exit.
constinit thread_local bool RUNNING_GONE = false;
thread_local RunningList RUNNING;

RunningList::~RunningList() { RUNNING_GONE = true; }

std::vector<RunningPass>& running() {
  if (RUNNING_GONE) {
    tovrin_log::fatal("tovrin_ui_contract::runtime::frame", "the running passes were used after their thread ended");
  }
  return RUNNING.records;
}

}  // namespace

// Stamps held events that have no arrival time yet and returns the time step with the
// cancelled-press flag, which is cleared. The step is 0 on the first pass and when the clock
// stands still or runs back: 5.0 after 5.2 gives 0, not -0.2.
std::pair<double, bool> ViewportRecord::begin(double now) {
  for (auto& [arrival, event] : held) {
    if (!arrival) arrival = now;
  }
  const auto previous = std::exchange(last_clock, now);
  double dt = 0.0;
  if (previous && now - *previous > 0.0) dt = now - *previous;
  return {dt, std::exchange(cancelled_press, false)};
}

void push_running(RunningPass record) {
  auto& list = running();
  std::erase_if(list, [&](const RunningPass& r) { return r.context == record.context && r.viewport == record.viewport; });
  list.push_back(std::move(record));
}

void pop_running(const gui::Context& ctx) {
  auto& list = running();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->context == ctx) {
      list.erase(std::next(it).base());
      return;
    }
  }
}

// The pointer leads into the vector, so a push or pop may leave it dangling; use it at once.
const RunningPass* running_of(const gui::Context& ctx) {
  const auto& list = running();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->context == ctx) return &*it;
  }
  return nullptr;
}

bool has_running(const gui::Context& ctx) { return running_of(ctx) != nullptr; }

bool running_gone() { return RUNNING_GONE; }

}  // namespace tovrin_ui_contract::runtime::frame

namespace tovrin_ui_contract::runtime::toolkit::memory::detail {

std::shared_ptr<void>* pass_service_slot(const gui::Context& ctx, const void* tag) noexcept {
  // A service may be asked for while the thread's records are being torn down.
  if (frame::running_gone()) return nullptr;
  const auto* r = frame::running_of(ctx);
  if (r == nullptr) return nullptr;
  // Slots fill from the front, so the first null tag ends the used part and is claimed for this
  // tag. When all slots are taken by others the result is null.
  for (auto& [kept_tag, handle] : r->lookups.services) {
    if (kept_tag == tag) return &handle;
    if (kept_tag == nullptr) {
      kept_tag = tag;
      return &handle;
    }
  }
  return nullptr;
}

}  // namespace tovrin_ui_contract::runtime::toolkit::memory::detail
