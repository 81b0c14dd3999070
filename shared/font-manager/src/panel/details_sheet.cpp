/*
 * Builds the record that a family's details sheet is drawn from, and the key that tells when a
 * kept record no longer fits. Sheet::family starts from a position in the font index and joins
 * that entry with the installed faces, previews, jobs and failures the panel holds.
 * Sheet::installed starts from an installed group and fills fewer fields, leaving the others at
 * their defaults. Both copy what they need into the record and return nothing when their target is
 * not there. SheetKey::read gathers the inputs those builders depend on, so a builder that starts
 * reading something new needs it reflected in the key, or an outdated record still compares as
 * current.
 */
#include "panel/details_sheet.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/message.hpp>
#include <tovrin_i18n/size.hpp>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "panel/details_family_styles.hpp"

namespace tovrin_font_manager::panel::details {

using namespace tovrin_ui_contract::widget;

namespace details_sheet {
namespace {

using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_catalog::scan::Source;
using tovrin_font_store::index::FontFile;

// An empty list that outlives every call, so that Sheet::family can bind its `installed` reference
// whether or not the family has an entry.
const std::vector<FaceInfo> NO_FACES;

// No translations: the words' own English. Kept on the thread, since a set of words allocates.
std::string text_of(const word_kinds::Label& label) {
  thread_local const tovrin_i18n::words::Words NONE;
  return label.text(NONE);
}

std::string filled(std::string_view text, std::initializer_list<tovrin_i18n::message::Value> values) {
  return tovrin_i18n::message::fill(text, values, true, false);
}

// |value − centre| × 10 truncated toward zero; NaN is no distance, an overflow the largest one.
std::int64_t distance(float value, float centre) {
  // Weight 450 against centre 400 gives 500; 400.06 gives 0, so differences under a tenth count as
  // equal.
  const double d = std::fabs(static_cast<double>(value) - static_cast<double>(centre)) * 10.0;
  if (std::isnan(d)) return 0;
  // The bound is 2^63, the first value that does not fit std::int64_t, and casting it would be
  // undefined. Infinity ends here too; NaN had to be caught before, since it fails every
  // comparison.
  if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(d);
}

// Compares the last path component alone, so the folder a face lies in does not matter. A face
// without a path matches nothing.
bool same_file_name(const FaceInfo& face, std::string_view name) {
  return face.path && tovrin_i18n::utf8::lossy(face.path->filename().native()) == name;
}

// The codes are matched exactly, case included; any other code, an empty one too, is shown as it
// stands.
std::string licence_name(const std::string& code) {
  if (code == "OFL") return "SIL Open Font Licence";
  if (code == "APACHE2") return "Apache License 2.0";
  if (code == "UFL") return "Ubuntu Font Licence";
  return code;
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view SPACE = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(SPACE);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(SPACE);
  return std::string(text.substr(first, last - first + 1));
}

// Without a format the plain digits are returned, so a count can be shown even when there is no
// environment to take a format from.
std::string count_text(const tovrin_i18n::format::Format* format, std::uint64_t n) {
  tovrin_i18n::format::Decimal value;
  value.integer = std::to_string(n);
  return format ? format->write(value) : value.integer;
}

// Keeps the family's own order. A code the index does not list is shown as the code itself instead
// of being dropped.
std::string scripts_text(const tovrin_font_store::index::Index& index, const std::vector<std::string>& scripts) {
  std::string out;
  for (const auto& code : scripts) {
    if (!out.empty()) out.append(", ");
    const auto known = std::ranges::find(index.scripts, code, &tovrin_font_store::index::Script::id);
    out.append(known != index.scripts.end() ? known->name : code);
  }
  return out;
}

// The family refers to its languages by their position in index.languages. Pointers into the index
// are sorted first and the names copied last, so nothing returned points back into it.
std::vector<std::string> living_languages(const tovrin_font_store::index::Index& index,
                                          const tovrin_font_store::index::Family& family) {
  std::vector<const tovrin_font_store::index::Language*> found;
  for (const std::uint64_t ref : family.languages) {
    // A reference past the end of the language list is skipped, since indexing with it would read
    // outside the vector.
    if (ref >= index.languages.size()) continue;
    const auto& language = index.languages[ref];
    if (!language.historical) found.push_back(&language);
  }
  // Largest population first, then by name: populations 5, 80 and 80 with names C, B and A come
  // out as A, B, C.
  std::ranges::stable_sort(found, [](const auto* a, const auto* b) {
    if (a->population != b->population) return a->population > b->population;
    return a->name < b->name;
  });
  std::vector<std::string> out;
  out.reserve(found.size());
  for (const auto* language : found) out.push_back(language->name);
  return out;
}

// The face is copied into an allocation of its own, because the panel's lists may change while the
// record is kept.
specimen::HeldFace held(const FaceInfo& face, const faces::SharedCatalog& catalog, faces::Owner owner) {
  return {specimen::HeldFace::Shown{std::make_unique<const FaceInfo>(face), catalog, owner}};
}

}  // namespace
}  // namespace details_sheet

std::optional<std::size_t> representative_face(std::span<const tovrin_font_catalog::scan::FaceInfo> faces) {
  if (faces.empty()) return std::nullopt;
  // Tuples compare from the left and false sorts before true, so slant outweighs any weight
  // distance. Of an upright 300, an upright 500 and an italic 400, the uprights tie at 1000 and
  // the first one wins, although the italic has distance 0.
  auto key = [](const tovrin_font_catalog::scan::FaceInfo& face) {
    return std::tuple(face.italic, details_sheet::distance(face.weight, 400.0F), details_sheet::distance(face.width, 100.0F));
  };
  std::size_t best = 0;
  for (std::size_t i = 1; i < faces.size(); ++i) {
    // The strict comparison is what keeps the earlier face on a tie.
    if (key(faces[i]) < key(faces[best])) best = i;
  }
  return best;
}

std::uint64_t style_count(const std::vector<tovrin_font_store::index::FontFile>& files) {
  // An index from a user source may hold any weights: the span is bounded before it is counted.
  constexpr double MOST = 4294967295.0;
  std::uint64_t total = 0;
  for (const auto& file : files) {
    // A file without a "wght" axis has one fixed weight as far as this count goes, and adds one
    // style.
    const auto wght = std::ranges::find(file.axes, std::string_view("wght"), &tovrin_font_store::index::Axis::tag);
    if (wght == file.axes.end()) {
      ++total;
      continue;
    }
    // Counts the multiples of 100 inside the range. 350 to 620 gives 6 - 4 + 1 = 3, for 400, 500
    // and 600; 410 to 490 gives 4 - 5 + 1 = 0 and is counted as one style below.
    const double n = std::floor(static_cast<double>(wght->max) / 100.0) - std::ceil(static_cast<double>(wght->min) / 100.0) + 1.0;
    // A span that is reversed, not finite or without a whole hundred still counts as one style.
    // The cap keeps the cast to an integer within range for huge axis limits.
    total += (std::isfinite(n) && n >= 1.0) ? static_cast<std::uint64_t>(std::min(n, MOST)) : 1;
  }
  return total;
}

std::optional<Sheet> Sheet::family(const app::FontsPanel& panel, const Env& env, const DetailsWords& words,
                                   const app::FontsPanelWords& panel_words, std::size_t position) {
  using namespace details_sheet;
  using tovrin_font_store::index::lowercase;
  if (!panel.index()) return std::nullopt;
  const auto& index = *panel.index();
  if (position >= index.families.size()) return std::nullopt;
  const auto& family = index.families[position];
  // Previews and failures are looked up by this key of source and family, while installed faces
  // are found by the lowercased family name alone, whichever index source the family comes from.
  const std::string key = app::family_key(family.source, family.family);

  Sheet out;
  const auto installed_it = panel.installed_faces().find(lowercase(family.family));
  const auto& installed = installed_it != panel.installed_faces().end() ? installed_it->second : NO_FACES;
  for (const auto& face : installed) {
    if (face.source == Source::Store) out.store_faces.push_back(face);
  }
  // True when faces are installed and none of them comes from the store. It decides the badge and
  // makes the family count as complete.
  const bool system_only = !installed.empty() && out.store_faces.empty();
  const auto preview_it = panel.preview_faces().find(key);
  const std::vector<FaceInfo>* previewed = preview_it != panel.preview_faces().end() ? &preview_it->second : nullptr;

  const jobs::Running* job = panel.jobs().of(family.source, family.family);
  // A job with `detail` set is left out of the header's job, yet `job` itself is still handed to
  // FamilyStyles further down.
  if (job && !job->detail) {
    std::optional<float> progress;
    // A total of zero leaves the progress empty and avoids the division; 30 of 120 gives 0.25, and
    // a count that runs past the total is held at 1.
    if (job->total != 0) progress = std::min(1.0F, static_cast<float>(job->done) / static_cast<float>(job->total));
    out.job = SheetJob{job->kind, progress};
  }

  const auto source = std::ranges::find(index.sources, family.source, &tovrin_font_store::index::FontSource::key);
  // A family may name a source the index does not list. Its mirrored flag then stands in for the
  // curated one, and the source key for the name.
  const bool found = source != index.sources.end();
  const bool curated = found ? source->curated : family.mirrored;
  const std::string& source_name = found ? source->name : family.source;

  out.subtitle = source_name + " \u00B7 " + app::category_label(panel_words, family.categories);
  if (!family.designer.empty()) out.designed_by = filled(words.designed_by, {{"designer", family.designer}});

  // An installed face is preferred. The preview is reached only when nothing is installed, because
  // representative_face returns none just for an empty list.
  if (const auto best = representative_face(installed)) {
    out.sample_face = held(installed[*best], panel.catalog(), faces::Owner::Installed);
  } else if (previewed) {
    if (const auto first = representative_face(*previewed))
      out.sample_face = held((*previewed)[*first], panel.preview_catalog(), faces::Owner::Preview);
  }

  std::uint64_t download_bytes = 0;
  for (const auto& file : family.files) download_bytes += file.size;
  const auto units = env ? std::optional(env.units()) : std::nullopt;
  const tovrin_i18n::format::Format* format = units ? units->format().get() : nullptr;
  thread_local const tovrin_i18n::words::Words no_words;
  const auto& translations = units && units->translations() ? *units->translations() : no_words;
  std::string size_text;
  if (format) {
    size_text = tovrin_i18n::size::FONT_SIZES.text(download_bytes, *format, translations);
  } else {
    // The size text needs a format to write with, so without an environment one is made from a
    // default region.
    const tovrin_i18n::format::Format plain(tovrin_i18n::region::Region{}, true, nullptr);
    size_text = tovrin_i18n::size::FONT_SIZES.text(download_bytes, plain, translations);
  }

  // With system faces alone, or no files listed in the index, any installed face makes the family
  // complete. Otherwise each index file needs a store face of the same file name: with Regular and
  // Bold listed and just Regular in the store, the family is incomplete and still needs
  // installing.
  bool complete = false;
  if (installed.empty()) complete = false;
  else if (system_only || family.files.empty()) complete = true;
  else
    complete = std::ranges::all_of(family.files, [&](const FontFile& file) {
      const std::string_view name = file_name(file.path);
      return std::ranges::any_of(out.store_faces, [&](const FaceInfo& face) { return same_file_name(face, name); });
    });
  out.needs_install = !complete;

  out.sample_text = panel.family_sample(index.samples, family);
  out.sample_fallback = panel.family_fallback(index.samples, family);
  const bool detail_previews = panel.subsets().enabled() && panel.subsets().online();
  if (installed.empty() && !previewed) {
    // With detail previews disabled or offline the download is offered at once. Otherwise it is
    // offered as soon as one file can be drawn neither from its text subset nor from its sample
    // subset, and the loop stops there. A family without files then gets no offer.
    bool offer = !detail_previews;
    for (std::size_t i = 0; !offer && i < family.files.size(); ++i) {
      const auto& file = family.files[i];
      const bool variable = !file.axes.empty();
      const auto text = panel::subsets::service::text_key(index, family, file, variable, out.sample_text,
                                                          panel.subsets().missing_samples());
      if (text && panel.subsets().draws_detail(*text)) continue;
      const auto sample = panel.subsets().sample_key(index, family, file, variable);
      if (sample && panel.subsets().draws_detail(*sample)) continue;
      offer = true;
    }
    if (offer) {
      out.preview = app::DownloadRequest{app::DownloadPreview{position}};
      out.preview_note = filled(words.preview_note, {{"size", size_text}});
    }
  }

  // An empty string differs from no value: it marks a source that is not curated and has no
  // address, while a curated family leaves the field unset.
  if (!curated) out.not_curated_url = found && source->url ? *source->url : std::string();
  if (const auto failure = panel.failures().find(key); failure != panel.failures().end()) {
    out.failed = Failed{failure->second.message, failure->second.kind, failure->second.retry};
  }

  // The sample text and the store faces are passed in here, so both must be filled in before this
  // point.
  const FamilyStyles styles{panel, panel_words, words, index, family, out.sample_text, installed, out.store_faces,
                            previewed, job, system_only};
  // Both calls are given detail_files, which nothing above has touched, so lines has to run before
  // file_axes.
  out.lines = styles.lines(out.detail_files);
  out.file_axes = styles.file_axes(out.detail_files);

  if (curated) out.facts.emplace_back(words.source, source_name);
  else out.facts.emplace_back(words.source, source_name + " \u00B7 " + text_of(words.not_curated));
  if (!family.designer.empty()) out.facts.emplace_back(words.designer, family.designer);
  out.facts.emplace_back(words.licence, licence_name(family.license));
  if (family.copyright) {
    if (auto copyright = trimmed(*family.copyright); !copyright.empty())
      out.facts.emplace_back(words.copyright, std::move(copyright));
  }
  // Styles and files are counted apart: one variable file spanning 100 to 900 shows 9 styles and 1
  // file.
  out.facts.emplace_back(words.styles_fact, count_text(format, style_count(family.files)));
  out.facts.emplace_back(words.files_fact, count_text(format, family.files.size()));
  out.facts.emplace_back(words.download_size, size_text);
  if (!family.scripts.empty()) out.facts.emplace_back(words.scripts, scripts_text(index, family.scripts));

  out.languages = living_languages(index, family);
  out.name = family.family;
  out.size_line = filled(words.download_size_line, {{"size", size_text}});
  out.system_fonts = SystemFonts::read(panel, words, family.family, installed);
  // A partly installed family gets no badge; needs_install is set for it instead.
  if (complete) out.installed_badge = system_only ? words.installed_on_system : words.installed;
  // The prefix is matched in lower case only, and an address of any other scheme leaves the field
  // unset.
  if (family.upstream && (family.upstream->starts_with("https://") || family.upstream->starts_with("http://")))
    out.upstream = *family.upstream;
  out.legal = legal::legal_list(panel, family);
  out.can_share = panel.store()->available_to_all_supported();
  // Looks at store faces alone, so a family installed just on the system gets Nothing here;
  // SystemFonts is set by Sheet::installed.
  out.removal = out.store_faces.empty() ? Removal::Nothing : Removal::StoreFaces;
  out.position = position;
  // Sheet::installed leaves this unset, which tells its records from that of the family at
  // position 0.
  out.index_position = position;
  return out;
}

void SheetKey::read(const app::FontsPanel& panel, const Env& env, const std::shared_ptr<const DetailsWords>& words,
                    const std::shared_ptr<const app::FontsPanelWords>& panel_words, const app::DetailsTarget& target,
                    const Sheet* record) {
  // The parameters `panel`, `words` and `panel_words` hide the fields of the same names, so the
  // fields are written through this reference.
  SheetKey& key = *this;
  key.index = panel.index();
  key.panel = panel.revision();
  key.jobs = panel.jobs().revision();
  key.subsets = panel.subsets().revision();
  const jobs::Running* job = nullptr;
  if (const auto* at = std::get_if<app::IndexTarget>(&target)) {
    const std::size_t position = at->family;
    // Both branches write the same fields, the unused ones with fixed values. The key is reused
    // from frame to frame, and a leftover from another kind of target would upset the comparison.
    key.position = position;
    key.installed = false;
    key.installed_name.clear();
    key.installed_source = tovrin_font_catalog::scan::Source::System;
    // The position is checked before use, as the index may be absent or shorter than the target
    // expects; the job then stays null.
    if (key.index && position < key.index->families.size())
      job = panel.jobs().of(key.index->families[position].source, key.index->families[position].family);
  } else {
    const auto& group = std::get<app::InstalledTarget>(target);
    key.position = 0;
    key.installed = true;
    key.installed_name.assign(group.name);
    key.installed_source = group.source;
    // Jobs on an installed group are looked up with an empty source, here as in Sheet::installed.
    job = panel.jobs().of("", group.name);
  }
  key.job = job;
  // The pointer is compared by address alone, so the progress is copied beside it; otherwise a job
  // moving from 30 to 60 would leave the key equal.
  key.job_done = job ? job->done : 0;
  key.job_total = job ? job->total : 0;
  key.preset = panel.options().preset;
  key.sample.assign(panel.options().sample);
  key.language = panel.query().language;
  key.shares = panel.store()->available_to_all_supported();
  // Without a record, or with one that has no system fonts entry, the store is not asked and the
  // flag is false.
  key.available_to_all = record && record->system_fonts &&
                         panel.store()->is_available_to_all(record->name, record->system_fonts->paths);
  key.words = words;
  key.panel_words = panel_words;
  if (env) {
    const auto units = env.units();
    key.format = units.format();
    key.translations = units.translations();
  } else {
    // Cleared so that a format kept from an earlier frame does not stay in the key once there is
    // no environment.
    key.format.reset();
    key.translations.reset();
  }
}

std::optional<Sheet> Sheet::installed(const app::FontsPanel& panel, const Env& env, const DetailsWords& words,
                                      const app::FontsPanelWords& panel_words, const app::InstalledTarget& target) {
  using namespace details_sheet;
  // Name and source must both match exactly, so a family present in the store and on the system
  // makes two separate targets.
  const auto group = std::ranges::find_if(panel.installed(), [&](const installed::InstalledFamily& g) {
    return g.name == target.name && g.source == target.source;
  });
  if (group == panel.installed().end()) return std::nullopt;

  Sheet out;
  const bool store = group->source == Source::Store;
  const std::string source_text = text_of(store ? panel_words.font_store : panel_words.system);
  out.name = group->name;
  out.subtitle = source_text;
  out.store_faces = group->faces;
  out.removal = store ? Removal::StoreFaces : Removal::SystemFonts;
  if (const auto best = representative_face(group->faces))
    out.sample_face = held(group->faces[*best], panel.catalog(), faces::Owner::Installed);
  // Only a removal is shown, and without progress; any other job on the group leaves the field
  // empty.
  if (const jobs::Running* job = panel.jobs().of("", group->name); job && job->kind == jobs::Kind::Remove && !job->detail)
    out.job = SheetJob{jobs::Kind::Remove, std::nullopt};
  out.lines.reserve(group->faces.size());
  for (const auto& face : group->faces) {
    // A face from outside the store gets an empty action, so its row offers no removal.
    rows::Action action = face.source == Source::Store ? rows::Action{rows::Action::Remove{face}} : rows::Action{};
    out.lines.push_back(FamilyStyles::line(panel, panel_words, false, face, std::move(action)));
  }
  // Runs after the loop because it works on the complete set of lines.
  rows::tell_apart(out.lines, text_of(words.variable_style));
  std::vector<std::filesystem::path> paths;
  for (const auto& face : group->faces) {
    if (face.path) paths.push_back(*face.path);
  }
  // std::unique drops only neighbouring duplicates, so the paths are sorted first. Three faces of
  // which two share a file count as 3 styles and 2 files.
  std::ranges::sort(paths);
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

  const auto units = env ? std::optional(env.units()) : std::nullopt;
  const tovrin_i18n::format::Format* format = units ? units->format().get() : nullptr;
  out.facts.emplace_back(words.source, source_text);
  // Counts the faces themselves, not the hundreds of a weight axis as style_count does for an
  // index family.
  out.facts.emplace_back(words.styles_fact, count_text(format, group->faces.size()));
  out.facts.emplace_back(words.files_fact, count_text(format, paths.size()));
  out.system_fonts = SystemFonts::read(panel, words, group->name, group->faces);
  out.sample_text = panel.installed_sample(group->name);
  out.sample_fallback = panel.installed_fallback(group->name);
  return out;
}

}  // namespace tovrin_font_manager::panel::details
