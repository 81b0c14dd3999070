/*
 * Draws one frame of the modal sheet for the panel's details target, then carries out what the
 * user asked for in it. The target leads to a cached record of texts and rows, which is rebuilt
 * only when its key has changed and is drawn top to bottom by the body. Buttons and row presses
 * push entries on a pending list instead of acting at once, so the panel does not change under the
 * record being drawn; the list is run after the dialog returns. Measured heights pass from one
 * frame to the next through the gui's temporary store, so whether a tall body scrolls is decided
 * on the previous frame's numbers.
 */
#include "panel/details_sheet_view.hpp"

#include <gui/input_state.hpp>
#include <gui/memory.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_i18n/message.hpp>
#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_panels/dialog/modal.hpp>
#include <tovrin_ui_contract/widget_window.hpp>
#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/buttons/link.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>
#include <tovrin_ui_widgets/notices/notice.hpp>
#include <tovrin_ui_widgets/text/text_field.hpp>

#include "scroll_column.hpp"
#include "axes_sliders_view.hpp"
#include "tovrin_font_manager/panel/app.hpp"
#include "panel/details_actions.hpp"
#include "panel/details_rows.hpp"
#include "panel/details_sheet.hpp"
#include "written_count.hpp"

namespace tovrin_font_manager::panel::details {

using namespace tovrin_ui_contract::widget;

namespace details_sheet_view {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace layout = tovrin_ui_widgets::layout_components;
using tovrin_theme::variant::Tone;
using tovrin_ui_widgets::buttons::button::Button;
using tovrin_ui_widgets::buttons::link::Link;
using tovrin_ui_widgets::display::text::Text;
using tovrin_ui_widgets::display::text::TextShade;
using tovrin_ui_widgets::notices::notice::Notice;
using tovrin_ui_widgets::notices::notice::NoticeAction;

constexpr std::size_t LANGUAGES_SHOWN = 60;
constexpr float LEAST_SAMPLE_SIZE = 24.0F;
constexpr float HERO_SIZE = 96.0F;
using tovrin_ui_contract::layout::body::TrackKind;
const std::array<layout::Track, 2> FACT_COLUMNS{{{TrackKind::Content, 0.0F}, {TrackKind::Fraction, 1.0F}}};

// The string moves into shared storage that the label holds, so the label does not depend on the
// lifetime of the text it was made from.
Label owned(std::string text) { return Label::shared(std::make_shared<const std::string>(std::move(text))); }

std::string filled(std::string_view text, std::initializer_list<tovrin_i18n::message::Value> values) {
  return tovrin_i18n::message::fill(text, values, true, false);
}

template <class Set>
std::shared_ptr<const Set> words_of(const Env& env) {
  // Fallback for an environment that is empty or carries no words; built once and kept for the
  // life of the process.
  static const tovrin_i18n::words::Words ENGLISH;
  // One branch is a null pointer, so the conditional yields a temporary; binding it to a const
  // reference keeps it alive until the return.
  const auto& w = env ? env.inherited().words : nullptr;
  return (w ? *w : ENGLISH).template set<Set>();
}

void line(gui::Ui& ui, const Label& text, TextShade shade) { (void)Text(text).shade(shade).show(ui); }

// No translations: the words' own English. Kept on the thread, since a set of words allocates.
std::string text_of(const word_kinds::Label& label) {
  thread_local const tovrin_i18n::words::Words NONE;
  return label.text(NONE);
}

// The environment's own number format is used when it has one; otherwise a plain format for a
// default region is built for this call.
std::string percent_text(const Env& env, float progress) {
  const auto units = env ? std::optional(env.units()) : std::nullopt;
  if (units && units->format()) return units->format()->percent(0, static_cast<double>(progress));
  const tovrin_i18n::format::Format plain(tovrin_i18n::region::Region{}, true, nullptr);
  return plain.percent(0, static_cast<double>(progress));
}

// A line without a face, or whose face is not in the Shown state, counts as not installed.
bool installed_face(const rows::StyleLine& l) {
  if (!l.face) return false;
  const auto* shown = std::get_if<specimen::HeldFace::Shown>(&l.face->held);
  return shown != nullptr && shown->owner == faces::Owner::Installed;
}

// Every leading "https://", then every leading "http://", then every trailing "/".
std::string_view shown_address(std::string_view url) {
  while (url.starts_with("https://")) url.remove_prefix(8);
  while (url.starts_with("http://")) url.remove_prefix(7);
  while (url.ends_with('/')) url.remove_suffix(1);
  // The result is a view into the caller's characters and is good only as long as they are.
  return url;
}

// Joins at most n names, so an n above the list's size is fine: three names a, b, c with n = 2
// give "a, b", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < std::min(n, names.size()); ++i) {
    if (i > 0) out.append(", ");
    out.append(names[i]);
  }
  return out;
}

// What the sheet's last frame measured: its body's content height, and what the dialog adds
// around the scrolling body (its title row and paddings).
struct SheetFit {
  // Minus one means not measured yet. It is never above the available room, so a first frame is
  // drawn at its natural height.
  float content = -1.0F;
  float chrome = 0.0F;
};
// One key serves every sheet, so the heights measured for one family are the starting guess for
// the next one opened.
const gui::Id SHEET_FIT = gui::Id::make("fontDetails.fit");

// The height a modal dialog may take: the page its host keeps dialogs on, else the dialog's share
// of the window, as its overlay is placed.
float dialog_room(const gui::Ui& ui, const Env& env) {
  using Fraction = tovrin_ui_contract::contract::overlay::place_request::SizeMode::Fraction;
  const gui::Rect screen = ui.ctx().input([](const gui::InputState& in) { return in.screen_rect; });
  // The page is cut to the window first, so a part of it that lies outside adds no room.
  if (const auto page = tovrin_ui_contract::widget::window::layers::dialog_page(env)) return page->intersect(screen).height();
  const auto overlay = tovrin_ui_panels::dialog::modal::modal_overlay(tovrin_ui_panels::dialog::modal::Initial::First);
  const auto* fraction = std::get_if<Fraction>(&overlay.max_size.kind);
  // A size limit given in any other mode counts as the full window height. A fraction of 0.9 on a
  // window 800 high gives 720.
  return screen.height() * (fraction != nullptr ? fraction->height : 1.0F);
}

// What one frame of the sheet draws and asks for; everything is borrowed for the frame.
struct Body {
  app::FontsPanel& panel;
  const Sheet& sheet;
  // Written to although the drawing methods are const: constness does not reach through a
  // reference member, and legal() updates its text copies here.
  Sheet::Drawn& drawn;
  const DetailsWords& words;
  const Env& env;
  float size;
  // Filled while drawing and read only after the dialog has returned.
  std::vector<Do>& pending;

  void show(gui::Ui& col, contract::BodyCx& b) const {
    line(col, drawn.subtitle, TextShade::Faint);
    if (sheet.sample_face) {
      specimen::FontSample hero;
      hero.text = std::string_view("Aa");
      // A face without those letters shows two of its own.
      hero.fallback = samples::Fallback{.on = true, .script_sample = false, .own = 2};
      hero.size = HERO_SIZE;
      hero.face = specimen::sample_face(sheet.sample_face);
      hero.label_ends_in_text = true;
      (void)std::move(hero).label(drawn.hero).show(col);
    }
    if (drawn.designed_by) line(col, *drawn.designed_by, TextShade::Muted);
    (void)layout::Row().show(col, [&](gui::Ui& r, contract::BodyCx&) { sheet.header(r, words, pending, env); });
    if (sheet.system_fonts) {
      (void)layout::Row().show(col, [&](gui::Ui& r, contract::BodyCx&) { sheet.system_fonts->show(r, words, pending); });
    }
    if (drawn.preview_note) line(col, *drawn.preview_note, TextShade::Muted);
    if (drawn.not_curated_note) {
      Notice n(Tone::Warn, *drawn.not_curated_note);
      n.title = words.not_curated;
      (void)std::move(n).show(col);
    }
    failure(col);
    styles(col);
    // The labels were built from the same list in the same order, so index i pairs them; the
    // second bound keeps the lookup in range should the two lists differ.
    for (std::size_t i = 0; i < sheet.file_axes.size() && i < drawn.file_axes.size(); ++i) {
      const FileAxes& file = sheet.file_axes[i];
      line(col, drawn.file_axes[i], TextShade::Faint);
      // The values are looked up in the panel by this file's key, so two variable files of one
      // family are adjusted apart from each other.
      axes::sliders::AxisSliders sliders{drawn.file_axes[i],
                                         Bind<axes::AxisValues>::value(panel.axis_values_of(file.key)),
                                         file.axes,
                                         {},
                                         std::nullopt,
                                         true,
                                         file.key};
      (void)sliders.show(col, b);
    }
    (void)layout::Grid(FACT_COLUMNS).fill_width().show(col, [&](gui::Ui& g, contract::BodyCx&) { sheet.side(g, drawn); });
    // The heading and the list are set together when the record is drawn up, so an empty language
    // list leaves out both.
    if (drawn.languages_heading) line(col, *drawn.languages_heading, TextShade::Faint);
    if (drawn.languages) line(col, *drawn.languages, TextShade::Muted);
    if (drawn.upstream) (void)Link(*drawn.upstream).address(drawn.upstream_address).show(col);
    legal(col);
  }

  void failure(gui::Ui& col) const {
    if (!sheet.failed) return;
    const Failed& f = *sheet.failed;
    Notice n(Tone::Bad, drawn.failure ? *drawn.failure : Label{});
    // A kind outside the word table leaves the notice without a title; the message is still shown.
    if (jobs::index_of(f.kind) < words.job_failed.size()) n.title = words.job_failed[jobs::index_of(f.kind)];
    if (f.retry) n.actions.push_back(NoticeAction{words.retry});
    const auto out = std::move(n).show(col);
    // Retry pushes the stored download request again. A failure without one gets no button, so its
    // notice can push nothing.
    if (f.retry && out.activated) pending.push_back(Do{Do::Download{*f.retry}});
  }

  // Each row's key is its position in sheet.lines. The builder uses it to make the row, and a
  // press brings it back to find the line's action.
  void styles(gui::Ui& col) const {
    const std::size_t n = sheet.lines.size();
    line(col, drawn.styles_heading, TextShade::Faint);
    const auto shown = rows::StyleList(drawn.name, words.no_styles)
                           .show_items(col, rows::Lines(sheet.lines),
                                       [&](std::size_t key) { return sheet.styles(key, words, size, panel.axis_values()); });
    for (const auto& e : shown.events()) {
      const auto* row = e.as<contract::collection::events::CollectionEvent<std::size_t, rows::Pressed>::Row>();
      // The engine's own activation is not an action; an event naming no line is dropped.
      if (row == nullptr || row->key >= n) continue;
      const rows::Action& action = sheet.lines[row->key].action;
      // A download names its family by index position, so an install press on a sheet without one
      // is dropped.
      if (const auto* file = std::get_if<rows::Action::Install>(&action.kind); file && sheet.index_position) {
        pending.push_back(Do{Do::Download{app::DownloadRequest{app::DownloadFile{file->path, *sheet.index_position}}}});
      } else if (const auto* face = std::get_if<rows::Action::Remove>(&action.kind)) {
        pending.push_back(Do{Do::Remove{{face->face}, false}});
      }
    }
  }

  // Draws each text according to its load state: a button to ask for it, a loading line, the text
  // itself, or an error with a retry.
  void legal(gui::Ui& col) const {
    for (std::size_t i = 0; i < sheet.legal.size(); ++i) {
      const auto& [kind, shown] = sheet.legal[i];
      const bool licence = kind == legal::LegalText::Licence;
      const word_kinds::Label& show_word = licence ? words.show_licence : words.show_notice;
      const word_kinds::Label& title_word = licence ? words.licence_text : words.notice_text;
      // The first request and a retry push the same entry; loading is not started while the sheet
      // is being drawn.
      const auto ask = [&] { pending.push_back(Do{Do::Legal{kind}}); };
      std::visit(
          [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, LegalShown::NotAsked>) {
              if (Button(show_word).show(col).clicks > 0) ask();
            } else if constexpr (std::is_same_v<S, LegalShown::Loading>) {
              (void)Text(words.loading_text).shade(TextShade::Muted).show(col);
            } else if constexpr (std::is_same_v<S, LegalShown::Shown>) {
              (void)Text(title_word).shade(TextShade::Faint).show(col);
              // The text reads as editable but nothing typed is kept: a copy the field wrote is
              // taken from the legal text again the next frame.
              Sheet::Drawn::LegalCopy& copy = drawn.legal[i];
              // The flag starts out true, so the first frame copies the text in and moves the
              // revision from 0 to 1. If the user then types, the flag is set again and the next
              // frame restores the text at revision 2. Untouched frames skip the copy, which
              // matters for a long licence.
              if (copy.written) {
                copy.text.assign(s.text);
                ++copy.revision;
              }
              // Cleared before the field runs, then set from what the field reports, so one edit
              // causes one restore.
              copy.written = false;
              tovrin_ui_widgets::text::text_field::TextField field(
                  title_word, Bind<std::string>::counted(copy.text, copy.revision, {copy.record, i}));
              // Ten lines tall whatever the text's length: a long licence scrolls inside the field.
              field.options.rows = 10;
              field.max_rows = 10;
              field.limit = tovrin_ui_widgets::text::text_field::Limit::none();
              const auto edited = std::move(field).show(col);
              // Events count as well as changes, so the copy is also renewed when the field
              // reports something other than changed text.
              copy.written = edited.changed() || !edited.events.empty();
            } else {
              Notice n(Tone::Bad, s.error);
              n.actions.push_back(NoticeAction{words.retry});
              // More than one text can fail at once; the index in the id keeps their notices
              // apart.
              if (std::move(n).id(col.id().with(std::string_view("legal")).with(i)).show(col).activated) ask();
            }
          },
          shown.state);
    }
  }
};

}  // namespace
}  // namespace details_sheet_view

// Builds the labels on the first call and hands back the same object afterwards, whatever words
// and environment later calls pass. A change of language therefore needs a new Sheet, which is why
// show() feeds both into the key it compares.
Sheet::Drawn& Sheet::drawn(const DetailsWords& words, const Env& env) const {
  using namespace details_sheet_view;
  if (drawn_once) return *drawn_once;
  auto d = std::make_shared<Drawn>();
  d->name = owned(name);
  d->subtitle = owned(subtitle);
  d->hero = owned(name + ": Aa");
  if (designed_by) d->designed_by = owned(*designed_by);
  if (preview_note) d->preview_note = owned(*preview_note);
  if (not_curated_url) d->not_curated_note = owned(filled(words.not_curated_note, {{"url", *not_curated_url}}));
  if (failed) d->failure = owned(failed->message);
  // One line that is not installed is enough to switch to the general wording. all_of holds for an
  // empty list, so a sheet without lines takes the installed wording.
  const bool all_installed = std::ranges::all_of(lines, installed_face);
  const word_kinds::Counted& counted = all_installed ? words.styles_installed : words.styles;
  d->styles_heading = owned(counted.text(lines.size(), written::count(env, lines.size())));
  for (const FileAxes& file : file_axes) d->file_axes.push_back(owned(file.label));
  for (const auto& fact : facts) d->facts.push_back(owned(fact.second));
  if (!languages.empty()) {
    d->languages_heading = owned(filled(words.languages, {{"n", written::count(env, languages.size())}}));
    std::string list = joined(languages, LANGUAGES_SHOWN);
    // With 75 languages the first 60 are listed and 15 are given as a count; with exactly 60 the
    // list stands alone.
    if (languages.size() > LANGUAGES_SHOWN) {
      list = filled(words.languages_more,
                    {{"list", list}, {"n", written::count(env, languages.size() - LANGUAGES_SHOWN)}});
    }
    d->languages = owned(std::move(list));
  }
  if (upstream) {
    // The label shows the shortened address, while the link opens the full one stored on the next
    // line.
    d->upstream = owned(filled(words.upstream, {{"url", shown_address(*upstream)}}));
    d->upstream_address = std::make_shared<const std::string>(*upstream);
  }
  if (size_line) d->size_line = owned(*size_line);
  if (job) {
    const auto kind = static_cast<std::size_t>(job->kind);
    // A kind beyond the word table leaves the verb empty, and the line is still built around it.
    const std::string verb = kind < words.job_progress.size() ? text_of(words.job_progress[kind]) : std::string();
    d->job_line = owned(job->progress ? filled(words.progress, {{"what", verb}, {"percent", percent_text(env, *job->progress)}})
                                      : filled(words.progress_unknown, {{"what", verb}}));
  }
  // Sized once: a field's bound copy stays where it is while the record lasts.
  static std::atomic<std::uint64_t> records{0};
  // Every copy in this record shares one number, and i tells them apart. fetch_add returns the old
  // value, so numbers start at 1. Relaxed order is enough because the number only has to be unique
  // and guards no other data.
  d->legal.resize(legal.size(), Drawn::LegalCopy{{}, true, 0, records.fetch_add(1, std::memory_order_relaxed) + 1});
  // Stored only once complete, so an exception on the way leaves nothing half built and the next
  // call starts afresh.
  drawn_once = std::move(d);
  return *drawn_once;
}

// The order matters: bring the record up to date, draw, store the measurements, then act. The
// returned closed flag is true when there is nothing to draw, during the fade-out, and in the
// frame where the user closes the sheet.
DetailsShown DetailsSheet::show(app::FontsPanel& panel, gui::Ui& ui) {
  using namespace details_sheet_view;
  const Env env = Env::of(ui);
  // These two pointers keep the word sets alive for the whole frame; the body and the labels
  // borrow from them.
  const std::shared_ptr<const DetailsWords> held = words_of<DetailsWords>(env);
  const std::shared_ptr<const app::FontsPanelWords> panel_held = words_of<app::FontsPanelWords>(env);
  const DetailsWords& words = *held;
  const tovrin_host::Host* host = env ? env.inherited().host.get() : nullptr;
  const tovrin_font_store::index::Index* index = panel.index();

  // A sheet that closed is drawn closed until its dialog has faded out; it asks for nothing more.
  const app::DetailsState& details = panel.details();
  // An open target wins over one still fading, so opening another family during a fade shows the
  // new one at once.
  const bool closing = !details.open() && details.closing();
  const std::optional<app::DetailsTarget>& shown_target = closing ? details.closing() : details.open();

  // The notice loads as the sheet opens; the licence only when asked for.
  if (const auto* target = details.open() ? std::get_if<app::IndexTarget>(&*details.open()) : nullptr;
      target && index && target->family < index->families.size() && index->families[target->family].notice_file) {
    const auto key = legal::legal_key(index->families[target->family], legal::LegalText::Notice);
    // A text the panel already has an entry for, whatever its state, is not requested again on
    // later frames.
    if (!panel.legal_texts().contains(key)) {
      // When downloads are not allowed nothing is recorded here, so the check simply repeats next
      // frame and the load starts once they are.
      if (panel.allows_downloads()) panel.load_legal(host, target->family, legal::LegalText::Notice);
    }
  }

  // The record is kept while nothing it reads has moved; held for the frame, since the frame's
  // actions may build another.
  std::shared_ptr<KeptSheet> kept;
  const Sheet* sheet = nullptr;
  if (shown_target) {
    if (!panel.kept_sheet()) panel.kept_sheet() = std::make_shared<KeptSheet>();
    kept = panel.kept_sheet();
    const Sheet* record = kept->sheet ? &*kept->sheet : nullptr;
    // The existing record is passed in because the key also depends on it; it is null before the
    // first build.
    kept->now.read(panel, env, held, panel_held, *shown_target, record);
    if (!record || !(kept->now == kept->key)) {
      if (const auto* at = std::get_if<app::IndexTarget>(&*shown_target)) {
        kept->sheet = Sheet::family(panel, env, words, *panel_held, at->family);
      } else {
        // The target must be one of these two kinds; std::get throws on anything else.
        kept->sheet = Sheet::installed(panel, env, words, *panel_held, std::get<app::InstalledTarget>(*shown_target));
      }
      // Read again with the record just built. A key taken from the old record could differ from
      // the one made next frame and force a needless rebuild.
      kept->now.read(panel, env, held, panel_held, *shown_target, kept->sheet ? &*kept->sheet : nullptr);
      // Swapping instead of copying leaves the old key's storage in now, to be filled again next
      // frame.
      std::swap(kept->key, kept->now);
    }
    if (kept->sheet) sheet = &*kept->sheet;
  }
  // Reached when there is no target or no sheet could be made for it, for example after the family
  // has gone. The cached record and the target are both dropped, and the caller gets an empty
  // response marked closed.
  if (!sheet) {
    panel.kept_sheet().reset();
    panel.drop_details();
    return {ui.allocate_response({0.0F, 0.0F}, gui::Sense::hover()), true};
  }

  // A size of 12 becomes 24 and 40 stays 40. Written this way round, a NaN size also becomes 24,
  // since the comparison fails.
  const float size = panel.options().size >= LEAST_SAMPLE_SIZE ? panel.options().size : LEAST_SAMPLE_SIZE;
  bool open = !closing;
  // Tells whether the dialog ran its body this frame; the measurements, the end of the fade and
  // the detail request all depend on it.
  bool ran = false;
  std::vector<Do> pending;
  Sheet::Drawn& drawn = sheet->drawn(words, env);
  const Body body{panel, *sheet, drawn, words, env, size, pending};
  // The dialog sizes itself to what it holds: a body taller than the room the dialog has is held to
  // what the room leaves it, and scrolls, so the sheet stays inside the window.
  const SheetFit fit = ui.ctx().data_mut([](gui::IdTypeMap& d) { return d.get_temp_mut_or_default<SheetFit>(SHEET_FIT); });
  // With room for 720 and 90 taken by the title row and paddings, the body may be 630 high.
  const float most = dialog_room(ui, env) - fit.chrome;
  float content = -1.0F;
  gui::Rect column_rect = gui::Rect::nothing();
  const auto out = tovrin_ui_panels::dialog::modal::Dialog(drawn.name)
                       .opened(Bind<bool>::value(open))
                       .show(ui, [&](gui::Ui& in, contract::BodyCx&) {
                         ran = true;
                         auto column = scroll_column().label(drawn.name);
                         // A held body is a column of its own: a column keeps the height it was
                         // laid out at until its content changes, so a new hold would not take.
                         const bool held = fit.content > most && most > 0.0F;
                         if (held) column.props.fixed_height = most;
                         // The rounded height is part of the id, so going from 630 to 600 makes a
                         // new column while a change from 630.1 to 630.4 does not. Minus one marks
                         // the free body.
                         column = std::move(column).id(in.id().with(std::string_view("body")).with(held ? std::lround(most) : -1L));
                         column_rect = std::move(column)
                                           .show(in,
                                                 [&](gui::Ui& col, contract::BodyCx& b) {
                                                   body.show(col, b);
                                                   // Only a real drawing pass counts. If none happens,
                                                   // content stays at minus one and the stored fit is
                                                   // left alone.
                                                   if (!b.measuring) content = col.min_rect().height();
                                                 })
                                           .response.rect();
                       });
  if (ran && content >= 0.0F) {
    // What the dialog adds is its full height less the column's, as in 720 - 630 = 90, and never
    // below zero.
    const SheetFit now{content, std::max(out.toolkit.rect().height() - column_rect.height(), 0.0F)};
    // Another frame is needed only if the choice to scroll flips or the surroundings moved by more
    // than half a unit. The tolerance keeps rounding noise from asking for repaints without end.
    const bool refit = (now.content > most) != (fit.content > most) || std::fabs(now.chrome - fit.chrome) > 0.5F;
    ui.ctx().data_mut([&](gui::IdTypeMap& d) { d.get_temp_mut_or_default<SheetFit>(SHEET_FIT) = now; });
    if (refit) tovrin_ui_contract::widget::repaint_soon(ui.ctx());
  }

  // This returns before carry_out, so presses made during the fade are discarded.
  if (closing) {
    // Faded out: the dialog no longer runs its body.
    if (!ran) panel.details_faded();
    return {out.toolkit, true};
  }
  // A pass that is about to be run again skips the request and leaves it to the final one.
  if (ran && !tovrin_ui_contract::widget::pass_reruns(ui.ctx())) {
    std::optional<subsets::service::Details> detail;
    // The position is checked against the index in use now. If it does not fit, the request still
    // goes out, with an empty detail.
    if (index && sheet->index_position && *sheet->index_position < index->families.size())
      detail = subsets::service::Details{index, &index->families[*sheet->index_position], sheet->sample_text};
    panel.subsets().request_detail(detail, sheet->detail_files);
  }
  const bool closed = out.closed.has_value();
  if (closed) {
    panel.close_details();
    // The next pass starts the fade-out.
    tovrin_ui_contract::widget::repaint_soon(ui.ctx());
  }
  // The panel's target may already be cleared here, so the name and position come from the sheet,
  // which kept holds alive even if an action replaces the panel's record.
  carry_out(panel, host, sheet->name, sheet->index_position, pending);
  return {out.toolkit, closed};
}

}  // namespace tovrin_font_manager::panel::details
