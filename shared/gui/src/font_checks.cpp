#include "font_checks.hpp"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace gui::font_checks {

struct Worker::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<Task> tasks;
  bool stopping = false;

  void run() {
    ::pthread_setname_np(::pthread_self(), "font-checks");
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !tasks.empty(); });
        if (stopping) return;
        task = std::move(tasks.back());
        tasks.pop_back();
      }
      task();
    }
  }
};

Worker::Worker() : state_(std::make_shared<State>()) {}

Worker::~Worker() {
  std::vector<Task> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->tasks);
  }
  state_->wake.notify_all();
  // The tasks go with no lock held: what they hold may end with them.
  dropped.clear();
  if (!thread_.joinable()) return;
  // The thread keeps its state, and returns from the task it runs straight to its end.
  if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
  else thread_.join();
}

void Worker::ask(Task task) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->tasks.push_back(std::move(task));
  }
  if (!thread_.joinable()) thread_ = std::thread([state = state_] { state->run(); });
  state_->wake.notify_one();
}

}  // namespace gui::font_checks
