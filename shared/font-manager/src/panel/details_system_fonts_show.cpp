/*
 * Draws the row that read() prepared: the status in its tone, then at most one link. It changes no
 * font itself; a click only adds an entry to the caller's pending list.
 */
#include <gui/interact.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>

#include <tovrin_ui_widgets/buttons/link.hpp>
#include <tovrin_ui_widgets/display/text.hpp>

#include "panel/details_actions.hpp"
#include "panel/details_system_fonts.hpp"

namespace tovrin_font_manager::panel::details {

namespace details_system_fonts_show {
namespace {


}  // namespace
}  // namespace details_system_fonts_show

void SystemFonts::show(gui::Ui& ui, const DetailsWords& words, std::vector<Do>& pending) const {
  namespace text = tovrin_ui_widgets::display::text;
  auto status_text = text::Text(status);
  if (tone == StatusTone::Good) status_text = std::move(status_text).tone(tovrin_theme::variant::Tone::Good);
  else if (tone == StatusTone::Warn) status_text = std::move(status_text).tone(tovrin_theme::variant::Tone::Warn);
  else status_text = std::move(status_text).shade(text::TextShade::Muted);
  std::move(status_text).show(ui);
  if (action == Link::None) return;
  // Link::None has returned above, so this choice and the flag pushed below need to tell only
  // Withdraw from Share.
  const auto& label = action == Link::Withdraw ? words.keep_in_tovrin_apps : words.make_available;
  const auto link = tovrin_ui_widgets::buttons::link::Link(label).show(ui);
  // Several clicks reported in one pass still append a single entry, true for Share and false for
  // Withdraw.
  if (link.clicks > 0) {
    pending.push_back(Do{Do::SystemFonts{action == Link::Share, paths}});
  }
}

}  // namespace tovrin_font_manager::panel::details
