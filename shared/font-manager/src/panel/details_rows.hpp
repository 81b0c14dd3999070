#pragma once
// The details sheet's style list: one line per style of the open family, each shown as a row with
// the style's name, its install or remove button or job bar, and a specimen in its face.

#include <gui/access.hpp>
#include <gui/geometry.hpp>
#include <gui/response.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <absl/functional/function_ref.h>

#include <tovrin_behavior/item_source.hpp>
#include <tovrin_behavior/sense.hpp>
#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_contract/contract/items/collection.hpp>

#include "axes.hpp"
#include "panel/specimen.hpp"
#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/display/progress.hpp>

namespace tovrin_font_manager::panel::details {

using namespace tovrin_ui_contract::widget;
struct DetailsWords;
}

namespace tovrin_font_manager::panel::details::rows {

using namespace tovrin_ui_contract::widget;

struct Action {
  struct None {};
  struct Install {
    std::string path;  // the index file's
  };
  struct Remove {
    tovrin_font_catalog::scan::FaceInfo face;
  };
  struct Working {
    std::optional<float> progress;  // 0 to 1; none while it cannot be told
  };
  std::variant<None, Install, Remove, Working> kind{};
};

struct StyleLine {
  std::string label;
  // The coordinates the sample is drawn at; empty for a static style.
  axes::AxisValues axis_values;
  std::optional<specimen::HeldFace> face;
  Action action;
  // The line whose values follow the axis sliders.
  bool adjustable = false;
  // What tells the line apart from another of the same label: its file's name, and whether it is
  // an instance of a variable file.
  std::string file{};
  bool instance = false;
  // The file whose sliders an adjustable line follows, by its SHA-256 text. Its values are read as
  // the row is drawn, so a drag builds no record again.
  std::string axes_file{};
};

// The coordinates the line's sample is drawn at now: an adjustable line's from the sliders' `stored`
// values by file, none before they are first set.
const axes::AxisValues& shown_values(const StyleLine& line,
                                     const std::unordered_map<std::string, axes::AxisValues>& stored);

// Gives each line whose label another line shares what tells it apart, after its label: "Variable"
// for a variable file's instance, else (or when that still matches) its file's name.
void tell_apart(std::vector<StyleLine>& lines, std::string_view variable);

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;

// ---- The row ----

// A click on a row's install or remove button.
struct Pressed {
  friend bool operator==(Pressed, Pressed) = default;
};

class StyleRowStyle final : public StyleOf<StyleRowStyle> {
 public:
  std::array<TextLook, 1> looks{};        // the style's name
  float control = 0.0F;                   // the control height of the context's size
  float label_size = 0.0F;
  float label_line = 0.0F;  // the theme's label line height
  float pad = 0.0F;         // the name's inset in its area
  StyleMetrics block{};

  // The band holding the name and the trailing control, above the specimen: a UI font whose label
  // line (`line_factor` per unit of size) needs more than the theme's line height raises it.
  float band_height(float line_factor) const {
    const float extra = line_factor * label_size - label_line;
    return control + (extra > 0.0F ? extra : 0.0F);
  }

  const TextLook& text() const { return looks[0]; }
  std::span<const TextLook> texts() const override { return looks; }
  StyleMetrics metrics() const override { return block; }
};

struct StyleRowOutput {
  contract::Response response;
  std::optional<Pressed> pressed{};
};

// Borrows its line, texts and words for one pass.
struct StyleRow : Component<StyleRow> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_font_manager::panel::details::rows::StyleRow",
                                   .role = gui::access::Role::ListItem};
  using Style = StyleRowStyle;
  // A style row spans the list's width, and so does its highlight.
  contract::props::Fill fills() const { return contract::props::Fill::Width; }
  // Its label is the caption it draws: hovering it shows no tip of the same text.
  bool shows_label() const { return true; }
  static Styled<StyleRowStyle> style(const StyleCx& cx);

  StyleRow(const StyleLine& line, std::string_view family, std::string_view sample, const DetailsWords& words,
           float size);

  const StyleLine* line = nullptr;
  std::string_view family;
  std::string_view sample;
  // What the sample shows when the style's face cannot draw it; none shows it as it is.
  const samples::Fallback* fallback = nullptr;
  // The coordinates the sample is drawn at, when not the line's own; borrowed for the pass.
  const axes::AxisValues* variations = nullptr;
  const DetailsWords* words = nullptr;
  float size = 24.0F;
  // Written by measure, read by paint in the same pass.
  mutable float trailing_width = 0.0F;
  std::optional<Pressed> pressed{};

  // The children, built alike for measuring and painting.
  tovrin_ui_widgets::buttons::button::Button install_button() const;
  tovrin_ui_widgets::buttons::button::Button remove_button() const;
  tovrin_ui_widgets::display::progress::Progress progress_bar() const;
  specimen::FontSample sample_leaf() const;

  // The name area's width and the two areas of the band, for a row rectangle.
  struct Areas {
    gui::Rect name{};
    gui::Rect trailing{};
    gui::Rect sample{};
  };
  static Areas areas(gui::Rect rect, float band_height, float trailing_width, bool rtl);

  tovrin_behavior::sense::Sense sense() const { return tovrin_behavior::sense::Sense::CLICK; }
  gui::Vec2 measure(MeasureCx<StyleRow>& m) const;
  void paint(PaintUi& p, Cx<StyleRow>& cx);
  StyleRowOutput finish(Cx<StyleRow>&& cx) && { return {std::move(cx).response(), pressed}; }
};

// ---- The list ----

// The sheet record's lines, lent by position; a line's key is its position. Once the list has
// measured a row, every line is that tall: the engine then builds only the rows it shows.
class Lines final : public tovrin_behavior::item_source::ItemSource<std::size_t> {
 public:
  explicit Lines(std::span<const StyleLine> lines, std::optional<float> extent = std::nullopt)
      : lines_(lines), extent_(extent) {}
  Lines with_extent(float extent) const { return Lines(lines_, extent); }
  tovrin_behavior::item_layout::Sized size_hint(std::size_t /*index*/) const override {
    if (!extent_) return {};
    return {tovrin_behavior::item_layout::Sized::Fixed{*extent_}};
  }

  std::size_t len() const override { return lines_.size(); }
  std::size_t key(std::size_t position) const override { return position; }
  std::optional<std::size_t> index_of(const std::size_t& key) const override {
    return key < lines_.size() ? std::optional<std::size_t>(key) : std::nullopt;
  }
  std::optional<tovrin_behavior::item_source::ItemText> text(std::size_t position) const override;
  bool toggle_enabled(std::size_t, std::size_t) const override { return true; }

 private:
  std::span<const StyleLine> lines_;
  std::optional<float> extent_;
};

struct StyleListStyle final : StyleOf<StyleListStyle> {
  StyleMetrics block{};
  StyleMetrics metrics() const override { return block; }
};

struct StyleList : Component<StyleList> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_font_manager::panel::details::rows::StyleList",
                                   .role = gui::access::Role::List};
  using Style = StyleListStyle;
  using Key = std::size_t;
  using RowEvent = Pressed;
  using Builder = absl::FunctionRef<StyleRow(std::size_t key)>;
  using RowFn = absl::FunctionRef<StyleRow(const std::size_t&, contract::cx::item::ItemCx&)>;
  using Response = contract::collection::events::CollectionResponse<std::size_t, Pressed>;

  // Labelled with the family's name; "No styles" (in `empty`) without lines.
  StyleList(Label family, Label empty);

  // Single selection, activation by a double press only, no columns, drags or scrolling of its own.
  contract::items::CollectionProps props = default_props();
  static contract::items::CollectionProps default_props();

  // Runs the list for one pass; `build` makes the row of each key the engine shows or measures.
  Response show_items(gui::Ui& ui, const Lines& lines, Builder build) &&;

  // ---- What the engine and the pipeline ask ----
  tovrin_behavior::sense::Sense sense() const {
    using tovrin_behavior::sense::Sense;
    return Sense::CLICK | Sense::FOCUS | Sense::TAKE_FOCUS;
  }
  std::unique_ptr<const contract::items::ItemSource<std::size_t>> filtered(
      const contract::items::ItemSource<std::size_t>&, const Env&, const std::optional<std::size_t>&) const {
    return nullptr;
  }
  std::shared_ptr<contract::items::ItemLayout> item_layout_from(
      const contract::items::ItemSource<std::size_t>& items, float width, float extent,
      std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const;
  // The same layout refilled in the last one where only the list's record holds it.
  std::shared_ptr<contract::items::ItemLayout> item_layout_after(
      const std::shared_ptr<contract::items::ItemLayout>& last, const contract::items::ItemSource<std::size_t>& items,
      float width, float extent, std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const;
  std::optional<gui::Response> row_output(
      StyleRowOutput out, const std::size_t& key,
      std::vector<contract::collection::events::CollectionEvent<std::size_t, Pressed>>& events) const;

 private:
  // Every row's height: rows differ only in their band's content, which never changes the height.
  std::optional<float> row_extent_{};
};

}  // namespace tovrin_font_manager::panel::details::rows

TOVRIN_UI_COMPONENT(tovrin_font_manager::panel::details::rows::StyleRow);
TOVRIN_UI_COLLECTION(tovrin_font_manager::panel::details::rows::StyleList);
