#pragma once
// An app's one main action, and the button that draws it: a single caps button, or an open part
// beside the update or pinned-version part, and what a click queues.

#include <string_view>

#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/records.hpp"
#include "models/views.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::app_actions {

views::Primary primary_action(const app::Apps& apps, const settings::Settings& settings, const model::AppEntry& entry,
                              model::AppStatus status);
// `width`: the least width of a single button and the room for a split one.
void primary_button(gui::Ui& ui, const app::Records& records, const model::AppEntry& entry, std::string_view app,
                    model::AppStatus status, float width, views::ActionsPlace place);

}  // namespace palevo_launcher_ui::app_actions
