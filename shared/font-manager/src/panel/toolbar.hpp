#pragma once
// The fonts panel toolbar: the sample row of preset, sample text and size, the hint its sample text
// field shows, and the signature the preview subsets compare to tell a change of the settings.

#include <string>
#include <string_view>

namespace gui {
class Ui;
}

namespace tovrin_font_manager::panel::browse {
struct FontsBrowseWords;
}

namespace tovrin_font_manager::panel::app {

class FontsPanel;

// The sample row: preset, sample text and size, which note their signature with the preview subsets.
void toolbar(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words);

// The typed text when it has more than white space; else the preset's text, and for the
// sentence preset the language filter's sample, the index's Latin sample or the pangram.
std::string_view sample_hint(const FontsPanel& panel);
// The preset's name, the language filter ("-" without one) and the typed text, one per line.
std::string sample_signature(const FontsPanel& panel);

}  // namespace tovrin_font_manager::panel::app
