/*
 * Runs a font lookup through the caller's runner, hands its result out once, and posts to the ui's
 * executor when the result is there, whether the lookup or the wake call came first.
 */
#include "look/font_lookup.hpp"

#include <utility>

namespace palevo_launcher_ui::font_lookup {

std::shared_ptr<FontLookup> FontLookup::start(std::function<DesktopFonts()> look_up, const Runner& run) {
  auto lookup = std::make_shared<FontLookup>();
  run([weak = std::weak_ptr<FontLookup>(lookup), look_up = std::move(look_up)] {
    // Saves the lookup when the owner has already let go.
    if (weak.expired()) return;
    DesktopFonts found = look_up();
    const auto kept = weak.lock();
    if (!kept) return;
    std::shared_ptr<gui::work::Executor> woken;
    {
      const std::lock_guard lock(kept->mutex_);
      kept->found_ = std::move(found);
      kept->ended_ = true;
      woken = kept->woken_.lock();
    }
    if (woken) woken->post();
  });
  return lookup;
}

std::optional<DesktopFonts> FontLookup::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(found_, std::nullopt);
}

void FontLookup::wake(const gui::Context& ctx) {
  const auto executor = gui::work::executor(ctx);
  bool ended = false;
  {
    // One lock covers both steps, so a lookup that ended earlier is posted from here and a later
    // one by its own task.
    const std::lock_guard lock(mutex_);
    woken_ = executor;
    ended = ended_;
  }
  if (ended) executor->post();
}

}  // namespace palevo_launcher_ui::font_lookup
