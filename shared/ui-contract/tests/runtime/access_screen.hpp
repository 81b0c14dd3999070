#pragma once
// A settings screen reported the way the run steps report components: fields labelling one and two
// controls, a descriptive label, a mixed check box, a slider at its maximum, a combo box with its
// popup open, a list with a sortable header, a text with a selection, a password field, a button and
// optionally a modal dialog over the page. The golden test and the assistive-client app share it.

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/response.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/access/emit.hpp>
#include <tovrin_ui_contract/runtime/access/items.hpp>
#include <tovrin_ui_contract/runtime/access/live.hpp>
#include <tovrin_ui_contract/runtime/access/scope.hpp>
#include <tovrin_ui_contract/runtime/access/text.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access.hpp>
#include "runtime/toolkit/access/text.hpp"

namespace access_screen {

namespace ra = tovrin_ui_contract::runtime::access;
namespace tka = tovrin_ui_contract::runtime::toolkit::access;
namespace overlay = tovrin_ui_contract::runtime::overlay;

inline gui::Id sid(std::string_view name) { return gui::Id::make(name).with("access screen"); }

inline const gui::Id PAGE = sid("page");
inline const gui::LayerId PAGE_LAYER{gui::Order::Middle, sid("page layer")};
inline const gui::Id NOTES = sid("notes");
inline const gui::Id APPLY = sid("apply");
inline constexpr std::uint64_t NOTES_LINE = 7;

struct State {
  bool modal = false;
  int applied = 0;  // clicks on Apply so far
  // The notes' selection, in the component's terms (line, byte offset).
  ra::text::LineSelection selection{{NOTES_LINE, 0}, {NOTES_LINE, 5}};
};

inline gui::Rect row_rect(int row) { return gui::Rect::from_min_size({10.0F, 10.0F + 30.0F * static_cast<float>(row)}, {300, 24}); }

// A toolkit widget on the page under `parent`, so a modal can hide it.
inline gui::Response page_widget(const gui::Context& c, gui::Id id, gui::Id parent, int row) {
  c.register_access_parent(id, parent);
  const gui::Rect r = row_rect(row);
  return c.create_widget(
      {.id = id, .parent_id = parent, .layer_id = PAGE_LAYER, .rect = r, .interact_rect = r, .sense = gui::Sense::click()});
}

inline ra::emit::ReportRequest control(gui::Id id, ra::Role role, std::string text, int row) {
  ra::emit::ReportRequest r;
  r.node = id;
  r.component = "Screen";
  r.role = role;
  r.text = std::move(text);
  r.bounds = row_rect(row);
  r.focusable = true;
  r.clickable = true;
  return r;
}

// A field and its label sense before the field's controls run, as the run steps have them.
inline void sense_field(const gui::Context& c, gui::Id field, gui::Id label) {
  c.register_access_parent(label, PAGE);
  c.register_access_parent(field, PAGE);
  (void)tka::create_node(c, label);
  (void)tka::create_node(c, field);
}

// The field's own node, reported once its label scope is finished.
inline void report_field(const gui::Context& c, gui::Id field, int row) {
  auto r = control(field, ra::Role::Group, "", row);
  r.focusable = false;
  r.clickable = false;
  ra::emit::report(c, r);
}

inline ra::scope::FieldLabel field_label(gui::Id node, std::string text) {
  ra::scope::FieldLabel l;
  l.text = std::move(text);
  l.label_node = node;
  return l;
}

// Runs one pass of the screen; answers whether Apply was clicked in it.
inline bool show(const gui::Context& c, State& st) {
  using ra::Role;
  bool clicked = false;
  {
    const gui::Rect r = gui::Rect::from_min_size({0, 0}, {480, 400});
    (void)c.create_widget({.id = PAGE, .layer_id = PAGE_LAYER, .rect = r, .interact_rect = r, .sense = gui::Sense::hover()});
  }
  ra::emit::report(c, control(PAGE, Role::Pane, "Preferences", 0));
  int row = 0;

  // A field labelling one control.
  {
    const gui::Id field = sid("name field"), label = sid("name label"), input = sid("name input");
    sense_field(c, field, label);
    ra::scope::begin(c, field, PAGE, field_label(label, "Display name"));
    (void)page_widget(c, input, field, ++row);
    ra::scope::enter(c, input);
    auto r = control(input, Role::TextInput, "", row);
    r.access.value_text = "Ada";
    ra::emit::report(c, r);
    ra::scope::finish(c, field, std::nullopt);
    report_field(c, field, row);
  }
  // A field labelling two controls.
  {
    const gui::Id field = sid("size field"), label = sid("size label");
    sense_field(c, field, label);
    ra::scope::begin(c, field, PAGE, field_label(label, "Window size"));
    ++row;
    for (const char* part : {"width", "height"}) {
      const gui::Id id = sid(part);
      (void)page_widget(c, id, field, row);
      ra::scope::enter(c, id);
      auto r = control(id, Role::SpinButton, "", row);
      r.access.value = ra::ValueFacts{.value = 800.0, .step = 10.0, .text = "800 px", .min = 200.0, .max = 4000.0};
      ra::emit::report(c, r);
    }
    ra::scope::finish(c, field, std::nullopt);
    report_field(c, field, row);
  }
  // A descriptive label.
  {
    const gui::Id field = sid("units field"), label = sid("units label"), button = sid("units");
    sense_field(c, field, label);
    auto l = field_label(label, "Sizes are shown in this unit");
    l.descriptive = true;
    ra::scope::begin(c, field, PAGE, l);
    (void)page_widget(c, button, field, ++row);
    ra::scope::enter(c, button);
    ra::emit::report(c, control(button, Role::Button, "Pixels", row));
    ra::scope::finish(c, field, std::nullopt);
    report_field(c, field, row);
  }
  // A mixed check box and a slider at its maximum.
  {
    const gui::Id check = sid("nightly");
    (void)page_widget(c, check, PAGE, ++row);
    auto r = control(check, Role::CheckBox, "Nightly builds", row);
    r.states = ra::state::MIXED;
    ra::emit::report(c, r);

    const gui::Id slider = sid("volume");
    (void)page_widget(c, slider, PAGE, ++row);
    auto s = control(slider, Role::Slider, "", row);
    s.clickable = false;
    s.access.name = ra::Name{ra::Name::Text{"Volume"}};
    s.access.value = ra::ValueFacts{.value = 10.0, .step = 1.0, .min = 0.0, .max = 10.0};
    ra::emit::report(c, s);
  }
  // A combo box with its popup open, the popup's layer and options.
  {
    const gui::Id combo = sid("language"), popup = sid("language popup");
    (void)page_widget(c, combo, PAGE, ++row);
    auto r = control(combo, Role::ComboBox, "English", row);
    r.access.name = ra::Name{ra::Name::Text{"Language"}};
    r.access.value_text = "English";
    r.popups = {{popup, ra::PopupKind::Listbox, true}};
    ra::emit::report(c, r);
    const gui::Id layer = ra::emit::report_layer(c, popup, gui::Rect::from_min_size({320, 10}, {120, 60}), false);
    const char* options[] = {"English", "Deutsch"};
    for (std::size_t i = 0; i < 2; ++i) {
      const gui::Id option = sid(options[i]);
      c.register_access_parent(option, layer);
      auto o = control(option, Role::ListBoxOption, options[i], 0);
      o.bounds = gui::Rect::from_min_size({320, 10.0F + 30.0F * static_cast<float>(i)}, {120, 24});
      o.access.set_position = ra::SetPosition{.size = 2, .index = i};
      o.states = i == 0 ? ra::state::SELECTED : 0U;
      ra::emit::report(c, o);
    }
  }
  // A list with a sortable header.
  {
    const gui::Id list = sid("fonts");
    (void)page_widget(c, list, PAGE, ++row);
    auto r = control(list, Role::Table, "", row);
    r.access.name = ra::Name{ra::Name::Text{"Fonts"}};
    r.access.row_count = 2;
    r.access.column_count = 2;
    r.clickable = false;
    ra::emit::report(c, r);
    const std::vector<ra::items::HeaderCell> cells = {
        {ra::PartRef{ra::PartKey("column"), 0}, "Family", row_rect(row), true, false, ra::Sort::Ascending},
        {ra::PartRef{ra::PartKey("column"), 1}, "Styles", row_rect(row), true, false, ra::Sort::None}};
    ra::items::report_header(c, list, true, cells);
  }
  // A text with a selection: one run per word group of one line, written as the report step does.
  {
    (void)page_widget(c, NOTES, PAGE, ++row);
    auto r = control(NOTES, Role::TextInput, "", row);
    r.access.name = ra::Name{ra::Name::Text{"Release notes"}};
    r.read_only = true;
    r.clickable = false;
    ra::emit::report(c, r);
    const std::vector<std::string> texts = {"Fixes a crash ", "on start"};
    std::vector<ra::text::TableRun> runs;
    std::size_t at = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const gui::Id node = ra::text::run_node(NOTES, NOTES_LINE, i);
      const std::vector<float> pos(texts[i].size(), 7.0F);
      tka::text::write_run(c, {.node = node, .parent = NOTES, .text = texts[i], .positions = pos, .widths = pos,
                               .bounds = row_rect(row)});
      runs.push_back({texts[i], node, NOTES_LINE, at, at + texts[i].size()});
      at += texts[i].size();
    }
    const auto anchor = ra::text::end_of(runs, NOTES, st.selection.anchor.line, st.selection.anchor.offset);
    const auto focus = ra::text::end_of(runs, NOTES, st.selection.focus.line, st.selection.focus.offset);
    if (anchor && focus) tka::set_text_selection(c, NOTES, {anchor->first, anchor->second, focus->first, focus->second});
    ra::text::replace_runs(c, NOTES, std::move(runs));
  }
  // A password field whose editor folds into it.
  {
    const gui::Id token = sid("token"), editor = sid("token editor");
    (void)page_widget(c, token, PAGE, ++row);
    auto r = control(token, Role::TextInput, "", row);
    r.access.name = ra::Name{ra::Name::Text{"Token"}};
    r.access.value_text = "hunter2";
    r.clickable = false;
    ra::emit::report(c, r);
    c.register_access_parent(editor, token);
    (void)gui::access::with_node(c, editor, [](gui::access::Node& n) {
      n.role = gui::access::Role::PasswordInput;
      n.value = "hunter2";
    });
    tka::text::fold_widget(c, editor, token);
  }
  // The button.
  {
    clicked = page_widget(c, APPLY, PAGE, ++row).clicked();
    if (clicked) {
      ++st.applied;
      ra::live::announce(c, "Applied " + std::to_string(st.applied), false);
    }
    ra::emit::report(c, control(APPLY, Role::Button, "Apply", row));
  }
  // A modal dialog over the page.
  if (st.modal) {
    overlay::OpenEntry dialog;
    dialog.id = sid("dialog");
    dialog.rank = overlay::Rank::modal(true);
    dialog.rect = gui::Rect::from_min_size({100, 100}, {200, 100});
    dialog.layer = {gui::Order::Foreground, dialog.id};
    dialog.keys = overlay::OwnerClass::Dialog;
    overlay::begin_layer(c, dialog.id, overlay::layer_tier(c, dialog.rank), false, std::nullopt);
    // Its surface: a layer that shows nothing is no modal layer in the next pass.
    gui::Painter(c, dialog.layer, gui::Rect::everything()).rect_filled(dialog.rect, {}, gui::Color32{40, 40, 40, 255});
    const gui::Id node = ra::emit::report_layer(c, dialog.id, dialog.rect, false);
    ra::emit::report_modal(c, node);
    const gui::Id discard = sid("discard");
    c.register_access_parent(discard, node);
    const gui::Rect r = gui::Rect::from_min_size({120, 150}, {80, 24});
    (void)c.create_widget({.id = discard, .layer_id = dialog.layer, .rect = r, .interact_rect = r, .sense = gui::Sense::click()});
    ra::emit::report(c, control(discard, Role::Button, "Discard changes", 0));
    overlay::end_layer(c);
    overlay::record(c, dialog);
  }
  return clicked;
}

}  // namespace access_screen
