#pragma once
// Work off the frame. One executor per context runs what a frame must not wait for (the fonts'
// checks of untrusted faces, a document's faces, pictures from elsewhere, the desktop's font
// look-up) on lanes of its own, never on the thread that draws. Each kind of work has a queue of
// the executor with its own limit, order and bound of what waits; a task that put its result where
// the window reads it calls `post`, which moves the executor's one ready generation on and, once
// the task has ended and let go of what it held, wakes the window through the executor's one waker.
//
// The framework makes the executor of each context it is installed on (its lanes on the context's
// job service) and sets it here before the first pass; without the framework a context makes its
// own on first use, its lanes on threads of their own, its waker a repaint of the context.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace gui {

class Context;

namespace work {

using Task = std::move_only_function<void()>;
// Set by the queue's owner (`Queue::keep`) to ask a running keyed task to stop; the task reads it
// when it can.
using Cancel = std::shared_ptr<std::atomic<bool>>;
using KeyedTask = std::move_only_function<void(const Cancel&)>;
// Runs the task it was started for, then the executor's other due tasks one after another, until
// none is due; then returns.
using Lane = std::move_only_function<void()>;
// Starts a lane somewhere other than the caller's thread, under the name of the queue whose task
// needed it (a test may hold it, and run it later on its own thread). A lane dropped unrun puts its
// task back in its place in the queue's order, to wait for the next lane, unless its queue drops the
// task with it (`QueueOptions::drop_with_lane`). Run in place, a lane would run under whatever lock
// the submitter holds: the fonts ask for their checks under their own.
using Spawn = std::function<void(std::string_view name, Lane lane)>;

enum class Order : std::uint8_t { OldestFirst, NewestFirst };

struct QueueOptions {
  std::string name;       // its lanes' thread name (15 bytes of it show)
  std::size_t limit = 1;  // tasks of the queue running at once
  Order order = Order::OldestFirst;
  // Tasks kept waiting: past it the oldest waiting is dropped unrun, so that a flood of asks holds
  // no more than this. Its owner must then ask again what it still wants; a queue whose every task
  // must run keeps the default.
  std::size_t max_waiting = std::numeric_limits<std::size_t>::max();
  // A task whose lane the spawn drops unrun (no thread could be had for it) waits for the next lane;
  // set, it goes unrun with the lane, as a job service's job does: for one-off asks whose owner sees
  // an ask end unanswered, and may ask again.
  bool drop_with_lane = false;
};

struct Shared;
struct QueueState;

// One kind of work's place on an executor. A task submitted while fewer than the queue's limit run
// starts at once on a lane of its own; the others wait, and a lane that ends a task takes the next
// in the queue's order. Dropping the queue closes it: its waiting tasks are dropped (with no lock
// held), its running ones go on to their end. Tasks dropped unrun (closed, past `max_waiting`,
// replaced or not kept) go with no lock held.
//
// A keyed task is one of its key: it takes the place of the key's task that waits (or that a lane
// has yet to start), so that a key never waits twice, and it waits while one of its key runs, so
// that a key never runs twice at once.
class Queue {
 public:
  Queue(Queue&& other) noexcept;
  Queue& operator=(Queue&& other) noexcept;
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
  ~Queue();

  // False, dropping the task, once the queue is closed.
  bool submit(Task task) const;
  bool submit(std::string key, KeyedTask task) const;
  // Keeps the keyed tasks whose key `wanted(std::string_view)` holds: the others that wait (or that
  // a lane has yet to start) are dropped, the others running asked to stop. `wanted` is called
  // under the queue's lock for each keyed task it has, waiting or running.
  template <class Wanted>
  void keep(Wanted&& wanted) const {
    using F = std::remove_reference_t<Wanted>;
    keep_where([](void* f, std::string_view key) { return static_cast<bool>((*static_cast<F*>(f))(key)); },
               const_cast<void*>(static_cast<const void*>(std::addressof(wanted))));
  }
  // Closes the queue, then waits until none of its tasks runs, but the one running on the calling
  // thread: an owner that its tasks read calls it before it goes.
  void close_and_wait();
  // Lets go of the queue without dropping what waits: it takes no more tasks, runs those waiting in
  // its order as though its owner were there, and ends with the last. For work whose owner may go
  // while its asks must still be carried out.
  void close_when_done();
  // Runs on the calling thread, as a lane would, the next of the queue's tasks that no lane has
  // started, in its order (one whose key runs waits); false when none is due. For an owner that runs
  // its work itself, a task at a time: the lane a task was handed to then finds nothing to run.
  bool run_one() const;
  // Tasks submitted and not started.
  std::size_t waiting() const;

 private:
  friend class Executor;
  Queue(std::shared_ptr<Shared> shared, std::shared_ptr<QueueState> state);
  void close();
  void keep_where(bool (*wanted)(void*, std::string_view), void* context) const;

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<QueueState> state_;
};

class Executor {
 public:
  struct Options {
    // Where lanes run: a thread of its own each when none.
    Spawn spawn{};
    // Asks for another frame; called from wherever a task that posted ended, with no lock held.
    std::function<void()> waker{};
  };
  Executor();
  explicit Executor(Options options);
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  Queue queue(QueueOptions options) const;
  // A result is ready where the window reads it: the ready generation moves on now, and the window
  // is woken once the calling task has ended (at once when no task of this executor calls).
  void post() const;
  // A result the calling task goes on after (a download's progress): as `post`, but the window is
  // woken at once, from within a task too.
  void post_now() const;
  // Moves on with every result posted: a frame that saw it unchanged has seen them all.
  std::uint64_t ready() const;

 private:
  std::shared_ptr<Shared> shared_;
};

// The context's executor: the one set for it, else one made on first use with lanes of its own and
// a waker that repaints the context.
std::shared_ptr<Executor> executor(const Context& ctx);
// Sets the context's executor for everything that takes it from then on (the fonts, made with the
// first text, and the pictures, with the first decode off the frame).
void set_executor(const Context& ctx, std::shared_ptr<Executor> executor);
// What a wake does for a context: a repaint of its root viewport and of the one drawn last.
void repaint(const Context& ctx);

}  // namespace work

}  // namespace gui
