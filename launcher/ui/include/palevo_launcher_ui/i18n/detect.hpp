#pragma once
// The system's interface language, worked out once per process, on a background thread started
// early so that the window finds it ready.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_ui/i18n/lang.hpp"

namespace palevo_launcher_ui::i18n::detect {

// A once-only cell: the first reader runs the detector, readers arriving meanwhile wait.
class SystemCell {
 public:
  explicit SystemCell(std::function<lang::Lang()> detector) : detector_(std::move(detector)) {}
  lang::Lang get();

 private:
  std::function<lang::Lang()> detector_;
  std::once_flag once_;
  lang::Lang value_;
};

// The user's preferred languages on this host, most preferred first: the LANGUAGE list, then
// the messages locale (LC_ALL, LC_MESSAGES, LANG, the first one set). An entry that is not valid
// UTF-8 ends the list.
std::vector<std::string> preferred_languages();

// The first launcher language named by the override list (":"-separated), else by the
// preferred languages, else English. An override that is not valid UTF-8 is ignored.
lang::Lang detect_from(const std::optional<std::string>& override_value, const std::vector<std::string>& preferred);

// detect_from with PALEVO_LAUNCHER_LOCALE and this host's preferred languages.
lang::Lang detect_system_lang();

// Starts the "locale-probe" thread that fills the process-wide cell; when no thread can be
// made, the first reader computes the value instead.
void detect_system_lang_in_background();

// The process-wide detected language.
lang::Lang system_lang();

}  // namespace palevo_launcher_ui::i18n::detect
