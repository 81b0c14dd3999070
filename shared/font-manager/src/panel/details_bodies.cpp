/*
 * Draws the sheet's header and its column of facts, and builds the rows of its style list, all
 * from const methods that read a sheet record filled beforehand. A click in the header changes
 * nothing on the record: it is appended to the caller's pending list as a request. Rows borrow
 * from the record, so it has to outlive the pass that shows them.
 */
#include <gui/ui.hpp>

#include <array>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/message.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/menu/split_button.hpp>
#include <tovrin_ui_widgets/display/badge.hpp>
#include <tovrin_ui_widgets/display/progress.hpp>
#include <tovrin_ui_widgets/display/text.hpp>

#include "install_entries.hpp"
#include "panel/details_sheet.hpp"

namespace tovrin_font_manager::panel::details {

using namespace tovrin_ui_contract::widget;

namespace details_bodies {
namespace {

using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;
using tovrin_ui_widgets::buttons::button::Button;
using tovrin_ui_widgets::menu::split_button::SplitButton;
using tovrin_ui_widgets::display::badge::Badge;
using tovrin_ui_widgets::display::progress::Progress;
using tovrin_ui_widgets::display::text::Text;
using tovrin_ui_widgets::display::text::TextShade;

Variant look(Emphasis e, Tone t) { return Variant{Variant::Look{e, t}}; }

}  // namespace
}  // namespace details_bodies

void Sheet::header(gui::Ui& ui, const DetailsWords& w, std::vector<Do>& pending, const Env& env) const {
  using namespace details_bodies;
  const Drawn& d = drawn(w, env);
  // While a job with a text to show runs, the header is only that text and its bar. The return
  // below leaves out the install, remove and preview buttons, so no further request can be queued
  // from here.
  if (job && d.job_line) {
    (void)Text(*d.job_line).shade(TextShade::Muted).show(ui);
    // A job whose fraction is unknown gets the indeterminate bar instead of one standing at 0.
    Progress bar = job->progress ? Progress::fraction(*job->progress) : Progress::indeterminate();
    (void)std::move(bar).label(*d.job_line).show(ui);
    return;
  }

  if (installed_badge) (void)Badge(*installed_badge).variant(look(Emphasis::Soft, Tone::Good)).show(ui);
  if (needs_install) {
    std::optional<jobs::AllAppsChoice> choice;
    if (can_share) {
      const auto entries = install_menu::install_entries(w.install_all_apps, w.install_tovrin_apps);
      const auto out = SplitButton<bool>(w.install_all, std::span<const Entry<bool>>(entries))
                           .arrow_label(w.install_all_options)
                           .variant(look(Emphasis::Solid, Tone::Accent))
                           .show(ui);
      // The menu's pick is tested first, and by presence: a picked false is still an answer and
      // becomes No. A press on the main part gives no answer, so it becomes NotChosen, as with the
      // plain button.
      if (out.picked) {
        choice = *out.picked ? jobs::AllAppsChoice::Yes : jobs::AllAppsChoice::No;
      } else if (out.activated) {
        choice = jobs::AllAppsChoice::NotChosen;
      }
    } else if (Button(w.install_all).variant(look(Emphasis::Solid, Tone::Accent)).show(ui).clicks > 0) {
      choice = jobs::AllAppsChoice::NotChosen;
    }
    if (choice) pending.push_back(Do{Do::Download{app::DownloadRequest{app::DownloadFamily{position, *choice}}}});
  }
  if (removal == Removal::StoreFaces) {
    // The store faces are copied into the request, so the record's own list stays whole.
    if (Button(w.remove_all).variant(look(Emphasis::Solid, Tone::Bad)).show(ui).clicks > 0)
      pending.push_back(Do{Do::Remove{store_faces, true}});
  } else if (removal == Removal::SystemFonts) {
    (void)ui.add_enabled_ui(false, [&](gui::Ui& off) {
      // The click count is discarded, so this button explains itself but never queues a removal.
      return Button(w.remove_all)
          .tooltip(w.system_fonts_note)
          .tooltip_disabled(w.system_fonts_note)
          .show(off)
          .clicks;
    });
    (void)Text(w.system_fonts_removal).shade(TextShade::Faint).show(ui);
  }
  if (preview && Button(w.preview).variant(look(Emphasis::Outline, Tone::Neutral)).show(ui).clicks > 0)
    pending.push_back(Do{Do::Download{*preview}});
  if (d.size_line) (void)Text(*d.size_line).shade(TextShade::Faint).show(ui);
}

void Sheet::side(gui::Ui& ui, const Drawn& d) const {
  using namespace details_bodies;
  // Names and values are paired by position and the shorter list ends the loop: five names and
  // four values show four pairs.
  for (std::size_t i = 0; i < facts.size() && i < d.facts.size(); ++i) {
    (void)Text(facts[i].first).shade(TextShade::Faint).show(ui);
    (void)Text(d.facts[i]).show(ui);
  }
}

rows::StyleRow Sheet::styles(std::size_t key, const DetailsWords& words, float size,
                             const std::unordered_map<std::string, axes::AxisValues>& axis_values) const {
  if (key >= lines.size()) {
    tovrin_log::fatal("tovrin_font_manager::panel::details",
                      fmt::format("index out of bounds: the len is {} but the index is {}", lines.size(), key));
  }
  rows::StyleRow row(lines[key], name, sample_text, words, size);
  row.fallback = &sample_fallback;
  // Keeps an address inside the line, the caller's map or a static empty set, so neither lines nor
  // map entries may be replaced while the row is in use.
  row.variations = &rows::shown_values(lines[key], axis_values);
  return row;
}

}  // namespace tovrin_font_manager::panel::details
