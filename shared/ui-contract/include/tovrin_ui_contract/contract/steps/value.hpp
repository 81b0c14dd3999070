#pragma once
// The value step: what a component shows this run, from its binding or from the value the
// framework keeps for it, and the cancel of an open edit gesture whose ground moved.

#include <gui/id.hpp>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/contract/text/state.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/runtime/edit.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::contract::steps::value {

using values::NoValue;

namespace detail {
template <class W>
struct ValueOf {
  using type = NoValue;
};
template <class W>
  requires requires { typename W::Value; }
struct ValueOf<W> {
  using type = typename W::Value;
};
}  // namespace detail

// A component's value type: its `Value`, else `NoValue`.
template <class W>
using ValueOf = typename detail::ValueOf<W>::type;

// The component's binding view; none for components without one.
template <class W>
std::optional<values::BindMut<ValueOf<W>>> binding_of(const W& w) {
  if constexpr (requires { w.binding(); }) {
    return w.binding();
  } else {
    return std::nullopt;
  }
}

// Whether two values count as the same for the host, for a component without a rule of its own.
template <class V>
bool equal_for_host(const V& a, const V& b) {
  return a == b;
}

// The value step through the component's binding (none without one) and its rule for a value the
// host counts as the same. Compiled once per value type, not per component type.
template <class V>
values::ValueStep<V> resolve_bound(std::optional<values::BindMut<V>> binding,
                                   absl::FunctionRef<bool(const V&, const V&)> same_for_host,
                                   runtime::memory::MemoryStage& stage, gui::Id id) {
  using Event = values::EditEvent<V>;
  using G = values::Gesture<V>;
  namespace memory = runtime::memory;
  const gui::Context& ctx = stage.context();

  // Slots are read without staging them; a slot is staged only when the step writes it, so a
  // steady run stages nothing (an absent slot reads as its default record).
  const gui::Id gid = values::gesture_id(id);
  const values::Shown<V> seen_shown = stage.template recall<values::Shown<V>>(id);
  const std::shared_ptr<const V>& s0 = seen_shown.value;
  const auto [serial, reason] = runtime::edit::latest(ctx);
  const bool shown_last = memory::shown_last_pass(ctx, id);

  values::ValueStep<V> out;
  std::optional<V> proposed;
  {
    const G seen = stage.template recall<G>(gid);
    const bool open = seen.state != G::State::None;
    if (open || seen.cancel_mark != serial) {
      const bool typing = open && !shown_last && text::run_open(stage, id);
      G& g = stage.template slot<memory::TRANSIENT, G>(gid);
      if (open) {
        const V* host = binding ? binding->peek() : nullptr;
        const bool has_one = binding && !binding->is_kept() && host != nullptr;
        const bool read_only = has_one && binding->is_view();
        const bool writable = has_one && !binding->is_view();

        std::optional<values::CancelReason> cancel;
        if (!shown_last) {
          cancel = values::CancelReason::Gone;
        } else if (reason && serial > g.cancel_mark) {
          cancel = *reason;
        } else if (read_only) {
          const bool host_moved = !g.host_seen || !(*g.host_seen == *host);
          if (host_moved && g.expected && !same_for_host(*g.expected, *host)) {
            cancel = values::CancelReason::HostMoved;
          } else {
            g.host_seen = *host;
          }
        } else if (writable) {
          if (g.expected && !same_for_host(*g.expected, *host)) cancel = values::CancelReason::HostMoved;
        }

        if (cancel) {
          typename Event::Restore restore{typename Event::Keep{}};
          const bool keeps =
              *cancel == values::CancelReason::HostMoved || *cancel == values::CancelReason::Removed || typing;
          if (!keeps && g.state == G::State::Single && g.start) {
            restore = typename Event::BackTo{*g.start};
          } else if (!keeps && g.state == G::State::Mixed) {
            restore = typename Event::BackToMixed{};
          }
          out.edit = Event{typename Event::Cancel{g.id, *cancel, std::move(restore)}};
          g.reset();
        }
      }
      g.cancel_mark = serial;
      proposed = g.proposed;
    } else {
      proposed = seen.proposed;
    }
  }

  std::shared_ptr<const V> chosen;
  decltype(seen_shown.counted) counted;
  if (proposed) {
    chosen = s0 && *s0 == *proposed ? s0 : std::make_shared<const V>(*proposed);
  } else if (!binding) {
    chosen = nullptr;
  } else if (binding->is_kept()) {
    chosen = binding->kept(stage, id);
  } else if (const V* v = binding->peek()) {
    // Counted data at the revision the shown value was read at needs no comparison.
    counted = binding->counted_at();
    const bool same = s0 && ((counted && seen_shown.counted == counted) || binding->shown_matches(*s0));
    chosen = same ? s0 : std::make_shared<const V>(*v);
  } else {
    out.mixed = true;
  }
  if (chosen != s0 || counted != seen_shown.counted) {
    auto& slot = stage.template slot<memory::TRANSIENT, values::Shown<V>>(id);
    slot.value = chosen;
    slot.counted = counted;
  }
  out.shown = std::move(chosen);
  return out;
}

template <class W>
values::ValueStep<ValueOf<W>> resolve_value(const W& w, runtime::memory::MemoryStage& stage, gui::Id id) {
  using V = ValueOf<W>;
  // A component's own rule (by its props) says when the host still holds what it expects.
  if constexpr (requires(const V& a) { w.matches_host(a, a); }) {
    return resolve_bound<V>(binding_of(w), [&w](const V& a, const V& b) { return w.matches_host(a, b); }, stage, id);
  } else {
    return resolve_bound<V>(binding_of(w), &equal_for_host<V>, stage, id);
  }
}

}  // namespace tovrin_ui_contract::contract::steps::value
