#pragma once
// The fonts panel's frame: the top bar with the tabs and the search field, the filter column, the
// main column with its notices and lists, the previews the shown cards need, the details sheet,
// the download consent prompt and the options written back. Runs on the UI thread.

#include <gui/id.hpp>
#include <gui/response.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/words.hpp>
#include <tovrin_ui_contract/command_set.hpp>
#include <tovrin_ui_widgets/tabs/strip/strip.hpp>

#include "tovrin_font_manager/panel/app.hpp"

namespace gui {
class Ui;
}

// The panel's tabs as a tab strip's keys.
namespace tovrin_font_manager::panel::app {
inline std::uint64_t tab_item(Tab tab) { return static_cast<std::uint64_t>(tab); }
}  // namespace tovrin_font_manager::panel::app

template <>
struct tovrin_ui_widgets::tabs::strip::TabKeyName<tovrin_font_manager::panel::app::Tab> {
  static constexpr std::string_view value = "tovrin_font_manager::panel::app::Tab";
};

namespace tovrin_font_manager::panel::app {

// The panel's one command: "fonts.find" focuses the search field.
struct FontsCommand {
  enum Value : std::uint8_t { Find };
  Value value = Find;

  static constexpr std::string_view TYPE_NAME = "tovrin_font_manager::panel::app::FontsCommand";
  static constexpr std::string_view FIND = "fonts.find";
  static constexpr std::string_view SCOPE = "fonts";

  static tovrin_ui_contract::widget::CommandDefs defs();
  // The exact id, case and all; the argument is not looked at.
  static std::optional<FontsCommand> from_ref(const tovrin_ui_contract::widget::CommandRef& command);

  friend bool operator==(FontsCommand, FontsCommand) = default;
};

// The filter column's width for the width the panel has.
float filter_column_width(float available);

// Result rows [first, last) whose previews are considered for the visible rows [first, last): one
// screen above, two below, within the results.
struct RowSpan {
  std::size_t first = 0;
  std::size_t last = 0;
  friend bool operator==(RowSpan, RowSpan) = default;
};
RowSpan preview_rows(std::size_t first, std::size_t last, std::size_t count);

// The tab a strip's pass leaves current: the last of a non-empty new selection, else an overflow
// menu's pick; none keeps the current tab.
std::optional<Tab> adopted_tab(std::span<const tovrin_ui_widgets::tabs::strip::StripEvent<Tab>> events,
                               std::optional<Tab> picked);

// The host a download from a user source names: the address's host as the HTTP clients read it,
// without user info, with its port; none for an address that is not https or has no host.
std::optional<std::string> download_host(std::string_view address);

// The texts of the download consent prompt for a pending request; none when the panel has no
// index or the request's family is not in it.
struct ConsentTexts {
  std::string title;
  std::string message;
  friend bool operator==(const ConsentTexts&, const ConsentTexts&) = default;
};
std::optional<ConsentTexts> consent_texts(const FontsPanel& panel, const FontsPanelWords& words,
                                          const DownloadRequest& request, const tovrin_i18n::format::Format& format,
                                          const tovrin_i18n::words::Words& translations);

// What a card of the Installed tab opens: the index family of a store family of that name (ASCII
// letters in any case), else the installed family itself.
DetailsTarget installed_target(const FontsPanel& panel, const installed::InstalledFamily& family);

class FontsPanelView {
 public:
  explicit FontsPanelView(FontsPanel& panel) : panel_(panel) {}

  // The whole panel for this frame, in the room `ui` offers; the root stack's response.
  gui::Response show(gui::Ui& ui);

  // The id of the top bar's search field, which "fonts.find" focuses.
  static gui::Id search_field_id();

 private:
  FontsPanel& panel_;
};

}  // namespace tovrin_font_manager::panel::app
