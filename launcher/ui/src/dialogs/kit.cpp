#include "dialogs/kit.hpp"

#include <utility>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/images.hpp>
#include <gui/response.hpp>
#include <gui/text_edit.hpp>
#include <gui/text_edit_style.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/catalog.hpp>

#include "artwork/icons.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/caps.hpp"
#include "widgets/focus.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::dialog_kit {

namespace {

namespace tr = i18n::translate;

constexpr float TITLE_ICON = 40.0F;
constexpr float TITLE_GAP = 4.0F;
constexpr float TITLE_SIZE = 22.0F;
constexpr float TITLE_AFTER = 14.0F;
constexpr float BROWSE_MIN_WIDTH = 100.0F;
constexpr float USE_DEFAULT_MIN_WIDTH = 120.0F;
constexpr float BUTTON_ROW_HEIGHT = 34.0F;
constexpr float CANCEL_MIN_WIDTH = 90.0F;

}  // namespace

gui::Frame modal_frame(const theme::Palette& p, bool edge_to_edge) {
  gui::Frame frame;
  frame.fill = p.canvas;
  frame.stroke = {1.0F, p.line_strong};
  frame.shadow = gui::Shadow{{0, 8}, 24, 0, gui::Color32{0, 0, 0, static_cast<std::uint8_t>(p.dark ? 140 : 36)}};
  frame.inner_margin = gui::Margin::same(edge_to_edge ? 0.0F : 24.0F);
  return frame;
}

gui::Vec2 window_size(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& in) { return in.screen_rect.size(); });
}

void set_width(gui::Ui& ui, float width) {
  ui.set_min_width(width);
  ui.set_max_width(width);
}

std::optional<std::string> app_icon_uri(std::string_view app) {
  if (!palevo_launcher_core::catalog::app_icon_png(app)) return std::nullopt;
  return icons::icon_uri(app, icons::icon_version(app));
}

std::optional<gui::Image> app_icon(const gui::Context& ctx, std::string_view app) {
  return icons::app_image(ctx, app, true);
}

void title(gui::Ui& ui, const gui::Image* icon, std::string_view title, std::string_view caption) {
  name_dialog(ui, title_row(ui, icon, title, caption));
}

void heading(gui::Ui& ui, std::string_view text) {
  const gui::Response r = ui.heading(std::string(text));
  widgets::support::report(r, gui::access::Role::Heading, text);
  name_dialog(ui, r);
}

void name_dialog(const gui::Ui& ui, const gui::Response& title) {
  // The dialog's body runs in the modal's own area, whose node is the dialog's.
  const auto dialog = ui.access_parent();
  if (!dialog) return;
  gui::access::with_node(ui.ctx(), *dialog, [id = gui::access::node_id(title.id())](gui::access::Node& node) {
    node.labelled_by.assign(1, id);
  });
}

void dialog_node(const gui::Context& ctx, gui::Id id) {
  gui::access::with_node(ctx, id, [](gui::access::Node& node) {
    node.role = gui::access::Role::Dialog;
    node.modal = true;
  });
}

void line(gui::Ui& ui, std::string_view text) { widgets::support::report_label(ui.label(std::string(text)), text); }

void muted(gui::Ui& ui, std::string_view text) { sentence(ui, text, theme::palette(ui.ctx()).ink_muted); }

gui::Response sentence(gui::Ui& ui, std::string_view text, std::optional<gui::Color32> color) {
  gui::RichText rich{std::string(text)};
  rich.color = color;
  const gui::Response r = ui.add(gui::Label(std::move(rich)).wrap());
  widgets::support::report_label(r, text);
  return r;
}

void button_row(gui::Ui& ui, absl::FunctionRef<void(gui::Ui&)> others, absl::FunctionRef<void(gui::Ui&)> affirmative) {
  const std::size_t stops = ui.ctx().focus_interest_count();
  // Laid out from the trailing edge: the affirmative button first, so that it stands last.
  ui.allocate_ui_with_layout({ui.available_width(), BUTTON_ROW_HEIGHT}, gui::Layout::right_to_left(gui::Align::Center),
                             [&](gui::Ui& row) {
                               affirmative(row);
                               others(row);
                               widgets::stops_left_to_right(row, stops);
                             });
}

void button_row(gui::Ui& ui, absl::FunctionRef<void(gui::Ui&)> leading, absl::FunctionRef<void(gui::Ui&)> others,
                absl::FunctionRef<void(gui::Ui&)> affirmative) {
  ui.allocate_ui_with_layout({ui.available_width(), BUTTON_ROW_HEIGHT}, gui::Layout::left_to_right(gui::Align::Center),
                             [&](gui::Ui& row) {
                               leading(row);
                               button_row(row, others, affirmative);
                             });
}

bool cancel_and(gui::Ui& ui, bool& close, std::string_view answer, float width, widgets::ButtonTone tone,
                bool enabled) {
  bool answered = false;
  button_row(
      ui,
      [&](gui::Ui& row) {
        if (button(row, tr::t("Cancel"), CANCEL_MIN_WIDTH, widgets::ButtonTone::Outline).clicked()) close = true;
      },
      [&](gui::Ui& row) { answered = button(row, answer, width, tone, enabled).clicked(); });
  return answered;
}

gui::Response button(gui::Ui& ui, std::string_view label, float min_width, widgets::ButtonTone tone, bool enabled) {
  if (enabled) return widgets::labelled_button(ui, label, label, min_width, tone);
  return ui.add_enabled_ui(false, [&](gui::Ui& off) { return widgets::labelled_button(off, label, label, min_width, tone); })
      .inner;
}

gui::Response title_row(gui::Ui& ui, const gui::Image* icon, std::string_view title, std::string_view caption) {
  const theme::Palette p = theme::palette(ui.ctx());
  std::optional<gui::Response> heading;
  ui.horizontal([&](gui::Ui& row) {
    if (icon != nullptr) row.add(gui::Image(*icon).fit_to_exact_size({TITLE_ICON, TITLE_ICON}));
    row.add_space(TITLE_GAP);
    row.vertical([&](gui::Ui& col) {
      col.spacing_mut().item_spacing.y = TITLE_GAP;
      heading = col.add(gui::Label(widgets::heading(std::string(title), p.ink_strong, TITLE_SIZE)));
      widgets::support::report(*heading, gui::access::Role::Heading, title);
      if (!caption.empty()) widgets::hud(col, caption, p.ink_faint);
    });
  });
  ui.add_space(TITLE_AFTER);
  return *heading;
}

void folder_field(gui::Ui& ui, std::string& folder, const std::optional<std::string>& system_default, app::Host& host) {
  const auto caption_text = tr::t("Install folder");
  const gui::Response caption = ui.label(std::string(caption_text));
  widgets::support::report_label(caption, caption_text);
  const std::string hint = system_default ? *system_default : std::string(tr::t("System default"));
  const auto field = ui.add_text_edit(gui::TextEdit::singleline(folder)
                                          .font(ui.font(gui::TextStyle::body()))
                                          .style(gui::text_edit_style(ui.visuals()))
                                          .hint_text(hint)
                                          .desired_width(ui.available_width()));
  widgets::support::report_text_field(field.response, caption_text, folder, hint);
  gui::access::with_node(ui.ctx(), field.response.id(), [&](gui::access::Node& node) {
    node.labelled_by.push_back(gui::access::node_id(caption.id()));
  });
  line(ui, tr::t("Apps are placed inside this folder."));
  ui.horizontal([&](gui::Ui& row) {
    if (widgets::labelled_button(row, tr::t("Browse…"), tr::t("Browse…"), BROWSE_MIN_WIDTH,
                                 widgets::ButtonTone::Outline)
            .clicked()) {
      std::string start = folder;
      if (start.empty() && system_default) start = *system_default;
      if (auto picked = host.pick_folder(start)) folder = std::move(*picked);
    }
    if (widgets::labelled_button(row, tr::t("Use default"), tr::t("Use default"), USE_DEFAULT_MIN_WIDTH,
                                 widgets::ButtonTone::Outline)
            .clicked()) {
      folder.clear();
    }
  });
}

bool focus_first_stop(const gui::Context& ctx, std::size_t from, std::optional<gui::Id> preferred) {
  // Kept between calls: a steady frame reuses its room.
  thread_local std::vector<std::pair<gui::Id, bool>> stops;
  ctx.focus_interest_since(from, stops);
  if (stops.empty()) return false;
  if (!ctx.focus_visible()) {
    // Opened by the pointer: no control of it looks pressed, and the opener below lets go, so that
    // Enter can't reach it; Tab starts at the first control all the same.
    if (const auto held = ctx.focused()) ctx.surrender_focus(*held);
    return true;
  }
  gui::Id chosen = stops.front().first;
  for (const auto& [id, text] : stops) {
    if (preferred && id == *preferred) chosen = id;
  }
  ctx.request_focus(chosen);
  return true;
}

void focus_back(const gui::Context& ctx, std::optional<gui::Id> opener) {
  if (!opener || !ctx.widget_rect(*opener)) return;
  ctx.request_focus(*opener);
  ctx.request_repaint();
}

}  // namespace palevo_launcher_ui::dialog_kit
