#include "gui/work.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <tovrin_log/log.hpp>

#include "gui/context.hpp"
#include "gui/memory.hpp"

namespace gui::work {

namespace work_local {

// A task as its queue holds it. Lists, so that a task moves from waiting to running, and back when
// its lane is dropped unrun, without a copy or an allocation under the lock.
struct Entry {
  Task task;
  KeyedTask keyed;
  std::string key;  // a keyed task's
  Cancel cancel;    // a keyed task's, from its start
  std::uint64_t sequence = 0;
  bool has_key = false;
  bool started = false;

  bool holds() const { return static_cast<bool>(task) || static_cast<bool>(keyed); }
  bool of(std::string_view k) const { return has_key && key == k; }
};
using Entries = std::list<Entry>;

}  // namespace work_local

struct QueueState {
  std::string name;
  std::size_t limit = 1;
  std::size_t max_waiting = 1;
  Order order = Order::OldestFirst;
  work_local::Entries waiting;  // by sequence, oldest first
  // Handed to a lane (which may have yet to start them) or running: as many as the limit.
  work_local::Entries active;
  std::size_t started = 0;  // running on a lane now
  std::uint64_t next_sequence = 0;
  bool closed = false;     // takes no more tasks
  bool finishing = false;  // closed, yet what waits still runs (`close_when_done`)
  bool drop_with_lane = false;

  bool dropping() const { return closed && !finishing; }
};

// What the executor's handle, its queues and its lanes share; all of it under `mutex` but `ready`
// and what is set once, before any queue is made.
struct Shared {
  std::mutex mutex;
  std::condition_variable ended;  // a task ended, or a lane
  std::vector<std::shared_ptr<QueueState>> queues;
  std::size_t next = 0;  // the queue a lane looks at first, so that no queue waits behind another
  Spawn spawn;
  std::shared_ptr<const std::function<void()>> waker;
  std::atomic<std::uint64_t> ready = 0;
};

namespace work_local {

const tovrin_log::Logger LOG{"gui::work"};

// The task this thread runs for an executor, and whether it posted.
struct Running {
  const Shared* shared = nullptr;
  const QueueState* queue = nullptr;
  bool posted = false;
};
thread_local Running* running_here = nullptr;

// A task handed to a lane: its queue, and its place among the queue's active tasks.
struct Started {
  std::shared_ptr<QueueState> queue;
  Entries::iterator entry;
  explicit operator bool() const { return queue != nullptr; }
};

// Under the lock: the waiting task to run next in the queue's order, one whose key runs not; none
// while as many as the limit are active.
Entries::iterator next_waiting(QueueState& q) {
  if (q.active.size() >= q.limit || q.dropping()) return q.waiting.end();
  const auto free = [&](const Entry& e) {
    return !e.has_key || std::none_of(q.active.begin(), q.active.end(), [&](const Entry& a) { return a.of(e.key); });
  };
  if (q.order == Order::OldestFirst) return std::find_if(q.waiting.begin(), q.waiting.end(), free);
  for (auto it = q.waiting.end(); it != q.waiting.begin();) {
    if (free(*--it)) return it;
  }
  return q.waiting.end();
}

// Under the lock: the waiting task among the active ones, handed to a lane.
Started hand(const std::shared_ptr<QueueState>& q, Entries::iterator at) {
  q->active.splice(q->active.end(), q->waiting, at);
  return {q, std::prev(q->active.end())};
}

// Under the lock: the oldest waiting past the queue's bound go to `dropped`.
void trim(QueueState& q, Entries& dropped) {
  while (q.waiting.size() > q.max_waiting) dropped.splice(dropped.end(), q.waiting, q.waiting.begin());
}

// Under the lock: a queue its owner let go of leaves the executor once nothing of it is left.
void retire_if_done(Shared& s, const std::shared_ptr<QueueState>& q) {
  if (q->finishing && q->waiting.empty() && q->active.empty()) std::erase(s.queues, q);
}

// Under the lock: the next due task, taken from the first queue with one, from `next` on.
Started take_due(Shared& s) {
  const std::size_t n = s.queues.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = (s.next + i) % n;
    const auto& q = s.queues[at];
    const auto due = next_waiting(*q);
    if (due == q->waiting.end()) continue;
    s.next = (at + 1) % n;
    return hand(q, due);
  }
  return {};
}

// Under the lock: the task `run_one` runs here, in the queue's order among those no lane has started
// (the waiting, and those handed to a lane yet to start them), never one whose key runs. One taken
// from a lane leaves its place there empty, of no key, for the lane to find nothing in.
Started take_here(const std::shared_ptr<QueueState>& q) {
  if (q->dropping()) return {};
  const auto before = [&](const Entry& a, const Entry& b) {
    return q->order == Order::OldestFirst ? a.sequence < b.sequence : a.sequence > b.sequence;
  };
  Entries::iterator best = q->waiting.end();
  for (auto it = q->waiting.begin(); it != q->waiting.end(); ++it) {
    const bool free =
        !it->has_key || std::none_of(q->active.begin(), q->active.end(), [&](const Entry& a) { return a.of(it->key); });
    if (free && (best == q->waiting.end() || before(*it, *best))) best = it;
  }
  Entries::iterator handed = q->active.end();
  for (auto it = q->active.begin(); it != q->active.end(); ++it) {
    if (it->started || !it->holds()) continue;
    if (handed == q->active.end() || before(*it, *handed)) handed = it;
  }
  if (handed != q->active.end() && (best == q->waiting.end() || before(*handed, *best))) {
    Entry& taken = q->active.emplace_back();
    taken.task = std::move(handed->task);
    taken.keyed = std::move(handed->keyed);
    taken.key = std::move(handed->key);
    taken.sequence = handed->sequence;
    taken.has_key = std::exchange(handed->has_key, false);
    return {q, std::prev(q->active.end())};
  }
  if (best == q->waiting.end()) return {};
  return hand(q, best);
}

// Runs the task it was started with, then, when it goes on, every task due, until none is.
void run_lane(const std::shared_ptr<Shared>& s, Started next, bool go_on = true) {
  Running me{s.get()};
  Running* const outer = std::exchange(running_here, &me);
  while (next) {
    QueueState& q = *next.queue;
    Task task;
    KeyedTask keyed;
    Cancel cancel;
    bool runs = false;
    {
      std::lock_guard lock(s->mutex);
      Entry& e = *next.entry;
      task = std::move(e.task);
      keyed = std::move(e.keyed);
      // Dropped before this lane started it (its queue closed, or its owner kept it no more), or
      // handed to this lane before its queue closed: nothing runs.
      runs = (task || keyed) && !q.dropping();
      if (runs) {
        e.started = true;
        ++q.started;
        if (keyed) cancel = e.cancel = std::make_shared<std::atomic<bool>>(false);
      } else {
        q.active.erase(next.entry);
      }
    }
    if (runs) {
      me.queue = &q;
      me.posted = false;
      try {
        if (keyed) keyed(cancel);
        else task();
      } catch (const std::exception& e) {
        LOG.error("a task of {} ended with an error: {}", q.name, e.what());
      } catch (...) {
        LOG.error("a task of {} ended with an error", q.name);
      }
      // What the task held goes before it counts as ended and before the window is woken.
      task = nullptr;
      keyed = nullptr;
      cancel.reset();
      {
        std::lock_guard lock(s->mutex);
        q.active.erase(next.entry);
        --q.started;
        retire_if_done(*s, next.queue);
      }
      me.queue = nullptr;
      s->ended.notify_all();
    }
    task = nullptr;
    keyed = nullptr;
    next.queue.reset();
    // The wake may end the context, and with it whatever owned the queue: nothing but the shared
    // state is touched after it.
    if (me.posted && *s->waker) (*s->waker)();
    me.posted = false;
    if (!go_on) break;
    std::lock_guard lock(s->mutex);
    next = take_due(*s);
  }
  running_here = outer;
}

// A lane handed to the spawn with the task it starts with. One dropped unrun puts its task back in
// its place among those waiting, or drops it once its queue is closed or when its queue drops a task
// with its lane.
class LaneRun {
 public:
  LaneRun(std::shared_ptr<Shared> shared, Started first) : shared_(std::move(shared)), first_(std::move(first)) {}
  LaneRun(LaneRun&& other) noexcept : shared_(std::exchange(other.shared_, nullptr)), first_(std::move(other.first_)) {}
  LaneRun& operator=(LaneRun&&) = delete;
  ~LaneRun() {
    if (!shared_) return;
    Entries dropped;
    {
      std::lock_guard lock(shared_->mutex);
      auto& q = *first_.queue;
      if (first_.entry->holds() && !q.dropping() && !q.drop_with_lane) {
        const std::uint64_t sequence = first_.entry->sequence;
        const auto at =
            std::find_if(q.waiting.begin(), q.waiting.end(), [&](const Entry& e) { return e.sequence > sequence; });
        q.waiting.splice(at, q.active, first_.entry);
        trim(q, dropped);
      } else {
        dropped.splice(dropped.end(), q.active, first_.entry);
      }
      retire_if_done(*shared_, first_.queue);
    }
    shared_->ended.notify_all();
  }
  void operator()() {
    const auto shared = std::exchange(shared_, nullptr);
    run_lane(shared, std::move(first_));
  }

 private:
  std::shared_ptr<Shared> shared_;
  Started first_;
};

// Queues the task, made outside the lock, and starts a lane when one is due.
bool submit_to(const std::shared_ptr<Shared>& s, const std::shared_ptr<QueueState>& q, Entries fresh) {
  // Declared first, so that what is dropped goes after the lock.
  Entries dropped;
  Started first;
  {
    std::lock_guard lock(s->mutex);
    if (q->closed) return false;
    Entry& e = fresh.front();
    if (e.has_key) {
      // In place of the key's task that a lane has yet to start; the one it replaces goes.
      for (Entry& a : q->active) {
        if (!a.started && a.of(e.key)) {
          std::swap(a.keyed, e.keyed);
          return true;
        }
      }
      for (auto it = q->waiting.begin(); it != q->waiting.end();) {
        const auto at = it++;
        if (at->of(e.key)) dropped.splice(dropped.end(), q->waiting, at);
      }
    }
    e.sequence = q->next_sequence++;
    q->waiting.splice(q->waiting.end(), fresh);
    trim(*q, dropped);
    // With room in the queue the next in its order starts now, on a lane of its own; else it waits,
    // and a lane that ends a task takes it.
    if (const auto due = next_waiting(*q); due != q->waiting.end()) first = hand(q, due);
  }
  if (first) s->spawn(q->name, LaneRun(s, std::move(first)));
  return true;
}

void on_a_thread(std::string_view name, Lane lane) {
  try {
    std::thread([shown = std::string(name.substr(0, 15)), lane = std::move(lane)]() mutable {
      ::pthread_setname_np(::pthread_self(), shown.c_str());
      lane();
    }).detach();
  } catch (const std::system_error& e) {
    // The lane goes unrun with the thread that was not made; its task waits for the next lane.
    LOG.warn("no thread for the work of {}: {}", name, e.what());
  }
}

struct Slot {
  std::shared_ptr<Executor> executor;
};
const Id SLOT_ID = Id::make("gui::work");

}  // namespace work_local

// ---- Queue ----

Queue::Queue(std::shared_ptr<Shared> shared, std::shared_ptr<QueueState> state)
    : shared_(std::move(shared)), state_(std::move(state)) {}

Queue::Queue(Queue&& other) noexcept = default;

Queue& Queue::operator=(Queue&& other) noexcept {
  if (this != &other) {
    close();
    shared_ = std::move(other.shared_);
    state_ = std::move(other.state_);
  }
  return *this;
}

Queue::~Queue() { close(); }

bool Queue::submit(Task task) const {
  if (!state_) return false;
  work_local::Entries fresh(1);
  fresh.front().task = std::move(task);
  return work_local::submit_to(shared_, state_, std::move(fresh));
}

bool Queue::submit(std::string key, KeyedTask task) const {
  if (!state_) return false;
  work_local::Entries fresh(1);
  auto& e = fresh.front();
  e.keyed = std::move(task);
  e.key = std::move(key);
  e.has_key = true;
  return work_local::submit_to(shared_, state_, std::move(fresh));
}

void Queue::keep_where(bool (*wanted)(void*, std::string_view), void* context) const {
  if (!state_) return;
  work_local::Entries dropped;
  std::vector<KeyedTask> handed;
  {
    std::lock_guard lock(shared_->mutex);
    for (auto it = state_->waiting.begin(); it != state_->waiting.end();) {
      const auto at = it++;
      if (at->has_key && !wanted(context, at->key)) dropped.splice(dropped.end(), state_->waiting, at);
    }
    for (auto& a : state_->active) {
      if (!a.has_key || wanted(context, a.key)) continue;
      if (!a.started) {
        // Its lane finds nothing to run.
        if (a.keyed) handed.push_back(std::move(a.keyed));
      } else if (a.cancel) {
        a.cancel->store(true);
      }
    }
  }
}

void Queue::close() {
  if (!state_) return;
  work_local::Entries dropped;
  std::vector<Task> handed;
  std::vector<KeyedTask> handed_keyed;
  {
    std::lock_guard lock(shared_->mutex);
    if (state_->closed) return;
    state_->closed = true;
    dropped.swap(state_->waiting);
    // Handed to a lane that has yet to start them: the lane finds nothing to run.
    for (auto& a : state_->active) {
      if (a.started) continue;
      if (a.task) handed.push_back(std::move(a.task));
      if (a.keyed) handed_keyed.push_back(std::move(a.keyed));
    }
    std::erase(shared_->queues, state_);
  }
  // The tasks go with no lock held: what they hold may end with them.
}

void Queue::close_when_done() {
  if (!state_) return;
  {
    std::lock_guard lock(shared_->mutex);
    if (!state_->closed) {
      state_->closed = true;
      state_->finishing = true;
      work_local::retire_if_done(*shared_, state_);
    }
  }
  state_.reset();
  shared_.reset();
}

void Queue::close_and_wait() {
  if (!state_) return;
  close();
  const work_local::Running* here = work_local::running_here;
  const std::size_t own = here != nullptr && here->queue == state_.get() ? 1 : 0;
  std::unique_lock lock(shared_->mutex);
  shared_->ended.wait(lock, [&] { return state_->started <= own; });
}

bool Queue::run_one() const {
  if (!state_) return false;
  work_local::Started here;
  {
    std::lock_guard lock(shared_->mutex);
    here = work_local::take_here(state_);
  }
  if (!here) return false;
  work_local::run_lane(shared_, std::move(here), false);
  return true;
}

std::size_t Queue::waiting() const {
  if (!state_) return 0;
  std::lock_guard lock(shared_->mutex);
  return state_->waiting.size();
}

// ---- Executor ----

Executor::Executor() : Executor(Options{}) {}

Executor::Executor(Options options) : shared_(std::make_shared<Shared>()) {
  shared_->spawn = options.spawn ? std::move(options.spawn) : Spawn(&work_local::on_a_thread);
  shared_->waker = std::make_shared<const std::function<void()>>(std::move(options.waker));
}

Executor::~Executor() = default;

Queue Executor::queue(QueueOptions options) const {
  auto state = std::make_shared<QueueState>();
  state->name = std::move(options.name);
  state->limit = std::max<std::size_t>(1, options.limit);
  state->max_waiting = std::max<std::size_t>(1, options.max_waiting);
  state->order = options.order;
  state->drop_with_lane = options.drop_with_lane;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queues.push_back(state);
  }
  return Queue(shared_, std::move(state));
}

void Executor::post() const {
  shared_->ready.fetch_add(1, std::memory_order_acq_rel);
  if (work_local::Running* here = work_local::running_here; here != nullptr && here->shared == shared_.get()) {
    here->posted = true;
    return;
  }
  if (*shared_->waker) (*shared_->waker)();
}

void Executor::post_now() const {
  shared_->ready.fetch_add(1, std::memory_order_acq_rel);
  if (*shared_->waker) (*shared_->waker)();
}

std::uint64_t Executor::ready() const { return shared_->ready.load(std::memory_order_acquire); }

// ---- A context's executor ----

void repaint(const Context& ctx) {
  ctx.request_repaint_of(ViewportId::ROOT);
  ctx.request_repaint();
}

std::shared_ptr<Executor> executor(const Context& ctx) {
  return ctx.data_mut([&](IdTypeMap& d) {
    auto& slot = d.get_temp_mut_or_default<work_local::Slot>(work_local::SLOT_ID);
    if (!slot.executor) {
      slot.executor = std::make_shared<Executor>(Executor::Options{.waker = [weak = WeakContext(ctx)] {
        if (const auto c = weak.lock()) repaint(*c);
      }});
    }
    return slot.executor;
  });
}

void set_executor(const Context& ctx, std::shared_ptr<Executor> executor) {
  auto old = ctx.data_mut([&](IdTypeMap& d) {
    return std::exchange(d.get_temp_mut_or_default<work_local::Slot>(work_local::SLOT_ID).executor,
                         std::move(executor));
  });
}

}  // namespace gui::work
