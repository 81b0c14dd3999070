#include "tovrin_font_manager/panel/toolbar.hpp"

#include <algorithm>

#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/samples.hpp"

namespace tovrin_font_manager::panel::app {

namespace panel_toolbar {
namespace {

bool blank(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace
}  // namespace panel_toolbar

std::string sample_hint(const FontsPanel& panel) {
  const auto& options = panel.options;
  if (!panel_toolbar::blank(options.sample)) return options.sample;
  if (options.preset == Preset::Numerals) return std::string(NUMERALS_SAMPLE);
  if (options.preset == Preset::Alphabet) return std::string(ALPHABET_SAMPLE);
  const tovrin_font_store::index::Index* index =
      panel.catalogue && panel.catalogue->index ? panel.catalogue->index.get() : nullptr;
  if (index && panel.query.language && *panel.query.language < index->languages.size()) {
    if (const auto sample = samples::for_language(index->languages[*panel.query.language].id))
      return std::string(*sample);
  }
  if (index) {
    if (const auto latin = index->samples.find("Latn"); latin != index->samples.end()) return latin->second.text;
  }
  return std::string(samples::PANGRAM);
}

std::string sample_signature(const FontsPanel& panel) {
  std::string out(preset_word(panel.options.preset));
  out.push_back('\n');
  out.append(panel.query.language ? std::to_string(*panel.query.language) : std::string("-"));
  out.push_back('\n');
  out.append(panel.options.sample);
  return out;
}

}  // namespace tovrin_font_manager::panel::app
