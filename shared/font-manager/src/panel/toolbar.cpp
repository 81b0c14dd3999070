#include "panel/toolbar.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_panels/sections/words.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>
#include <tovrin_ui_widgets/pickers/select.hpp>
#include <tovrin_ui_widgets/text/text_field.hpp>
#include <tovrin_ui_widgets/form/slider_field.hpp>

#include "tovrin_font_manager/panel/app.hpp"
#include "panel/browse.hpp"
#include "tovrin_font_manager/panel/samples.hpp"
#include "end_controls.hpp"

namespace tovrin_font_manager::panel::app {

using namespace tovrin_ui_contract::widget;

namespace panel_toolbar {
namespace {

bool blank(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

const gui::Id PRESET_ID = gui::Id::make("fontsPanel.toolbar.preset");
const gui::Id SIZE_ID = gui::Id::make("fontsPanel.toolbar.size");
// The three controls side by side with the sample text field at its natural width.
constexpr float ONE_LINE_WIDTH = 820.0F;
using PresetAt = std::optional<std::size_t>;

// The three presets under their words' texts (a select's face shows no word label), made again
// only when a text changes: the toolbar is drawn every pass.
std::span<const Entry<PresetAt>> preset_entries(const Env& env, const browse::FontsBrowseWords& words) {
  struct Made {
    std::array<std::string, 3> texts;
    std::vector<Entry<PresetAt>> entries;
  };
  thread_local Made made;
  const std::array<std::string, 3> texts{words.sentence.text(env.words()), words.alphabet.text(env.words()),
                                         words.numerals.text(env.words())};
  if (made.entries.empty() || made.texts != texts) {
    made.entries.clear();
    for (const Preset preset : {Preset::Sentence, Preset::Alphabet, Preset::Numerals}) {
      const auto at = static_cast<std::size_t>(preset);
      made.entries.push_back(Entry<PresetAt>::make(texts[at], at));
    }
    made.texts = texts;
  }
  return made.entries;
}

void size_control(gui::Ui& row, FontsPanel& panel, const browse::FontsBrowseWords& words) {
  constexpr double SMALLEST = 12.0;
  constexpr double LARGEST = 120.0;
  // A stored size outside the range is shown at its end and kept until the user moves the control.
  const double shown = std::clamp(static_cast<double>(panel.options().size), SMALLEST, LARGEST);
  double size = shown;
  tovrin_ui_widgets::form::slider_field::SliderField field_and_slider(words.size, Bind<double>::value(size), SMALLEST,
                                                                      LARGEST);
  field_and_slider.inline_ = true;
  field_and_slider.unit = tovrin_ui_contract::runtime::env::units::POINTS;
  (void)std::move(field_and_slider).id(SIZE_ID).show(row);
  if (size != shown) panel.set_sample_size(static_cast<float>(std::clamp(size, SMALLEST, LARGEST)));
}

}  // namespace
}  // namespace panel_toolbar

std::string_view sample_hint(const FontsPanel& panel) {
  const auto& options = panel.options();
  if (!panel_toolbar::blank(options.sample)) return options.sample;
  if (options.preset == Preset::Numerals) return NUMERALS_SAMPLE;
  if (options.preset == Preset::Alphabet) return ALPHABET_SAMPLE;
  const tovrin_font_store::index::Index* index = panel.index();
  if (index && panel.query().language && *panel.query().language < index->languages.size()) {
    if (const auto sample = samples::for_language(index->languages[*panel.query().language].id)) return *sample;
  }
  if (index) {
    if (const auto latin = index->samples.find("Latn"); latin != index->samples.end()) return latin->second.text;
  }
  return samples::PANGRAM;
}

std::string sample_signature(const FontsPanel& panel) {
  std::string out(preset_word(panel.options().preset));
  out.push_back('\n');
  out.append(panel.query().language ? std::to_string(*panel.query().language) : std::string("-"));
  out.push_back('\n');
  out.append(panel.options().sample);
  return out;
}

void toolbar(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words) {
  namespace contract = tovrin_ui_contract::contract;
  using panel_toolbar::PresetAt;
  using panel_toolbar::PRESET_ID;
  // Where the column is too narrow for all three, the size control takes a line of its own
  // rather than squeezing the sample text field to a few letters.
  const bool one_line = ui.available_width() >= panel_toolbar::ONE_LINE_WIDTH;
  (void)tovrin_ui_widgets::layout_components::Row().show(ui, [&](gui::Ui& row, contract::BodyCx&) {
    const auto presets = panel_toolbar::preset_entries(Env::of(row), words);
    // A select shows its choice on its face, so the word stands before it as well.
    (void)tovrin_ui_widgets::display::text::Text(words.sample).show(row);
    const Preset preset = panel.options().preset;
    PresetAt chosen = static_cast<std::size_t>(preset);
    (void)tovrin_ui_widgets::pickers::select::Select<PresetAt>(Bind<PresetAt>::value(chosen), presets)
        .id(PRESET_ID)
        .label(words.sample)
        .show(row);
    if (chosen && *chosen < presets.size() && static_cast<Preset>(*chosen) != preset)
      panel.choose_preset(static_cast<Preset>(*chosen));

    auto field =
        tovrin_ui_widgets::text::text_field::TextField(words.sample_text, Bind<std::string>::value(panel.sample_field()));
    field.options.placeholder = end_controls::kept_text(sample_hint(panel));
    (void)std::move(field).show(row);
    if (one_line) panel_toolbar::size_control(row, panel, words);
  });
  if (!one_line) {
    (void)tovrin_ui_widgets::layout_components::Row().show(
        ui, [&](gui::Ui& row, contract::BodyCx&) { panel_toolbar::size_control(row, panel, words); });
  }
  panel.subsets().note_sample_settings(sample_signature(panel));
}

}  // namespace tovrin_font_manager::panel::app
