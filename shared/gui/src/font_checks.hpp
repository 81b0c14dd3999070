#pragma once
// The fonts' worker: one thread that runs what the window thread must not, the measuring and the
// first glyph loads of faces nothing vouches for. It starts with its first task and is joined when
// the fonts go (or let go of, when they go on its own thread: a wake it sent may end the context).

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace gui::font_checks {

using Task = std::move_only_function<void()>;

class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // The newest task runs first: what was asked last is what the window shows now.
  void ask(Task task);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace gui::font_checks
