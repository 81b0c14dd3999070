// The details drawer without its window object: geometry, stepping order, about paragraphs, features,
// link buttons, the step and arrow buttons and the picture placeholder.

#include "details/parts.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/response.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_core/platform.hpp>
#include <palevo_launcher_core/release.hpp>

#include "layouts/notes.hpp"
#include "palevo_launcher_ui/build_settings.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/buttons.hpp"
#include "widgets/caps.hpp"
#include "widgets/links.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::details {

namespace {

namespace translate = i18n::translate;

// Between the placeholder's message and its reason.
constexpr float REASON_GAP = 6.0F;

// Offsets the page computes are kept on a 1/32-point grid, halves away from zero.
float details_round(float v) { return std::round(v * 32.0F) / 32.0F; }

// The sign of `d` sets the direction: the two strokes meet at `c.x + d`, so a positive `d` points
// right and a negative one points left. `half_height` is how far each arm reaches above and below
// the tip.
void details_chevron(const gui::Ui& ui, gui::Pos2 c, float d, float half_height, gui::Color32 color) {
  if (color.a == 0) return;
  const gui::Stroke stroke{1.75F, color};
  ui.painter().line_segment({c.x - d, c.y - half_height}, {c.x + d, c.y}, stroke);
  ui.painter().line_segment({c.x + d, c.y}, {c.x - d, c.y + half_height}, stroke);
}

}  // namespace

// The remaining distance is cubed, so movement is fast at first and settles gently: 0.5 gives 1 -
// 0.125 = 0.875. Input outside 0 to 1 is clamped, so a late frame can't overshoot the end.
float ease_out_cubic(float x) {
  const float k = 1.0F - std::clamp(x, 0.0F, 1.0F);
  return 1.0F - k * k * k;
}

// The sheet centred in `content`, at `t` = 1 in its resting place and at `t` = 0 lying 24 points
// lower. Only the position depends on `t`; the size stays the same through the animation.
gui::Rect sheet_rect(gui::Rect content, float t) {
  const float w_room = content.width();
  const float h_room = content.height();
  float width = std::clamp(w_room - 64.0F, 480.0F, 1280.0F);
  float height = std::clamp(h_room - 40.0F, 320.0F, 1000.0F);
  // The clamp's lower limits can exceed a small window, so the room has the last word: 400 points
  // of width clamp to 480, then drop to 384. The floor of 1 keeps the size positive when there is
  // hardly any room.
  width = std::min(width, std::max(w_room - 16.0F, 1.0F));
  height = std::min(height, std::max(h_room - 8.0F, 1.0F));
  const gui::Pos2 c = content.center();
  // Only the corner is put on the grid; width and height are left as computed.
  const gui::Pos2 min{details_round(c.x - width * 0.5F), details_round(c.y - height * 0.5F + (1.0F - t) * 24.0F)};
  return gui::Rect::from_min_size(min, {width, height});
}

// The largest 1 to 0.625 frame that leaves 224 points free across and 192 down, at most 1400 wide.
// The height limit is turned into a width first, so one minimum settles both: 1200 by 800 allows
// 976 by width and 972.8 by height, giving a frame of 972.8 by 608.
gui::Rect lightbox_frame(gui::Rect content) {
  const float width = std::min(std::max(std::min(content.width() - 224.0F, (content.height() - 192.0F) / 0.625F), 1.0F), 1400.0F);
  const float height = 0.625F * width;
  const gui::Pos2 c = content.center();
  return gui::Rect::from_min_size({c.x - width * 0.5F, c.y - height * 0.5F}, {width, height});
}

// An equal share of the row after the 8-point gaps, rounded down so that the thumbnails don't
// outgrow it: 500 points for 4 gives (500 - 24) / 4 = 119. With so many that the floor of 1
// applies, the row can exceed `width`.
float thumbnail_width(float width, std::size_t n) {
  // Returns before `n - 1`, which would wrap round for an unsigned zero.
  if (n == 0) return 1.0F;
  return std::max(1.0F, std::floor((width - static_cast<float>(n - 1) * 8.0F) / static_cast<float>(n)));
}

// Steps with wrap-around; any `step` that isn't negative, zero included, goes forward by one.
std::uint64_t step_picture(std::uint64_t index, std::size_t n, int step) {
  if (n == 0) return 0;
  // An index past the end counts as the last picture, so with 5 pictures a stale 9 becomes 4 and a
  // step forward lands on 0.
  const std::uint64_t i = std::min<std::uint64_t>(index, n - 1);
  // `n` is added before subtracting because the index is unsigned: from 0 of 5, back is (0 + 4) %
  // 5 = 4.
  return step < 0 ? (i + n - 1) % n : (i + 1) % n;
}

// The apps before and after `shown`, wrapping at both ends, so with two apps both neighbours are
// the same one. Apps without details are skipped, as there would be no sheet to step to.
Neighbours neighbours(std::span<const std::string> listed, std::string_view shown,
                      std::optional<palevo_launcher_core::platform::Os> os) {
  using palevo_launcher_core::details::AppDetails;
  std::vector<std::string_view> order;
  for (const std::string& id : listed) {
    if (AppDetails::by_id(id) != nullptr) order.push_back(id);
  }
  // When the given list doesn't hold the shown app, stepping falls back to the whole catalogue as
  // offered on `os`.
  if (std::ranges::find(order, shown) == order.end()) {
    order.clear();
    for (const TovrinApp& app : TovrinApp::all()) {
      if (!app.offered_on(os)) continue;
      if (AppDetails::by_id(app.id) != nullptr) order.push_back(app.id);
    }
  }
  const auto at = std::ranges::find(order, shown);
  const std::size_t n = order.size();
  // Still not found, or alone in the order: there is nowhere to step, and both neighbours stay
  // empty.
  if (at == order.end() || n == 1) return {};
  const auto k = static_cast<std::size_t>(at - order.begin());
  // `order` holds only views, so the ids are copied into strings for the result.
  return {std::string(order[(k + n - 1) % n]), std::string(order[(k + 1) % n])};
}

// Splits at blank lines and drops paragraphs that are empty after trimming. The results are views,
// not copies, so the text behind `about` must outlive them.
std::vector<std::string_view> about_paragraphs(std::string_view about) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  // `pos` may equal the size when the text ends in a separator; `substr` accepts that and yields
  // an empty piece, which is dropped.
  while (pos <= about.size()) {
    std::size_t end = about.find("\n\n", pos);
    if (end == std::string_view::npos) end = about.size();
    const std::string_view paragraph = notes::trim(about.substr(pos, end - pos));
    if (!paragraph.empty()) out.push_back(paragraph);
    if (end == about.size()) break;
    pos = end + 2;
  }
  return out;
}

std::vector<Link> hero_links(const TovrinApp& app) {
  const auto t = translate::t;
  // The root and the repository path are joined with nothing between them, so one of the two has
  // to carry the slash.
  const std::string repo = std::string(palevo_launcher_core::release::CODE_HOST_WEB_ROOT) + std::string(app.repo);
  // An app without a site of its own gets its page under the maker's site.
  const std::string site = app.site ? std::string(*app.site)
                                    : std::string(build_settings::MAKER_SITE) + "/apps/" + std::string(app.id);
  return {{std::string(t("Website")), site}, {std::string(t("GitHub")), repo}, {std::string(t("Releases")), repo + "/releases"}};
}

// Draws one bordered box per feature, numbered from "01", and returns how many it drew. The
// heading appears even when there are none.
std::size_t features(gui::Ui& ui, const AppDetails& details, const TovrinApp& app, const theme::Palette& p) {
  widgets::eyebrow(ui, "01", translate::t("Features"));
  ui.add_space(4);
  const gui::Color32 ink = model::app_ink(app, p);
  std::size_t i = 0;
  for (const auto& feature : details.features) {
    gui::Frame box;
    box.stroke = {1.0F, p.line};
    box.inner_margin = gui::Margin{14, 14, 12, 12};
    box.show(ui, [&](gui::Ui& inner) {
      // Stretches each box to the full width, however short its text.
      inner.set_min_width(inner.available_width());
      inner.spacing_mut().item_spacing.y = 3;
      inner.horizontal([&](gui::Ui& row) {
        widgets::hud(row, fmt::format("{:02}", i + 1), ink);
        gui::RichText title(std::string(translate::tr_ctx(translate::current(), details.id, feature.title)));
        title.with_family(theme::family("semibold")).with_size(15).with_color(p.ink_strong);
        widgets::support::heard_label(row, std::move(title));
      });
      widgets::support::heard_label(
          inner, gui::RichText(std::string(translate::tr_ctx(translate::current(), details.id, feature.text)))
                     .with_size(13.5F)
                     .with_color(p.ink_muted));
    });
    ++i;
  }
  return i;
}

// The tooltip shows the address a button leads to before it is clicked.
void link_buttons(gui::Ui& ui, std::span<const Link> links) {
  ui.horizontal([&](gui::Ui& row) {
    row.spacing_mut().item_spacing.x = 8;
    for (const Link& link : links) {
      const std::string label = link.label + " \u2197";
      const gui::Response r = widgets::labelled_button(row, label, label, 0.0F, widgets::ButtonTone::Outline);
      widgets::support::tooltip(r, link.address);
      if (r.clicked()) widgets::open_external_link(row.ctx(), link.address);
    }
  });
}

// A 34-point square that takes its own place in the layout. Only the painting depends on
// visibility; the tooltip, the reported label and the click result are handled either way.
bool step_button(gui::Ui& ui, bool left, std::string_view label, const theme::Palette& p) {
  auto [rect, r] = ui.allocate_exact_size({34, 34}, gui::Sense::click());
  if (ui.is_visible()) {
    if (r.hovered()) ui.painter().rect_filled(rect, {}, p.solid);
    ui.painter().rect_stroke(rect, {}, {1.0F, p.line}, gui::StrokeKind::Inside);
    details_chevron(ui, rect.center(), left ? -3.0F : 3.0F, 5.5F, r.hovered() ? p.on_solid : p.ink_muted);
  }
  r.on_hover_cursor(gui::CursorIcon::PointingHand);
  widgets::support::tooltip(r, label);
  widgets::support::report_button(r, label);
  return r.clicked();
}

// Unlike `step_button`, it takes its rectangle and id from the caller and reserves no layout
// space, so it can lie over a picture. For the same reason it is filled even when not hovered.
bool arrow_button(gui::Ui& ui, gui::Rect rect, gui::Id id, bool left, std::string_view label, const theme::Palette& p) {
  const gui::Response r = ui.interact(rect, id, gui::Sense::click());
  if (ui.is_visible()) {
    ui.painter().rect_filled(rect, {}, r.hovered() ? p.solid : widgets::support::times(p.canvas, 0.92F));
    ui.painter().rect_stroke(rect, {}, {1.0F, p.line_strong}, gui::StrokeKind::Inside);
    details_chevron(ui, rect.center(), left ? -3.5F : 3.5F, 6.0F, r.hovered() ? p.on_solid : p.ink);
  }
  r.on_hover_cursor(gui::CursorIcon::PointingHand);
  widgets::support::tooltip(r, label);
  widgets::support::report_button(r, label);
  return r.clicked();
}

// Stands in for a picture that is loading or, when `failure` is set, couldn't be loaded. In the
// lightbox, fixed colours replace the `fill` and `text` passed in.
void placeholder(gui::Ui& ui, gui::Rect rect, gui::Id id, const std::optional<std::string>& failure, gui::Color32 fill,
                 gui::Color32 text, bool lightbox, float side) {
  const std::string_view message = failure ? translate::t("Pictures couldn't be loaded. Reopen this page to try again.")
                                           : translate::t("Loading pictures\u2026");
  // The reason in the reader's language, a line of its own under the message and heard with it.
  std::string_view reason;
  std::string_view said = message;
  if (failure) {
    reason = translate::msg_frame(*failure);
    // Held by reference because `said` still views this string after the block ends; a local
    // string would be gone by then.
    std::string& heard = translate::frame_text();
    heard.append(message).append(" ").append(reason);
    said = heard;
  }
  if (lightbox) {
    fill = {14, 14, 14, 14};
    text = {190, 190, 190, 190};
  }
  const gui::Response r = ui.interact(rect, id, gui::Sense::hover());
  if (ui.is_visible()) {
    ui.painter().rect_filled(rect, {}, fill);
    // At least 1, so side margins wider than the box can't make the wrap width negative.
    const float wrap = std::max(rect.width() - 2.0F * side, 1.0F);
    // Each row in the middle of the box, as the words stand there.
    const auto centred = [&](std::string_view words, float size) {
      auto job = gui::LayoutJob::simple(std::string(words), gui::FontId::proportional(size), text, wrap);
      job.halign = gui::Align::Center;
      return gui::layout(ui.ctx(), job);
    };
    const auto galley = centred(message, 13.5F);
    gui::Vec2 size = galley->rect.size();
    std::shared_ptr<const gui::Galley> why;
    if (!reason.empty()) {
      why = centred(reason, 12.5F);
      size = {std::max(size.x, why->rect.width()), size.y + REASON_GAP + why->rect.height()};
    }
    // Message and reason are centred as one block: rows of 16 and 14 with the gap of 6 make 36, so
    // the top lies 18 above the centre and the reason starts 22 below the top.
    const float top = rect.center().y - size.y * 0.5F;
    // Subtracting the galley's own centre puts the row in the middle wherever its centred layout
    // places its origin.
    ui.painter().galley({rect.center().x - galley->rect.center().x, top}, galley, text);
    if (why) {
      const float below = top + galley->rect.height() + REASON_GAP;
      ui.painter().galley({rect.center().x - why->rect.center().x, below}, why, text);
    }
  }
  widgets::support::report_label(r, said);
}

}  // namespace palevo_launcher_ui::details
