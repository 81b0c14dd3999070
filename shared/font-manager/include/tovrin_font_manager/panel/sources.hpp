#pragma once
// The font sources view's words and what it does with the user's asks of one frame: update the
// sources, add the typed address, remove a source.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tovrin_i18n/words.hpp>

#include "tovrin_font_manager/panel/word_kinds.hpp"

namespace gui {
class Ui;
class Response;
}

namespace tovrin_host {
class Host;
}

namespace tovrin_font_manager::panel::app {
class FontsPanel;
}

namespace tovrin_font_manager::panel::sources {

struct FontSourcesWords {
  using Label = word_kinds::Label;
  using Counted = word_kinds::Counted;

  Label title;
  Counted families;
  Label remove;
  std::string remove_source;  // {source}
  Label not_curated;
  Label changed;
  Label changed_note;
  Label add_a_source;
  Label add;
  Label index_address;
  Label add_warning;
  Label downloading;
  Label update;
  Label allow_to_update;
  Label added;
  std::string couldnt_add;     // {error}
  std::string couldnt_remove;  // {error}
  // Of the handle that localized the set; 0 in English.
  std::uint64_t generation = 0;

  static FontSourcesWords english();
  static FontSourcesWords localized_in(FontSourcesWords english, const tovrin_i18n::words::Words& words);
};

// The address without white space at either end; "Add" is offered only when it is not empty.
std::string_view trimmed_address(std::string_view text);

// What the user asked for in one frame.
struct Asked {
  bool update = false;
  bool add = false;
  std::optional<std::string> remove;  // the pressed source's address
};

// Carries the asks out in the order update, add, remove, on the panel's address text and status.
void carry_out(app::FontsPanel& panel, const tovrin_host::Host* host, const FontSourcesWords& words,
               const Asked& asked);

// The "Font sources" section of the fonts settings page. It keeps nothing itself: the address
// text and the status line live in the panel; fetches run as the panel's jobs on `host`.
struct FontSources {
  static gui::Response show(app::FontsPanel& panel, gui::Ui& ui, const tovrin_host::Host* host);
};

}  // namespace tovrin_font_manager::panel::sources
