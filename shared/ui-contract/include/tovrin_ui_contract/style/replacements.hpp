#pragma once
// Style functions that replace a component kind's own, per style-key type, frozen into a
// per-context service before the UI runs.

#include <gui/context.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::style::replacements {

// A replacement: the style function, known by the id of its type so that a caller of another
// function type never gets it.
struct Replacement {
  std::uint64_t key_type = 0;
  std::uint64_t function_type = 0;
  void (*function)() = nullptr;
};

struct Frozen {
  std::vector<Replacement> replacements{};

  // The replacement of type F for the key type, if any.
  template <class F>
  std::optional<F> find(std::uint64_t key_type) const {
    constexpr auto fn_type = runtime::type_id::of<F>();
    for (const auto& r : replacements) {
      if (r.key_type == key_type && r.function_type == fn_type.value) return reinterpret_cast<F>(r.function);
    }
    return std::nullopt;
  }
};

// Puts a replacement into the context's service; a later one for the same key type wins.
template <class K, class F>
void replace(const gui::Context& ctx, F function);

// The replacement of type F for key type K in the context's service.
template <class K, class F>
std::optional<F> find(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::style::replacements

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::style::replacements {

template <class K, class F>
void replace(const gui::Context& ctx, F function) {
  const Replacement r{runtime::type_id::of<K>().value, runtime::type_id::of<F>().value,
                      reinterpret_cast<void (*)()>(function)};
  runtime::toolkit::memory::Service<Frozen>::run(ctx, [&r](Frozen& f) noexcept {
    std::erase_if(f.replacements, [&r](const Replacement& old) { return old.key_type == r.key_type; });
    f.replacements.push_back(r);
  });
}

template <class K, class F>
std::optional<F> find(const gui::Context& ctx) {
  return runtime::toolkit::memory::Service<Frozen>::run(
      ctx, [](const Frozen& f) noexcept { return f.template find<F>(runtime::type_id::of<K>().value); });
}

}  // namespace tovrin_ui_contract::style::replacements
