// The title row's painting: its toggles and buttons as stamps of their widgets, then its grip glyph,
// icon, title, note and detail.

#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <string>

#include <tovrin_ui_contract/widget.hpp>

#include <tovrin_ui_widgets/buttons/icon_button.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>
#include <tovrin_ui_widgets/controls/disclosure.hpp>

#include "title_row_text.hpp"
#include "tovrin_ui_panels/sections/title_row.hpp"
#include "tovrin_ui_panels/sections/words.hpp"

namespace tovrin_ui_panels::sections::title_row {

using namespace tovrin_ui_contract::widget;

namespace title_row_paint_local {

namespace icon = tovrin_ui_contract::primitives::icon;
using tovrin_behavior::part::PartRef;
using tovrin_ui_widgets::buttons::icon_button::IconButton;

IconSpec named(std::string_view name) {
  IconSpec s;
  s.source.v = icon::source::Named{std::string(name)};
  return s;
}

words::Label action_text(const words::SectionWords& w, TitleAction a) {
  switch (a) {
    case TitleAction::Menu: return w.title_row_menu;
    case TitleAction::Float: return w.title_row_float;
    case TitleAction::Close: break;
  }
  return w.title_row_close;
}

}  // namespace title_row_paint_local
using namespace title_row_paint_local;

void TitleRow::paint(PaintUi& p, Cx<TitleRow>& cx) {
  const DataMode data = p.disabled_look() ? DataMode::Disabled : DataMode::Plain;
  const Draw d = p.draw(p.ink(), data, PaintUi::Reading::Mirrored);
  const auto& env = p.env();
  const TitleRowStyle& s = cx.style();

  // 1. The words, held for the paint.
  const auto w = env.words().set<words::SectionWords>();

  // 2. The lead's stamp.
  const PartRef lead_part{LEAD_PART, std::nullopt};
  const bool* shown = cx.value();
  if (std::holds_alternative<lead::Disclosure>(lead)) {
    const std::string_view name = lead_label ? std::string_view{} : cx.label();
    words::Label text = words::Label::text(name);
    std::shared_ptr<const std::string> storage;
    if (lead_label) text = words::Label::text(env.view_of(*lead_label, storage));
    stamp(p, lead_part, tovrin_ui_widgets::controls::disclosure::Disclosure(shown != nullptr && *shown, std::move(text)));
  } else if (std::holds_alternative<lead::Gate>(lead)) {
    const std::optional<bool> v = gate_mixed ? std::nullopt : std::optional<bool>(shown != nullptr && *shown);
    stamp(p, lead_part,
           tovrin_ui_widgets::choice::check::Checkbox::showing(v, gate_mixed).label(w->title_row_gate));
  }

  // 3. The command buttons, then 4. the action buttons.
  for (std::size_t i = 0; i < commands.size(); ++i) {
    stamp(p, PartRef{COMMAND_PART, i}, IconButton(named(commands[i].icon)).command(commands[i].command));
  }
  for (std::size_t i = 0; i < actions.size(); ++i) {
    stamp(p, PartRef{ACTION_PART, i},
           IconButton(named(action_icon(actions[i]))).label(action_text(*w, actions[i])));
  }

  // 5. The pieces the parts step placed.
  if (!layout) return;
  const auto m = cx.motion();
  const tovrin_theme::stateful::Flags flags{cx.state_flags()};
  const auto resolve = [&](const StateColors& c) { return c.resolve(m.mode, flags, {m.hover, m.press, m.on}); };
  const gui::Color32 ink = resolve(s.icon.ink);

  // 5.1 The grip glyph, while the pointer is over the title.
  const PartResult* title_result = cx.part(PartRef{TITLE_PART, std::nullopt});
  if (layout->grip && title_result != nullptr && title_result->lit) {
    IconSpec grip_icon = named("move");
    grip_icon.colour = ink;
    d.icon(*layout->grip, grip_icon);
  }
  // 5.2 The row's icon, tinted like the grip unless it has a tint of its own.
  if (layout->icon && icon) {
    if (!icon->colour) icon->colour = ink;
    d.icon(*layout->icon, *icon);
  }
  // 5.3 The title; the faint and muted kinds carry their own colour, the others the painter's ink.
  text_of::Storage storage;
  const text_of::Texts texts = text_of::texts(*this, env, cx.label(), storage);
  {
    text_of::text::TextRun run = text_of::title_run(texts.title, s, true);
    if (kind == TitleKind::Faint || kind == TitleKind::Muted || kind == TitleKind::Caps) run.colour = resolve(s.title.ink);
    (void)d.text_on_centre_line(layout->title, run);
  }
  // 5.4 The note.
  if (layout->note && !texts.note.empty()) (void)d.text_on_centre_line(*layout->note, text_of::note_run(texts.note));
  // 5.5 The detail.
  if (layout->detail && !texts.detail.empty()) {
    text_of::text::TextRun run = text_of::detail_run(texts.detail, s);
    run.colour = resolve(s.detail.ink);
    (void)d.text_on_centre_line(*layout->detail, run);
  }
}

}  // namespace tovrin_ui_panels::sections::title_row
