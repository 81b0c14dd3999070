#pragma once
// The fonts panel view's pieces after the layout: the previews of the shown cards, the details
// sheet, the download consent prompt; and the words and targets the layout takes.

#include <memory>
#include <optional>

#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_font_manager/panel/app.hpp"
#include "panel/browse.hpp"

namespace gui {
class Ui;
}

namespace tovrin_font_manager::panel::app::view_parts {

using namespace tovrin_ui_contract::widget;

std::shared_ptr<const FontsPanelWords> panel_words_of(const Env& env);
std::shared_ptr<const browse::FontsBrowseWords> browse_words_of(const Env& env);

// Asks for the subsets the shown result rows and their neighbours need; cancels all without rows.
void request_previews(FontsPanel& panel, const std::optional<FontsPanel::Rows>& rows);
// The panel's details sheet; whether it closed in this frame.
bool show_details(FontsPanel& panel, gui::Ui& ui);
// Asks before a pending download, every frame while it waits.
void consent_prompt(FontsPanel& panel, gui::Ui& ui, const FontsPanelWords& words, const tovrin_host::Host* host);
// A spinner and its words, for what the panel waits for.
void busy_line(gui::Ui& ui, const word_kinds::Label& what);

}  // namespace tovrin_font_manager::panel::app::view_parts
