/*
 * Works out which interface language the system asks for. The override variable is tried first,
 * then the environment's language list, then the default Lang. The background probe and
 * system_lang read the same SystemCell, so whichever comes first does the work and the other waits
 * for its result or reuses it.
 */
#include "tovrin_i18n/i18n.hpp"
#include "tovrin_i18n/utf8.hpp"
#include "palevo_launcher_ui/i18n/detect.hpp"

#include <pthread.h>

#include <cstdlib>
#include <system_error>
#include <thread>

namespace palevo_launcher_ui::i18n::detect {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string{value};
}

SystemCell& system_cell() {
  static SystemCell SYSTEM{detect_system_lang};
  return SYSTEM;
}

}  // namespace

lang::Lang SystemCell::get() {
  std::call_once(once_, [this] { value_ = detector_(); });
  return value_;
}

std::vector<std::string> preferred_languages() { return tovrin_i18n::environment_languages(); }

// An override may list several tags split by colons: in "xx:pl" xx is unknown, so pl is taken. An
// override that names no listed language falls through to preferred.
lang::Lang detect_from(const std::optional<std::string>& override_value, const std::vector<std::string>& preferred) {
  if (override_value && tovrin_i18n::utf8::valid(*override_value)) {
    std::string_view rest = *override_value;
    for (;;) {
      std::size_t colon = rest.find(':');
      if (auto found = lang::lang_from_tag(rest.substr(0, colon))) return *found;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const auto& entry : preferred) {
    if (auto found = lang::lang_from_tag(entry)) return *found;
  }
  return lang::Lang{};
}

lang::Lang detect_system_lang() { return detect_from(variable("PALEVO_LAUNCHER_LOCALE"), preferred_languages()); }

void detect_system_lang_in_background() {
  try {
    std::thread probe{[] {
      pthread_setname_np(pthread_self(), "locale-probe");
      system_cell().get();
    }};
    probe.detach();
  } catch (const std::system_error&) {
    // The first reader computes the value instead.
  }
}

lang::Lang system_lang() { return system_cell().get(); }

}  // namespace palevo_launcher_ui::i18n::detect
