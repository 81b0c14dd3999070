// The overlay ui's pass-state steps around a popup body's run and what a shown popup leaves.
#include "tovrin_ui_contract/contract/overlay/ui.hpp"

#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/runtime/overlay.hpp"

namespace tovrin_ui_contract::contract::overlay::ui {

void OverlayUi::announce(bool report, gui::Id popup, std::uint8_t report_kind, bool open) const {
  popups::with(context, [&](popups::Popups& p) noexcept {
    if (report) {
      p.add_report(owner, popups::PopupShown{popup, static_cast<runtime::access::PopupKind>(report_kind), open});
    }
    p.add_layer(popup, open);
  });
}

std::optional<CloseReason> OverlayUi::take_close_reason(gui::Id popup) const {
  return popups::take_layer_reason(context, popup);
}

void OverlayUi::record_shown(gui::Id popup, bool open, bool peers, bool record, std::optional<CloseReason> reason) {
  if (peers && !peer_areas.empty()) {
    std::vector<gui::Rect> rects;
    rects.reserve(peer_areas.size());
    const auto screen = [&](gui::Pos2 p) {
      return gui::Pos2{p.x * scale + translation.x, p.y * scale + translation.y};
    };
    for (const PeerArea& a : peer_areas) rects.push_back(gui::Rect{screen(a.rect.min), screen(a.rect.max)});
    runtime::overlay::note_peers(context, popup, rects);
  }
  if (!open) return;
  if (record) popups::with(context, [&](popups::Popups& p) noexcept { p.record_shown(owner, popup); });
  if (reason) closed.emplace_back(popup, *reason);
}

bool OverlayUi::before_show(gui::Id popup, const props::Overlay& overlay, bool open) const {
  // A popup with no opener left to follow closes once its opener is gone.
  if (open && !overlay.opener && overlay.dismiss.on_opener_gone) {
    runtime::overlay::request_close(context, popup, CloseReason::Requested);
  }
  const bool reports = overlay.report != 2;
  announce(reports, popup, overlay.report_kind, open);
  return reports;
}

std::optional<PopupBodyOutput> finish_popup_body(const CxCore& core) { return core.response; }

}  // namespace tovrin_ui_contract::contract::overlay::ui
