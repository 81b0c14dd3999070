#pragma once
// Per-viewport stores: one value per viewport id, made on the viewport's first visit and dropped by
// the store's prune function once the viewport is no longer live. `Stamped` values belong to one
// pass: their first visit in another pass lets the caller renew them.
//
// A store lives in the pass state when its element type names a slot (`PASS_SLOT`), else in a
// per-context service, reachable without the pass state.

#include <gui/id.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::frame {

template <class V>
struct Stamped {
  using value_type = V;
  V value{};
  std::uint64_t pass = 0;  // the viewport's pass number of the last renewal
};

// The slot of a per-viewport store, named by its element type.
template <class T>
struct ElementSlot : pass_state::SlotOf<T> {};
template <class V>
struct ElementSlot<Stamped<V>> : ElementSlot<V> {};
template <class V>
struct ElementSlot<std::shared_ptr<V>> : ElementSlot<V> {};

template <class T>
struct PerViewport;

template <class T>
inline constexpr bool IS_STAMPED = false;
template <class V>
inline constexpr bool IS_STAMPED<Stamped<V>> = true;

namespace detail {
[[noreturn]] void fatal_viewport_visited();
[[noreturn]] void fatal_stamped_visited();
// `register_prune` of the frame services, kept out of this header's includes.
void register_store_prune(const gui::Context& ctx, type_id::TypeId type, void (*prune)(const gui::Context&, std::span<const gui::ViewportId>));
}  // namespace detail

}  // namespace tovrin_ui_contract::runtime::frame

namespace tovrin_ui_contract::runtime::pass_state {
template <class T>
  requires requires { frame::ElementSlot<T>::value; }
struct SlotOf<frame::PerViewport<T>> {
  static constexpr Slot value = frame::ElementSlot<T>::value;
};
}  // namespace tovrin_ui_contract::runtime::pass_state

namespace tovrin_ui_contract::runtime::frame {

template <class T>
struct PerViewport {
  // In the order viewports were first visited; at most one entry per viewport.
  std::vector<std::pair<gui::ViewportId, T>> entries{};
  // Set by the first visit: the prune function has been handed to the frame state.
  bool pruning = false;

  static constexpr bool IN_PASS_STATE = pass_state::Part<PerViewport>;

  // Runs `f` on the viewport's element, made with T's default when missing.
  template <class F>
  static void visit(const gui::Context& ctx, gui::ViewportId viewport, F&& f) {
    if (!reach(ctx, viewport, f)) detail::fatal_viewport_visited();
  }

  template <class F>
  static std::invoke_result_t<F&, T&> with(const gui::Context& ctx, gui::ViewportId viewport, F&& f) {
    using R = std::invoke_result_t<F&, T&>;
    if constexpr (std::is_void_v<R>) {
      visit(ctx, viewport, f);
    } else {
      std::optional<R> out;
      reach(ctx, viewport, [&](T& e) noexcept { out.emplace(f(e)); });
      if (!out) detail::fatal_viewport_visited();
      return std::move(*out);
    }
  }

  // Runs `f` only on an element that exists; makes nothing and registers nothing.
  template <class F>
  static auto with_existing(const gui::Context& ctx, gui::ViewportId viewport, F&& f)
      -> std::optional<std::invoke_result_t<F&, T&>> {
    using R = std::invoke_result_t<F&, T&>;
    static_assert(!std::is_void_v<R>);
    std::optional<R> out;
    store(ctx, [&](PerViewport& s) noexcept {
      for (auto& [id, e] : s.entries) {
        if (id == viewport) {
          out.emplace(f(e));
          return;
        }
      }
    });
    return out;
  }

  // For stores of `Stamped` values: renews the value first when it was last renewed in another
  // pass, telling `renew` whether passes were skipped since; then runs `f` on it.
  template <class Renew, class F>
  static void visit_pass(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass, Renew&& renew, F&& f)
    requires IS_STAMPED<T>
  {
    if (!reach(ctx, viewport, stamp(pass, renew, f))) detail::fatal_stamped_visited();
  }

  template <class Renew, class F>
  static auto with_pass(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass, Renew&& renew, F&& f)
    requires IS_STAMPED<T>
  {
    using R = std::invoke_result_t<F&, typename T::value_type&>;
    if constexpr (std::is_void_v<R>) {
      visit_pass(ctx, viewport, pass, renew, f);
    } else {
      std::optional<R> out;
      auto keep = [&](typename T::value_type& v) noexcept { out.emplace(f(v)); };
      reach(ctx, viewport, stamp(pass, renew, keep));
      if (!out) detail::fatal_stamped_visited();
      return std::move(*out);
    }
  }

  // Keeps only the entries of live viewports, in their order.
  static void prune(const gui::Context& ctx, std::span<const gui::ViewportId> live) {
    store(ctx, [&](PerViewport& s) noexcept {
      std::erase_if(s.entries, [&](const auto& entry) {
        for (auto id : live) {
          if (id == entry.first) return false;
        }
        return true;
      });
    });
  }

 private:
  template <class F>
  static bool store(const gui::Context& ctx, F&& f) {
    if constexpr (IN_PASS_STATE) {
      return pass_state::try_with<PerViewport>(ctx, f);
    } else {
      toolkit::memory::Service<PerViewport>::run(ctx, f);
      return true;
    }
  }

  template <class F>
  static bool reach(const gui::Context& ctx, gui::ViewportId viewport, F&& f) {
    static_assert(std::is_nothrow_invocable_v<F&, T&>, "a viewport record closure must be noexcept");
    bool first = false;
    bool ran = false;
    store(ctx, [&](PerViewport& s) noexcept {
      first = !s.pruning;
      s.pruning = true;
      T* element = nullptr;
      for (auto& [id, e] : s.entries) {
        if (id == viewport) {
          element = &e;
          break;
        }
      }
      if (element == nullptr) element = &s.entries.emplace_back(viewport, T{}).second;
      f(*element);
      ran = true;
    });
    if (first) detail::register_store_prune(ctx, type_id::of<PerViewport>(), &PerViewport::prune);
    return ran;
  }

  template <class Renew, class F>
  static auto stamp(std::uint64_t pass, Renew& renew, F& f) {
    static_assert(std::is_nothrow_invocable_v<Renew&, typename T::value_type&, bool>, "a renew closure must be noexcept");
    return [pass, &renew, &f](T& e) noexcept {
      if (e.pass != pass) {
        renew(e.value, e.pass + 1 != pass);
        e.pass = pass;
      }
      f(e.value);
    };
  }
};

}  // namespace tovrin_ui_contract::runtime::frame
