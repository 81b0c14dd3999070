#include "palevo_launcher_native/install/downloads.hpp"

#include <algorithm>
#include <tuple>

#include "palevo_launcher_core/catalog.hpp"

namespace palevo_launcher_native::downloads {
namespace {

constexpr std::size_t ABSENT = std::numeric_limits<std::size_t>::max();

std::size_t order_position(const std::vector<std::string>& order, const std::string& app) {
  auto it = std::find(order.begin(), order.end(), app);
  return it == order.end() ? ABSENT : static_cast<std::size_t>(it - order.begin());
}

std::size_t table_position(const std::string& app) {
  auto apps = palevo_launcher_core::catalog::builtin_apps();
  for (std::size_t i = 0; i < apps.size(); ++i) {
    if (apps[i].id == app) return i;
  }
  return ABSENT;
}

}  // namespace

std::optional<std::size_t> State::next() const {
  std::optional<std::size_t> best;
  std::tuple<std::size_t, std::size_t, std::uint64_t> best_key{};
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    const auto& w = waiting[i];
    std::tuple key{order_position(order, w.app), table_position(w.app), w.ticket};
    if (!best || key < best_key) {
      best = i;
      best_key = key;
    }
  }
  return best;
}

Turn::~Turn() {
  if (!queue_) return;
  {
    std::lock_guard lock(queue_->mutex_);
    if (queue_->state_.active > 0) --queue_->state_.active;
  }
  queue_->changed_.notify_all();
}

Place::~Place() {
  if (!queue_) return;
  {
    std::lock_guard lock(queue_->mutex_);
    std::erase_if(queue_->state_.waiting, [&](const Waiting& w) { return w.ticket == ticket_; });
  }
  queue_->changed_.notify_all();
}

std::expected<Turn, Error> Place::turn(const std::function<std::optional<std::string>()>& stop,
                                             const std::function<void()>& waiting) && {
  Place self(std::move(*this));  // dropped on every way out
  Downloads& q = *self.queue_;
  bool told = false;
  std::unique_lock lock(q.mutex_);
  for (;;) {
    auto& s = q.state_;
    if (s.active < s.limit && !s.waiting.empty()) {
      auto next = s.next();
      if (next && s.waiting[*next].ticket == self.ticket_) {
        ++s.active;
        lock.unlock();
        return Turn(q);
      }
    }
    if (auto error = stop()) {
      lock.unlock();
      return std::unexpected(Error(ErrorKind::GaveUp, std::move(*error)));
    }
    if (!told) {
      told = true;
      lock.unlock();
      waiting();
      lock.lock();
      continue;
    }
    q.changed_.wait_for(lock, WAIT_SLICE);
  }
}

Place Downloads::join(std::string app) {
  std::lock_guard lock(mutex_);
  const std::uint64_t ticket = state_.next_ticket++;
  state_.waiting.push_back({std::move(app), ticket});
  return Place(*this, ticket);
}

void Downloads::set_limit(unsigned n) {
  {
    std::lock_guard lock(mutex_);
    state_.limit = n == 0 ? NO_LIMIT : std::min(n, MAX_LIMIT);
  }
  changed_.notify_all();
}

void Downloads::set_order(std::vector<std::string> order) {
  {
    std::lock_guard lock(mutex_);
    state_.order = std::move(order);
  }
  changed_.notify_all();
}

State Downloads::snapshot() const {
  std::lock_guard lock(mutex_);
  return state_;
}

}  // namespace palevo_launcher_native::downloads
