#pragma once
// Family cards: one font family as a card (name, facts, the ends its install state offers, a
// specimen, a divider), and the card list that runs them through the collection engine.

#include <gui/geometry.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>

#include <tovrin_behavior/item_source.hpp>
#include <tovrin_behavior/sense.hpp>
#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_contract/contract/items/collection.hpp>
#include <tovrin_ui_widgets/display/text.hpp>

#include "tovrin_font_manager/job_kind.hpp"
#include "panel/browse.hpp"
#include "panel/specimen.hpp"

namespace tovrin_font_manager::panel::app {
enum class Preset : std::uint8_t;
}  // namespace tovrin_font_manager::panel::app

namespace tovrin_font_manager::panel::browse::cards {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using specimen::HeldFace;
using tovrin_behavior::item_source::ItemText;

// ---- The family's install state ----

struct Running {
  std::optional<float> progress{};  // a fraction 0 to 1 when known
  jobs::Kind kind = jobs::Kind::Install;
};
struct Failed {
  std::string_view message;  // borrowed, as the card's texts are
};
struct Installed {};
struct Removable {};
struct Plain {};
struct Available {
  bool preview = false;
  bool options = false;
};
using CardState = std::variant<Running, Failed, Installed, Removable, Plain, Available>;

// Borrows its texts: the list's builder keeps their storage for the whole list pass, and cards are
// built every pass.
struct CardData {
  std::string_view family;
  std::string_view facts;
  std::string_view sample;
  // What the specimen shows when the face cannot draw the sample.
  samples::Fallback fallback{};
  std::optional<HeldFace> face{};
  CardState state = Plain{};
  bool can_retry = false;
  jobs::Kind failed_kind = jobs::Kind::Install;  // the kind of the job that failed
  float sample_size = 24.0F;
  bool curated = true;
};

// The trailing items of a card, in the order a card lists them.
enum class End : std::uint8_t { NotCurated, Failure, Retry, Installed, Preview, Install, InstallOptions, Remove, Status, Bar };

// What a press on one of the card's ends asks of the panel.
struct CardEvent {
  enum class Kind : std::uint8_t { Install, Preview, Remove, Retry };
  Kind kind = Kind::Install;
  std::optional<bool> choice{};  // Install only: true for all apps, false for Tovrin apps only, none the default

  static CardEvent install(std::optional<bool> choice) { return {Kind::Install, choice}; }
  static CardEvent preview() { return {Kind::Preview, std::nullopt}; }
  static CardEvent remove() { return {Kind::Remove, std::nullopt}; }
  static CardEvent retry() { return {Kind::Retry, std::nullopt}; }
  friend bool operator==(const CardEvent&, const CardEvent&) = default;
};

// The ends a card shows, from its leading side.
absl::InlinedVector<End, 4> ends_of(const CardData& data);

// The running status line: "Installing 43 %", "Installing…"; empty outside `Running`.
std::string running_text(const CardData& data, const FontsBrowseWords& words);
// The job's percentage: rounded half away from zero, negative to 0, saturated.
std::uint32_t percent_of(float progress);

// ---- The card ----

class FamilyCardStyle final : public StyleOf<FamilyCardStyle> {
 public:
  std::array<TextLook, 2> looks{};  // the name, the facts
  float pad = 0.0F;
  float gap = 0.0F;
  float row_least = 0.0F;
  StyleMetrics block{};

  const TextLook& name() const { return looks[0]; }
  const TextLook& facts() const { return looks[1]; }
  std::span<const TextLook> texts() const override { return looks; }
  StyleMetrics metrics() const override { return block; }
};

struct CardOutput {
  contract::Response response;
  std::optional<CardEvent> action{};
  float wanted = 0.0F;  // the height the card's layout at its width asks for
};

struct FamilyCard : Component<FamilyCard> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_font_manager::panel::browse::cards::FamilyCard",
                                   .role = gui::access::Role::ListItem};
  using Style = FamilyCardStyle;
  static Styled<FamilyCardStyle> style(const StyleCx& cx);
  // A card spans the list's width, and so does its highlight.
  contract::props::Fill fills() const { return contract::props::Fill::Width; }

  struct PlannedEnd {
    End end = End::NotCurated;
    gui::Vec2 size{};
  };
  struct Plan {
    absl::InlinedVector<PlannedEnd, 4> ends{};
    gui::Vec2 name{};
    gui::Vec2 specimen{};
    float row = 0.0F;
  };
  struct PlacedEnd {
    End end = End::NotCurated;
    gui::Rect rect{};
  };
  struct Geometry {
    absl::InlinedVector<PlacedEnd, 4> ends{};
    gui::Rect name{};
    gui::Rect facts{};
    bool facts_shown = false;
    gui::Rect specimen{};  // left, top, right, bottom
    bool mirrored = false;  // laid out right to left
  };

  explicit FamilyCard(CardData data);

  const CardData& data() const { return data_; }
  const std::optional<Geometry>& geometry() const { return geometry_; }
  // The list's keyboard is on this card, or in its buttons: the lead card shows its ring then only.
  bool holds_keyboard = false;
  // The room the list's scroll bar takes at the card's trailing edge while the list scrolls: the
  // card's content keeps its padding from the bar, not from the edge beneath it.
  float bar_room = 0.0F;

  // The card laid out for `width` (0: its natural width).
  Plan plan(MeasureCx<FamilyCard>& m, float width) const;
  tovrin_ui_widgets::display::text::Text failed_text(const FontsBrowseWords& words) const;
  std::string running_text(const FontsBrowseWords& words) const { return cards::running_text(data_, words); }

  // The list holds the keyboard and shows its lead card: a card is no stop of its own.
  tovrin_behavior::sense::Sense sense() const { return tovrin_behavior::sense::Sense::CLICK; }
  // The card draws its family's name, its label: hovering it shows no tip of the same name.
  bool shows_label() const { return true; }
  gui::Vec2 measure(MeasureCx<FamilyCard>& m) const;
  void parts(PartsCx& p, Cx<FamilyCard>& cx);
  void paint(PaintUi& p, Cx<FamilyCard>& cx);
  void access(Access& a) const;
  CardOutput finish(Cx<FamilyCard>&& cx) && { return {std::move(cx).response(), action_, wanted_}; }

  // The geometry of a plan in a card's rectangle; `rtl` puts the ends at the left.
  static Geometry place(const Plan& plan, const FamilyCardStyle& style, gui::Rect rect, bool rtl);
  // The card's rectangle less the bar's room at its trailing side.
  static gui::Rect clear_of_bar(gui::Rect rect, float bar_room, bool rtl);

 private:
  CardData data_;
  std::optional<Geometry> geometry_{};
  std::optional<CardEvent> action_{};
  float wanted_ = 0.0F;
};

// ---- The card list ----

// The families to show, as keys into the panel's family list, with their display texts.
class CardKeys final : public tovrin_behavior::item_source::ItemSource<std::size_t> {
 public:
  using TextFn = absl::FunctionRef<std::optional<ItemText>(std::size_t key, std::size_t position)>;
  CardKeys(std::span<const std::size_t> keys, TextFn text) : keys_(keys), text_(text) {}

  std::size_t len() const override { return keys_.size(); }
  std::size_t key(std::size_t position) const override;
  std::optional<std::size_t> index_of(const std::size_t& key) const override;
  std::optional<ItemText> text(std::size_t position) const override;

 private:
  std::span<const std::size_t> keys_;
  TextFn text_;
};

struct FamilyCardsStyle final : StyleOf<FamilyCardsStyle> {
  StyleMetrics block{};
  StyleMetrics metrics() const override { return block; }
};

struct FamilyCards : Component<FamilyCards> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_font_manager::panel::browse::cards::FamilyCards",
                                   .role = gui::access::Role::List};
  using Style = FamilyCardsStyle;
  using Key = std::size_t;
  using RowEvent = CardEvent;
  using Builder = absl::FunctionRef<FamilyCard(std::size_t key)>;
  using RowFn = absl::FunctionRef<FamilyCard(const std::size_t&, contract::cx::item::ItemCx&)>;
  using Response = contract::collection::events::CollectionResponse<std::size_t, CardEvent>;

  // Single selection, a click activates, no rename, moves or drags, no columns or toggles.
  contract::items::CollectionProps props = default_props();
  static contract::items::CollectionProps default_props();

  [[nodiscard]] FamilyCards empty(Label text) && {
    props.empty_text = std::move(text);
    return std::move(*this);
  }

  // Runs the list for one pass; `build` makes the card of each key the engine shows or measures.
  Response show_items(gui::Ui& ui, const CardKeys& keys, Builder build) &&;

  // ---- What the engine and the pipeline ask ----
  tovrin_behavior::sense::Sense sense() const {
    using tovrin_behavior::sense::Sense;
    return Sense::CLICK | Sense::DRAG | Sense::FOCUS | Sense::TAKE_FOCUS;
  }
  std::unique_ptr<const contract::items::ItemSource<std::size_t>> filtered(
      const contract::items::ItemSource<std::size_t>&, const Env&, const std::optional<std::size_t>&) const {
    return nullptr;
  }
  std::shared_ptr<contract::items::ItemLayout> item_layout_from(
      const contract::items::ItemSource<std::size_t>& items, float width, float extent,
      std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const;
  // The same layout written into the last one where only the list's record holds it.
  std::shared_ptr<contract::items::ItemLayout> item_layout_after(
      const std::shared_ptr<contract::items::ItemLayout>& last, const contract::items::ItemSource<std::size_t>& items,
      float width, float extent, std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const;
  std::optional<gui::Response> row_output(
      CardOutput out, const std::size_t& key,
      std::vector<contract::collection::events::CollectionEvent<std::size_t, CardEvent>>& events) const;

  // What every card shows as the panel chose it for all of them: the sample's size, its preset and
  // the text typed. When it changes the cards are measured again, lower as well as higher.
  struct Shows {
    float size = 0.0F;
    app::Preset preset{};
    std::string_view text;
  };
  Shows shows{};

  // Every card's line: the tallest card the list measured or ran at its width and for what the
  // cards show, kept with the list.
  struct Extent {
    float width = -1.0F;
    float height = 0.0F;
    float view = -1.0F;  // the list's height in its last pass, none before the first
    // What the height was measured for, besides the width.
    float size = 0.0F;
    app::Preset preset{};
    std::string text;
    float pixels_per_point = 0.0F;
  };
  std::optional<float> card_extent{};

 private:
  std::shared_ptr<Extent> extent_{};
  const gui::Context* ctx_ = nullptr;
};

}  // namespace tovrin_font_manager::panel::browse::cards

TOVRIN_UI_COMPONENT(tovrin_font_manager::panel::browse::cards::FamilyCard);
TOVRIN_UI_COLLECTION(tovrin_font_manager::panel::browse::cards::FamilyCards);
