#pragma once
// The desktop's own fonts for the window, looked up off the UI thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/work.hpp>

namespace palevo_launcher_ui::font_lookup {

// The desktop's own fonts for a window: the toolkit's default faces and, for the language asked
// about, whether it has a script font and which.
struct DesktopFonts {
  gui::FontDefinitions toolkit;
  bool script_found = false;
  std::shared_ptr<const gui::FontData> script;
};

// A look-up of the desktop's fonts. The system's font service reads every font folder it has no
// cache of before it answers, minutes for a font it is slow to read, so the look-up runs where
// `run` puts it (a queue of an executor, off the window's thread) and the window draws with its
// built-in faces until the answer is taken. A look-up let go of before it starts is not made.
class FontLookup {
 public:
  using Runner = std::function<void(std::function<void()>)>;
  static std::shared_ptr<FontLookup> start(std::function<DesktopFonts()> look_up, const Runner& run);
  // The answer, once the look-up has ended; none before and after it was taken.
  std::optional<DesktopFonts> take();
  // Posts the answer to `ctx`'s executor when the look-up ends (at once when it has), in place of
  // any context asked before: the window hears of it as of all its work off the frame. The window
  // the look-up started for may not be the one drawn when it ends.
  void wake(const gui::Context& ctx);

 private:
  std::mutex mutex_;
  std::optional<DesktopFonts> found_;
  bool ended_ = false;
  std::weak_ptr<gui::work::Executor> woken_;
};

}  // namespace palevo_launcher_ui::font_lookup
