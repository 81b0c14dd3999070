// What the fonts panel writes with a font, and how it labels a family's categories.

#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/samples.hpp"

#include <tovrin_utf8/decode.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace tovrin_font_manager::panel::app {

using tovrin_font_store::index::Family;
using tovrin_font_store::index::SampleMap;

namespace app_samples {
namespace {

// Unicode White_Space.
bool white(char32_t c) {
  // U+00A0, the no-break space, is in the set, so a sample made only of those counts as blank.
  // U+200B, the zero-width space, isn't, so it counts as ink.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool has_ink(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto d = tovrin_utf8::decode(text, at);
    // Bytes that don't decode count as ink. Only decoded white space moves the loop on, by the
    // length of the character just read.
    if (!d.ok || !white(d.value)) return true;
    at += d.length;
  }
  return false;
}

// The custom text or a preset's text; none for the sentence preset.
std::optional<std::string_view> chosen_text(const PanelOptions& options) {
  // A custom sample of nothing but spaces counts as not set, so the preset decides.
  if (has_ink(options.sample)) return std::string_view(options.sample);
  switch (options.preset) {
    case Preset::Alphabet: return ALPHABET_SAMPLE;
    case Preset::Numerals: return NUMERALS_SAMPLE;
    case Preset::Sentence: break;
  }
  return std::nullopt;
}

// The built-in sample of the query's language, when the panel has an index and the language is in it.
std::optional<std::string_view> language_sample(const std::expected<Catalogue, std::string>& catalogue,
                                                const filter::Query& query) {
  if (!catalogue || !catalogue->index || !query.language) return std::nullopt;
  const auto& languages = catalogue->index->languages;
  // The query's language is a position, so it is checked against the present index before use.
  if (*query.language >= languages.size()) return std::nullopt;
  return samples::for_language(languages[*query.language].id);
}

std::optional<std::string_view> index_sample(const SampleMap& samples, const Family& family) {
  const auto* file = list_file(family.files);
  if (!file) return std::nullopt;
  // The file's own text wins over a script sample. Otherwise the file's script is tried, and the
  // family's script only when the file names none.
  if (file->sample_text) return *file->sample_text;
  const auto& script = file->sample_script ? file->sample_script : family.sample_script;
  if (!script) return std::nullopt;
  const auto it = samples.find(*script);
  if (it == samples.end()) return std::nullopt;
  return it->second.text;
}

}  // namespace
}  // namespace app_samples

// The returned view may point into the panel's options, the family or the sample map, so it must
// not outlive a change to them. family_sample() returns a copy for callers that need to keep the
// text.
std::string_view FontsPanel::family_sample_view(const SampleMap& samples, const Family& family) const {
  if (auto text = app_samples::chosen_text(options_)) return *text;
  std::optional<std::string_view> found = app_samples::index_sample(samples, family);
  // The sample of the filtered language replaces the family's own index sample, so the results
  // show the language the user asked for.
  if (auto own = app_samples::language_sample(catalogue_, query_)) found = own;
  if (found) return *found;
  // A Latin family is shown in the pangram even when an earlier script has a sample of its own.
  std::optional<std::string_view> remembered;
  // For scripts "Grek", "Latn" the result is the pangram. For "Cyrl", "Grek" it is the sample of
  // the first of the two that has one, and the pangram if neither does.
  for (const auto& script : family.scripts) {
    if (script == "Latn") return samples::PANGRAM;
    if (!remembered) remembered = samples::for_script(script);
  }
  return remembered.value_or(samples::PANGRAM);
}

std::string_view FontsPanel::installed_sample_view(std::string_view name) const {
  // A name found in the index is treated like any indexed family; the lines below serve fonts the
  // index doesn't know.
  if (const auto* family = indexed(name)) return family_sample_view(catalogue_->index->samples, *family);
  if (auto text = app_samples::chosen_text(options_)) return *text;
  return app_samples::language_sample(catalogue_, query_).value_or(samples::PANGRAM);
}

std::string FontsPanel::family_sample(const SampleMap& samples, const Family& family) const {
  return std::string(family_sample_view(samples, family));
}

std::string FontsPanel::installed_sample(std::string_view name) const { return std::string(installed_sample_view(name)); }

samples::Fallback FontsPanel::family_fallback(const SampleMap& samples, const Family& family) const {
  samples::Fallback out;
  // Custom text is shown as typed, so the fallback stays off and its list empty.
  if (app_samples::has_ink(options_.sample)) return out;
  out.on = true;
  const auto add = [&](std::string_view text) {
    // Scripts can share a sample, so repeats are skipped and don't use up the limited room.
    if (out.others.size() < samples::Fallback::ROOM && std::ranges::find(out.others, text) == out.others.end())
      out.others.push_back(text);
  };
  // The built-in samples of all scripts go in before any from the index, so when room runs out it
  // is the index samples that are left out.
  for (const auto& script : family.scripts) {
    if (const auto own = samples::for_script(script)) add(*own);
  }
  for (const auto& script : family.scripts) {
    if (const auto it = samples.find(script); it != samples.end()) add(it->second.text);
  }
  return out;
}

samples::Fallback FontsPanel::installed_fallback(std::string_view name) const {
  if (const auto* family = indexed(name)) return family_fallback(catalogue_->index->samples, *family);
  return samples::Fallback{.on = !app_samples::has_ink(options_.sample)};
}

const Family* FontsPanel::indexed(std::string_view name) const {
  if (!catalogue_ || !catalogue_->index) return nullptr;
  const auto& index = *catalogue_->index;
  const Family* begin = index.families.data();
  // Returns the first match that lies inside the index's own family array, so callers get an
  // element of families or null.
  for (const Family* family : index.families_named(name)) {
    if (family >= begin && family < begin + index.families.size()) return family;
  }
  return nullptr;
}

std::string category_label(const FontsPanelWords& words, const std::vector<std::string>& categories) {
  const std::array<std::pair<std::string_view, const FontsPanelWords::Label*>, 5> codes{{
      {"SANS_SERIF", &words.sans_serif},
      {"SERIF", &words.serif},
      {"DISPLAY", &words.display},
      {"HANDWRITING", &words.handwriting},
      {"MONOSPACE", &words.monospace},
  }};
  static const tovrin_i18n::words::Words ENGLISH;
  std::string out;
  for (const auto& category : categories) {
    const auto it = std::ranges::find(codes, std::string_view(category), &std::pair<std::string_view, const FontsPanelWords::Label*>::first);
    // Unknown codes are skipped without leaving a stray comma: "SERIF", an unknown code and
    // "DISPLAY" give two labels joined by ", ". The order is that of the input, and no known code
    // gives an empty string.
    if (it == codes.end()) continue;
    if (!out.empty()) out += ", ";
    out += it->second->text(ENGLISH);
  }
  return out;
}

}  // namespace tovrin_font_manager::panel::app
