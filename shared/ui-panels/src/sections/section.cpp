// The section: its open state around the run, its header and menu, its keyboard move and output.

#include "tovrin_ui_panels/sections/section.hpp"

#include <gui/context.hpp>

#include <memory>
#include <string>

#include <tovrin_ui_contract/contract/overlay/opener.hpp>
#include <tovrin_ui_contract/contract/reorder.hpp>
#include <tovrin_ui_contract/contract/steps/id.hpp>
#include <tovrin_ui_contract/widget_source.hpp>
#include <tovrin_ui_contract/runtime/memory/open_state.hpp>
#include <tovrin_ui_contract/runtime/memory/remember.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>

#include <tovrin_ui_widgets/menu/popup.hpp>

#include "tovrin_ui_panels/pace/repaint.hpp"
#include "tovrin_ui_panels/sections/words.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_panels::sections::section::Section);

namespace tovrin_ui_panels::sections::section {

using namespace tovrin_ui_contract::widget;

namespace section_local {

namespace open_state = tovrin_ui_contract::runtime::memory::open_state;
namespace memory = tovrin_ui_contract::runtime::memory;
namespace opener = tovrin_ui_contract::contract::overlay::opener;
namespace sensing = tovrin_ui_contract::runtime::sensing;
using tovrin_ui_widgets::menu::popup::Menu;

open_state::OpenState& slot_of(MemoryStage& stage, gui::Id id, const std::optional<std::string>& key,
                               std::optional<memory::SaveKey>& save) {
  if (key) save = memory::SaveKey::owned(*key);
  return open_state::open_slot(stage, id, save ? &*save : nullptr);
}

}  // namespace section_local
using namespace section_local;

container::ContainerProps section_props() {
  container::ContainerProps p;
  p.with_fill(contract::props::Fill::Width).with_spacing(container::GAP_STACK).with_header(container::HeaderRegion{});
  return p;
}

// ---- The open state around the run ----

gui::Id Section::own_id(const gui::Ui& ui) const {
  return contract::steps::id::id(ui, common().id, false, false, FACTS, FACTS.type_name);
}

OpenRecord Section::open_before(gui::Ui& ui, gui::Id id) const {
  const gui::Context& ctx = ui.ctx();
  MemoryStage stage = MemoryStage::open_after(ctx, id, id);
  std::optional<memory::SaveKey> save;
  open_state::OpenState& slot = slot_of(stage, id, props.open_key, save);
  OpenRecord r;
  const BindMut<bool> b = open ? open->binding() : BindMut<bool>{values::bind::Kept{}};
  if (open && !b.is_kept()) {
    // The binding decides; an undecided one counts as closed.
    const bool* v = b.peek();
    r.was = v != nullptr && *v;
    slot = r.was ? open_state::OpenState::open() : open_state::OpenState::closed();
  } else if (slot == open_state::OpenState::undecided()) {
    r.was = props.open ? props.open->initially : true;
  } else {
    r.was = slot == open_state::OpenState::open();
  }
  r.now = r.was;
  r.key = props.open_key;
  std::move(stage).write_back();
  return r;
}

void Section::open_after(gui::Ui& ui, gui::Id id, const OpenRecord& record, std::optional<Bind<bool>>& binding) {
  const gui::Context& ctx = ui.ctx();
  MemoryStage stage = MemoryStage::open_after(ctx, id, id);
  std::optional<memory::SaveKey> save;
  open_state::OpenState& slot = slot_of(stage, id, record.key, save);
  bool now = slot == open_state::OpenState::undecided() ? record.was : slot == open_state::OpenState::open();
  if (record.now != record.was) {
    now = record.now;
    slot = now ? open_state::OpenState::open() : open_state::OpenState::closed();
  }
  std::move(stage).write_back();
  if (now == record.was) return;
  if (binding && !binding->binding().is_kept()) {
    BindMut<bool> b = binding->binding();
    EditEvent<bool> e;
    e.kind = EditEvent<bool>::Set{values::Shared<bool>(now), record.was, {}};
    (void)b.apply(e);
  }
  tovrin_ui_panels::pace::repaint::again(ui);
}

// ---- Steps ----

void Section::update(gui::Ui&, Cx<Section>& cx) {
  if (!moves(props)) return;
  if (const auto m = tovrin_ui_contract::contract::reorder::take_move_item(cx.intents())) {
    pending_move = SectionMove{m->first, m->second};
  }
}

std::optional<EscapeMode> Section::escape_dismissal() const {
  // Only a section whose caller holds its open state closes on Escape, and only with focus inside.
  if (!open) return std::nullopt;
  return EscapeMode::Inside;
}

void Section::header(gui::Ui& ui, BodyCx& b) {
  const auto row_of = [&] {
    title_row::TitleRow row;
    row.common_mut().label = title_;
    if (collapsible && record_ != nullptr) {
      row.lead = title_row::lead::Disclosure{title_row::TitleToggle{Bind<bool>::value(record_->now)}};
    }
    row.actions = actions;
    row.level = 3;
    row.kind = kind;
    return row;
  };
  const auto show_row = [&](gui::Ui& in) {
    std::optional<title_row::TitleRow> slot(row_of());
    return show_leaf_in_flow(slot, in);
  };
  title_row::TitleRowOutput out = [&] {
    if (!leading) return show_row(ui);
    // The leading area first, then the row in what is left of the line.
    auto line = ui.horizontal([&](gui::Ui& row) {
      (*leading)(row, b);
      return show_row(row);
    });
    return std::move(line.inner);
  }();
  // A measuring sweep's answers are never seen.
  if (b.measuring) return;
  if (out.activated) activated = out.activated;
  if (!menu) return;
  show_menu(ui, b, out);
  menu_opener = out.activated == TitleAction::Menu ? std::optional<gui::Id>(out.response.id()) : std::nullopt;
}

void Section::show_menu(gui::Ui& ui, BodyCx& b, const title_row::TitleRowOutput& row) {
  const auto w = (b.env != nullptr ? *b.env : Env{}).words().set<words::SectionWords>();
  const gui::Response& opener_response = row.response.response.toolkit;
  Menu m = Menu::make(w->title_row_menu)
               .opened_by(opener_response, tovrin_ui_widgets::menu::popup::Trigger::Silent);
  if (row.menu_anchor) {
    m = std::move(m).anchor(tovrin_ui_widgets::menu::popup::Anchor::rectangle(*row.menu_anchor));
  }
  m = std::move(m).opened_by(opener_response, tovrin_ui_widgets::menu::popup::Trigger::ContextMenu);
  MenuRows& rows = *menu;
  (void)std::move(m).show(ui, [&](gui::Ui& body, BodyCx& mb) { rows(body, mb); });
}

SectionOutput Section::finish(Cx<Section>&& cx) && {
  const gui::Context& ctx = cx.ctx();
  // 1. Each activation of the menu button flips the menu once, however often the frame reruns.
  if (menu_opener && cx.memory() != nullptr) {
    auto& rec = cx.memory()->slot<memory::KEPT, opener::OpenerOpen>(opener::open_key(*menu_opener));
    const std::uint64_t frame = tovrin_ui_panels::pace::repaint::frame_number(ctx);
    if (rec.frame != frame) {
      rec.open = !rec.open;
      rec.active.reset();
      rec.frame = frame;
    }
    tovrin_ui_contract::runtime::overlay::claim_activation(ctx, *menu_opener);
    tovrin_ui_panels::pace::repaint::again(ctx);
  }
  // 2. A drag that starts on the reorder band hands the label out.
  SectionOutput out{std::nullopt, *cx.toolkit_response(), pending_move, activated};
  const PartResult* band = cx.part(PartRef{PartKey("reorder_band"), std::nullopt});
  if (band != nullptr && band->press.phase == sensing::Phase::DragStarted && !cx.label().empty()) {
    if (title_.static_text() != nullptr || title_.shared_text() != nullptr) {
      out.drag_label = title_;
    } else {
      std::shared_ptr<const std::string> text = cx.shared_label();
      out.drag_label = Label::shared(text ? std::move(text) : std::make_shared<const std::string>(cx.label()));
    }
  }
  return out;
}

}  // namespace tovrin_ui_panels::sections::section
