// The section: its open state around the run, its header and menu, its keyboard move and output.

#include "tovrin_ui_panels/sections/section.hpp"

#include <gui/context.hpp>

#include <memory>
#include <string>

#include <tovrin_ui_contract/contract/kept_open.hpp>
#include <tovrin_ui_contract/widget_source.hpp>

#include <tovrin_ui_widgets/menu/popup.hpp>

#include "tovrin_ui_panels/sections/words.hpp"
#include "tovrin_ui_contract/widget_window.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_panels::sections::section::Section);

namespace tovrin_ui_panels::sections::section {

using namespace tovrin_ui_contract::widget;

namespace section_local {

using container::OpenState;
using tovrin_ui_widgets::menu::popup::Menu;

}  // namespace section_local
using namespace section_local;

container::ContainerProps section_props() {
  container::ContainerProps p;
  p.with_fill(contract::props::Fill::Width).with_spacing(container::GAP_STACK).with_header(container::HeaderRegion{});
  return p;
}

// ---- The open state around the run ----

gui::Id Section::own_id(const gui::Ui& ui) const { return id_of(ui, common().id, FACTS, false); }

// Settles whether the section starts this run open. A caller's binding comes first and is copied
// into the stored slot, so both agree; without one the slot decides, and an undecided slot falls
// back to the props. open_after needs the returned record to tell what changed.
OpenRecord Section::open_before(gui::Ui& ui, gui::Id id) const {
  OpenRecord r;
  const BindMut<bool> b = open ? open->binding() : BindMut<bool>{values::bind::Kept{}};
  container::with_open_state(ui, id, props.open_key, [&](OpenState& slot) {
    if (open && !b.is_kept()) {
      // The binding decides; an undecided one counts as closed.
      const bool* v = b.peek();
      r.was = v != nullptr && *v;
      slot = r.was ? OpenState::open() : OpenState::closed();
    } else if (slot == OpenState::undecided()) {
      // The slot stays undecided here, so the initial setting applies again on the next run until
      // something writes a decision. With no setting at all the section starts open.
      r.was = props.open ? props.open->initially : true;
    } else {
      r.was = slot == OpenState::open();
    }
  });
  // Both fields start equal, so a later difference between now and was means the section was
  // toggled during the run.
  r.now = r.was;
  r.key = props.open_key;
  return r;
}

// Finds out whether the run changed the open state, stores the result and tells the binding. The
// id and record must be those of the matching open_before, since the slot is looked up by id and
// record.key.
void Section::open_after(gui::Ui& ui, gui::Id id, const OpenRecord& record, std::optional<Bind<bool>>& binding) {
  bool now = record.was;
  container::with_open_state(ui, id, record.key, [&](OpenState& slot) {
    // The slot is read again because it may have been written during the run. With was = true and
    // a slot closed meanwhile, now becomes false although record.now is still true. When
    // record.now itself changed, it overrides the slot below.
    now = slot == OpenState::undecided() ? record.was : slot == OpenState::open();
    if (record.now != record.was) {
      now = record.now;
      slot = now ? OpenState::open() : OpenState::closed();
    }
  });
  if (now == record.was) return;
  // Only a binding held by the caller needs the edit event, which carries the new value and the
  // previous one. For a kept binding the slot already has the new state.
  if (binding && !binding->binding().is_kept()) {
    BindMut<bool> b = binding->binding();
    EditEvent<bool> e;
    e.kind = EditEvent<bool>::Set{values::Shared<bool>(now), record.was, {}};
    (void)b.apply(e);
  }
  // The run has already used the old state, so another frame is needed to show the new one.
  tovrin_ui_contract::widget::repaint_soon(ui.ctx());
}

// ---- Steps ----

void Section::update(gui::Ui&, Cx<Section>& cx) {
  // A section that may not move returns before take_move_item, so it leaves the move item untaken.
  if (!moves(props)) return;
  if (const auto m = window::input::take_move_item(cx)) {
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
    // The disclosure needs a record from open_before, because its toggle is built on record_->now,
    // the field open_after compares with was. Without a record the row keeps its default lead.
    if (collapsible && record_ != nullptr) {
      row.lead = title_row::lead::Disclosure{title_row::TitleToggle{Bind<bool>::value(record_->now)}};
    }
    row.actions.assign(actions.begin(), actions.end());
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
  // Overwritten only when this pass has an activation, so one seen in an earlier pass stays until
  // finish hands it out.
  if (out.activated) activated = out.activated;
  if (!menu) return;
  show_menu(ui, b, out);
  // Noted here and acted on in finish. Header passes that run again merely assign the opener anew,
  // where toggling here would flip the menu once per pass.
  menu_opener = out.activated == TitleAction::Menu ? std::optional<gui::Id>(out.response.id()) : std::nullopt;
}

void Section::show_menu(gui::Ui& ui, BodyCx& b, const title_row::TitleRowOutput& row) {
  const auto w = (b.env != nullptr ? *b.env : Env{}).words().set<words::SectionWords>();
  const gui::Response& opener_response = row.response.response.toolkit;
  Menu m = Menu::make(w->title_row_menu)
               .opened_by(opener_response, tovrin_ui_widgets::menu::popup::Trigger::Silent);
  // The anchor is the rectangle of the row's Menu button, and it is absent when the row's actions
  // contain no Menu.
  if (row.menu_anchor) {
    m = std::move(m).anchor(tovrin_ui_widgets::menu::popup::Anchor::rectangle(*row.menu_anchor));
  }
  m = std::move(m).opened_by(opener_response, tovrin_ui_widgets::menu::popup::Trigger::ContextMenu);
  // Dereferenced without a test: header returns early when there is no menu, and any other caller
  // must check likewise.
  MenuRows& rows = *menu;
  (void)std::move(m).show(ui, [&](gui::Ui& body, BodyCx& mb) { rows(body, mb); });
}

SectionOutput Section::finish(Cx<Section>&& cx) && {
  // 1. Each activation of the menu button flips the menu once, however often the frame reruns.
  if (menu_opener && cx.memory() != nullptr) window::layers::toggle_menu(cx.ctx(), *cx.memory(), *menu_opener);
  // 2. A drag that starts on the reorder band hands the label out.
  SectionOutput out{std::nullopt, *cx.toolkit_response(), pending_move, activated};
  // The result is null when the section has no reorder band, and then no drag label is handed out.
  const PartResult* band = cx.part(PartRef{PartKey("reorder_band"), std::nullopt});
  if (band != nullptr && band->press.phase == PressPhase::DragStarted && !cx.label().empty()) {
    // A title with static or shared text is passed on as it is. Any other title goes out as the
    // label already resolved in the context, copied into a new string only if no shared one
    // exists.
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
