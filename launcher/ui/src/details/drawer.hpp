#pragma once
// An app's details drawer: opening and closing with its animation, the keys, the backdrop, the sheet
// and its body layouts, the hero, the release section, the pictures with their cache and request,
// the picture strip and the lightbox.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_core::details {
struct AppDetails;
}

namespace palevo_launcher_ui::details {

class Drawer {
 public:
  // Every frame, after the pages and before the dialogs: opens the sheet of `view.details_app` (a
  // request any room may make), animates it, steps between apps and pictures with the keys, and draws
  // the backdrop, the sheet and the lightbox. The app's pins change `settings`; closing the sheet,
  // stepping between apps and a pin's drag change `view`.
  void show(const gui::Context& ctx, const app::Records& records, settings::Settings& settings, app::View& view);

  // "02 / Latest release": the facts in `columns` columns, then the notes.
  void release_section(gui::Ui& ui, const app::Apps& apps, const model::AppEntry& entry,
                       const palevo_launcher_core::details::AppDetails& details, const theme::Palette& palette,
                       std::size_t columns);
  // A ready picture's image name ("bytes://screenshots/{app}/{key}.jpg"), registered with the
  // toolkit's images under its shared bytes; none otherwise.
  std::optional<std::string> picture_source(const gui::Context& ctx, std::string_view app, std::string_view key) const;
  std::optional<std::string> failure(std::string_view app, std::string_view key) const;

  // The app whose sheet is drawn, while it opens, shows and closes.
  std::optional<std::string> details_shown;
  // Each app's pictures by key, as the back end delivered them.
  std::map<std::pair<std::string, std::string>, model::Picture> pictures;
  std::uint64_t picture_index = 0;
  bool lightbox_open = false;
  // How far the sheet has slid in, from 0 (away) to 1 (in place), as the last frame drew it.
  float slid = 0.0F;

 private:
  // What the drawer's body hands the hero: the records it reads, what its controls change, and the
  // app shown.
  struct HeroContext {
    const app::Records& records;
    settings::Settings& settings;
    app::View& view;
    const model::AppEntry& entry;
    const palevo_launcher_core::details::AppDetails& details;
    const theme::Palette& palette;
    std::optional<std::string> previous;
    std::optional<std::string> next;
    bool wide = false;
    model::AppStatus status;
  };
  void details_hero(gui::Ui& ui, const HeroContext& hero);
  // Previous, next and close, reading left to right in a right-to-left `ui`.
  void hero_top_row(gui::Ui& ui, app::View& view, const std::optional<std::string>& previous,
                    const std::optional<std::string>& next, const theme::Palette& palette);
  void hero_identity(gui::Ui& ui, const HeroContext& hero, float width);
  // Marks the app's missing and failed pictures as loading and, when it marked any, asks the back
  // end for them once.
  void request_pictures(app::Queues& queues, const palevo_launcher_core::details::AppDetails& details);
  // The large picture with its arrows and caption, and the thumbnails; nothing without pictures.
  void gallery(gui::Ui& ui, const palevo_launcher_core::details::AppDetails& details, const theme::Palette& palette,
               gui::Color32 app_color);
  void lightbox(const gui::Context& ctx, const app::Records& records,
                const palevo_launcher_core::details::AppDetails& details, const theme::Palette& palette);
  // Whether the drawer keeps Tab among its controls: no dialog or other modal lies above it.
  bool drawer_traps(const app::Records& records) const;
  // Focus for the drawer and the lightbox as they open (their opener noted, their first control
  // owed focus) and close (focus back to the opener).
  void drawer_focus(const gui::Context& ctx, const app::OpenDialog& open, const app::View& view);
  // Paints the named picture into `rect`, decoded at the least size that covers it (see
  // `Painted`).
  enum class Painted : std::uint8_t { Shown, Decoding, Failed };
  Painted paint_picture(const gui::Ui& ui, std::string_view uri, gui::Rect rect, std::optional<std::string>& problem);
  void lightbox_focus(const gui::Context& ctx, const app::OpenDialog& open, const app::View& view);

  // Where focus goes back to when the sheet or its lightbox closes, and the focus they owe their
  // first control.
  struct DrawerFocus {
    std::optional<gui::Id> drawer_opener;
    std::optional<gui::Id> lightbox_opener;
    bool drawer_shown = false;
    bool lightbox_shown = false;
    bool drawer_first = false;
    bool lightbox_first = false;
  };
  DrawerFocus focus_;
};

}  // namespace palevo_launcher_ui::details
