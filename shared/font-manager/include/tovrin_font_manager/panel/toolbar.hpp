#pragma once
// The fonts panel toolbar's sample settings: the hint its sample text field shows, and the
// signature the preview subsets compare to tell a change of the settings.

#include <string>

namespace tovrin_font_manager::panel::app {

class FontsPanel;

// The typed text when it has more than white space; else the preset's text, and for the
// sentence preset the language filter's sample, the index's Latin sample or the pangram.
std::string sample_hint(const FontsPanel& panel);
// The preset's name, the language filter ("-" without one) and the typed text, one per line.
std::string sample_signature(const FontsPanel& panel);

}  // namespace tovrin_font_manager::panel::app
