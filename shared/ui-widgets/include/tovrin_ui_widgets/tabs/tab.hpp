#pragma once
// One tab of a tab strip: a title with an optional modified mark, count, icon and attention dot, an
// optional close part and a thin progress bar. The tab selects and closes nothing itself; it tells
// through its output that its close part was activated.

#include <gui/geometry.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/tabs/strip/mode.hpp"

namespace tovrin_ui_widgets::tabs::tab {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using strip::StripMode;
using strip::TabLook;
using CommonLabel = Label;

// The part event a strip's collection events carry for tabs: a tab's row event is its close request.
struct TabPartEvent {
  friend bool operator==(TabPartEvent, TabPartEvent) = default;
};

// The application's wish that close parts sit at the tab's end edge (the right in a left-to-right
// layout); without it they sit at the start edge.
struct CloseAtEnd {
  bool on = false;
};

struct TabStyleKey {
  StripMode mode = StripMode::Closable;
  bool accent_title = false;
  bool large = false;
  TabLook look = TabLook::Plain;
  friend bool operator==(const TabStyleKey&, const TabStyleKey&) = default;
};

// A filled, rounded pill behind the content.
struct Pill {
  StateColors fill{};
  gui::CornerRadius radius{};
  float height = 0.0F;
  friend bool operator==(const Pill&, const Pill&) = default;
};

class TabStyle final : public StyleOf<TabStyle> {
 public:
  bool indicator = false;  // the selected tab's accent bar along its top edge
  gui::Color32 indicator_colour{};
  std::array<TextLook, 2> text_looks{};  // the title's, the count's
  TextLook icon_look{};                  // tints an icon without a colour of its own
  SurfaceLook surface_look{};
  std::optional<Pill> pill{};
  StyleMetrics block{};
  float gap = 0.0F;
  float icon_size = 0.0F;
  float close_size = 0.0F;
  float end_padding = 0.0F;
  float line_height = 0.0F;
  float second_line_height = 0.0F;
  float underline_offset = 0.0F;
  float indicator_thickness = 0.0F;
  float dot_size = 0.0F;
  float dot_stroke = 0.0F;
  float progress_height = 0.0F;  // the progress bar's own height at its default properties
  bool whole_modes = false;
  bool fading_mode = false;
  gui::Color32 underline_colour{};
  gui::Color32 dot_fill{};
  gui::Color32 dot_ring{};
  bool separator = false;
  TextRole selected_role = TextRole::Label;
  TextRole unselected_role = TextRole::Label;

  const TextLook& title_look() const { return text_looks[0]; }
  const TextLook& count_look() const { return text_looks[1]; }
  const SurfaceLook* surface() const override { return &surface_look; }
  std::span<const TextLook> texts() const override { return text_looks; }
  StyleMetrics metrics() const override { return block; }
};

Styled<TabStyle> tab_style(const TabStyleKey& key, const StyleCx& cx);

// Whether a tab of the mode has a close part, given its own wish.
constexpr bool is_closable(StripMode mode, std::optional<bool> closable) {
  if (mode != StripMode::Closable && mode != StripMode::Overflow) return false;
  return closable ? *closable : mode == StripMode::Closable;
}

// The title as shown: the label, with "*" inserted where `mark_at` is a valid place for it. Its
// pieces borrow the label.
struct ShownTitle {
  std::string_view head{};
  bool mark_inside = false;  // "*" follows `head`
  std::string_view tail{};
  // The first `n` characters.
  ShownTitle first_chars(std::size_t n) const;
};
ShownTitle shown_title(std::string_view label, bool modified, std::optional<std::size_t> mark_at);

// The widths the part layout fits.
struct TextWidths {
  float title = 0.0F;
  float count = 0.0F;  // 0 without a count
  float mark = 0.0F;   // 0 unless the mark is its own run
  float dot = 0.0F;    // the dot and its gap, 0 without attention
};

// Where a tab's pieces go inside its content rectangle.
struct TabPlaces {
  std::optional<gui::Rect> close{};
  std::optional<gui::Rect> icon{};
  gui::Rect text{};
  float title_shown = 0.0F;
  float count_shown = 0.0F;
  float count_gap = 0.0F;
  bool elided = false;
};
TabPlaces place(const TabStyle& s, gui::Rect r, bool rtl, bool close_right, bool has_icon, bool closable,
                const TextWidths& w);

// The tooltip of a cut text: the title, ", " and the count, then a line with the tab's own tooltip.
std::string elided_tooltip(std::string_view title, std::string_view count, std::string_view own);

// A tab's output: its toolkit response, whether its close part was activated, and what its count
// reads as a word: the strip measures a tab again when that changes.
struct TabOutput {
  Response response;
  bool close_requested = false;
  std::uint64_t count = 0;
};

// What a count reads, as a word; 0 without one.
std::uint64_t count_word(const std::optional<CommonLabel>& count);

// The tab's fields, set by its builders; the strip writes its mode, size and look into them.
struct TabModel {
  std::optional<std::size_t> mark_at{};  // a byte index of the title
  std::optional<Access> access_extra{};
  std::optional<CommonLabel> count{};
  std::optional<CommonLabel> close_label{};
  std::optional<float> progress{};
  std::optional<IconSpec> icon{};
  bool accent_title = false;  // a fading tab's title is in the accent colour whether chosen or not
  bool large = false;
  bool modified = false;
  bool attention = false;
  bool close_requested = false;
  TabLook look = TabLook::Plain;
  std::optional<bool> closable{};
  StripMode mode = StripMode::Closable;
  bool selected = false;  // the strip's row facts: the tab shows as chosen
  // Off for a tab of a strip that is one Tab stop, on its current tab: the tab is then no stop of
  // its own.
  bool own_stop = true;
};

struct Tab : Component<Tab> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::tabs::tab::Tab",
                                   .role = gui::access::Role::Tab,
                                   .flags = Flags{}.with(Flag::DeclaresParts)};
  using Style = TabStyle;
  using StyleKey = TabStyleKey;
  // The title is drawn: only a cut one has a tip, that of its "text" part.
  bool shows_label() const { return true; }
  static Styled<TabStyle> style(const TabStyleKey& key, const StyleCx& cx) { return tab_style(key, cx); }
  TabStyleKey style_key() const {
    return {model.mode, model.accent_title, model.large, model.look};
  }

  explicit Tab(CommonLabel title) { common_mut().label = std::move(title); }

  TabModel model{};

  bool has_close() const { return is_closable(model.mode, model.closable); }

  // ---- Builders ----
#define TOVRIN_TAB_SET(name, type) \
  [[nodiscard]] Tab name(type v) && {          \
    model.name = std::move(v);     \
    return std::move(*this);       \
  }
  TOVRIN_TAB_SET(mark_at, std::size_t)
  TOVRIN_TAB_SET(access_extra, Access)
  TOVRIN_TAB_SET(count, CommonLabel)
  TOVRIN_TAB_SET(close_label, CommonLabel)
  TOVRIN_TAB_SET(progress, float)
  TOVRIN_TAB_SET(icon, IconSpec)
  TOVRIN_TAB_SET(accent_title, bool)
  TOVRIN_TAB_SET(large, bool)
  TOVRIN_TAB_SET(modified, bool)
  TOVRIN_TAB_SET(attention, bool)
  TOVRIN_TAB_SET(look, TabLook)
  TOVRIN_TAB_SET(closable, bool)
  TOVRIN_TAB_SET(own_stop, bool)
  TOVRIN_TAB_SET(mode, StripMode)
  TOVRIN_TAB_SET(selected, bool)
#undef TOVRIN_TAB_SET

  // ---- Steps ----
  tovrin_behavior::sense::Sense sense() const;
  std::uint32_t state_bits() const { return model.selected ? tovrin_theme::stateful::Flags::SELECTED : 0U; }
  gui::Vec2 measure(MeasureCx<Tab>& m) const;
  void parts(PartsCx& p, Cx<Tab>& cx);
  void update(gui::Ui& ui, Cx<Tab>& cx);
  void access(Access& a, Cx<Tab>& cx);
  void paint(PaintUi& p, Cx<Tab>& cx);
  TabOutput finish(Cx<Tab>&& cx) && {
    return {std::move(cx).response(), model.close_requested, count_word(model.count)};
  }
};

// The close part sits on the right: the application's end-side wish, turned by the direction.
bool close_on_right(const Env& env);

}  // namespace tovrin_ui_widgets::tabs::tab

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::tabs::tab::Tab);
