#pragma once
// A channel for exactly one value from a background job to the UI thread. The receiver polls
// without blocking; a sender dropped without sending closes the channel, so a job that ends early
// never leaves the UI waiting.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace tovrin_font_manager::oneshot {

struct Pending {
  bool operator==(const Pending&) const = default;
};
struct Closed {
  bool operator==(const Closed&) const = default;
};

template <class T>
using Received = std::variant<Pending, T, Closed>;

template <class T>
class Oneshot {
  struct State {
    std::mutex mutex;
    std::optional<T> value;
    bool sender_done = false;
    bool receiver_gone = false;
  };

 public:
  class Sender {
   public:
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      if (this != &other) {
        close();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    ~Sender() { close(); }

    // False when the receiver is gone; the value is then dropped here.
    bool send(T value) {
      if (!state_) return false;
      const auto state = std::exchange(state_, nullptr);
      std::lock_guard lock(state->mutex);
      state->sender_done = true;
      if (state->receiver_gone) return false;
      state->value.emplace(std::move(value));
      return true;
    }

   private:
    friend class Oneshot;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void close() {
      if (!state_) return;
      const auto state = std::exchange(state_, nullptr);
      std::lock_guard lock(state->mutex);
      state->sender_done = true;
    }
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
      if (this != &other) {
        leave();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    ~Receiver() { leave(); }

    // The value once, then closed; pending while the sender may still send.
    Received<T> try_receive() {
      if (!state_) return Closed{};
      std::lock_guard lock(state_->mutex);
      if (state_->value) {
        Received<T> out{std::in_place_index<1>, std::move(*state_->value)};
        state_->value.reset();
        return out;
      }
      if (state_->sender_done) return Closed{};
      return Pending{};
    }

   private:
    friend class Oneshot;
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void leave() {
      if (!state_) return;
      const auto state = std::exchange(state_, nullptr);
      std::lock_guard lock(state->mutex);
      state->receiver_gone = true;
      state->value.reset();
    }
    std::shared_ptr<State> state_;
  };

  static std::pair<Sender, Receiver> make() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace tovrin_font_manager::oneshot
