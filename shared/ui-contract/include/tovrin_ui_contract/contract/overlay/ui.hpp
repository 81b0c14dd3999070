#pragma once
// The overlay ui a component's overlay step gets for one pass: its popups, where it sits on screen,
// and the two pass-state steps around a popup body's run. `record_shown` leaves behind what the
// rest of the framework learns about a shown popup. The popup body is the contract's own popup
// container; its output is the toolkit's response for its surface.

#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/response.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/overlay/records.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_contract::contract {
struct CxCore;
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::overlay::ui {

using runtime::overlay::CloseReason;

// Two outputs of one show: the popup body's and its content's.
template <class A, class B>
struct Inner {
  A outer;
  B inner;
};

// One area of the owning component, in its local coordinates.
struct PeerArea {
  gui::Rect rect{};
};

// The popup body's output: the toolkit's response for its surface.
using PopupBodyOutput = gui::Response;

struct OverlayUi {
  std::vector<std::pair<gui::Id, CloseReason>> closed{};
  std::vector<PeerArea> peer_areas{};
  gui::Context context;
  runtime::env::Env env{};
  gui::Id owner{};
  absl::flat_hash_map<gui::Id, bool> popups{};
  float scale = 1.0F;
  gui::Vec2 translation{};

  // Before the body runs: the report of a reporting popup, then its layer record.
  void announce(bool report, gui::Id popup, std::uint8_t report_kind, bool open) const;
  // After the body ran: removes the popup's last layer record and answers its close reason.
  std::optional<CloseReason> take_close_reason(gui::Id popup) const;
  // The peers of an opener-less popup, then, for an open one, `shown` and `closed`.
  void record_shown(gui::Id popup, bool open, bool peers, bool record, std::optional<CloseReason> reason);

  // Shows a popup body: `run_body()` runs the body with its content and answers both outputs.
  // A popup not in `popups` is not shown.
  template <class F>
  auto show_container_with(gui::Id popup, const props::Overlay& overlay, F&& run_body)
      -> std::optional<std::invoke_result_t<F&>>;

 private:
  bool before_show(gui::Id popup, const props::Overlay& overlay, bool open) const;
};

// The resolved style of a popup body, cached once per context: every key is equal.
struct PopupBodyStyle final : style::look::StyleView {
  style::look::SurfaceLook surface_look{};
  const style::look::SurfaceLook* surface() const override { return &surface_look; }
  style::look::AnyView as_any() const override { return {runtime::type_id::of<PopupBodyStyle>(), this}; }
};
struct PopupBodyStyleKey {
  friend constexpr bool operator==(PopupBodyStyleKey, PopupBodyStyleKey) { return true; }
};

// The popup body's finish step: its surface's response, taken from the run's core (none before it ran).
std::optional<PopupBodyOutput> finish_popup_body(const CxCore& core);

template <class F>
auto OverlayUi::show_container_with(gui::Id popup, const props::Overlay& overlay, F&& run_body)
    -> std::optional<std::invoke_result_t<F&>> {
  const auto it = popups.find(popup);
  if (it == popups.end()) return std::nullopt;
  const bool open = it->second;
  const bool reports = before_show(popup, overlay, open);
  auto out = std::forward<F>(run_body)();
  const std::optional<CloseReason> reason = take_close_reason(popup);
  record_shown(popup, open, !overlay.opener.has_value(), reports, reason);
  return out;
}

}  // namespace tovrin_ui_contract::contract::overlay::ui
