/*
 * Builds the words of a font source list, in English or translated, and applies what a user asked
 * of that list. carry_out takes the requests gathered in Asked in the order update, add, remove,
 * and calls the panel and its store for them. What came of an add or a removal is left as a status
 * in the panel's form, where an error flag tells failure from news.
 */
#include "tovrin_font_manager/panel/sources.hpp"

#include <algorithm>

#include <tovrin_font_store/store.hpp>
#include <tovrin_i18n/message.hpp>

#include "tovrin_font_manager/panel/app.hpp"
#include "word_makers.hpp"

namespace tovrin_font_manager::panel::sources {

namespace panel_sources {
namespace {

// English and localized words go through this one template, so both use the same keys and the same
// English source text. A maker has to offer label, text and counted.
template <class Make>
FontSourcesWords make_font_sources_words(const Make& make) {
  FontSourcesWords w;
  w.title = make.label({"fontSources.title", "Font sources", ""});
  w.families = make.counted({"fontSources.families", "{n} families", ""}, "{n} family");
  w.remove = make.label({"fontSources.remove", "Remove", ""});
  w.remove_source = make.text({"fontSources.removeSource", "Remove {source}", ""});
  w.not_curated = make.label({"fontSources.notCurated", "Not curated", ""});
  w.changed = make.label({"fontSources.changed", "Changed since added", ""});
  w.changed_note = make.label({"fontSources.changedNote",
                               "The index at this address isn't the one first downloaded from it. Check the source "
                               "before installing from it.",
                               ""});
  w.add_a_source = make.label({"fontSources.addASource", "Add a source", ""});
  w.add = make.label({"fontSources.add", "Add", ""});
  w.index_address = make.label({"fontSources.indexAddress", "Index address", ""});
  w.add_warning = make.label({"fontSources.addWarning",
                              "A source you add isn't reviewed: add only indexes you trust. Every font is still checked "
                              "against its index before it is used.",
                              ""});
  w.downloading = make.label({"fontSources.downloading", "Downloading the sources\u2026", ""});
  w.update = make.label({"fontSources.update", "Update sources", ""});
  w.allow_to_update = make.label({"fontSources.allowToUpdate", "Allow downloads to update", ""});
  w.added = make.label({"fontSources.added", "Added. It downloads once downloads are allowed.", ""});
  w.couldnt_add = make.text({"fontSources.couldntAdd", "The source couldn't be added: {error}", ""});
  w.couldnt_remove = make.text({"fontSources.couldntRemove", "The source couldn't be removed: {error}", ""});
  return w;
}

// Puts the reason in place of {error}: "The source couldn't be added: {error}" with "timed out"
// ends in "added: timed out".
std::string error_line(std::string_view text, std::string_view error) {
  return tovrin_i18n::message::fill(text, {{"error", error}}, true, false);
}

}  // namespace
}  // namespace panel_sources

FontSourcesWords FontSourcesWords::english() { return panel_sources::make_font_sources_words(word_makers::English{}); }

// The English set handed in is ignored, since the maker builds every word again from its key. The
// generation records which state of the words this set was built from.
FontSourcesWords FontSourcesWords::localized_in(FontSourcesWords /*english*/, const tovrin_i18n::words::Words& words) {
  FontSourcesWords w = panel_sources::make_font_sources_words(word_makers::Localized{words});
  w.generation = words.generation();
  return w;
}

// The result is a view into the given text and must not outlive it. For "  a b \n" the first kept
// index is 2 and the last is 4, so 3 characters remain: "a b".
std::string_view trimmed_address(std::string_view text) {
  constexpr std::string_view SPACE = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(SPACE);
  // Blank text has to leave here: substr would throw if it were given npos as its start.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

void carry_out(app::FontsPanel& panel, const tovrin_host::Host* host, const FontSourcesWords& words,
               const Asked& asked) {
  using panel_sources::error_line;
  if (asked.update) panel.fetch_sources(host);
  app::SourcesForm& form = panel.sources_form();

  if (asked.add) {
    // An owned copy, because trimmed_address hands back a view of the form's text.
    const std::string address(trimmed_address(form.address()));
    if (!address.empty()) {
      if (auto added = panel.store()->add_user_source(address); !added) {
        form.tell(app::SourcesStatus{true, error_line(words.couldnt_add, added.error().text)});
      } else if (std::ranges::none_of(panel.store()->user_sources(), [&](const auto& s) { return s.url == address; })) {
        // A full list is answered with success and nothing stored: say so, and keep the address.
        form.tell(app::SourcesStatus{
            true, error_line(words.couldnt_add, "there are already " +
                                                    std::to_string(tovrin_font_store::store::MAX_USER_SOURCES) +
                                                    " font sources")});
      } else {
        form.added();
        if (panel.allows_downloads()) form.clear_status();
        else form.tell(app::SourcesStatus{false, words.added.text(tovrin_i18n::words::Words{})});
        // The set of sources changed, so the index is read again, as after a removal. An add also
        // has something new to download.
        panel.read_index(host);
        panel.fetch_sources(host);
      }
    }
  }

  if (asked.remove) {
    if (auto removed = panel.store()->remove_user_source(*asked.remove); !removed) {
      form.tell(app::SourcesStatus{true, error_line(words.couldnt_remove, removed.error().text)});
    } else {
      // A removal that worked says nothing itself, but it wipes an older message, even one set by
      // an add in this same call.
      form.clear_status();
      panel.read_index(host);
    }
  }
}

}  // namespace tovrin_font_manager::panel::sources
