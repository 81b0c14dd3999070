#pragma once
// Everything the family details sheet shows about one family, worked out from the fonts panel
// before anything is drawn and kept while nothing it reads moves. The record owns copies; the panel
// may change while a frame draws.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_font_store/index.hpp>
#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/words.hpp>

#include "tovrin_font_manager/jobs.hpp"
#include "tovrin_font_manager/panel/app.hpp"
#include "panel/details.hpp"
#include "panel/details_actions.hpp"
#include "panel/details_rows.hpp"
#include "panel/details_styles.hpp"
#include "panel/details_system_fonts.hpp"
#include "tovrin_font_manager/panel/legal.hpp"
#include "panel/specimen.hpp"
#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_contract::runtime::env {
class Env;
}

namespace gui {
class Ui;
}

namespace tovrin_font_manager::panel::details {

using namespace tovrin_ui_contract::widget;

// What the sheet's Remove all offers: nothing, the store's faces, or a disabled button, since
// system fonts are not the sheet's to remove.
enum class Removal : std::uint8_t { Nothing, StoreFaces, SystemFonts };

// The family's running or queued whole-family job.
struct SheetJob {
  jobs::Kind kind = jobs::Kind::Install;
  std::optional<float> progress;  // 0 to 1; none while the job does not know its total
};

struct Sheet {
  using Label = word_kinds::Label;

  bool needs_install = false;
  std::size_t position = 0;
  std::optional<std::size_t> index_position;
  std::optional<Label> installed_badge;
  std::optional<SystemFonts> system_fonts;
  std::string subtitle;
  std::string name;
  std::vector<tovrin_font_catalog::scan::FaceInfo> store_faces;
  std::vector<rows::StyleLine> lines;
  std::vector<std::size_t> detail_files;
  std::vector<FileAxes> file_axes;
  std::vector<std::pair<Label, std::string>> facts;
  std::vector<std::string> languages;
  std::vector<std::pair<legal::LegalText, LegalShown>> legal;
  std::string sample_text;
  // What the style rows show when a face cannot draw the sample text.
  samples::Fallback sample_fallback;
  std::optional<std::string> designed_by;
  std::optional<std::string> size_line;
  std::optional<std::string> preview_note;
  std::optional<std::string> not_curated_url;
  std::optional<Failed> failed;
  std::optional<std::string> upstream;
  std::optional<specimen::HeldFace> sample_face;
  std::optional<app::DownloadRequest> preview;
  std::optional<SheetJob> job;
  bool can_share = false;
  Removal removal = Removal::Nothing;

  // The record of the index family at `position`; none without an index or past its families.
  // Reads the panel only: queues nothing and starts no job.
  static std::optional<Sheet> family(const app::FontsPanel& panel, const Env& env, const DetailsWords& words,
                                     const app::FontsPanelWords& panel_words, std::size_t position);
  // The record of an installed group found by the target's name and source; none when no group
  // matches. Reads the panel only.
  static std::optional<Sheet> installed(const app::FontsPanel& panel, const Env& env, const DetailsWords& words,
                                        const app::FontsPanelWords& panel_words, const app::InstalledTarget& target);

  // The texts a frame draws, made from the fields above the first time the record is drawn and
  // borrowed by every frame after, so that a kept record draws without allocating. A field changed
  // after that first frame is not drawn: a changed input builds a new record.
  struct Drawn {
    struct LegalCopy {
      std::string text;
      // The field wrote its copy: the next frame takes the legal text again.
      bool written = false;
      // Counts every change of `text`, so the field need not compare it each frame; `record`
      // names this record's copies apart from any other's.
      std::uint64_t revision = 0;
      std::uint64_t record = 0;
    };
    Label name;
    Label subtitle;
    Label hero;  // the name with the hero's letters
    std::optional<Label> designed_by;
    std::optional<Label> preview_note;
    std::optional<Label> not_curated_note;
    std::optional<Label> failure;
    Label styles_heading;
    std::vector<Label> file_axes;
    std::vector<Label> facts;  // the values; the captions are words
    std::optional<Label> languages_heading;
    std::optional<Label> languages;
    std::optional<Label> upstream;
    std::shared_ptr<const std::string> upstream_address;
    std::optional<Label> size_line;
    std::optional<Label> job_line;
    // The buffer each shown legal text is edited in; nothing typed into it is kept.
    std::vector<LegalCopy> legal;
  };
  // Made at the first call; the words and the environment are the record's own.
  Drawn& drawn(const DetailsWords& words, const Env& env) const;

  // The header row's body: the family's status and whole-family actions, or the progress of its
  // whole-family job alone. Presses append to `pending`.
  void header(gui::Ui& ui, const DetailsWords& words, std::vector<Do>& pending, const Env& env) const;
  // The facts grid's body: a caption cell and a value cell per fact.
  void side(gui::Ui& ui, const Drawn& drawn) const;
  // The style row of the line at `key`, an adjustable line drawn at the sliders' `axis_values`; a
  // key past the lines stops the program.
  rows::StyleRow styles(std::size_t key, const DetailsWords& words, float size,
                        const std::unordered_map<std::string, axes::AxisValues>& axis_values) const;

  mutable std::shared_ptr<Drawn> drawn_once;
};

// What a record was built from: the index family or the installed group, the revisions of what the
// panel, its jobs and its subsets hold, and the values no revision counts. Equal keys give equal
// records.
struct SheetKey {
  const tovrin_font_store::index::Index* index = nullptr;
  std::size_t position = 0;
  // An installed group's name and source, for a record of one.
  bool installed = false;
  std::string installed_name;
  tovrin_font_catalog::scan::Source installed_source = tovrin_font_catalog::scan::Source::System;
  std::uint64_t panel = 0;
  std::uint64_t jobs = 0;
  std::uint64_t subsets = 0;
  // The family's job as it stands, also when a change to it passed the jobs' revision by.
  const jobs::Running* job = nullptr;
  std::uint64_t job_done = 0;
  std::uint64_t job_total = 0;
  app::Preset preset = app::Preset::Sentence;
  std::string sample;
  std::optional<std::size_t> language;
  bool shares = false;
  // Whether the store holds the record's store faces available to all apps; it can change outside
  // the panel.
  bool available_to_all = false;
  std::shared_ptr<const DetailsWords> words;
  std::shared_ptr<const app::FontsPanelWords> panel_words;
  std::shared_ptr<const tovrin_i18n::format::Format> format;
  std::shared_ptr<const tovrin_i18n::words::Words> translations;

  // Becomes the key of the target's record now, in place so that a steady frame allocates nothing;
  // `record` is the record whose store faces the store is asked about.
  void read(const app::FontsPanel& panel, const Env& env, const std::shared_ptr<const DetailsWords>& words,
            const std::shared_ptr<const app::FontsPanelWords>& panel_words, const app::DetailsTarget& target,
            const Sheet* record);
  friend bool operator==(const SheetKey&, const SheetKey&) = default;
};

// The record the sheet draws, kept on the panel with the key it was built at, and the key of the
// frame that reads it.
struct KeptSheet {
  SheetKey key;
  std::optional<Sheet> sheet;
  SheetKey now;
};

// The face a family is represented by: upright before italic, then nearest to weight 400, then to
// width 100; the earlier face on a tie. None for no faces.
std::optional<std::size_t> representative_face(std::span<const tovrin_font_catalog::scan::FaceInfo> faces);

// Styles a family offers: one per file, or the whole hundreds a "wght" axis spans (100–900 is 9).
std::uint64_t style_count(const std::vector<tovrin_font_store::index::FontFile>& files);

}  // namespace tovrin_font_manager::panel::details
