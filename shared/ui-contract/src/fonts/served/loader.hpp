#pragma once
// The served-font loader: fetches the faces an application serves on demand through its font
// fetcher, remembers which arrived and which failed, retries failed ones with an exponential
// back-off, and has every arrived face installed with the stack. Behind the installed faces it
// also starts the fetch of a served face that would cover a missing character.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gui/context.hpp>

#include "tovrin_ui_contract/fonts/stack/stack.hpp"

namespace tovrin_ui_contract::fonts::served::loader {

// Supplied by the application. Thread-safe: completions and timers may run on any thread.
class FontFetcher {
 public:
  using Result = std::expected<std::vector<std::uint8_t>, std::string>;
  virtual ~FontFetcher() = default;
  // Calls `done` exactly once with the face's bytes or an error text, never before returning.
  virtual void fetch(std::string_view family, std::string_view style, std::move_only_function<void(Result)> done) = 0;
  // Monotonic seconds; back-off times are measured on this clock.
  virtual double now() = 0;
  // Runs `f` once after `seconds`.
  virtual void call_after(double seconds, std::move_only_function<void()> f) = 0;
};

// (fetch family, fetch style), ordered by family, then style.
using FetchKey = std::pair<std::string, std::string>;

struct Failure {
  // No new fetch before this time on the fetcher's clock.
  double retry_at = 0.0;
  // Failures in a row.
  std::uint32_t attempts = 0;
};

struct State {
  // A copy of the stack last installed with this loader.
  std::optional<stack::Stack> stack{};
  // Kept for the loader's life and provided into every stack installed later.
  std::map<FetchKey, std::shared_ptr<const gui::FontBytes>> arrived{};
  std::set<FetchKey> in_flight{};
  std::map<FetchKey, Failure> failures{};
  // What the next pass's fonts step owes the toolkit: the stack installed again with an arrived
  // face, and the providers asked again.
  bool reinstall = false;
  bool reload = false;
};

// The wait after a number of failures in a row: 2, 4, 8 … seconds, at most 600.
double back_off(std::uint32_t attempts);

class Loader final : public gui::FontProvider, public std::enable_shared_from_this<Loader> {
 public:
  static std::shared_ptr<Loader> create(const gui::Context& ctx, std::shared_ptr<FontFetcher> fetcher);

  // Starts fetching the face unless a fetch of it is in flight.
  void fetch(const FetchKey& key);
  // A fetch's completion. It only records the result and wakes the context; the fonts step of the
  // next pass installs what arrived, so a completion that runs inside `fetch` takes no lock the
  // caller holds.
  void arrived(const FetchKey& key, FontFetcher::Result result);

  const std::shared_ptr<FontFetcher>& fetcher() const { return fetcher_; }

  // Runs `f` on the state under its lock.
  template <class F>
  decltype(auto) with_state(F&& f) {
    std::lock_guard lock(mutex_);
    return f(state_);
  }

  // Never adds a face; a missing character may start the fetch of a served face that covers it.
  std::vector<gui::FontInsert> fonts_for_family(const gui::FontFamily& family) override;
  std::optional<gui::FontInsert> font_for_missing(const gui::FontFamily& family, std::u32string_view text) override;

  // The fonts step: installs the stack again when a face arrived and reloads the providers.
  static void begin_pass(const gui::Context& ctx);

 private:
  Loader(const gui::Context& ctx, std::shared_ptr<FontFetcher> fetcher) : ctx_(ctx), fetcher_(std::move(fetcher)) {}
  // Notes that the providers are to be asked again, and wakes the context.
  void owe();

  gui::WeakContext ctx_;
  std::shared_ptr<FontFetcher> fetcher_;
  std::mutex mutex_;
  State state_{};
};

// The context's loader, made by the first installation of a stack with served faces and a fetcher.
struct Slot {
  std::shared_ptr<Loader> loader{};
};

}  // namespace tovrin_ui_contract::fonts::served::loader
