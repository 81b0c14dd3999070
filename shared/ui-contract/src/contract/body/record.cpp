// The record step of a container: what the body learned in a pass is kept for the next one, its
// sizes in layout memory, its scroll and view state and its window mode in widget memory.
#include <cmath>
#include <optional>
#include <utility>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/body/measure.hpp"
#include "contract/steps/finish.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::contract::body {

void BodyHooks::record(runtime::memory::MemoryStage& stage, const gui::Context& ctx, gui::Id id) {
  namespace memory = runtime::memory;

  // 1. The size the content took.
  if (content_took) steps::finish::record_body_size(ctx, props->mount, id, *content_took);

  // 2. Header, footer, end and body-end, in this order, each that is present, under the keys the
  // measuring run records them with, so the next pass's measure reads what either one kept.
  const std::pair<const std::optional<gui::Vec2>*, gui::Id> sizes[] = {{&swept_header, measure::header_key(id)},
                                                                        {&swept_footer, measure::footer_key(id)},
                                                                        {&swept_end, measure::end_key(id)},
                                                                        {&swept_body_end, measure::body_end_key(id)}};
  for (const auto& [size, key] : sizes) {
    if (*size) runtime::layout_memory::record(ctx, key, **size);
  }

  // 3-4. The scroll measure and the view.
  if (scroll_measure) {
    auto& slot = stage.slot<memory::KEPT, scroll::ScrollState>(scroll::scroll_state_key(id));
    // A body following its end whose content grew or shrank runs the pass again to stay there.
    if (scroll.follow_end && !scroll.moved && std::fabs(scroll_measure->y - slot.measure.y) > 0.5F) {
      runtime::layout_memory::ask_discard(ctx);
    }
    slot.measure = *scroll_measure;
    stage.slot<memory::TRANSIENT, scroll::BodyView>(scroll::body_view_key(id)) = body_view;
  } else if (body_view.known) {
    stage.slot<memory::TRANSIENT, scroll::BodyView>(scroll::body_view_key(id)) = body_view;
  }

  // 5. The window mode, replaced whole when it changed.
  auto& mode = stage.slot<memory::KEPT, window::WindowMode>(scroll::window_mode_key(id));
  if (!(mode == window_mode)) mode = window_mode;

  // 6. Whether a scroll that moved ended at the end of the content.
  if (scroll.moved) {
    const double view = kept_view.known ? static_cast<double>(kept_view.view.max.y) - kept_view.view.min.y : 0.0;
    const bool at_end = kept_view.known && scroll.y >= static_cast<double>(scroll.content.y) - view - 0.5;
    stage.slot<memory::KEPT, scroll::ScrollState>(scroll::scroll_state_key(id)).at_end = at_end;
  }
}

}  // namespace tovrin_ui_contract::contract::body
