// The details drawer: opening and closing with its animation, the keys, the backdrop, the sheet
// and its body layouts, the hero, the release section, the pictures with their cache and request,
// the picture strip and the lightbox.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/images.hpp>
#include <gui/input_state.hpp>
#include <gui/response.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_core/platform.hpp>

#include "app_actions/strip.hpp"
#include "artwork/icons.hpp"
#include "details/drawer.hpp"
#include "details/parts.hpp"
#include "dialogs/kit.hpp"
#include "models/install_target.hpp"
#include "layouts/notes.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "layouts/sheet.hpp"
#include "versions/picker.hpp"
#include "widgets/buttons.hpp"
#include "widgets/caps.hpp"
#include "widgets/focus.hpp"
#include "widgets/indicators.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::details {

namespace {

namespace translate = i18n::translate;
using app::Release;
using app::TovrinApp;
using app::UiAction;
using palevo_launcher_core::details::AppDetails;

// Draws the details drawer for the app named in view.details_app, and lets it slide out after that
// request is gone. Drawer::show drives a frame: it takes up a new request, updates focus and
// animation, reads the arrow keys, then draws the backdrop, the sheet and last the lightbox, with
// Escape handled between those two. Two values carry the state: view.details_app is what is
// wanted, details_shown what is still on screen, and they differ while the sheet closes. Buttons
// and keys change just that request, the picture index or the lightbox flag, and the drawing code
// follows them. Picture bytes live in the pictures map by app and key, while their decoded
// textures are dropped when the drawer closes or changes app.
const gui::Id DRAWER_OPEN_ID = gui::Id::make("details-drawer").with("open");
const gui::Id DRAWER_BACKDROP_ID = gui::Id::make("details-drawer-backdrop");
const gui::Id DRAWER_SHEET_ID = gui::Id::make("details-drawer");
const gui::Id LIGHTBOX_ID = gui::Id::make("details-lightbox");
const gui::Id STRIP_PLACEHOLDER_ID = gui::Id::make("strip-placeholder");
const gui::Id STRIP_PREV_ID = gui::Id::make("strip-prev");
const gui::Id STRIP_NEXT_ID = gui::Id::make("strip-next");

constexpr float HERO_ICON = 112.0F;
// Width set aside for the action strip in the wide hero; hero_identity takes it off the text
// column and gives the strip the same figure.
constexpr float HERO_ACTIONS = 300.0F;
// White at 190/255, about 75%, with the colour channels already multiplied by the alpha.
constexpr gui::Color32 LIGHTBOX_TEXT{190, 190, 190, 190};
// The strip's arrows over the picture: this far in from its sides, and this wide.
constexpr float STRIP_ARROW_IN = 10.0F;
constexpr float STRIP_ARROW = 36.0F;
// The room a placeholder's words keep from its sides, or from the strip's arrows.
constexpr float PLACEHOLDER_MARGIN = 16.0F;

// Registering, loading and forgetting a picture all go by this one name; a different spelling in
// any of them would leave textures behind or find no bytes.
std::string drawer_picture_uri(std::string_view app, std::string_view key) {
  return fmt::format("bytes://screenshots/{}/{}.jpg", app, key);
}

gui::Rect drawer_screen(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& in) { return in.screen_rect; });
}

// How many times the key was pressed this frame; the presses are taken from the input.
std::size_t drawer_consume(const gui::Context& ctx, gui::Key key) {
  return ctx.write([&](gui::ContextState& s) { return s.viewport().input.count_and_consume_key(gui::Modifiers{}, key); });
}

// A colour at `alpha` of its strength, premultiplied.
gui::Color32 drawer_at_alpha(gui::Color32 c, std::uint8_t alpha) { return widgets::support::times(c, alpha / 255.0F); }

// The picture's rectangle in `box`: the box itself, or the picture's shape fitted in it.
gui::Rect drawer_fit(gui::Rect box, std::span<const std::uint8_t> bytes) {
  const auto size = palevo_launcher_core::details::jpeg_dimensions(bytes);
  // Bytes with no readable size, or with a zero side that the scale would divide by, fall back to
  // the whole box.
  if (!size || size->first == 0 || size->second == 0) return box;
  // The smaller ratio wins, so the picture fits both ways: 1600 by 900 in an 800 by 500 box scales
  // by 0.5 to 800 by 450, with 25 points free above and below. The scale has no cap at 1, so a
  // small picture is enlarged to fit.
  const float scale = std::min(box.width() / size->first, box.height() / size->second);
  const gui::Vec2 s{size->first * scale, size->second * scale};
  return gui::Rect::from_min_size(box.center() - s * 0.5F, s);
}

// Goes through the app's whole list of shots, since the thumbnails load pictures other than the
// selected one. An id without details is ignored.
void drawer_forget(const gui::Context& ctx, std::string_view app) {
  const AppDetails* d = AppDetails::by_id(app);
  if (d == nullptr) return;
  for (const auto& shot : d->shots) gui::images::forget(ctx, drawer_picture_uri(app, shot.key));
}

// Two columns 32 points apart, the left one 58% of the rest.
void drawer_columns(gui::Ui& ui, const std::function<void(gui::Ui&)>& left, const std::function<void(gui::Ui&)>& right) {
  const float a = ui.available_width();
  // For 1000 points the rest is 968, the left column floor(561.44) = 561 and the right one 407,
  // which with the gap makes 1000 again. Rounding the left down and giving the right the remainder
  // keeps the sum exact.
  const float lw = std::floor(0.58F * (a - 32.0F));
  const float rw = std::max(a - 32.0F - lw, 0.0F);
  const gui::Layout row = ui.layout().prefer_right_to_left() ? gui::Layout::right_to_left(gui::Align::Min)
                                                              : gui::Layout::left_to_right(gui::Align::Min);
  // Read before the row sets its own 32-point spacing, and given back inside the columns, which
  // would otherwise inherit the wide gap between their items.
  const float spacing = ui.spacing().item_spacing.x;
  ui.with_layout(row, [&](gui::Ui& r) {
    r.spacing_mut().item_spacing.x = 32.0F;
    const auto column = [&](float w, const std::function<void(gui::Ui&)>& add) {
      r.allocate_ui_with_layout({w, 0.0F}, gui::Layout::top_down(gui::Align::Min), [&](gui::Ui& c) {
        // Minimum and maximum are both pinned, so short content can't shrink a column nor long
        // content push the other one aside.
        c.set_min_width(w);
        c.set_max_width(w);
        c.spacing_mut().item_spacing = {spacing, 8.0F};
        add(c);
      });
    };
    column(lw, left);
    column(rw, right);
  });
}

// The text is split first and translated paragraph by paragraph with the app's id as context, so
// the translations are looked up by whole paragraphs exactly as about_paragraphs cuts them.
void drawer_about(gui::Ui& ui, const AppDetails& d, const theme::Palette& p) {
  for (const std::string_view paragraph : about_paragraphs(d.about)) {
    widgets::support::heard_label(ui,
                                  gui::RichText(std::string(translate::tr_ctx(translate::current(), d.id, paragraph)))
                                      .with_size(14.5F)
                                      .with_color(p.ink));
  }
}

}  // namespace

// ---- pictures ----

Drawer::Painted Drawer::paint_picture(const gui::Ui& ui, std::string_view uri, gui::Rect rect,
                                      std::optional<std::string>& problem) {
  // The decode size is in pixels, not points: a 400 by 250 rectangle at 1.5 pixels per point asks
  // for 600 by 375. Rounding up avoids a picture slightly too small for its place, and the floor
  // of one point keeps a collapsed rectangle from asking for a zero size.
  const float ppp = ui.ctx().pixels_per_point();
  const std::array<std::uint32_t, 2> target{static_cast<std::uint32_t>(std::ceil(std::max(rect.width(), 1.0F) * ppp)),
                                            static_cast<std::uint32_t>(std::ceil(std::max(rect.height(), 1.0F) * ppp))};
  // Decoded on the window's executor, never on this thread.
  const auto loaded = gui::images::load_covering_off_frame(ui.ctx(), uri, target);
  // An empty result means the decoding isn't done yet. The problem text is left as it came, so a
  // caller that passed in an earlier failure still has it.
  if (!loaded) return Painted::Decoding;
  if (!*loaded) {
    // The toolkit's words follow the picture's name, which the reader has no use for.
    std::string_view words = loaded->error();
    // For a failure reading "<uri>: bad header" the reader sees "bad header"; text without that
    // exact prefix is kept whole.
    if (words.starts_with(uri) && words.substr(uri.size()).starts_with(": ")) words.remove_prefix(uri.size() + 2);
    problem = std::string(words);
    return Painted::Failed;
  }
  // Out of view the painting is skipped but the answer is still Shown, so callers don't put a
  // placeholder over a picture that is ready.
  if (ui.is_visible()) ui.painter().image((**loaded)->texture.id(), rect, gui::Rect{{0, 0}, {1, 1}}, gui::WHITE);
  return Painted::Shown;
}

// Prepares an entry for each shot and asks for the pictures when at least one is new or failed
// last time. Entries that are waiting or already hold bytes are left alone, so reopening an app
// retries its failures without fetching what it has. The command names the app, not a picture:
// with three shots of which one failed, one entry is reset and one command goes out.
void Drawer::request_pictures(app::Queues& queues, const AppDetails& d) {
  bool stored = false;
  for (const auto& shot : d.shots) {
    auto [it, added] = pictures.try_emplace({std::string(d.id), std::string(shot.key)});
    if (added || std::holds_alternative<std::string>(it->second.value)) {
      it->second = model::Picture{};
      stored = true;
    }
  }
  if (stored)
    queues.actions.push_back(
        {UiAction::Send{palevo_launcher_core::protocol::commands::FetchScreenshots{std::string(d.id)}}});
}

// Gives a name to load by once the bytes are there, and nothing while they are awaited or after a
// failed fetch. The bytes are registered again on each call, so a picture works after
// drawer_forget dropped it. Callers count on a result meaning that the map entry exists and holds
// bytes: they go on to use at() and std::get<1>, which would throw otherwise.
std::optional<std::string> Drawer::picture_source(const gui::Context& ctx, std::string_view app,
                                                  std::string_view key) const {
  const auto it = pictures.find({std::string(app), std::string(key)});
  if (it == pictures.end()) return std::nullopt;
  const auto* bytes = std::get_if<std::shared_ptr<const std::vector<std::uint8_t>>>(&it->second.value);
  if (bytes == nullptr || !*bytes) return std::nullopt;
  std::string uri = drawer_picture_uri(app, key);
  gui::images::include_bytes(ctx, uri, *bytes);
  return uri;
}

// Tells a failed fetch from one still under way; a missing entry, a waiting one and an arrived
// picture all give nothing. Decoding failures aren't kept here but come from paint_picture.
std::optional<std::string> Drawer::failure(std::string_view app, std::string_view key) const {
  const auto it = pictures.find({std::string(app), std::string(key)});
  if (it == pictures.end()) return std::nullopt;
  if (const auto* message = std::get_if<std::string>(&it->second.value)) return *message;
  return std::nullopt;
}

// Lays out the strip from top to bottom: the selected picture or its placeholder, the arrows over
// it, the caption, then the thumbnails. It changes only the picture index and the lightbox flag;
// the lightbox itself is drawn later by show.
void Drawer::gallery(gui::Ui& ui, const AppDetails& d, const theme::Palette& p, gui::Color32 app_color) {
  const auto t = translate::t;
  const std::size_t n = d.shots.size();
  if (n == 0) return;
  // Compared before the cast, so an index past the end shows the first picture rather than reading
  // outside the list.
  const std::size_t shown = picture_index < n ? static_cast<std::size_t>(picture_index) : 0;
  const std::string app(d.id);
  const float w = ui.available_width();
  const auto& shot = d.shots[shown];
  const auto source = picture_source(ui.ctx(), app, shot.key);
  std::optional<std::string> failed = failure(app, shot.key);
  gui::Rect picture{};
  // The box is 16:10 whatever the picture's own shape, 800 wide giving 500 high. Both branches
  // below allocate it, so the text underneath doesn't jump when a picture arrives.
  const gui::Vec2 box_size{w, 0.625F * w};
  // With several pictures the arrows stand over the box's sides: the words keep clear of them.
  const float side = n > 1 ? STRIP_ARROW_IN + STRIP_ARROW + PLACEHOLDER_MARGIN : PLACEHOLDER_MARGIN;
  if (source) {
    // This copies the shared pointer, not the bytes.
    const auto bytes = std::get<1>(pictures.at({app, std::string(shot.key)}).value);
    auto [box, r] = ui.allocate_exact_size(box_size, gui::Sense::hover());
    picture = drawer_fit(box, *bytes);
    // Clicks are sensed on the fitted picture, not on the empty bands that its shape may leave in
    // the box.
    const gui::Response big = ui.interact(picture, ui.id().with("strip-picture").with(shot.key), gui::Sense::click());
    std::optional<std::string> problem;
    if (paint_picture(ui, *source, picture, problem) != Painted::Shown) {
      // The problem is empty while the picture is being decoded and holds the decoder's words
      // after a failure, so one placeholder call serves both.
      placeholder(ui, box, STRIP_PLACEHOLDER_ID, problem, p.well, p.ink_faint, false, side);
      // The placeholder fills the box, so the border and arrows below must follow the box instead
      // of the fitted picture.
      picture = box;
    } else {
      widgets::support::report(big, gui::access::Role::Image, t("Enlarge picture"));
      big.on_hover_cursor(gui::CursorIcon::ZoomIn);
      widgets::support::tooltip(big, t("Click to enlarge"));
      if (big.clicked()) lightbox_open = true;
    }
  } else {
    auto [box, r] = ui.allocate_exact_size(box_size, gui::Sense::hover());
    // Here the failure, if there is one, comes from the fetch; without one the picture is still
    // awaited.
    placeholder(ui, box, STRIP_PLACEHOLDER_ID, failed, p.well, p.ink_faint, false, side);
    picture = box;
  }
  ui.painter().rect_stroke(picture, {}, {1.0F, p.line}, gui::StrokeKind::Inside);
  // A single picture needs no arrows, count or thumbnails, so just its caption follows.
  if (n == 1) {
    widgets::hud(ui, translate::tr_ctx(translate::current(), d.id, shot.caption), p.ink_faint);
    return;
  }
  const float cy = picture.center().y;
  const gui::Vec2 arrow{STRIP_ARROW, STRIP_ARROW};
  // The arrows follow the picture's sides, not the box's. Over a picture from (0, 0) to (800, 500)
  // the left one spans x 10 to 46, the right one 754 to 790, both y 232 to 268.
  if (arrow_button(ui, gui::Rect::from_min_size({picture.min.x + STRIP_ARROW_IN, cy - STRIP_ARROW / 2}, arrow),
                   STRIP_PREV_ID, true, t("Previous picture (\u2190)"), p)) {
    picture_index = step_picture(picture_index, n, -1);
  }
  if (arrow_button(
          ui, gui::Rect::from_min_size({picture.max.x - STRIP_ARROW_IN - STRIP_ARROW, cy - STRIP_ARROW / 2}, arrow),
          STRIP_NEXT_ID, false, t("Next picture (\u2192)"), p)) {
    picture_index = step_picture(picture_index, n, 1);
  }
  // Worked out again after the arrows, which may just have moved the index, so the caption and
  // count match the new choice. The clamp keeps the lookup inside the list.
  const std::size_t selected = static_cast<std::size_t>(std::min<std::uint64_t>(picture_index, n - 1));
  widgets::hud(ui, fmt::format("{} · {}/{}", translate::tr_ctx(translate::current(), d.id, d.shots[selected].caption),
                               selected + 1, n),
               p.ink_faint);
  const float tw = thumbnail_width(w, n);
  // The thumbnails run from the right where the surrounding layout does, so the first one stands
  // at the reading start.
  const gui::Layout row = ui.layout().prefer_right_to_left() ? gui::Layout::right_to_left(gui::Align::Min)
                                                              : gui::Layout::left_to_right(gui::Align::Min);
  ui.with_layout(row, [&](gui::Ui& thumbs) {
    thumbs.spacing_mut().item_spacing.x = 8.0F;
    for (std::size_t j = 0; j < n; ++j) {
      const auto& s = d.shots[j];
      auto [rect, r] = thumbs.allocate_exact_size({tw, 0.625F * tw}, gui::Sense::click());
      const auto src = picture_source(thumbs.ctx(), app, s.key);
      bool drawn = false;
      if (src) {
        const auto bytes = std::get<1>(pictures.at({app, std::string(s.key)}).value);
        std::optional<std::string> problem;
        // A thumbnail that isn't ready or has failed becomes a plain filled box; its problem text
        // is dropped, as the large picture has room for the words.
        drawn = paint_picture(thumbs, *src, drawer_fit(rect, *bytes), problem) == Painted::Shown;
      }
      if (!drawn) thumbs.painter().rect_filled(rect, {}, p.well);
      // The selected thumbnail keeps its full colours and gets a 2-point border in the app's
      // colour. The others are veiled with the canvas colour at 55%, or 25% under the pointer.
      if (j == picture_index) {
        thumbs.painter().rect_stroke(rect, {}, {2.0F, app_color}, gui::StrokeKind::Inside);
      } else {
        thumbs.painter().rect_filled(rect, {}, widgets::support::times(p.canvas, r.hovered() ? 0.25F : 0.55F));
        thumbs.painter().rect_stroke(rect, {}, {1.0F, p.line}, gui::StrokeKind::Inside);
      }
      const std::string_view caption = translate::tr_ctx(translate::current(), d.id, s.caption);
      widgets::support::report_button(r, caption);
      r.on_hover_cursor(gui::CursorIcon::PointingHand);
      widgets::support::tooltip(r, caption);
      if (r.clicked()) picture_index = j;
    }
  });
}

// Covers the window with the selected picture, using the same index as the strip, so stepping here
// also moves the strip underneath. It is drawn in the Tooltip order, above the sheet's Foreground
// and the backdrop's Middle.
void Drawer::lightbox(const gui::Context& ctx, const app::Records& records, const AppDetails& d,
                      const theme::Palette& p) {
  const std::size_t n = d.shots.size();
  // With three shots an index of 7 becomes 2. Only an app without shots gives an index that isn't
  // below the count, and the lightbox then shuts itself.
  const std::size_t i = n == 0 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(picture_index, n - 1));
  if (i >= n) {
    lightbox_open = false;
    return;
  }
  const auto t = translate::t;
  const std::string app(d.id);
  const auto& shot = d.shots[i];
  const gui::Rect content = drawer_screen(ctx);
  const TovrinApp* record = TovrinApp::by_id(app);
  const std::string label = fmt::format("{}: {}", t("Enlarge picture"), record != nullptr ? record->name : "");
  bool close = false;
  // Tab stays among its buttons while it covers the drawer.
  if (drawer_traps(records)) ctx.set_modal_layer(gui::LayerId{gui::Order::Tooltip, LIGHTBOX_ID});
  // Taken before its buttons are added, so that focus_first_stop below can find the first stop
  // belonging to the lightbox rather than to the sheet.
  const std::size_t stops = ctx.focus_interest_count();
  gui::Area(LIGHTBOX_ID).order(gui::Order::Tooltip).fixed_pos(content.min).movable(false).show(ctx, [&](gui::Ui& ui) {
    // Allocated, not only sensed, so that the layer covers the window for the pointer; no Tab stop.
    const gui::Response backdrop = ui.allocate_rect(content, gui::Sense{gui::Sense::CLICK});
    ui.painter().rect_filled(content, {}, {0, 0, 0, 232});
    const gui::Rect frame = lightbox_frame(content);
    // Starts with a failed fetch, if there was one, and paint_picture replaces it when decoding
    // fails; left empty, it means the picture is still on its way.
    std::optional<std::string> problem = failure(app, shot.key);
    bool painted = false;
    if (const auto source = picture_source(ctx, app, shot.key))
      painted = paint_picture(ui, *source, frame, problem) == Painted::Shown;
    if (!painted)
      placeholder(ui, frame, gui::Id::make("lightbox-placeholder"), problem, {}, {}, true, PLACEHOLDER_MARGIN);
    ui.painter().rect_stroke(frame, {}, {1.0F, {40, 40, 40, 40}}, gui::StrokeKind::Outside);
    const std::string_view caption = translate::tr_ctx(translate::current(), d.id, shot.caption);
    const std::string text = n < 2 ? std::string(caption) : fmt::format("{} · {}/{}", caption, i + 1, n);
    const auto galley = widgets::caps(ctx, text, "mono", LIGHTBOX_TEXT, 11.0F, 1.65F);
    const gui::Pos2 at{frame.center().x - galley->rect.width() * 0.5F, frame.max.y + 14.0F};
    ui.painter().galley(at, galley, LIGHTBOX_TEXT);
    // The caption is painted directly and so has no widget of its own; this hover area over the
    // same rectangle gives the accessibility report something to attach to.
    widgets::support::report_label(ui.interact(gui::Rect::from_min_size(at, galley->rect.size()),
                                               LIGHTBOX_ID.with("caption"), gui::Sense::hover()),
                                   text);
    if (n >= 2) {
      const float cy = frame.center().y;
      // Unlike the strip's arrows, these stand outside the picture: 36 points square and 16 away
      // from its side (52 - 16 = 36).
      if (arrow_button(ui, gui::Rect{{frame.min.x - 52.0F, cy - 18.0F}, {frame.min.x - 16.0F, cy + 18.0F}},
                       gui::Id::make("zoom-prev"), true, t("Previous picture (\u2190)"), p)) {
        picture_index = step_picture(picture_index, n, -1);
      }
      if (arrow_button(ui, gui::Rect{{frame.max.x + 16.0F, cy - 18.0F}, {frame.max.x + 52.0F, cy + 18.0F}},
                       gui::Id::make("zoom-next"), false, t("Next picture (\u2192)"), p)) {
        picture_index = step_picture(picture_index, n, 1);
      }
    }
    // A 34-point square, 16 points in from the top and right edges: in a window 1000 wide it spans
    // x 950 to 984.
    const gui::Rect close_rect = gui::Rect::from_min_size({content.max.x - 16.0F - 34.0F, content.min.y + 16.0F}, {34, 34});
    gui::UiBuilder b;
    b.max_rect = close_rect;
    gui::Ui corner = ui.new_child(std::move(b));
    // The button's look is the theme's; over the black backdrop it needs the theme's ground.
    corner.painter().rect_filled(close_rect, {}, p.canvas);
    if (widgets::glyph_button(corner, widgets::Glyph::Close, t("Close (Esc)")).clicked()) close = true;
    // The picture is merely painted and has no click area of its own, so a click on it reaches the
    // backdrop and closes the lightbox as well.
    if (backdrop.clicked()) close = true;
  });
  gui::access::with_node(ctx, LIGHTBOX_ID, [&](gui::access::Node& node) {
    node.role = gui::access::Role::Dialog;
    node.label = label;
  });
  // The flag is cleared only when a stop really took the focus; until then the attempt is repeated
  // on the next frame.
  if (focus_.lightbox_first && dialog_kit::focus_first_stop(ctx, stops)) focus_.lightbox_first = false;
  if (close) lightbox_open = false;
}

// ---- the release section ----

void Drawer::release_section(gui::Ui& ui, const app::Apps& apps, const model::AppEntry& entry, const AppDetails& d,
                             const theme::Palette& p, std::size_t columns) {
  // Shows the heading, a grid of short facts and the release notes. The caller picks the number of
  // columns to suit the width it gives: four across the full wide sheet, two in the narrow one or
  // in a column.
  const auto t = translate::t;
  widgets::eyebrow(ui, "02", t("Latest release"));
  ui.add_space(4);
  const Release* release = entry.latest_release();
  // Without a release the heading stays and one line explains why: the app comes only as developer
  // builds on this system, or nothing has been published.
  if (release == nullptr) {
    const bool nightly_only = entry.is_nightly_only(apps.os, apps.arch, apps.installs());
    widgets::support::heard_label(
        ui,
        gui::RichText(std::string(nightly_only ? t("Available in Developer Builds") : t("No release published yet")))
            .with_color(p.ink_muted),
        false);
    return;
  }
  std::vector<std::pair<std::string_view, std::string>> facts;
  facts.emplace_back(t("Version"), release->version_label());
  if (release->published_at) facts.emplace_back(t("Released"), views::date_text(*release->published_at));
  // The download size depends on the system and processor. With either unknown, or no asset picked
  // for them, the fact is left out; as the release date may be missing too, the grid holds two to
  // four facts.
  if (apps.os && apps.arch) {
    const install_target::AssetNames names(*entry.app);
    const auto kinds = install_target::facts_kinds(*apps.os);
    if (const auto picked =
            palevo_launcher_core::platform::pick_asset(*release, names.names(), *apps.os, *apps.arch, kinds)) {
      facts.emplace_back(t("Download"), views::size_text(picked->asset->size));
    }
  }
  facts.emplace_back(t("Platforms"), std::string(d.platforms));
  // Zero columns would divide by zero below and leave the row loop stepping by nothing, without
  // end.
  columns = std::max<std::size_t>(columns, 1);
  const float gap = ui.spacing().item_spacing.x;
  // Gaps lie between cells only: four columns in 800 points with a gap of 8 are (800 - 24) / 4 =
  // 194 wide.
  const float cell_w = (ui.available_width() - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
  // One pass per row. The last row may be short: three facts in two columns leave a single cell in
  // the second.
  for (std::size_t start = 0; start < facts.size(); start += columns) {
    const gui::Pos2 top = ui.cursor().min;
    float height = 0.0F;
    for (std::size_t k = 0; k < columns && start + k < facts.size(); ++k) {
      const auto& [caption, value] = facts[start + k];
      gui::UiBuilder b;
      // The height is just ample room; the frame shrinks to its content, and what it really took
      // is measured afterwards.
      b.max_rect = gui::Rect::from_min_size({top.x + static_cast<float>(k) * (cell_w + gap), top.y}, {cell_w, 1e6F});
      gui::Ui cell = ui.new_child(std::move(b));
      gui::Frame box;
      box.stroke = {1.0F, p.line};
      box.inner_margin = gui::Margin{14, 14, 12, 12};
      const auto shown = box.show(cell, [&](gui::Ui& in) {
        in.set_min_width(in.available_width());
        in.spacing_mut().item_spacing.y = 2.0F;
        widgets::hud(in, caption, p.ink_faint);
        widgets::support::heard_label(in, gui::RichText(value).with_size(14.0F).with_color(p.ink_strong));
      });
      height = std::max(height, shown.response.rect().height());
    }
    // The cells are child areas placed by hand, so the cursor has to be moved past the row here,
    // by the tallest cell, or the next row would be drawn over this one.
    ui.advance_cursor_after_rect(gui::Rect::from_min_size(top, {ui.available_width(), height}));
  }
  ui.add_space(8);
  notes::show_parsed(ui, *notes::parsed_release(ui, entry.app->id, release->tag, release->notes), 1.0F);
}

// ---- the hero ----

void Drawer::hero_top_row(gui::Ui& ui, app::View& view, const std::optional<std::string>& previous,
                          const std::optional<std::string>& next, const theme::Palette& p) {
  // The caller lays this row from right to left, so adding Close, Next and Previous shows them on
  // screen as Previous, Next, Close. A missing neighbour leaves its button out. Each button just
  // changes the request in the view, which show takes up at its next call.
  const auto t = translate::t;
  if (widgets::glyph_button(ui, widgets::Glyph::Close, t("Close (Esc)")).clicked()) view.details_app.reset();
  if (next && step_button(ui, false, t("Next app"), p)) view.details_app = *next;
  if (previous && step_button(ui, true, t("Previous app"), p)) view.details_app = *previous;
}

// Places the icon, the text column and, in the wide form, the action strip at the right. In the
// narrow form the strip is left to details_hero, which gives it a row of its own below.
void Drawer::hero_identity(gui::Ui& ui, const HeroContext& hero, float width) {
  const app::Apps& apps = hero.records.apps;
  const TovrinApp& app = *hero.entry.app;
  const theme::Palette& p = hero.palette;
  ui.horizontal([&](gui::Ui& row) {
    const float start = row.cursor().min.x;
    if (auto image = icons::app_image(row.ctx(), app.id, true)) {
      row.add(image->fit_to_exact_size({HERO_ICON, HERO_ICON}));
    }
    // Without an icon the column still starts where it would.
    const float gap = start + HERO_ICON + 8.0F - row.cursor().min.x;
    // With the icon placed and 8 points of spacing the cursor already stands 120 points in, so
    // nothing is added. Without it, the shortfall is made up, less the row's own item spacing.
    if (gap > 0.0F) row.add_space(gap - row.spacing().item_spacing.x);
    // A wide hero of 1000 points leaves 1000 - 112 - 16 - 300 - 24 = 548 for the text, a narrow
    // one of 400 leaves 400 - 112 - 16 = 272. The floors of 200 and 40 keep the column from
    // collapsing or going negative.
    const float column = hero.wide ? std::max(width - HERO_ICON - 16.0F - HERO_ACTIONS - 24.0F, 200.0F)
                                   : std::max(width - HERO_ICON - 16.0F, 40.0F);
    row.allocate_ui_with_layout({column, 0.0F}, gui::Layout::top_down(gui::Align::Min), [&](gui::Ui& col) {
      col.set_min_width(column);
      col.set_max_width(column);
      col.spacing_mut().item_spacing.y = 5.0F;
      col.horizontal([&](gui::Ui& name) {
        widgets::wordmark_in(name, app, true, 32.0F);
        if (hero.entry.is_nightly_only(apps.os, apps.arch, apps.installs()))
          widgets::badge(name, translate::t("Nightly only"), p.accent_text);
      });
      widgets::support::heard_label(
          col,
          gui::RichText(std::string(translate::tr_ctx(translate::current(), hero.details.id, hero.details.headline)))
              .with_size(15.0F)
              .with_color(p.ink));
      const std::string line = views::version_line(hero.entry, hero.status);
      // A blank version line takes the version lock with it, so no lone control stands in an empty
      // row.
      if (!notes::trim(line).empty()) {
        col.horizontal([&](gui::Ui& v) {
          widgets::support::heard_label(v, gui::RichText(line).with_size(12.5F).with_color(p.ink_muted), false);
          versions::version_lock(v, hero.records.settings, hero.records.queues, app.id);
        });
      }
    });
    if (hero.wide) {
      row.right_to_left([&](gui::Ui& rest) {
        rest.allocate_ui_with_layout(
            {HERO_ACTIONS, 34.0F}, gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& strip) {
              app_actions::actions_in(strip, hero.records, hero.settings, hero.view, hero.entry, hero.status,
                                      views::ActionsPlace::Details, HERO_ACTIONS);
            });
      });
    }
  });
}

// The width is read first and pinned as the minimum, so the hero's tinted frame spans the sheet
// even when its content is short; the same figure sizes the text column and the narrow action row.
void Drawer::details_hero(gui::Ui& ui, const HeroContext& hero) {
  const float width = ui.available_width();
  ui.set_min_width(width);
  ui.horizontal([&](gui::Ui& top) {
    widgets::hud(top, translate::t("App details"), hero.palette.ink_faint);
    top.right_to_left([&](gui::Ui& rest) {
      // Marks where the top row's Tab stops begin: they are added from the right, and the call
      // after them puts them in screen order.
      const std::size_t stops = rest.ctx().focus_interest_count();
      hero_top_row(rest, hero.view, hero.previous, hero.next, hero.palette);
      widgets::stops_left_to_right(rest, stops);
    });
  });
  hero_identity(ui, hero, width);
  ui.add_space(14);
  // The strip is drawn in one place per frame: here for a narrow sheet, inside hero_identity for a
  // wide one.
  if (!hero.wide) {
    ui.horizontal([&](gui::Ui& row) {
      app_actions::actions_in(row, hero.records, hero.settings, hero.view, hero.entry, hero.status,
                              views::ActionsPlace::Details, width);
    });
  }
  const std::vector<Link> links = hero_links(*hero.entry.app);
  link_buttons(ui, links);
}

// ---- the drawer ----

bool Drawer::drawer_traps(const app::Records& records) const {
  // A dialog above the drawer keeps Tab to itself.
  return !records.open.dialog;
}

// Acts on the change between open and closed, not on the state itself. Stepping to another app
// leaves drawer_shown set, so the place to return to is still the one from which the drawer was
// first opened. Closing hands the focus back once, and the exchange empties the stored place for
// the next opening.
void Drawer::drawer_focus(const gui::Context& ctx, const app::OpenDialog& open, const app::View& view) {
  DrawerFocus& focus = focus_;
  if (view.details_app && !focus.drawer_shown) {
    focus.drawer_shown = true;
    focus.drawer_opener = open.focus_returns.frame_start;
    focus.drawer_first = true;
  } else if (!view.details_app && focus.drawer_shown) {
    focus.drawer_shown = false;
    focus.drawer_first = false;
    dialog_kit::focus_back(ctx, std::exchange(focus.drawer_opener, std::nullopt));
  }
}

// Works like drawer_focus, one layer up. It has to run after show has shut the lightbox of a
// closing drawer, or that closing would go unnoticed until the next frame. A click on the strip's
// picture comes later in the frame than this call, so such an opening is noticed at the next one.
void Drawer::lightbox_focus(const gui::Context& ctx, const app::OpenDialog& open, const app::View& view) {
  DrawerFocus& focus = focus_;
  if (lightbox_open && !focus.lightbox_shown) {
    focus.lightbox_shown = true;
    focus.lightbox_opener = open.focus_returns.frame_start;
    focus.lightbox_first = true;
  } else if (!lightbox_open && focus.lightbox_shown) {
    focus.lightbox_shown = false;
    focus.lightbox_first = false;
    // The drawer's own way back wins when both close at once.
    const auto opener = std::exchange(focus.lightbox_opener, std::nullopt);
    if (view.details_app) dialog_kit::focus_back(ctx, opener);
  }
}

// Runs every frame, also with the drawer closed, since the closing animation and the return of the
// focus happen after the request is gone. The parts below depend on their order, because several
// read what an earlier one has just changed.
void Drawer::show(const gui::Context& ctx, const app::Records& records, settings::Settings& settings, app::View& view) {
  const app::Apps& apps = records.apps;
  const app::OpenDialog& open_dialog = records.open;
  // Open request: a new app starts at its first picture with the lightbox shut.
  if (view.details_app && details_shown != view.details_app) {
    // Stepping straight from one app to another skips the closing branch below, so the old app's
    // textures are dropped here.
    if (details_shown) drawer_forget(ctx, *details_shown);
    details_shown = view.details_app;
    picture_index = 0;
    lightbox_open = false;
    if (const AppDetails* d = AppDetails::by_id(*details_shown)) request_pictures(records.queues, *d);
  }
  const bool open = view.details_app.has_value();
  drawer_focus(ctx, open_dialog, view);
  // With reduced motion the time is zero, so the drawer jumps open or shut and the same code
  // serves without a special case.
  const float linear =
      gui::animate_bool_with_time(ctx, DRAWER_OPEN_ID, open, records.look.reduce_motion ? 0.0F : DRAWER_SECONDS);
  const float t = ease_out_cubic(linear);
  slid = t;
  // Nothing is wanted and nothing is still sliding out. Focus and animation come before this
  // return so that they are kept up to date on such frames too.
  if (!details_shown) return;
  const AppDetails* d = AppDetails::by_id(*details_shown);
  // An app without details can't be shown. Both the request and the shown app are dropped, or the
  // same request would be taken up again on each frame.
  if (d == nullptr) {
    view.details_app.reset();
    details_shown.reset();
    return;
  }
  // Both conditions are needed: on the first frame of opening the animation may still stand at 0,
  // and only the request tells that from the end of closing.
  if (t <= 0.0F && !open) {
    // The pictures' textures go with the sheet; their bytes stay for the next opening.
    drawer_forget(ctx, *details_shown);
    details_shown.reset();
    return;
  }
  const model::AppEntry* found = apps.entry(*details_shown);
  if (found == nullptr) return;
  // A copy, so the rest of the frame doesn't depend on the found pointer staying valid.
  const model::AppEntry shown = *found;
  const std::size_t n = d->shots.size();

  // Keys reach the drawer only while no dialog or other modal lies above it.
  const bool on_top = open && drawer_traps(records);
  if (on_top) {
    // The arrow keys are taken only when there is something to step through and no text field is
    // being edited, where they move the caret. Otherwise the presses stay in the input for others.
    if (n >= 2 && !ctx.text_edit_focused()) {
      // One step per press: two presses arriving in the same frame move two pictures on.
      for (std::size_t k = drawer_consume(ctx, gui::Key::ArrowRight); k > 0; --k) {
        picture_index = step_picture(picture_index, n, 1);
      }
      for (std::size_t k = drawer_consume(ctx, gui::Key::ArrowLeft); k > 0; --k) {
        picture_index = step_picture(picture_index, n, -1);
      }
    }
  }
  // A closing drawer takes its lightbox along. This comes before lightbox_focus so that the change
  // is seen in the same frame.
  if (!open) lightbox_open = false;
  lightbox_focus(ctx, open_dialog, view);

  const theme::Palette p = theme::palette(ctx);
  const gui::Rect content = drawer_screen(ctx);
  // The backdrop darkens along with the slide: halfway, its alpha is 85 in the dark theme, and
  // 52.5, rounded to 53, in the light one.
  const float strength = std::clamp(t, 0.0F, 1.0F) * (p.dark ? 170.0F : 105.0F);
  // While it is open, Tab goes round the sheet's controls only.
  if (on_top) ctx.set_modal_layer(gui::LayerId{gui::Order::Middle, DRAWER_BACKDROP_ID});
  gui::Area(DRAWER_BACKDROP_ID).order(gui::Order::Middle).fixed_pos(content.min).movable(false).show(ctx, [&](gui::Ui& ui) {
    const gui::Response r = ui.allocate_rect(content, gui::Sense{gui::Sense::CLICK});
    ui.painter().rect_filled(content, {}, {0, 0, 0, static_cast<std::uint8_t>(std::clamp(std::round(strength), 0.0F, 255.0F))});
    r.on_hover_cursor(gui::CursorIcon::Default);
    // The sheet lies in a higher order, so this answers clicks beside it. Clearing the request
    // starts the closing; the sheet stays until its animation ends.
    if (r.clicked()) view.details_app.reset();
  });

  const gui::Rect sheet = sheet_rect(content, t);
  const bool wide = sheet.width() >= WIDE_SHEET;
  // Previous and next are taken from the ids listed for the current view, so stepping follows what
  // the window lists rather than the full catalogue.
  const std::vector<std::string> listed = app::visible_ids(apps, settings, view);
  const Neighbours around = neighbours(listed, *details_shown, apps.os);
  const TovrinApp& record = *shown.app;
  const gui::Color32 app_color = model::app_color(record);
  const model::AppStatus status = shown.status(apps.os, apps.arch, apps.installs());
  // Counted before the sheet adds its controls, so the first focus after opening goes to one of
  // them.
  const std::size_t stops = ctx.focus_interest_count();
  gui::Area(DRAWER_SHEET_ID).order(gui::Order::Foreground).fixed_pos(sheet.min).movable(false).show(ctx, [&](gui::Ui& ui) {
    // Set before anything is painted, so the shadow, the ground and the content fade in together.
    ui.painter_mut().multiply_opacity(t);
    // The shadow is painted first, 8 points lower than the sheet, and the sheet's own fill then
    // covers all but its blurred rim.
    ui.painter().add(gui::Shape{gui::shape::Rect{.rect = gui::Rect{{sheet.min.x, sheet.min.y + 8.0F}, {sheet.max.x, sheet.max.y + 8.0F}},
                                                 .fill = {0, 0, 0, static_cast<std::uint8_t>(p.dark ? 140 : 36)},
                                                 .blur_width = 24.0F}});
    ui.painter().rect_filled(sheet, {}, p.canvas);
    ui.painter().rect_stroke(sheet, {}, {1.0F, p.line_strong}, gui::StrokeKind::Inside);
    // The sheet's node on the bus has the box the sheet is drawn in.
    ui.advance_cursor_after_rect(sheet);
    gui::UiBuilder b;
    b.max_rect = sheet;
    gui::Ui area = ui.new_child(std::move(b));
    area.set_min_width(sheet.width());
    area.set_min_height(sheet.height());
    area.set_clip_rect(sheet.intersect(ui.clip_rect()));
    // The scroll bar gets its own accented visuals here; the former ones are returned and put back
    // inside the body, where the accent would otherwise colour the ordinary controls.
    const gui::Visuals saved = sheet::accent_scroll(area, p.canvas, p.dark, model::app_ink(record, p));
    // The app's id is part of the scroll area's own, so another app doesn't start at the offset
    // the last one was scrolled to.
    gui::ScrollArea::vertical()
        .id_salt("details-" + std::string(record.id))
        .auto_shrink(false, false)
        .max_height(sheet.height())
        .show(area, [&](gui::Ui& body) {
          body.style_mut().visuals = saved;
          body.set_min_width(body.available_width());
          body.spacing_mut().item_spacing.y = 8.0F;
          gui::Frame hero_frame;
          hero_frame.inner_margin = gui::Margin::same(24.0F);
          // A faint tint of the app's colour: 23/255 is about 9% in the dark theme, 18/255 about
          // 7% in the light one.
          hero_frame.fill = drawer_at_alpha(app_color, p.dark ? 23 : 18);
          const auto hero = hero_frame.show(body, [&](gui::Ui& h) {
            details_hero(
                h, HeroContext{records, settings, view, shown, *d, p, around.previous, around.next, wide, status});
          });
          // The hero's height is known only once its content is laid out, so the accent bar at its
          // top and the rule at its bottom are painted afterwards.
          const gui::Rect hr = hero.response.rect();
          body.painter().rect_filled(gui::Rect{hr.min, {hr.max.x, hr.min.y + 2.0F}}, {}, app_color);
          body.painter().line_segment({hr.min.x, hr.max.y - 0.5F}, {hr.max.x, hr.max.y - 0.5F}, {1.0F, p.line});
          gui::Frame body_frame;
          body_frame.inner_margin = gui::Margin::same(24.0F);
          body_frame.show(body, [&](gui::Ui& in) {
            in.set_min_width(in.available_width());
            in.spacing_mut().item_spacing.y = 8.0F;
            // Three arrangements of the same parts. A narrow sheet stacks them. A wide one with
            // pictures sets the features beside the gallery and text, with the release across the
            // full width below. A wide one without pictures moves the release up into the right
            // column.
            if (!wide) {
              gallery(in, *d, p, app_color);
              in.add_space(8);
              drawer_about(in, *d, p);
              in.add_space(14);
              features(in, *d, record, p);
              in.add_space(14);
              release_section(in, apps, shown, *d, p, 2);
            } else if (n > 0) {
              drawer_columns(
                  in,
                  [&](gui::Ui& left) {
                    gallery(left, *d, p, app_color);
                    left.add_space(8);
                    drawer_about(left, *d, p);
                  },
                  [&](gui::Ui& right) { features(right, *d, record, p); });
              in.add_space(22);
              // The rule runs through the middle of the 22-point gap just added, 11 points above
              // the cursor.
              const float y = in.cursor().min.y - 11.0F;
              in.painter().line_segment({in.max_rect().min.x, y}, {in.max_rect().max.x, y}, {1.0F, p.line});
              release_section(in, apps, shown, *d, p, 4);
            } else {
              drawer_columns(
                  in,
                  [&](gui::Ui& left) {
                    drawer_about(left, *d, p);
                    left.add_space(14);
                    features(left, *d, record, p);
                  },
                  [&](gui::Ui& right) { release_section(right, apps, shown, *d, p, 2); });
            }
          });
        });
  });
  if (on_top) {
    // Each press closes one layer, the top one: a menu the sheet drew took its own Escape above;
    // then the lightbox, then the drawer.
    for (std::size_t k = drawer_consume(ctx, gui::Key::Escape); k > 0 && view.details_app; --k) {
      // Two presses in one frame with the lightbox open close the lightbox and then the drawer;
      // the loop stops once the request is gone, so a third does nothing.
      if (lightbox_open) {
        lightbox_open = false;
      } else {
        view.details_app.reset();
      }
    }
  }
  const std::string label = fmt::format("{}: {}", translate::t("App details"), record.name);
  gui::access::with_node(ctx, DRAWER_SHEET_ID, [&](gui::access::Node& node) {
    node.role = gui::access::Role::Dialog;
    node.label = label;
    // The sheet counts as modal only while it holds the keys: not during its closing, nor under a
    // dialog, which would then be the modal one.
    node.modal = on_top;
  });
  // Tried again on each frame until a control takes the focus, and then not repeated, so the
  // user's own moves with Tab are left alone.
  if (open && focus_.drawer_first && dialog_kit::focus_first_stop(ctx, stops)) focus_.drawer_first = false;
  // Drawn last, so a click in the gallery opens it within the same frame and an Escape handled
  // above keeps it from being drawn once more. Its claim on the modal layer also comes after the
  // backdrop's.
  if (open && lightbox_open) lightbox(ctx, records, *d, p);
}

}  // namespace palevo_launcher_ui::details
