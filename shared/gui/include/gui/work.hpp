#pragma once
// Work off the frame. One executor per context runs what a frame must not wait for (the fonts'
// checks of untrusted faces, a document's faces, pictures from elsewhere, the desktop's font
// look-up) on lanes of its own, never on the thread that draws. Each kind of work has a queue of
// the executor with its own limit and order; a task that put its result where the window reads it
// calls `post`, which moves the executor's one ready generation on and, once the task has ended and
// let go of what it held, wakes the window through the executor's one waker.
//
// The framework makes the executor of each context it is installed on (its lanes on the context's
// job service) and sets it here before the first pass; without the framework a context makes its
// own on first use, its lanes on threads of their own, its waker a repaint of the context.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace gui {

class Context;

namespace work {

using Task = std::move_only_function<void()>;
// Runs the task it was started for, then the executor's other due tasks one after another, until
// none is due; then returns.
using Lane = std::move_only_function<void()>;
// Starts a lane somewhere other than the caller's thread, under the name of the queue whose task
// needed it (a test may hold it, and run it later on its own thread). A lane dropped unrun puts its
// task back to wait for the next lane. Run in place, a lane would run under whatever lock the
// submitter holds: the fonts ask for their checks under their own.
using Spawn = std::function<void(std::string_view name, Lane lane)>;

enum class Order : std::uint8_t { OldestFirst, NewestFirst };

struct QueueOptions {
  std::string name;       // its lanes' thread name (15 bytes of it show)
  std::size_t limit = 1;  // tasks of the queue running at once
  Order order = Order::OldestFirst;
};

struct Shared;
struct QueueState;

// One kind of work's place on an executor. A task submitted while fewer than the queue's limit run
// starts at once on a lane of its own; the others wait, and a lane that ends a task takes the next
// in the queue's order. Dropping the queue closes it: its waiting tasks are dropped (with no lock
// held), its running ones go on to their end.
class Queue {
 public:
  Queue(Queue&& other) noexcept;
  Queue& operator=(Queue&& other) noexcept;
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
  ~Queue();

  // False, dropping the task, once the queue is closed.
  bool submit(Task task) const;
  // Closes the queue, then waits until none of its tasks runs, but the one running on the calling
  // thread: an owner that its tasks read calls it before it goes.
  void close_and_wait();
  // Tasks submitted and not started.
  std::size_t waiting() const;

 private:
  friend class Executor;
  Queue(std::shared_ptr<Shared> shared, std::shared_ptr<QueueState> state);
  void close();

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
