/*
 * Connects what the fonts panel draws to what it asks for. request_previews passes the shown row
 * range on to the panel's subsets, and consent_prompt turns a pending download request into texts
 * through consent_texts, shows them and starts the download only on the allowing answer. A request
 * names its family by position in the index, so the texts are built anew from the current index on
 * each call. Words, number formats and translations come from the environment, with built-in
 * defaults where it has none.
 */
#include "view_parts.hpp"

#include <gui/ui.hpp>

#include <memory>
#include <string>
#include <utility>

#include <tovrin_i18n/message.hpp>
#include <tovrin_i18n/size.hpp>
#include <tovrin_transport/url.hpp>
#include "tovrin_ui_contract/widget.hpp"
#include <tovrin_ui_panels/dialog/prompt.hpp>
#include <tovrin_ui_panels/sections/words.hpp>
#include <tovrin_ui_widgets/display/spinner.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>

#include "../ascii_case.hpp"
#include "panel/details_sheet_view.hpp"
#include "tovrin_font_manager/panel/view.hpp"

namespace tovrin_font_manager::panel::app {

using namespace tovrin_ui_contract::widget;

namespace view_parts_local {
namespace {

using tovrin_font_store::index::Family;
using tovrin_font_store::index::FontFile;
using tovrin_ui_contract::widget::Env;

// The word set T in the environment's language, or in English where the environment is empty or
// carries no words.
template <class T>
std::shared_ptr<const T> words_in(const Env& env) {
  // One default handle per T, built on first use and shared by later calls.
  static const tovrin_i18n::words::Words ENGLISH;
  const auto& w = env ? env.inherited().words : nullptr;
  return (w ? *w : ENGLISH).set<T>();
}

// The family's position in a request.
std::size_t family_of(const DownloadRequest& request) {
  // Every alternative of the request must have a family member, or this no longer compiles.
  return std::visit([](const auto& r) { return r.family; }, request);
}

}  // namespace
}  // namespace view_parts_local

std::optional<std::string> download_host(std::string_view address) {
  constexpr std::string_view HTTPS = "https://";
  if (!address.starts_with(HTTPS)) return std::nullopt;
  // The one reading of an address, not a scan for "/": "https://a.example@b.example/" goes to b.example.
  std::string host = tovrin_transport::url::host(address);
  if (host.empty()) return std::nullopt;
  return host;
}

// Gives nothing without an index or when the request's position lies past its families; the caller
// then shows no prompt.
std::optional<ConsentTexts> consent_texts(const FontsPanel& panel, const FontsPanelWords& words,
                                          const DownloadRequest& request, const tovrin_i18n::format::Format& format,
                                          const tovrin_i18n::words::Words& translations) {
  using view_parts_local::Family;
  using view_parts_local::FontFile;
  if (!panel.index()) return std::nullopt;
  const Index& index = *panel.index();
  const std::size_t position = view_parts_local::family_of(request);
  if (position >= index.families.size()) return std::nullopt;
  const Family& family = index.families[position];

  const FontFile* matched = nullptr;
  std::uint64_t bytes = 0;
  // A request for one file counts that file alone, any other sums the family: files of 100 and 250
  // bytes give 350.
  if (const auto* one = std::get_if<DownloadFile>(&request)) {
    const auto it = std::ranges::find(family.files, one->path, &FontFile::path);
    if (it != family.files.end()) {
      matched = &*it;
      bytes = it->size;
    }
  } else {
    for (const auto& file : family.files) bytes += file.size;
  }
  const std::string size = tovrin_i18n::size::FONT_SIZES.text(bytes, format, translations);

  // A source the index doesn't list is shown by its key, and the family's mirrored flag then
  // decides whether it counts as curated.
  const auto source = std::ranges::find(index.sources, family.source, &tovrin_font_store::index::FontSource::key);
  const bool found = source != index.sources.end();
  const std::string_view source_name = found ? std::string_view(source->name) : std::string_view(family.source);
  const bool curated = found ? source->curated : family.mirrored;
  std::optional<std::string> host;
  // The address is looked up for the requested file, or for the family's first file when no single
  // one was matched.
  const FontFile* file = matched != nullptr ? matched : (family.files.empty() ? nullptr : &family.files.front());
  // The host is named only for a source that isn't curated; for a curated one host stays empty and
  // the text without it is used.
  if (file != nullptr && !curated) {
    const auto urls = index.urls(family, file->path, file->repo, file->ref);
    if (!urls.empty()) host = download_host(urls.front());
  }

  ConsentTexts out;
  out.title = tovrin_i18n::message::fill(words.consent_title, {{"source", source_name}}, true, false);
  if (host) {
    out.message = tovrin_i18n::message::fill(
        words.consent_text_host, {{"family", family.family}, {"size", size}, {"source", source_name}, {"host", *host}},
        true, false);
  } else {
    out.message = tovrin_i18n::message::fill(
        words.consent_text, {{"family", family.family}, {"size", size}, {"source", source_name}}, true, false);
  }
  return out;
}

// Only a family from the store can lead to an index entry, found by name without regard to ASCII
// case, so "Inter" matches "INTER" and the first match wins. All others are targeted by name and
// source.
DetailsTarget installed_target(const FontsPanel& panel, const installed::InstalledFamily& family) {
  if (family.source == tovrin_font_catalog::scan::Source::Store && panel.index()) {
    const auto& families = panel.index()->families;
    const auto same = [&](const tovrin_font_store::index::Family& f) {
      return detail::equal_ignoring_ascii_case(f.family, family.name);
    };
    if (const auto it = std::ranges::find_if(families, same); it != families.end())
      return IndexTarget{static_cast<std::size_t>(it - families.begin())};
  }
  return InstalledTarget{family.name, family.source};
}

namespace view_parts {

std::shared_ptr<const FontsPanelWords> panel_words_of(const view_parts_local::Env& env) {
  return view_parts_local::words_in<FontsPanelWords>(env);
}
std::shared_ptr<const browse::FontsBrowseWords> browse_words_of(const view_parts_local::Env& env) {
  return view_parts_local::words_in<browse::FontsBrowseWords>(env);
}

void request_previews(FontsPanel& panel, const std::optional<FontsPanel::Rows>& rows) {
  if (!panel.index() || !rows) {
    // Requests made for the details sheet survive this, since cancel_all spares its keys.
    panel.subsets().cancel_all();
    return;
  }
  const Index& index = *panel.index();
  // The callback gets a family's position in the index, not a row number; a row it gives no text
  // for gets no preview.
  panel.subsets().request(index, panel.results(), rows->first, rows->second,
                        [&](std::size_t family) -> std::optional<std::string> {
                          auto row = panel.subset_row(index, family);
                          if (!row) return std::nullopt;
                          return std::string(row->text);
                        });
  // Runs after the request, which has just marked the previews in use, so that those aren't the
  // ones dropped.
  panel.subsets().trim();
}

bool show_details(FontsPanel& panel, gui::Ui& ui) { return details::DetailsSheet::show(panel, ui).closed; }

void consent_prompt(FontsPanel& panel, gui::Ui& ui, const FontsPanelWords& words, const tovrin_host::Host* host) {
  using view_parts_local::Env;
  if (!panel.consent_pending()) return;
  // A copy, since consent_answered runs before the request is handed to download.
  const DownloadRequest request = *panel.consent_pending();
  const Env env = Env::of(ui);
  static const tovrin_i18n::format::Format PLAIN(tovrin_i18n::region::Region{}, true, nullptr);
  static const tovrin_i18n::words::Words NO_WORDS;
  // The format pointer and the translations are borrowed from units, which therefore has to stay
  // alive until consent_texts returns.
  const auto units = env ? std::optional(env.units()) : std::nullopt;
  const tovrin_i18n::format::Format* format = units ? units->format().get() : nullptr;
  const auto& translations = units && units->translations() ? *units->translations() : NO_WORDS;
  const auto texts = consent_texts(panel, words, request, format ? *format : PLAIN, translations);
  // A family that left the index waits, unprompted, until it is back or replaced.
  if (!texts) return;

  using namespace tovrin_ui_panels::dialog::prompt;
  const auto owned = [](std::string text) { return Label::shared(std::make_shared<const std::string>(std::move(text))); };
  const auto common = view_parts_local::words_in<CommonWords>(env);
  Prompt p;
  p.title = owned(texts->title);
  p.message = owned(texts->message);
  p.extras.lines.push_back(words.consent_note);
  // The order of the buttons matters: the choice comes back as an index, and 0 has to be the
  // allowing one.
  p.buttons.emplace_back(words.consent_allow, FooterRole::Primary);
  p.buttons.emplace_back(common->cancel, FooterRole::Cancel);
  // Open whenever a request waits: a prompt answered before keeps its closed state under its id,
  // which would hide the next request's prompt.
  bool open = true;
  p.opened = Bind<bool>::value(open);
  const PromptOutput out = std::move(p).show(ui);
  if (out.choice) {
    // Any choice ends the wait, but the download starts only for button 0 and only if the
    // permission could be set.
    panel.consent_answered();
    if (*out.choice == 0 && panel.set_downloads_allowed(true)) panel.download(host, request);
  } else if (out.closed) {
    // Closing the prompt without a choice counts as an answer too, and downloads nothing.
    panel.consent_answered();
  }
}

// The same words label the spinner and stand beside it as text.
void busy_line(gui::Ui& ui, const word_kinds::Label& what) {
  (void)tovrin_ui_widgets::layout_components::Row().show(ui, [&](gui::Ui& row, tovrin_ui_contract::contract::BodyCx&) {
    (void)tovrin_ui_widgets::display::spinner::Spinner().label(what).show(row);
    (void)tovrin_ui_widgets::display::text::Text(what).show(row);
  });
}

}  // namespace view_parts
}  // namespace tovrin_font_manager::panel::app
