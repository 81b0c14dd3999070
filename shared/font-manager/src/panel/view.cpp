/*
 * Draws one pass of the fonts panel and turns the user's actions into calls on FontsPanel, which
 * holds the state that lasts between passes. FontsPanelView::show prepares the panel, then lays
 * out a root stack: the tabs and search field on top, the filter column and the main column below.
 * The main column returns the rows its browse list showed; they travel out through the nested
 * layout results, and the preview requests are made from them once layout is done. Work that must
 * not repeat is held back while a body is only being measured or the pass is due to run again.
 */
#include "tovrin_font_manager/panel/view.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <gui/work.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <tovrin_i18n/message.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_contract/widget_window.hpp>
#include <tovrin_ui_panels/sections/words.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>
#include <tovrin_ui_widgets/notices/notice.hpp>
#include <tovrin_ui_widgets/tabs/strip/run.hpp>
#include <tovrin_ui_widgets/text/text_field.hpp>

#include "panel/browse.hpp"
#include "panel/browse_columns.hpp"
#include "panel/filters.hpp"
#include "panel/toolbar.hpp"
#include "columns.hpp"
#include "end_controls.hpp"
#include "scroll_column.hpp"
#include "view_parts.hpp"

namespace tovrin_font_manager::panel::app {

using namespace tovrin_ui_contract::widget;

namespace panel_view {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace layout = tovrin_ui_widgets::layout_components;
namespace notice = tovrin_ui_widgets::notices::notice;
namespace panel_commands = tovrin_ui_contract::widget::window::commands;
namespace strip = tovrin_ui_widgets::tabs::strip;
using contract::BodyCx;
using tovrin_theme::variant::Tone;
using tovrin_ui_contract::layout::body::Track;

constexpr tovrin_ui_contract::layout::body::TrackKind FIXED = tovrin_ui_contract::layout::body::TrackKind::Exact;
constexpr tovrin_ui_contract::layout::body::TrackKind SHARE = tovrin_ui_contract::layout::body::TrackKind::Fraction;
// Compared with the width of the whole panel, not of the main column; exactly 860 counts as wide.
constexpr float NARROW_BELOW = 860.0F;
// Caps the notices for index sources, not the count in their title: with 7 problems four notices
// appear and the title still says 7.
constexpr std::size_t SHOWN_PROBLEMS = 4;

// The tabs take two shares of the width and the search field one, in the order top_bar draws them.
constexpr std::array<Track, 2> TOP_BAR{{{SHARE, 2.0F}, {SHARE, 1.0F}}};
// The filter column has to stay the first track in both layouts, because filter_column_width reads
// its width from element 0.
constexpr std::array<Track, 2> BODY_WIDE{{{FIXED, 248.0F}, {SHARE, 1.0F}}};
constexpr std::array<Track, 2> BODY_NARROW{{{FIXED, 212.0F}, {SHARE, 1.0F}}};

const gui::Id ROOT = gui::Id::make("fontsPanel");
const gui::Id TABS = gui::Id::make("fontsPanel.tabs");
const gui::Id FILTERS = gui::Id::make("fontsPanel.filters");
const gui::Id MAIN = gui::Id::make("fontsPanel.main");

word_kinds::Label fill(std::string_view templ, std::initializer_list<tovrin_i18n::message::Value> values) {
  return end_controls::kept_fill(templ, values);
}

// A notice of the main column under a stable id, its texts words or kept between passes.
notice::NoticeOutput show_notice(gui::Ui& ui, gui::Id id, Tone tone, word_kinds::Label message,
                                 std::optional<word_kinds::Label> title = std::nullopt,
                                 std::optional<word_kinds::Label> action = std::nullopt, bool dismissible = false) {
  // A notice gets at most one action, so callers can read `activated` without asking which action
  // was pressed.
  notice::Notice n(tone, std::move(message));
  n.title = std::move(title);
  if (action) n.actions.push_back(notice::NoticeAction{*action});
  n.dismissible = dismissible;
  return std::move(n).id(id).show(ui);
}

std::string_view problem_template(const FontsPanelWords& words, PanelProblem::Kind kind) {
  switch (kind) {
    case PanelProblem::Kind::SettingFailed: return words.setting_failed;
    case PanelProblem::Kind::TovrinAppsOnlyFailed: return words.tovrin_apps_only_failed;
    case PanelProblem::Kind::SystemFontsFailed: return words.system_fonts_failed;
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler that
  // checks enum switches can point out a new kind.
  return words.setting_failed;
}

// "fonts.find" focuses the search field; the scope's owner is the root stack, which also stands
// for the window while nothing in it has focus, so the chord works from a fresh page too.
void run_commands(gui::Ui& ui, const BodyCx& b) {
  if (!b.measuring) panel_commands::stand_for_window(ui, b.id);
  // Drains what is pending, so several presses in one pass end in the same focus request. The
  // command taken is not looked at, since Find is the single one defined; a second command would
  // need a branch here.
  while (panel_commands::take<FontsCommand>(ui, b.id))
    (void)tovrin_ui_contract::widget::request_focus(ui.ctx(), FontsPanelView::search_field_id());
  // The body's own environment holds the chain with the scope the stack opens.
  static const CommandRef FIND{std::string(FontsCommand::FIND), nullptr};
  panel_commands::publish_handled(ui, FIND);
}

}  // namespace
}  // namespace panel_view

// ---- The command ----

CommandDefs FontsCommand::defs() {
  // The scope has to be the one show opens on the root stack, where run_commands takes the
  // command.
  return build_defs({{FIND, "Find", SCOPE, "search", {"Cmd+F"}}});
}

std::optional<FontsCommand> FontsCommand::from_ref(const CommandRef& command) {
  if (command.id == FIND) return FontsCommand{Find};
  return std::nullopt;
}

// ---- Pure pieces ----

float filter_column_width(float available) {
  // Must agree with the choice of tracks in show: 859 gives 212, 860 gives 248.
  return available < panel_view::NARROW_BELOW ? panel_view::BODY_NARROW[0].value : panel_view::BODY_WIDE[0].value;
}

// The range comes from the subset service itself, so the rows named here are the same ones the
// service considers.
RowSpan preview_rows(std::size_t first, std::size_t last, std::size_t count) {
  const auto [from, to] = subsets::service::considered_rows(first, last, count);
  return {from, to};
}

// Reduces a pass's strip output to one tab: the last selection change wins, and a direct pick
// overrides it. Changes to Browse and then Installed give Installed, but with `picked` set to
// Browse the result is Browse. Nothing in either gives no tab, and the caller leaves the panel as
// it is.
std::optional<Tab> adopted_tab(std::span<const tovrin_ui_widgets::tabs::strip::StripEvent<Tab>> events,
                               std::optional<Tab> picked) {
  using Event = tovrin_ui_widgets::tabs::strip::StripEvent<Tab>;
  std::optional<Tab> tab;
  for (const Event& e : events) {
    // A change that leaves nothing selected is skipped, so it neither clears an earlier choice nor
    // reads the back of an empty list.
    if (const auto* c = e.template as<typename Event::SelectionChanged>(); c != nullptr && !c->now.keys.empty())
      tab = c->now.keys.back();
  }
  if (picked) tab = picked;
  return tab;
}

// ---- The frame ----

gui::Id FontsPanelView::search_field_id() {
  // One id shared by the field top_bar draws and the focus request in run_commands; if they
  // differed, the find command would focus nothing.
  static const gui::Id id = gui::Id::make("fontsPanel.search");
  return id;
}

namespace columns {

void top_bar(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words, gui::Id search) {
  using namespace panel_view;
  const Env env = Env::of(ui);
  // Stands in when the environment carries no format; it is static because `format` below is a
  // reference to it.
  static const tovrin_i18n::format::Format PLAIN(tovrin_i18n::region::Region{}, true, nullptr);
  const tovrin_i18n::format::Format& format = env && env.inherited().format ? *env.inherited().format : PLAIN;
  // Until there is an index the Browse tab counts 0 families.
  const std::uint64_t browse_count = panel.index() ? panel.index()->families.size() : 0;
  const std::array<std::string, 2> counts{browse::written_count(format, browse_count),
                                          browse::written_count(format, panel.installed().size())};
  const std::array<std::string, 2> captions{env.text_of(words.tab_browse), env.text_of(words.tab_installed)};
  const browse::Tabs tabs;
  strip::TabStrip<Tab> s =
      strip::TabStrip<Tab>{}.id(TABS).label(words.tabs);
  s.mode = strip::StripMode::Whole;
  s.chosen = panel.tab();
  s.items = {{Tab::Browse, captions[0]}, {Tab::Installed, captions[1]}};
  // The position found here indexes both `captions` and `counts`, so the two arrays must keep
  // Browse first and Installed second.
  const auto out = std::move(s).show_items(ui, tabs, [&](const Tab& t, contract::cx::item::ItemCx&) {
    const std::size_t at = t == Tab::Browse ? 0 : 1;
    tovrin_ui_widgets::tabs::tab::Tab shown(tovrin_ui_widgets::tabs::tab::CommonLabel::text(captions[at]));
    // The strip is one Tab stop, on its current tab.
    shown = std::move(shown).count(tovrin_ui_widgets::tabs::tab::CommonLabel::text(counts[at])).own_stop(false);
    return shown;
  });
  // Applied before the search field is built, so its placeholder is chosen from the panel's tab
  // after the change, as is the main column drawn later in the pass.
  if (const auto next = adopted_tab(out.response.events(), out.picked)) panel.select_tab(*next);

  auto field =
      tovrin_ui_widgets::text::text_field::TextField::search(words.search, Bind<std::string>::value(panel.search_field()));
  field.options.placeholder = panel.tab() == Tab::Browse ? words.search_catalogue : words.search_installed;
  (void)std::move(field).id(search).fill(contract::props::Fill::Width).show(ui);
}

// Returns rows only when the browse list is drawn; the installed tab, an index still being read
// and an unreadable one give none. The toolbar and the notices for setting and preview errors come
// before that split, so both tabs show them.
std::optional<FontsPanel::Rows> main_column(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                                            const FontsPanelWords& panel_words, const tovrin_host::Host* host) {
  using namespace panel_view;
  toolbar(ui, panel, words);
  if (const auto& problem = panel.problem()) {
    (void)show_notice(ui, MAIN.with(std::string_view("problem")), Tone::Bad,
                      fill(problem_template(panel_words, problem->kind), {{"error", problem->error}}));
  }
  if (const auto& error = panel.subsets().last_error()) {
    (void)show_notice(ui, MAIN.with(std::string_view("previews")), Tone::Warn,
                      fill(words.previews_unreachable, {{"server", error->first}, {"error", error->second}}),
                      words.previews_unavailable);
  }
  // Leaves before the catalogue is looked at, so an index that is loading or unreadable does not
  // keep the installed fonts from being listed.
  if (panel.tab() == Tab::Installed) {
    installed_list(ui, panel, words, panel_words, host);
    return std::nullopt;
  }

  if (!panel.allows_downloads() && !panel.options().hide_download_note) {
    // With previews still enabled the text speaks of installs alone being off, otherwise of
    // downloads as a whole.
    const auto out = show_notice(ui, MAIN.with(std::string_view("downloadsOff")), Tone::Info,
                                 panel.subsets().enabled() ? words.installs_off_text : words.downloads_off_text,
                                 words.downloads_off, words.allow_downloads, true);
    if (out.activated) (void)panel.set_downloads_allowed(true);
    if (out.dismissed) panel.hide_download_note();
  }
  const auto& catalogue = panel.catalogue();
  // The busy line shows only while there is no catalogue: one already read stays on screen during
  // a new reading. Testing this before the error branch keeps a reading in progress from being
  // reported as a failure.
  if (!catalogue && panel.reading_index()) {
    // The job's end wakes the window.
    view_parts::busy_line(ui, words.reading_indexes);
    return std::nullopt;
  }
  if (!catalogue) {
    (void)show_notice(ui, MAIN.with(std::string_view("indexes")), Tone::Bad,
                      fill(words.indexes_unreadable, {{"error", catalogue.error()}}));
    return std::nullopt;
  }
  const Index& index = *catalogue->index;
  // An unanswered downloads question counts as no, and a fetch under way withdraws the action so
  // that it cannot be started twice from here.
  const bool retry = panel.downloads_answer().value_or(false) && !panel.fetching_sources();
  // Collects the presses so that the loop ends in one fetch for the sources together, begun after
  // its references into the index are done with.
  bool fetch = false;
  const std::size_t shown = std::min(index.problems.size(), SHOWN_PROBLEMS);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto& p = index.problems[i];
    std::optional<word_kinds::Label> title;
    // The first notice alone carries the title, which speaks for the whole list; the count goes in
    // both as a number and in written form.
    if (i == 0) {
      const Env env = Env::of(ui);
      static const tovrin_i18n::format::Format PLAIN(tovrin_i18n::region::Region{}, true, nullptr);
      const tovrin_i18n::format::Format& format = env && env.inherited().format ? *env.inherited().format : PLAIN;
      const std::uint64_t n = index.problems.size();
      title = end_controls::kept_text(words.sources_failed.text(n, browse::written_count(format, n)));
    }
    // The index in the id keeps the notices apart, since they share the same base id.
    const auto out = show_notice(ui, MAIN.with(std::string_view("sourceProblem")).with(i), Tone::Warn,
                                 fill(words.source_error, {{"source", p.name}, {"error", p.message}}), std::move(title),
                                 retry ? std::optional(words.try_again) : std::nullopt);
    if (out.activated) fetch = true;
  }
  if (fetch) panel.fetch_sources(host);
  return browse_list(ui, panel, words, panel_words, host);
}

}  // namespace columns

gui::Response FontsPanelView::show(gui::Ui& ui) {
  using namespace panel_view;
  FontsPanel& panel = panel_;
  const Env env = Env::of(ui);
  // Set once: later passes find the executor in place and leave it.
  if (!panel.jobs().executor()) panel.run_jobs_on(gui::work::executor(ui.ctx()));
  const std::shared_ptr<const FontsPanelWords> panel_words = view_parts::panel_words_of(env);
  const std::shared_ptr<const browse::FontsBrowseWords> words = view_parts::browse_words_of(env);
  const tovrin_host::Host* host = env ? env.inherited().host.get() : nullptr;
  // Without an environment or a shell to ask, the window counts as focused.
  const bool focused = !env || !env.inherited().shell || env.inherited().shell->window.focused != 0;
  panel.prepare(host, focused);

  const float width = ui.available_width();
  const auto root = layout::Stack()
                        .fill()
                        .command_scope(FontsCommand::SCOPE)
                        .id(ROOT)
                        .show(ui, [&](gui::Ui& v, BodyCx& vb) -> std::optional<FontsPanel::Rows> {
                          // The body can also run just to be measured, and the subsets' pass must
                          // not begin for that.
                          if (!vb.measuring) {
                            auto& subsets = panel.subsets();
                            // The poster is handed over only until the subsets have started;
                            // afterwards an empty function goes in its place.
                            subsets.begin(
                                tovrin_ui_contract::widget::pass_clock(v.ctx()),
                                subsets.started() ? std::function<void()>{} : std::function<void()>(panel.poster()));
                          }
                          // Runs before the top bar, so a focus request is already made when the
                          // search field is drawn.
                          run_commands(v, vb);
                          (void)layout::Grid(TOP_BAR).fill_width().id(ROOT.with(std::string_view("top"))).show(
                              v, [&](gui::Ui& g, BodyCx&) { columns::top_bar(g, panel, *words, search_field_id()); });
                          const std::span<const Track> body =
                              width < NARROW_BELOW ? std::span<const Track>(BODY_NARROW) : std::span<const Track>(BODY_WIDE);
                          // The filter column's controls and its bar keep a gap from the main column.
                          layout::Grid split(body);
                          split.props.with_spacing(tovrin_ui_contract::contract::container::GAP_SECTION);
                          const auto grid =
                              std::move(split)
                                  .fill()
                                  .id(ROOT.with(std::string_view("body")))
                                  .show(v, [&](gui::Ui& g, BodyCx&) -> std::optional<FontsPanel::Rows> {
                                    (void)scroll_column()
                                        .label(words->filters)
                                        .id(FILTERS)
                                        .show(g, [&](gui::Ui& f, BodyCx&) {
                                          filter_column(f, panel, *words, *panel_words);
                                        });
                                    // Drawn second to land in the second track; its result is the
                                    // rows from main_column.
                                    const auto main = layout::Stack().fill().id(MAIN).show(g, [&](gui::Ui& m, BodyCx&) {
                                      return columns::main_column(m, panel, *words, *panel_words, host);
                                    });
                                    // `inner` wraps the body's own optional, so a body that gave
                                    // no result and one that returned no rows both come out as no
                                    // rows. The two levels outside this one unwrap in the same
                                    // way.
                                    return main.inner ? *main.inner : std::nullopt;
                                  });
                          return grid.inner ? *grid.inner : std::nullopt;
                        });
  const std::optional<FontsPanel::Rows> rows = root.inner ? *root.inner : std::nullopt;

  const bool rerun = tovrin_ui_contract::widget::pass_reruns(ui.ctx());
  // Waits for the pass that will stand, so rows from a layout about to be redone request no
  // previews.
  if (!rerun) view_parts::request_previews(panel, rows);
  if (panel.details().shown()) {
    (void)view_parts::show_details(panel, ui);
  }
  // Asks again instead of using an else, because drawing the details may have closed them; the
  // detail request and axis values are then dropped in the same pass.
  if (!panel.details().shown() && !rerun) {
    panel.subsets().request_detail(std::nullopt, {});
    panel.forget_axis_values();
  }
  // Comes after the preview and detail requests, so the wake-up time takes them into account; with
  // no time given, no repaint is scheduled.
  if (const auto in = panel.subsets().next_frame_in()) tovrin_ui_contract::widget::repaint_after(ui.ctx(), *in);
  view_parts::consent_prompt(panel, ui, *panel_words, host);
  // Last, so that option changes made by the controls and prompts above are included; without a
  // host nothing is saved.
  if (host) panel.save_options(host);
  return root.response;
}

}  // namespace tovrin_font_manager::panel::app
