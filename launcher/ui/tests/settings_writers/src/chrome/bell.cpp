// A room the list names that only reads the settings: the check must name it.
#include <cstddef>

#include <palevo_launcher_ui/settings_record.hpp>

std::size_t read_count(const palevo_launcher_ui::settings::Settings& settings) { return settings.read_notices.size(); }
