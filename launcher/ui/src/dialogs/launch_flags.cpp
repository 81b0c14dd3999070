// The launch options of one app: extra command-line flags, checked as they are typed and stored as
// the trimmed text.

#include <string>

#include <unicode/uchar.h>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/text_edit.hpp>
#include <gui/text_edit_style.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/args.hpp>
#include <tovrin_utf8/decode.hpp>

#include "dialogs/kit.hpp"
#include "dialogs/launch_flags.hpp"
#include "dialogs/sizes.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::dialogs {

namespace {

using app::Dialog;

// The text without Unicode white space at either end.
std::string_view launch_flags_trimmed(std::string_view text) {
  const auto space = [](const tovrin_utf8::Decoded& d) {
    return d.ok && u_isUWhiteSpace(static_cast<UChar32>(d.value));
  };
  while (!text.empty()) {
    const auto d = tovrin_utf8::decode(text, 0);
    if (!space(d)) break;
    text.remove_prefix(d.length);
  }
  while (!text.empty()) {
    const auto d = tovrin_utf8::decode_before(text, text.size());
    if (!space(d)) break;
    text.remove_suffix(d.length);
  }
  return text;
}

constexpr std::string_view FLAGS_HINT = "--flag \"…\"";

}  // namespace

void LaunchFlagsDialog::ui(gui::Ui& ui, bool& close, const app::Apps& apps, settings::Settings& settings,
                           Dialog::LaunchFlags& payload) {
  const std::string_view app = payload.app;
  std::string& options = payload.options;
  namespace tr = i18n::translate;
  const model::AppEntry* e = apps.entry(app);
  if (e == nullptr) {
    close = true;
    return;
  }
  const theme::Palette p = theme::palette(ui.ctx());
  dialog_kit::set_width(ui, dialog_sizes::capped(dialog_kit::window_size(ui.ctx()).x, dialog_sizes::LAUNCH_FLAGS));
  const auto icon = dialog_kit::app_icon(ui.ctx(), app);
  dialog_kit::title(ui, icon ? &*icon : nullptr, tr::fmt(tr::t("{name} launch options"), {{"name", e->app->name}}), {});
  const auto caption_text = tr::t("Flags added each time the app is opened");
  const gui::Response caption = ui.label(std::string(caption_text));
  widgets::support::report_label(caption, caption_text);
  // Enter only leaves the field: saving is the button's job.
  const auto field = ui.add_text_edit(gui::TextEdit::singleline(options)
                                          .font(ui.font(gui::TextStyle::body()))
                                          .style(gui::text_edit_style(ui.visuals()))
                                          .hint_text(std::string(FLAGS_HINT))
                                          .desired_width(ui.available_width()));
  widgets::support::report_text_field(field.response, caption_text, options, FLAGS_HINT);
  gui::access::with_node(ui.ctx(), field.response.id(),
                         [&](gui::access::Node& node) { node.labelled_by.push_back(gui::access::node_id(caption.id())); });
  const bool valid = palevo_launcher_core::args::split(options).has_value();
  if (valid) {
    dialog_kit::muted(ui, tr::t("Separate flags with spaces. Quote a value that has spaces in it."));
  } else {
    dialog_kit::sentence(ui, tr::t("A quote isn't closed."), p.bad);
  }
  ui.add_space(14);
  if (!dialog_kit::cancel_and(ui, close, tr::t("Save"), 90, widgets::ButtonTone::Solid, valid)) return;
  const std::string_view kept = launch_flags_trimmed(options);
  if (kept.empty()) {
    settings.launch_flags.erase(std::string(app));
  } else {
    settings.launch_flags.insert_or_assign(std::string(app), std::string(kept));
  }
  close = true;
}

}  // namespace palevo_launcher_ui::dialogs
