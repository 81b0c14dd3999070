#include "look/font_lookup.hpp"

#include <utility>

namespace palevo_launcher_ui::font_lookup {

std::shared_ptr<FontLookup> FontLookup::start(std::function<DesktopFonts()> look_up, const Runner& run) {
  auto lookup = std::make_shared<FontLookup>();
  run([lookup, look_up = std::move(look_up)] {
    DesktopFonts found = look_up();
    std::optional<gui::Context> woken;
    {
      const std::lock_guard lock(lookup->mutex_);
      lookup->found_ = std::move(found);
      lookup->ended_ = true;
      woken = lookup->woken_.lock();
    }
    if (woken) woken->request_repaint();
  });
  return lookup;
}

std::optional<DesktopFonts> FontLookup::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(found_, std::nullopt);
}

void FontLookup::wake(const gui::Context& ctx) {
  bool ended = false;
  {
    const std::lock_guard lock(mutex_);
    woken_ = gui::WeakContext(ctx);
    ended = ended_;
  }
  if (ended) ctx.request_repaint();
}

}  // namespace palevo_launcher_ui::font_lookup
