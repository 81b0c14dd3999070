// The version picker (which line of versions an app follows, from "Latest release" through every
// published version usable here) and the lock beside a pinned app's version.

#include <algorithm>
#include <string>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/shape.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "models/install_target.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "versions/picker.hpp"
#include "versions/rules.hpp"
#include "models/views.hpp"
#include "widgets/glyph.hpp"
#include "widgets/rows.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::versions {

namespace {

namespace translate = i18n::translate;
namespace release = palevo_launcher_core::release;
using palevo_launcher_core::protocol::Nightly;
using palevo_launcher_core::protocol::Pinned;
using palevo_launcher_core::protocol::Stable;

// Each frame redraws the closed box and its popup from the stored track, so the settings are the
// single source of what shows as selected. version_combo reads the track, names it in the closed
// box and lets the popup's rows put a new one in `chosen`; the settings are written after the
// popup is drawn, followed by a queued CheckNow. The release rows come from version_row, which
// gets the names and kinds that version_package worked out once for the whole list, and
// picker_entry draws every row. version_lock changes no setting itself: its click opens the dialog
// that asks to unlock.
constexpr float PICKER_POPUP_HEIGHT = 390.0F;
constexpr float PICKER_ROW_HEIGHT = 42.0F;
constexpr float PICKER_SECONDARY_SIZE = 12.5F;
constexpr float PICKER_GAP = 12.0F;
constexpr float LOCK_SIDE = 20.0F;

// One entry of the popup: a selectable row with its label at the left and, when given, a secondary
// text at the right end. The row's node carries both.
gui::Response picker_entry(gui::Ui& ui, std::string_view label, std::string_view secondary, bool selected) {
  const gui::Vec2 padding = ui.spacing().button_padding;
  // Both texts are laid out before the row is allocated, because the row's size depends on them,
  // while their color depends on the response that the allocation returns. Hence the placeholder
  // color here and the real ink when painting.
  const auto text = gui::layout(ui.ctx(), gui::RichText(std::string(label))
                                              .into_job(ui, gui::TextStyle::button(), gui::PLACEHOLDER_COLOR, {}));
  std::shared_ptr<const gui::Galley> side;
  if (!secondary.empty()) {
    side = gui::layout(ui.ctx(), gui::LayoutJob::single_line(std::string(secondary),
                                                             gui::FontId::proportional(PICKER_SECONDARY_SIZE),
                                                             gui::PLACEHOLDER_COLOR));
  }
  // The width the content needs: with a padding of 8, a label of 100 and a secondary text of 60 it
  // is 16 + 100 + 12 + 60 = 188.
  float width = padding.x * 2.0F + text->rect.width();
  if (side) width += PICKER_GAP + side->rect.width();
  const float height = std::max(PICKER_ROW_HEIGHT, text->rect.height() + padding.y * 2.0F);
  // A row fills the width on offer, so the space between its two texts takes the click too; longer
  // content makes it wider than that.
  auto [rect, response] = ui.allocate_exact_size({std::max(width, ui.available_width()), height}, gui::Sense::click());
  // A row scrolled out of sight skips the painting only. Its space is allocated above and its node
  // reported below either way, so the scroll height and the accessible list stay whole.
  if (ui.is_visible()) {
    const gui::WidgetVisuals& v = ui.widget_visuals(response);
    // One entry shows as current: the focus follows the pointer in the popup, so a hovered entry
    // is shaded only while no entry holds the focus.
    bool hover_shades = response.hovered() && !response.has_focus();
    if (hover_shades) {
      const auto focused = ui.ctx().focused();
      // An entry after this one is known from the last pass only.
      auto held = focused ? ui.ctx().widget_rect(*focused) : std::nullopt;
      if (focused && !held) held = ui.ctx().prev_pass_widget_rect(*focused);
      // Only a focus on this popup's own layer takes the shade from a hovered entry. When the
      // focused widget sits on another layer, or its rectangle is not known from either pass,
      // hovering still shades.
      hover_shades = !held || held->layer_id != ui.layer_id();
    }
    // Selection wins over hover and focus: a selected row keeps the selection's fill whatever the
    // pointer does.
    if (selected || hover_shades || response.has_focus()) {
      ui.painter().rect_filled(rect, v.corner_radius, selected ? ui.visuals().selection.bg_fill : v.weak_bg_fill);
    }
    // The ink goes with the fill chosen above, so both must be changed together to stay readable.
    const gui::Color32 ink = selected ? ui.visuals().selection.stroke.color : v.text_color();
    ui.painter().galley({rect.min.x + padding.x, rect.center().y - text->rect.height() * 0.5F}, text, ink);
    if (side) {
      // The flexible gap grows: the secondary text sits at the row's right end.
      const gui::Color32 muted = selected ? ink : theme::palette(ui.ctx()).ink_muted;
      // Placed back from the right edge: in a row from 0 to 300 with a padding of 8, a text 60
      // wide starts at 232.
      ui.painter().galley({rect.max.x - padding.x - side->rect.width(), rect.center().y - side->rect.height() * 0.5F},
                          side, muted);
    }
  }
  widgets::support::report_button(response, label, selected);
  if (!secondary.empty()) {
    // The secondary text becomes the node's description, so the name read out stays the plain
    // label.
    gui::access::with_node(ui.ctx(), response.id(), [&](gui::access::Node& node) { node.description = std::string(secondary); });
  }
  return response;
}

// Either sign is enough: the release counts as nightly itself, or its parsed version does. A
// release without a parsed version is judged by the first test alone.
bool picker_is_nightly_build(const Release& r) {
  return release::is_nightly(r) || (r.version && release::nightly_version(*r.version));
}

}  // namespace

// `app` is the key into the settings and the version lists, while `record` decides the community
// flag and which assets match, so both must describe the same app.
void version_combo(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, const app::Reports& reports,
                   app::Queues& queues, std::string_view app, const TovrinApp& record, gui::Id label, float width,
                   float reach) {
  const auto t = translate::t;
  const bool own = app == app::LAUNCHER_ID;
  // Developer builds are listed for community apps and the launcher alone.
  const bool nightly_line = own || record.community;
  // A copy, so the rows compare against one track for the whole pass. An app without a stored
  // entry keeps the default track, the same state that choosing the latest release leaves behind.
  VersionTrack current;
  if (own) {
    current = settings.launcher_version;
  } else if (const auto it = settings.versions.find(std::string(app)); it != settings.versions.end()) {
    current = it->second;
  }
  // Empty while the list is absent or failed, or when the newest stable release has no download
  // here. It decides both the closed text and whether the popup needs a separate "Latest release"
  // entry.
  const auto listed = listed_latest(apps, record);
  std::string closed;
  // A pin shows its bare tag even when that is the newest release; "(latest release)" in the
  // closed box means that the app follows the line. With "2.1.0" listed, a pin to it reads "2.1.0"
  // and the stable track reads "2.1.0 (latest release)".
  if (const auto* pinned = current.pinned()) {
    closed = pinned->version;
  } else if (current.is_nightly()) {
    closed = t("Nightly");
  } else if (listed) {
    closed = translate::fmt(t("{version} (latest release)"), {{"version", *listed}});
  } else {
    closed = t("Latest release");
  }
  // Three states are told apart below: a null pointer when there is no answer yet, an error in
  // place of the list, and a list, which may be empty.
  const auto list_it = apps.versions.find(app);
  const std::expected<std::vector<Release>, std::string>* list =
      list_it == apps.versions.end() ? nullptr : &list_it->second;

  // Filled by a clicked row and applied after the popup, so that no row is drawn from settings
  // changed halfway through the list.
  std::optional<VersionTrack> chosen;
  const auto shown = gui::ComboBox::from_id_salt("version-combo:" + std::string(app))
                         .selected_text(closed)
                         .width(width)
                         .height(PICKER_POPUP_HEIGHT)
                         .reach(reach)
                         .show_ui(ui, [&](gui::Ui& pop) {
                           pop.spacing_mut().item_spacing.y = 0.0F;
                           // With `listed` set, the row of that release stands for the stable
                           // line, and a separate entry would offer the same choice twice. This
                           // entry and the nightly one come before the checks of the list, so they
                           // are drawn even while it loads or has failed.
                           if (!listed && picker_entry(pop, t("Latest release"), {}, current.is_stable()).clicked()) {
                             chosen = Stable{};
                           }
                           if (nightly_line) {
                             // The line can be chosen only when some nightly release has a
                             // download for this system; one published for other systems alone
                             // does not count.
                             const bool any =
                                 list != nullptr && *list && std::ranges::any_of(**list, [&](const Release& r) {
                                   return release::is_nightly(r) && has_version_download(apps.os, apps.arch, record, r);
                                 });
                             if (any) {
                               if (picker_entry(pop, t("Nightly"), {}, current.is_nightly()).clicked())
                                 chosen = Nightly{};
                             } else {
                               // The disabled entry's response is dropped, so it can't set a
                               // track, yet it still shows as selected for an app that already
                               // follows the nightly line.
                               pop.add_enabled_ui(false, [&](gui::Ui& off) {
                                 picker_entry(off, t("Nightly (none published yet)"), {}, current.is_nightly());
                               });
                             }
                           }
                           if (list == nullptr) {
                             pop.horizontal([&](gui::Ui& row) {
                               gui::Spinner{}.ui(row);
                               widgets::support::report_label(row.label(std::string(t("Checking…"))), t("Checking…"));
                             });
                             return;
                           }
                           if (!*list) {
                             // Why there is no list: the reason is read out as well as drawn.
                             gui::Label failure(gui::RichText(list->error()).with_color(theme::palette(pop.ctx()).bad));
                             widgets::support::report_label(std::move(failure.wrap()).ui(pop), list->error());
                             return;
                           }
                           if ((*list)->empty()) {
                             widgets::support::report_label(pop.label(std::string(t("No release published yet"))),
                                                            t("No release published yet"));
                             return;
                           }
                           // Worked out once, as it is the same for every row. It holds views of
                           // names kept elsewhere, so it must not outlive this pass.
                           const auto package = version_package(apps, settings, reports, app);
                           for (const Release& r : **list) {
                             // Skipped before the download test, so an app without the nightly
                             // line shows no such build even when one would fit this system.
                             if (!nightly_line && picker_is_nightly_build(r)) continue;
                             if (!has_version_download(apps.os, apps.arch, record, r)) continue;
                             // Assigned only when the row returns a track; a plain assignment
                             // would let each later row that was not clicked wipe out the choice.
                             if (auto choice = version_row(pop, apps, r, listed, current, package))
                               chosen = std::move(choice);
                           }
                         });
  widgets::combo_node(ui, shown.response, closed, label);

  // Nothing is written or queued in a frame without a click. A click on the current entry does
  // count as a choice and queues a check again.
  if (!chosen) return;
  if (own) {
    // The launcher's track has a field of its own, which takes a stable choice as a value too.
    settings.launcher_version = std::move(*chosen);
  } else if (chosen->is_stable()) {
    // For apps the stable line is stored as no entry at all, which the lookups here and in the
    // rules read as stable.
    settings.versions.erase(std::string(app));
  } else {
    settings.versions.insert_or_assign(std::string(app), std::move(*chosen));
  }
  queues.actions.push_back({app::UiAction::CheckNow{}});
}

// An unknown system or processor gives an empty package, and version_row then leaves the size out.
// The names are views into `apps`, so the result is good only while those entries stay unchanged.
VersionPackage version_package(const app::Apps& apps, const settings::Settings& settings, const app::Reports& reports,
                               std::string_view app) {
  VersionPackage out;
  if (!apps.os || !apps.arch) return out;
  if (app == app::LAUNCHER_ID) {
    out.names = {app::LAUNCHER_ID};
    // A kind reported by the back end settles it. Otherwise all kinds of this system are
    // candidates, except where the kind is expected to be told and installs are possible: then
    // `kinds` stays empty and no size is shown.
    if (const auto own = reports.backend.launcher_kind()) {
      out.kinds = {*own};
    } else if (!(install_target::launcher_kind_told(*apps.os) && apps.installs())) {
      const auto kinds = install_target::launcher_kinds(*apps.os);
      out.kinds.assign(kinds.begin(), kinds.end());
    }
    return out;
  }
  const model::AppEntry* e = apps.entry(app);
  if (e == nullptr) return out;
  out.names.push_back(e->app->id);
  // Former ids follow the current one, so a release whose assets carry an older name still gets
  // its size.
  out.names.insert(out.names.end(), e->app->former_ids.begin(), e->app->former_ids.end());
  // An installed copy fixes the kind, as an update has to match it. Without a copy, or with an
  // origin that gives no kind, the kinds of a fresh install are used, the user's preferences
  // included.
  const auto from_copy =
      e->installed ? install_target::installed_kind(e->installed->origin, *apps.os, *e->app) : std::nullopt;
  if (from_copy) {
    out.kinds = {*from_copy};
  } else {
    out.kinds = install_target::fresh_kinds(e->app->mac_team, *apps.os, settings.preferred_kinds);
  }
  return out;
}

// Returns a track only on a click. With "2.0.0" listed, its row gives Stable and the row of
// "1.9.0" gives Pinned with that tag.
std::optional<VersionTrack> version_row(gui::Ui& ui, const app::Apps& apps, const Release& r,
                                        const std::optional<std::string>& listed, const VersionTrack& current,
                                        const VersionPackage& package) {
  const bool latest = listed && r.tag == *listed;
  const auto* pinned = current.pinned();
  const bool pinned_here = pinned != nullptr && pinned->version == r.tag;
  const std::string label =
      latest ? translate::fmt(translate::t("{version} (latest release)"), {{"version", r.tag}}) : r.tag;
  // The newest release has one row for two states, following the stable line and being pinned to
  // that very tag, so it is selected in both. Clicking it while pinned moves the app to the stable
  // line.
  const bool selected = latest ? current.is_stable() || pinned_here : pinned_here;

  std::string secondary;
  if (r.published_at) secondary = views::date_text(*r.published_at);
  if (apps.os && apps.arch && !package.kinds.empty()) {
    const auto picked =
        palevo_launcher_core::platform::pick_asset(r, package.names, *apps.os, *apps.arch, package.kinds);
    // A size of zero is left out along with its separator, so the text never ends in a dangling
    // dot.
    if (picked && picked->asset->size != 0) {
      if (!secondary.empty()) secondary += " · ";
      secondary += views::size_text(picked->asset->size);
    }
  }
  if (!picker_entry(ui, label, secondary, selected).clicked()) return std::nullopt;
  if (latest) return VersionTrack{Stable{}};
  return VersionTrack{Pinned{r.tag}};
}

// Draws nothing and takes no space unless the app is pinned.
void version_lock(gui::Ui& ui, const settings::Settings& settings, app::Queues& queues, std::string_view app) {
  const auto pinned = pinned_version(settings, app);
  if (!pinned) return;
  const std::string tip = translate::fmt(translate::t("Version pinned to {version}. Click to unlock."), {{"version", *pinned}});
  auto [rect, response] = ui.allocate_exact_size({LOCK_SIDE, LOCK_SIDE}, gui::Sense::click());
  if (ui.is_visible()) {
    const theme::Palette p = theme::palette(ui.ctx());
    // Keyboard focus shades the lock just as hovering does, so it can be found without a pointer.
    if (response.hovered() || response.has_focus()) ui.painter().rect_filled(rect, {}, p.well);
    widgets::paint_glyph(ui.painter(), rect, widgets::Glyph::Lock, p.ink_muted);
  }
  widgets::support::report_button(response, tip);
  widgets::support::tooltip(response, tip);
  response.on_hover_cursor(gui::CursorIcon::PointingHand);
  if (response.clicked()) {
    // The tag is copied because `pinned` is a view into the settings, which may change while the
    // dialog is open.
    queues.open(app::Dialog{app::Dialog::UnlockVersion{std::string(app), std::string(*pinned)}}, response.id());
  }
}

}  // namespace palevo_launcher_ui::versions
