#include "tovrin_i18n/i18n.hpp"
#include "palevo_launcher_ui/i18n/detect.hpp"

#include <pthread.h>

#include <cstdlib>
#include <system_error>
#include <thread>

namespace palevo_launcher_ui::i18n::detect {
namespace {

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      c = b & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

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

lang::Lang detect_from(const std::optional<std::string>& override_value, const std::vector<std::string>& preferred) {
  if (override_value && valid_utf8(*override_value)) {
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
