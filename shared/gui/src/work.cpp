#include "gui/work.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <tovrin_log/log.hpp>

#include "gui/context.hpp"
#include "gui/memory.hpp"

namespace gui::work {

struct QueueState {
  std::string name;
  std::size_t limit = 1;
  Order order = Order::OldestFirst;
  std::deque<Task> waiting;
  std::size_t running = 0;  // started, or handed to a lane that has yet to start them
  std::size_t started = 0;  // running on a lane now
  bool closed = false;

  bool due() const { return running < limit && !waiting.empty(); }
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

using Started = std::pair<std::shared_ptr<QueueState>, Task>;

// Under the lock: the next due task, taken from the first queue with one, from `next` on.
Started take_due(Shared& s) {
  const std::size_t n = s.queues.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = (s.next + i) % n;
    auto& q = s.queues[at];
    if (!q->due()) continue;
    Task task;
    if (q->order == Order::NewestFirst) {
      task = std::move(q->waiting.back());
      q->waiting.pop_back();
    } else {
      task = std::move(q->waiting.front());
      q->waiting.pop_front();
    }
    ++q->running;
    s.next = (at + 1) % n;
    return {q, std::move(task)};
  }
  return {};
}

// Runs the task it was started with, then every task due, until none is.
void run_lane(const std::shared_ptr<Shared>& s, Started next) {
  Running me{s.get()};
  Running* const outer = std::exchange(running_here, &me);
  while (next.second) {
    Task dropped;
    {
      std::lock_guard lock(s->mutex);
      // Handed to this lane before its queue closed: it is dropped, not run.
      if (next.first->closed) {
        dropped = std::move(next.second);
        --next.first->running;
      } else {
        ++next.first->started;
      }
    }
    if (!dropped) {
      me.queue = next.first.get();
      me.posted = false;
      try {
        next.second();
      } catch (const std::exception& e) {
        LOG.error("a task of {} ended with an error: {}", next.first->name, e.what());
      } catch (...) {
        LOG.error("a task of {} ended with an error", next.first->name);
      }
      // What the task held goes before it counts as ended and before the window is woken.
      next.second = nullptr;
      {
        std::lock_guard lock(s->mutex);
        --next.first->running;
        --next.first->started;
      }
      me.queue = nullptr;
      s->ended.notify_all();
    }
    dropped = nullptr;
    next.first.reset();
    // The wake may end the context, and with it whatever owned the queue: nothing but the shared
    // state is touched after it.
    if (me.posted && *s->waker) (*s->waker)();
    me.posted = false;
    std::lock_guard lock(s->mutex);
    next = take_due(*s);
  }
  running_here = outer;
}

// A lane handed to the spawn with the task it starts with. One dropped unrun puts its task back to
// wait for the next lane, or drops it once its queue is closed.
class LaneRun {
 public:
  LaneRun(std::shared_ptr<Shared> shared, Started first) : shared_(std::move(shared)), first_(std::move(first)) {}
  LaneRun(LaneRun&& other) noexcept : shared_(std::exchange(other.shared_, nullptr)), first_(std::move(other.first_)) {}
  LaneRun& operator=(LaneRun&&) = delete;
  ~LaneRun() {
    if (!shared_) return;
    Task dropped;
    {
      std::lock_guard lock(shared_->mutex);
      auto& q = *first_.first;
      --q.running;
      if (q.closed) dropped = std::move(first_.second);
      else q.waiting.push_front(std::move(first_.second));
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
  {
    std::lock_guard lock(shared_->mutex);
    if (state_->closed) return false;
    // With room in the queue the task starts now, on a lane of its own; else it waits, and a lane
    // that ends a task takes it.
    if (state_->running >= state_->limit) {
      state_->waiting.push_back(std::move(task));
      return true;
    }
    ++state_->running;
  }
  shared_->spawn(state_->name, work_local::LaneRun(shared_, {state_, std::move(task)}));
  return true;
}

void Queue::close() {
  if (!state_) return;
  std::deque<Task> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    if (state_->closed) return;
    state_->closed = true;
    dropped.swap(state_->waiting);
    std::erase(shared_->queues, state_);
  }
  // The tasks go with no lock held: what they hold may end with them.
  dropped.clear();
}

void Queue::close_and_wait() {
  if (!state_) return;
  close();
  const work_local::Running* here = work_local::running_here;
  const std::size_t own = here != nullptr && here->queue == state_.get() ? 1 : 0;
  std::unique_lock lock(shared_->mutex);
  shared_->ended.wait(lock, [&] { return state_->started <= own; });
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
  state->order = options.order;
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
