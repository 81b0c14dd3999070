/*
 * Answers which overlay layer is on top or being drawn, toggles a menu's open record, and finds
 * the shell's host rectangle for a dialog. The layer queries read the runtime's overlay books,
 * while the menu toggle writes a record in the memory stage under the opener's key.
 */
#include "tovrin_ui_panels/window/layers.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <tovrin_ui_contract/contract/overlay/opener.hpp>
#include <tovrin_ui_contract/contract/overlay/placement.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/widget_calls.hpp>


namespace tovrin_ui_panels::window::layers {

namespace books = tovrin_ui_contract::runtime::overlay;

std::optional<gui::Id> running_dialog(const gui::Ui& ui) { return books::running_dialog(ui.ctx()); }

std::optional<gui::Id> modal_drawing(const gui::Ui& ui) { return books::modal_drawing(ui.ctx()); }

bool is_top_modal(const gui::Ui& ui, gui::Id layer) { return books::is_top_modal(ui.ctx(), layer); }

std::optional<Drawn> top_drawing(const gui::Ui& ui) {
  const gui::Context& ctx = ui.ctx();
  const auto parent = books::drawing_parent(ctx);
  // The layer being drawn must also be the top one, so content in a layer covered by another gets
  // nothing.
  if (!parent || books::top(ctx) != parent) return std::nullopt;
  const auto entry = books::entry(ctx, *parent);
  if (!entry) return std::nullopt;
  return Drawn{*parent, entry->rect};
}

void toggle_menu(const gui::Context& ctx, tovrin_ui_contract::widget::MemoryStage& stage, gui::Id opener) {
  namespace opening = tovrin_ui_contract::contract::overlay::opener;
  namespace memory = tovrin_ui_contract::runtime::memory;
  auto& rec = stage.slot<memory::KEPT, opening::OpenerOpen>(opening::open_key(opener));
  const std::uint64_t frame = tovrin_ui_contract::widget::frame_number(ctx);
  // The stored frame number limits the flip to once a frame: a second call for the same opener in
  // frame 12 leaves the menu as the first call set it, yet still claims the activation and asks
  // for a repaint.
  if (rec.frame != frame) {
    rec.open = !rec.open;
    rec.active.reset();
    rec.frame = frame;
  }
  tovrin_ui_contract::widget::claim_activation(ctx, opener);
  tovrin_ui_contract::widget::repaint_soon(ctx);
}

std::optional<gui::Rect> dialog_page(const tovrin_ui_contract::widget::Env& env) {
  using tovrin_ui_contract::contract::overlay::placement::ShellEntry;
  const ShellEntry* shell = env ? env.inherited().values.find<ShellEntry>() : nullptr;
  if (shell == nullptr) return std::nullopt;
  return shell->host_rect;
}

}  // namespace tovrin_ui_panels::window::layers
