// The overlay ui's pass-state steps around a popup body's run and what a shown popup leaves.
#include "tovrin_ui_contract/contract/overlay/ui.hpp"

#include <gui/ui.hpp>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/overlay/host.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "runtime/memory/sub.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

TOVRIN_UI_CONTRACT_SOURCE(tovrin_ui_contract::contract::overlay::ui::PopupBody);

namespace tovrin_ui_contract::contract::overlay::ui {

void OverlayUi::announce(bool report, gui::Id popup, gui::access::HasPopup report_kind, bool open) const {
  popups::with(context, [&](popups::Popups& p) noexcept {
    if (report) {
      p.add_report(owner, popups::PopupShown{popup, report_kind, open});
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
  const bool reports = overlay.reports;
  announce(reports, popup, overlay.report_kind, open);
  return reports;
}

bool OverlayUi::closed_for_good(gui::Ui& ui, gui::Id popup, const container::ContainerProps& props) const {
  // The layer's presence tween: at rest at 0, or never started, the closing has ended.
  const auto tween = runtime::toolkit::memory::peek_clone<runtime::motion::Tween<float>>(
      context, runtime::memory::sub(popup, {"anim", "open"}));
  if (tween && !(tween->value == tween->to && !(tween->value > 0.0F))) return false;
  if (ui.is_sizing_pass()) return true;
  // As for any closed container off the flow: an owner of its own keeps the memory; else what the
  // popup kept while shown ends now.
  if (props.memory_owner != 0) {
    host::forget_layer(context, popup, gui::Id::from_hash(props.memory_owner));
  } else if (runtime::memory::owner_pass(context, popup)) {
    host::forget_layer(context, popup, popup);
    (void)runtime::memory::end_shown(context, popup);
  }
  return true;
}

std::optional<PopupBodyOutput> finish_popup_body(const CxCore& core) { return core.response; }

style::cache::Styled<PopupBodyStyle> PopupBody::style(const PopupBodyStyleKey&, const style::cx::StyleCx&) {
  // The container engine paints the popup's surface by its mount: the style adds nothing.
  return {PopupBodyStyle{}, false};
}

PopupBodyOutput PopupBody::finish(Cx<PopupBody>&& cx) && {
  std::optional<PopupBodyOutput> out = finish_popup_body(internal::core_of(cx));
  if (!out) tovrin_log::fatal("tovrin_ui_contract::contract::overlay::ui", "the popup body's surface responded");
  return std::move(*out);
}

}  // namespace tovrin_ui_contract::contract::overlay::ui
