#pragma once
// Values edited by controls: verdicts, the events that report changes, and open gestures.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tovrin_behavior::value {

// The verdict of checking a value.
template <class V, class Message>
struct Validity {
  struct Valid { friend bool operator==(const Valid&, const Valid&) = default; };
  struct Corrected { V value; friend bool operator==(const Corrected&, const Corrected&) = default; };
  // Accepted, with a message.
  struct Warned { Message message; friend bool operator==(const Warned&, const Warned&) = default; };
  struct Rejected { Message message; friend bool operator==(const Rejected&, const Rejected&) = default; };
  // Accepted, with a message.
  struct Noted { Message message; friend bool operator==(const Noted&, const Noted&) = default; };

  std::variant<Valid, Corrected, Warned, Rejected, Noted> kind;

  bool accepts() const { return !std::holds_alternative<Rejected>(kind); }
  friend bool operator==(const Validity&, const Validity&) = default;
};

// Names one gesture; unique within a run of the program.
using GestureId = std::uint64_t;
// Why a gesture was cancelled. The numbers are those the edit events have always carried.
enum class CancelReason : std::uint8_t {
  Rejected = 0,        // the host refused the commit; a cancel that names nothing else
  Abandoned = 1,       // ended with nothing to keep: a mixed value untouched, a proposal left behind
  Escaped = 2,         // Escape or a cancel intent: back to the start
  Lost = 3,            // focus or the press was taken away
  Gone = 4,            // what the gesture edits is no longer shown
  HostMoved = 5,       // the host changed the value under the gesture: the proposal stays
  Removed = 6,         // the component went with its gesture open: the proposal stays
};

// The edited value's identity as the component contract gives it.
struct EditSource {
  std::shared_ptr<const std::string> text;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  friend bool operator==(const EditSource& a, const EditSource& b) {
    const bool same_text = a.text == b.text || (a.text && b.text && *a.text == *b.text);
    return same_text && a.first == b.first && a.second == b.second;
  }
};

// The variation-axis settings of a font: 4-byte axis tag and value.
using AxisSettings = std::vector<std::pair<std::array<char, 4>, float>>;

enum class Applied : std::uint8_t { Changed, Unchanged, Restored };

// A value that the events, the shown value and their copies share: copies share one allocation,
// and it compares by content. Without a value it reads as `V{}`.
template <class V>
class Shared {
 public:
  Shared() = default;
  explicit Shared(std::shared_ptr<const V> ptr) : ptr_(std::move(ptr)) {}
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Shared> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::shared_ptr<const V>> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::shared_ptr<V>> && std::is_constructible_v<V, U &&>)
  Shared(U&& value) : ptr_(std::make_shared<const V>(std::forward<U>(value))) {}  // NOLINT: implicit on purpose

  const V& get() const { return ptr_ ? *ptr_ : empty(); }
  operator const V&() const { return get(); }  // NOLINT: reads as the value
  const V& operator*() const { return get(); }
  const V* operator->() const { return &get(); }
  // The shared value itself; null for a value-less one.
  const std::shared_ptr<const V>& ptr() const { return ptr_; }

  friend bool operator==(const Shared& a, const Shared& b) { return a.ptr_ == b.ptr_ || a.get() == b.get(); }
  friend bool operator==(const Shared& a, const V& b) { return a.get() == b; }

 private:
  static const V& empty() {
    static const V value{};
    return value;
  }
  std::shared_ptr<const V> ptr_{};
};

template <class V>
struct EditEvent {
  struct Begin {
    GestureId gesture = 0;
    std::optional<V> start;  // none when mixed or unknown
    EditSource source;
    friend bool operator==(const Begin&, const Begin&) = default;
  };
  struct Propose {
    GestureId gesture = 0;
    Shared<V> value{};
    friend bool operator==(const Propose&, const Propose&) = default;
  };
  struct Commit {
    GestureId gesture = 0;
    Shared<V> value{};
    std::optional<V> from;
    friend bool operator==(const Commit&, const Commit&) = default;
  };
  struct Keep { friend bool operator==(Keep, Keep) = default; };
  struct BackToMixed { friend bool operator==(BackToMixed, BackToMixed) = default; };
  struct BackTo {
    V value{};
    friend bool operator==(const BackTo&, const BackTo&) = default;
  };
  using Restore = std::variant<Keep, BackToMixed, BackTo>;
  struct Cancel {
    GestureId gesture = 0;
    CancelReason reason = CancelReason::Rejected;
    Restore restore;
    friend bool operator==(const Cancel&, const Cancel&) = default;
  };
  // One change outside any gesture, or a whole gesture folded into one event.
  struct Set {
    Shared<V> value{};
    std::optional<V> from;
    EditSource source;
    friend bool operator==(const Set&, const Set&) = default;
  };

  std::variant<Begin, Propose, Commit, Cancel, Set> kind;

  Applied apply(V& value) const {
    if (const V* next = new_value()) {
      if (value == *next) return Applied::Unchanged;
      value = *next;
      return Applied::Changed;
    }
    if (const auto* cancel = std::get_if<Cancel>(&kind)) {
      if (const auto* back = std::get_if<BackTo>(&cancel->restore)) {
        if (value == back->value) return Applied::Unchanged;
        value = back->value;
        return Applied::Restored;
      }
    }
    return Applied::Unchanged;
  }

  // `value` none means mixed: the bound items hold different values.
  Applied apply_mixed(std::optional<V>& value) const {
    if (const V* next = new_value()) {
      if (value && *value == *next) return Applied::Unchanged;
      value = *next;
      return Applied::Changed;
    }
    if (const auto* cancel = std::get_if<Cancel>(&kind)) {
      if (std::holds_alternative<BackToMixed>(cancel->restore)) {
        if (!value) return Applied::Unchanged;
        value.reset();
        return Applied::Restored;
      }
      if (const auto* back = std::get_if<BackTo>(&cancel->restore)) {
        if (value && *value == back->value) return Applied::Unchanged;
        value = back->value;
        return Applied::Restored;
      }
    }
    return Applied::Unchanged;
  }

  friend bool operator==(const EditEvent&, const EditEvent&) = default;

 private:
  const V* new_value() const {
    if (const auto* e = std::get_if<Propose>(&kind)) return &e->value.get();
    if (const auto* e = std::get_if<Commit>(&kind)) return &e->value.get();
    if (const auto* e = std::get_if<Set>(&kind)) return &e->value.get();
    return nullptr;
  }
};

// The events of one pass; a gesture's events merge as they are pushed.
template <class V>
class EditEvents {
 public:
  using Event = EditEvent<V>;

  EditEvents() = default;
  EditEvents(std::initializer_list<Event> events) {
    for (const Event& e : events) push(e);
  }

  void push(Event event) {
    const GestureId* gesture = gesture_of(event);
    const bool ends = std::holds_alternative<typename Event::Commit>(event.kind) ||
                      std::holds_alternative<typename Event::Cancel>(event.kind);
    if (gesture != nullptr && (ends || std::holds_alternative<typename Event::Propose>(event.kind)) && !empty()) {
      const auto* last = std::get_if<typename Event::Propose>(&back().kind);
      if (last != nullptr && last->gesture == *gesture) pop_back();
    }
    if (ends && !empty()) {
      if (const auto* begin = std::get_if<typename Event::Begin>(&back().kind); begin && begin->gesture == *gesture) {
        if (auto* commit = std::get_if<typename Event::Commit>(&event.kind)) {
          typename Event::Set set{std::move(commit->value), begin->start, begin->source};
          pop_back();
          append(Event{std::move(set)});
        } else {
          pop_back();
        }
        return;
      }
    }
    append(std::move(event));
  }

  std::span<const Event> items() const {
    return spilled_ ? std::span<const Event>(heap_) : std::span<const Event>(inline_.data(), inline_size_);
  }
  std::size_t size() const { return items().size(); }
  bool empty() const { return size() == 0; }
  const Event& operator[](std::size_t i) const { return items()[i]; }
  const Event& back() const { return items().back(); }
  auto begin() const { return items().begin(); }
  auto end() const { return items().end(); }
  // Whether the events have moved off the inline room.
  bool on_heap() const { return spilled_; }

  friend bool operator==(const EditEvents& a, const EditEvents& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static const GestureId* gesture_of(const Event& e) {
    return std::visit(
        [](const auto& k) -> const GestureId* {
          if constexpr (requires { k.gesture; }) {
            return &k.gesture;
          } else {
            return nullptr;
          }
        },
        e.kind);
  }

  void append(Event e) {
    if (spilled_) {
      heap_.push_back(std::move(e));
    } else if (inline_size_ < inline_.size()) {
      inline_[inline_size_++] = std::move(e);
    } else {
      heap_.reserve(inline_.size() * 2);
      for (Event& kept : inline_) heap_.push_back(std::exchange(kept, Event{}));
      heap_.push_back(std::move(e));
      inline_size_ = 0;
      spilled_ = true;
    }
  }

  void pop_back() {
    if (spilled_) {
      heap_.pop_back();
    } else {
      inline_[--inline_size_] = Event{};
    }
  }

  std::array<Event, 2> inline_{};
  std::size_t inline_size_ = 0;
  std::vector<Event> heap_;  // holds every event once the inline room overflowed
  bool spilled_ = false;
};

// An open drag or typing gesture, kept in widget memory between frames.
template <class V>
struct Gesture {
  std::optional<V> proposed;  // the latest proposed value
  std::optional<V> reported;  // the last value reported by a Propose event
  std::optional<V> pending;   // cleared by commit and cancel
  std::optional<V> shown;     // cleared by commit and cancel
  std::optional<std::optional<V>> start;  // present only while a gesture is open
  GestureId id = 0;
  std::uint64_t word = 0;
  std::shared_ptr<const std::string> source;
  bool begun = false;
  bool changed = false;
  bool cancelled = false;  // further proposals of this gesture are ignored
  friend bool operator==(const Gesture&, const Gesture&) = default;
};

}  // namespace tovrin_behavior::value
