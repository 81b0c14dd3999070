/*
 * Draws the font sources, a form for adding one and an update control, anew in each frame from the
 * panel's state. FontSources::show first polls the panel for finished background work, then reads
 * the index, the user's sources and the flags, and draws from those. Buttons don't act on the
 * panel: they set fields of a local Asked, and carry_out applies these once drawing has ended.
 * What a click leads to is therefore seen from the next frame on.
 */
#include <gui/response.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <memory>

#include <tovrin_i18n/message.hpp>
#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_panels/sections/section.hpp>
#include <tovrin_ui_panels/sections/words.hpp>
#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/display/badge.hpp>
#include <tovrin_ui_widgets/display/spinner.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>
#include <tovrin_ui_widgets/notices/notice.hpp>
#include <tovrin_ui_widgets/text/text_field.hpp>

#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/sources.hpp"
#include "written_count.hpp"

namespace tovrin_font_manager::panel::sources {

using namespace tovrin_ui_contract::widget;

namespace sources_show {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace layout = tovrin_ui_widgets::layout_components;
namespace text = tovrin_ui_widgets::display::text;
using tovrin_theme::variant::Tone;
using Label = word_kinds::Label;

// Fixed, so the section keeps its identity when its title changes with the language.
const gui::Id SECTION = gui::Id::make("fontSources");
constexpr std::string_view EXAMPLE_ADDRESS = "https://fonts.example.org/fonts/index.json";
// Compared with a problem's message to tell a source that still waits for its first download from
// one that failed. The match is exact, so a change of wording on either side would turn the line
// to the bad tone.
constexpr std::string_view NOT_DOWNLOADED = "not downloaded yet";

// Without words in the environment, one English set is built on the first such call and shared
// from then on. Handing out a shared pointer lets the caller keep its set alive while it draws.
std::shared_ptr<const FontSourcesWords> words_of(const Env& env) {
  if (env && env.inherited().words) return env.inherited().words->set<FontSourcesWords>();
  static const auto english = std::make_shared<const FontSourcesWords>(FontSourcesWords::english());
  return english;
}

contract::props::Label owned(std::string text) {
  return contract::props::Label::shared(std::make_shared<const std::string>(std::move(text)));
}

void plain(gui::Ui& ui, std::string line) { (void)text::Text(owned(std::move(line))).show(ui); }

template <class F>
void row(gui::Ui& ui, F&& body) {
  (void)layout::Row().show(ui, [&](gui::Ui& in, contract::BodyCx&) { body(in); });
}

}  // namespace
}  // namespace sources_show

gui::Response FontSources::show(app::FontsPanel& panel, gui::Ui& ui, const tovrin_host::Host* host) {
  using namespace sources_show;
  const Env env = Env::of(ui);
  // Keeps the word set alive for the whole call, as words below is a reference into it.
  const std::shared_ptr<const FontSourcesWords> held = words_of(env);
  const FontSourcesWords& words = *held;
  // Both polls come before the state is read below, so that this frame draws from what they took
  // in.
  panel.poll_sources();
  panel.poll_index(host);
  // The read's end may wake no window that shows this view.
  if (panel.reading_index()) tovrin_ui_contract::widget::repaint_after(ui.ctx(), 0.1);
  // Null while there is no index, in which case just the user's own sources are listed. The row
  // loops keep pointers into it, which is one reason nothing may replace the index before they
  // end.
  const tovrin_font_store::index::Index* index = panel.index();
  const std::vector<tovrin_font_store::UserSource> users = panel.store()->user_sources();
  const bool allowed = panel.allows_downloads();
  const bool fetching = panel.fetching_sources();
  // The count goes in twice: as a number, and as the text written for this environment.
  const auto families = [&](std::uint64_t n) { return words.families.text(n, written::count(env, n)); };

  Asked asked;
  auto out = tovrin_ui_panels::sections::section::Section(words.title)
                 .id(SECTION)
                 .show(ui, [&](gui::Ui& in, contract::BodyCx&) {
    (void)layout::Stack().show(in, [&](gui::Ui& column, contract::BodyCx&) {
      if (index) {
        for (const auto& source : index->sources) {
          // Sources with an address are left to the loop over the user's list and would appear
          // twice if drawn here. One that the index still holds but the user's list no longer does
          // is not shown.
          if (source.url) continue;
          row(column, [&](gui::Ui& r) {
            plain(r, source.name);
            plain(r, families(source.family_count));
          });
        }
      }

      // The user's list decides which rows exist and the index merely adds to them. A source the
      // index doesn't know yet still gets a row, with its address as the name.
      for (const auto& user : users) {
        const tovrin_font_store::index::FontSource* matched = nullptr;
        const tovrin_font_store::index::SourceProblem* problem = nullptr;
        if (index) {
          // The url of an index entry is optional, hence the wrapped value. An entry without one
          // never matches.
          const auto s = std::ranges::find(index->sources, std::optional(user.url), &tovrin_font_store::index::FontSource::url);
          if (s != index->sources.end()) matched = &*s;
          const auto p = std::ranges::find(index->problems, user.url, &tovrin_font_store::index::SourceProblem::source);
          if (p != index->problems.end()) problem = &*p;
        }
        row(column, [&](gui::Ui& r) {
          plain(r, matched ? matched->name : user.url);
          const auto pressed =
              tovrin_ui_widgets::buttons::button::Button(words.remove)
                  .description(owned(tovrin_i18n::message::fill(words.remove_source, {{"source", user.url}}, true, false)))
                  .show(r);
          // Just noted here, since removing now would change the sources in the middle of the loop
          // over them.
          if (pressed.clicks > 0) asked.remove = user.url;
        });
        row(column, [&](gui::Ui& r) {
          (void)tovrin_ui_widgets::display::badge::Badge(words.not_curated).show(r);
          if (matched && matched->changed)
            (void)tovrin_ui_widgets::display::badge::Badge(words.changed)
                .tooltip(words.changed_note)
                .show(r);
        });
        (void)text::Text(owned(user.url)).shade(text::TextShade::Muted).show(column);
        // A problem wins over the family count, even if the index also has the source. With
        // neither, nothing follows the address.
        if (problem) {
          auto message = text::Text(owned(problem->message));
          if (problem->message != NOT_DOWNLOADED) message = std::move(message).tone(Tone::Bad);
          (void)std::move(message).show(column);
        } else if (matched) {
          plain(column, families(matched->family_count));
        }
      }

      (void)text::Text(words.add_a_source).role(text::TextRole::Heading).show(column);
      // Uses the same trimming as carry_out, so spaces alone leave Add disabled. It is read before
      // the field is drawn and thus goes by the text as it was before this frame's typing.
      const bool can_add = !trimmed_address(panel.sources_form().address()).empty();
      row(column, [&](gui::Ui& r) {
        auto field = tovrin_ui_widgets::text::text_field::TextField(words.index_address,
                                                                    Bind<std::string>::value(panel.sources_form().address_field()));
        field.options.placeholder = Label::text(EXAMPLE_ADDRESS);
        const auto typed = std::move(field).show(r);
        const auto add = r.add_enabled_ui(can_add, [&](gui::Ui& e) {
          return tovrin_ui_widgets::buttons::button::Button(words.add).show(e).clicks;
        });
        // The field lies outside the disabled part, so submitting from it must be checked against
        // can_add as well.
        if (can_add && (typed.submitted || add.inner > 0)) asked.add = true;
      });
      (void)text::Text(words.add_warning).shade(text::TextShade::Muted).show(column);

      row(column, [&](gui::Ui& r) {
        if (fetching) {
          (void)tovrin_ui_widgets::display::spinner::Spinner().show(r);
          (void)text::Text(words.downloading).show(r);
          // Leaves this row's body alone; the status below is still drawn.
          return;
        }
        const auto update = r.add_enabled_ui(allowed, [&](gui::Ui& e) {
          return tovrin_ui_widgets::buttons::button::Button(words.update).show(e).clicks;
        });
        if (allowed && update.inner > 0) asked.update = true;
        if (!allowed) (void)text::Text(words.allow_to_update).shade(text::TextShade::Muted).show(r);
      });

      if (const auto& status = panel.sources_form().status()) {
        (void)tovrin_ui_widgets::notices::notice::Notice(status->error ? Tone::Bad : Tone::Info, status->text)
            .show(column);
      }
    });
  });

  // Runs after the section is closed, because it may change the store and have the index read
  // again, and the rows above were drawn from both.
  carry_out(panel, host, words, asked);
  return out.response;
}

}  // namespace tovrin_font_manager::panel::sources
