// A room the list does not name that changes a setting: the check must name it.
#include <palevo_launcher_ui/settings_record.hpp>

void turn_on(palevo_launcher_ui::settings::Settings& settings) { settings.nightly_enabled = true; }
