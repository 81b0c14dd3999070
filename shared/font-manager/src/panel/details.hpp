#pragma once
// The family details sheet's own texts: header, facts, style list and rows, legal entries, job
// notices and the system fonts section.

#include <array>
#include <cstdint>
#include <string>

#include "tovrin_font_manager/panel/word_kinds.hpp"

namespace tovrin_font_manager::panel::details {

// Fields follow the keys' order. Templates are filled with `tovrin_i18n::message::fill`, isolation
// on; the job groups are indexed by the position of `jobs::Kind`.
struct DetailsWords {
  using Label = word_kinds::Label;
  using Counted = word_kinds::Counted;

  std::string designed_by;              // {designer}
  std::array<Label, 4> job_progress{};  // by job kind: install, remove, preview download, system fonts
  Label installed;
  Label installed_on_system;
  Label install_all;
  Label install_all_options;
  Label install_all_apps;
  Label install_tovrin_apps;
  std::string only_tovrin_apps;  // {reason}
  Label available_to_all;
  Label kept_in_tovrin_apps;
  Label make_available;
  Label keep_in_tovrin_apps;
  std::string copy_failed;      // {error}
  std::string copy_name_taken;  // {file} {name}
  std::string copy_in_the_way;  // {file}
  Label remove_all;
  Label preview;
  Label install;
  Label remove;
  Label copyright;
  std::string upstream;  // {url}
  Label show_licence;
  Label show_notice;
  Label licence_text;
  Label notice_text;
  Label loading_text;
  Label default_style;
  Label variable_style;  // after a style a variable file's instance shares with another line
  std::string install_style;       // {style}
  std::string remove_style;        // {style}
  std::string download_size_line;  // {size}
  std::string preview_note;        // {size}
  Label not_curated;
  std::string not_curated_note;       // {url}
  std::array<Label, 4> job_failed{};  // by job kind: install, remove, preview download, system fonts
  Label retry;
  Label system_fonts_note;
  Label system_fonts_removal;
  Label source;
  Label designer;
  Label licence;
  Label styles_fact;
  Label files_fact;
  Label download_size;
  Label scripts;
  Counted styles_installed;
  Label no_styles;
  Counted styles;
  std::string languages;         // {n}
  std::string languages_more;    // {list} {n}
  std::string progress;          // {what} {percent}
  std::string progress_unknown;  // {what}
  // Of the handle that localized the set; 0 in English.
  std::uint64_t generation = 0;

  static DetailsWords english();
  static DetailsWords localized_in(DetailsWords english, const tovrin_i18n::words::Words& words);
};

}  // namespace tovrin_font_manager::panel::details
