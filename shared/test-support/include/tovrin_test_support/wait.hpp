#pragma once
// A bounded wait on a state the program under test reports (a line it printed, a file it wrote, a
// node on the accessibility bus, a frame counter): the test looks again and again until what it sees
// is what it waits for, or the time is up, and keeps what it saw last for the failure message. The
// clock only bounds the wait; it never stands in for the state.

#include <algorithm>
#include <chrono>
#include <thread>
#include <type_traits>
#include <utility>

namespace tovrin_test_support {

// What a wait saw last, and whether that was what it waited for.
template <class T>
struct Seen {
  bool reached = false;
  T last{};
  explicit operator bool() const { return reached; }
};

// Looks with `look` until `wanted` accepts what it answered, for at most `limit`; between two looks
// it gives the program `step` (a test's waits sleep only here and in `eventually`).
template <class Look, class Wanted>
auto wait_until(Look&& look, Wanted&& wanted, std::chrono::milliseconds limit = std::chrono::seconds(20),
                std::chrono::milliseconds step = std::chrono::milliseconds(10))
    -> Seen<std::decay_t<std::invoke_result_t<Look&>>> {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  Seen<std::decay_t<std::invoke_result_t<Look&>>> seen;
  for (;;) {
    seen.last = look();
    if (wanted(std::as_const(seen.last))) {
      seen.reached = true;
      return seen;
    }
    if (std::chrono::steady_clock::now() >= deadline) return seen;
    std::this_thread::sleep_for(step);
  }
}

// Asks `done` until it answers true, for at most `limit`; whether it did. For what the program under
// test reports outside its printed lines (a file it wrote, the session bus, another thread's work).
// Between two looks the program gets as long as a look took, at least 2 ms and at most 50 ms: a look
// that runs a tool leaves the cores to the program as much as to the tool.
template <class Done>
bool eventually(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto looked = std::chrono::steady_clock::now();
    if (static_cast<bool>(done())) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::clamp<std::chrono::steady_clock::duration>(
        now - looked, std::chrono::milliseconds(2), std::chrono::milliseconds(50)));
  }
}

}  // namespace tovrin_test_support
