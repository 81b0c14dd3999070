#pragma once
// Facts of one type registered during a pass, kept per viewport: this pass's and the one before.
// A context-wide service, stamped with the pass; a skipped pass clears both lists.

#include <concepts>
#include <memory>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::memory {

template <class T>
struct FactRecord {
  std::vector<T> current{};  // registered in the stamped pass
  std::vector<T> last{};     // of the pass right before it
};

template <std::equality_comparable T>
struct Facts {
  using Store = frame::PerViewport<frame::Stamped<FactRecord<T>>>;

  static void register_fact(const gui::Context& ctx, T fact) {
    if (tovrin_ui_contract::runtime::journal::journaling(ctx)) {
      tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const tovrin_ui_contract::runtime::journal::Note<T, &Facts::replayed>>(fact));
    }
    const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
    const std::uint64_t pass = toolkit::pass::pass_nr(ctx, viewport);
    // Swapping keeps both lists' room, so that a steady pass allocates nothing.
    auto renew = [](FactRecord<T>& r, bool skipped) noexcept {
      if (skipped) {
        r.last.clear();
      } else {
        std::swap(r.current, r.last);
      }
      r.current.clear();
    };
    Store::visit_pass(ctx, viewport, pass, renew, [&](FactRecord<T>& r) noexcept { r.current.push_back(std::move(fact)); });
  }

 private:
  static void replayed(const gui::Context& ctx, const T& fact) { register_fact(ctx, fact); }
};

}  // namespace tovrin_ui_contract::runtime::memory
