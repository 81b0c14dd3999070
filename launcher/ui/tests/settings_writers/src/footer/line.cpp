// A room the list does not name that writes through the settings it was handed to read: the check
// must name it.
#include <palevo_launcher_ui/settings_record.hpp>

void forget_check(const palevo_launcher_ui::settings::Settings& settings) {
  const_cast<palevo_launcher_ui::settings::Settings&>(settings).last_check.reset();
}
