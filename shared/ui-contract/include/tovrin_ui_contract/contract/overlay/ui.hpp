#pragma once
// The overlay ui a component's overlay step gets for one pass: its popups, where it sits on screen,
// and the two pass-state steps around a popup body's run. `record_shown` leaves behind what the
// rest of the framework learns about a shown popup. The popup body is the contract's own popup
// container, run by the container engine; its output is the toolkit's response for its surface.

#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/response.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/overlay_books/records.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"
#include "tovrin_ui_contract/style/look.hpp"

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

// The resolved style of a popup body, cached once per context: every key is equal.
struct PopupBodyStyle final : style::look::StyleOf<PopupBodyStyle> {
  style::look::SurfaceLook surface_look{};
  const style::look::SurfaceLook* surface() const override { return &surface_look; }
};
struct PopupBodyStyleKey {
  friend constexpr bool operator==(PopupBodyStyleKey, PopupBodyStyleKey) { return true; }
};

// The popup body's finish step: its surface's response, taken from the run's core (none before it ran).
std::optional<PopupBodyOutput> finish_popup_body(const CxCore& core);

// The contract's own popup container. Its mount carries the popup's `Overlay`; the container
// engine runs its body in the layer or window the mount asks for. It has no header of its own and
// no accessibility node: the layer reports the popup, and what the body holds is not its own.
struct PopupBody : Component<PopupBody> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_contract::contract::overlay::ui::PopupBody",
                                   .flags = Flags{}.with(Flag::NotAccessParent)};
  using Style = PopupBodyStyle;
  using StyleKey = PopupBodyStyleKey;
  static style::cache::Styled<PopupBodyStyle> style(const PopupBodyStyleKey& key, const style::cx::StyleCx& cx);

  container::ContainerProps props{};

  void header(gui::Ui&, body::BodyCx&) {}
  PopupBodyOutput finish(Cx<PopupBody>&& cx) &&;
};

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
  void announce(bool report, gui::Id popup, gui::access::HasPopup report_kind, bool open) const;
  // After the body ran: removes the popup's last layer record and answers its close reason.
  std::optional<CloseReason> take_close_reason(gui::Id popup) const;
  // The peers of an opener-less popup, then, for an open one, `shown` and `closed`.
  void record_shown(gui::Id popup, bool open, bool peers, bool record, std::optional<CloseReason> reason);

  // The steps around one popup's run: announce, `run_body()`, take the close reason, record what
  // was shown. A popup not in `popups` is not shown. `overlay` is read before `run_body` only, so
  // the body may consume the record it lives in.
  template <class F>
  auto bracket_show(gui::Id popup, const props::Overlay& overlay, F&& run_body)
      -> std::optional<std::invoke_result_t<F&>>;

  // Shows `body` as the popup `popup` with `content` (called as a container body is) through the
  // run driver, and answers the body's output with what the content answered in its last run
  // (none when it did not run). A popup that is not open shows while it animates closed; after
  // that, and for a popup not in `popups`, nothing is shown and the answer is none.
  template <class F>
  auto show_container_with(gui::Ui& ui, gui::Id popup, PopupBody body, F&& content)
      -> std::optional<Inner<PopupBodyOutput, std::optional<BodyResult<F>>>>;

 private:
  bool before_show(gui::Id popup, const props::Overlay& overlay, bool open) const;
  // A closed popup whose closing animation has ended: its layer is forgotten and it is not shown.
  bool closed_for_good(gui::Ui& ui, gui::Id popup, const container::ContainerProps& props) const;
};

template <class F>
auto OverlayUi::bracket_show(gui::Id popup, const props::Overlay& overlay, F&& run_body)
    -> std::optional<std::invoke_result_t<F&>> {
  const auto it = popups.find(popup);
  if (it == popups.end()) return std::nullopt;
  const bool open = it->second;
  const bool reports = before_show(popup, overlay, open);
  const bool peers = !overlay.opener.has_value();
  auto out = std::forward<F>(run_body)();
  const std::optional<CloseReason> reason = take_close_reason(popup);
  record_shown(popup, open, peers, reports, reason);
  return out;
}

template <class F>
auto OverlayUi::show_container_with(gui::Ui& ui, gui::Id popup, PopupBody body, F&& content)
    -> std::optional<Inner<PopupBodyOutput, std::optional<BodyResult<F>>>> {
  using Out = Inner<PopupBodyOutput, std::optional<BodyResult<F>>>;
  const auto it = popups.find(popup);
  if (it == popups.end()) return std::nullopt;
  if (!it->second && closed_for_good(ui, popup, body.props)) return std::nullopt;
  static const props::Overlay NO_OVERLAY{};
  const props::Overlay* overlay = body.props.overlay();
  return bracket_show(popup, overlay != nullptr ? *overlay : NO_OVERLAY, [&]() -> Out {
    std::optional<runtime::env::Installed> installed;
    if (env) installed = runtime::env::Env::install_for(ui, env);
    std::optional<PopupBody> slot(std::move(body).id(popup));
    auto shown = show_container(slot, ui, std::forward<F>(content));
    if (installed) runtime::env::Env::restore(ui.ctx(), std::move(*installed));
    PopupBodyOutput outer = shown.output ? std::move(*shown.output) : std::move(shown.response);
    return Out{std::move(outer), std::move(shown.inner)};
  });
}

}  // namespace tovrin_ui_contract::contract::overlay::ui

TOVRIN_UI_CONTRACT_RUN(extern, tovrin_ui_contract::contract::overlay::ui::PopupBody);
