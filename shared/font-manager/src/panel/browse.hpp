#pragma once
// The browse side of the fonts panel: tabs, search, filters, download switches, sample controls,
// the card list's states, job progress and failures, and a family card's actions.

#include <array>
#include <string>

#include "tovrin_font_manager/panel/word_kinds.hpp"

namespace tovrin_font_manager::panel::browse {

// Fields follow the keys' order. Templates are filled with `tovrin_i18n::message::fill`, isolation
// on; the job groups are indexed by the position of `jobs::Kind`.
struct FontsBrowseWords {
  using Label = word_kinds::Label;
  using Counted = word_kinds::Counted;

  Label tabs;
  Label tab_browse;
  Label tab_installed;
  Label search;
  Label search_catalogue;
  Label search_installed;
  Label filters;
  Label downloads;
  Label allow_downloads;
  Label downloads_hint;
  Label system_fonts;
  Label tovrin_apps_only;
  Label tovrin_apps_only_hint;
  Label category;
  Label all_categories;
  Label language;
  Label any_language;
  Label language_placeholder;
  Label find_language;
  Label script;
  Label any_script;
  Label source;
  Label all_sources;
  Label show;
  Label all_fonts;
  Label installed;
  Label not_installed;
  Label clear_filters;
  Label installed_note;
  Label sample;
  Label sentence;
  Label alphabet;
  Label numerals;
  Label sample_text;
  Label size;
  Label downloads_off;
  Label installs_off_text;
  Label previews_unavailable;
  std::string previews_unreachable;  // {server} {error}
  Label downloads_off_text;
  Label cards;
  Label no_match;
  Label no_match_hint;
  Label clear_search;
  std::string indexes_unreadable;  // {error}
  Label reading_indexes;
  Counted sources_failed;          // {n}
  std::string source_error;        // {source} {error}
  Label try_again;
  Label looking;
  Label no_installed;
  Label installed_empty;
  Label try_name;
  std::array<Label, 4> job_progress{};  // by job kind: install, remove, preview download, system fonts
  std::string progress;                 // {what} {percent}
  std::string working;                  // {what}
  Label retry;
  std::array<Label, 4> job_failed{};  // by job kind: install, remove, preview download, system fonts
  Label install;
  std::string install_family;  // {family}
  Label install_options;
  Label install_all_apps;
  Label install_tovrin_apps;
  Label preview;
  std::string preview_family;  // {family}
  Label remove;
  std::string remove_family;  // {family}
  Label not_curated;
  Label not_curated_tip;
  Label card_sample;

  static FontsBrowseWords english();
  static FontsBrowseWords localized_in(FontsBrowseWords english, const tovrin_i18n::words::Words& words);
};

}  // namespace tovrin_font_manager::panel::browse
