#pragma once
// The one-line heading of a panel section and of a dialog frame: an optional lead toggle (a
// disclosure or an "Enable" gate), an icon, the title, a note after "· ", a detail at the far end,
// a grip glyph, then command buttons and the built-in action buttons. The row toggles its one
// value through its lead's binding, reports an activated action and fires its commands; it acts on
// nothing else.

#include <gui/geometry.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <tovrin_keymap/command.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/widget.hpp>

namespace tovrin_ui_panels::sections::title_row {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using Tone = tovrin_theme::variant::Tone;

enum class TitleAction : std::uint8_t { Close = 0, Menu = 1, Float = 2 };

// The title's text role, the row's height and the title's colour, by presentation.
enum class TitleKind : std::uint8_t {
  Label = 0,    // label text, a control high
  Title = 1,    // title text, a panel header high
  Strong = 2,   // strong body text, a panel header high
  Heading = 3,  // heading text, a panel header high
  Faint = 4,    // faint label text; compact on request
  Plain = 5,    // label text; compact on request
  Muted = 6,    // muted caption text; compact on request
  Text = 7,     // label text, a text row high
  Caps = 8,     // faint caption text in capitals; compact on request
};

// The ink of the row's icon and grip glyph.
enum class IconInk : std::uint8_t { Normal = 0, OnStrong = 1, Accent = 2 };

// An application value: a host's wish for compact title rows (the kinds that offer it take the
// text row's height and measure from the "x" glyph).
struct CompactTitleRows {
  bool on = false;
  static std::optional<std::uint64_t> style_hash(const CompactTitleRows& v) { return v.on ? 1U : 0U; }
  friend bool operator==(CompactTitleRows, CompactTitleRows) = default;
};

// The value of a lead toggle and how edits reach it.
struct TitleToggle {
  Bind<bool> bind{};
  std::optional<bool> reset_to{};
};

namespace lead {
struct None {};
// Flips on its glyph and on the title.
struct Disclosure {
  TitleToggle toggle{};
};
// A check box named "Enable"; only the box flips.
struct Gate {
  TitleToggle toggle{};
};
}  // namespace lead
using TitleLead = std::variant<lead::None, lead::Disclosure, lead::Gate>;
// Which lead a row has, as the part layout sees it.
enum class LeadKind : std::uint8_t { None = 0, Disclosure = 1, Gate = 2 };

// A trailing button that fires a key-map command.
struct HeaderCommand {
  std::shared_ptr<const tovrin_keymap::command::CommandRef> command{};
  std::string icon{};  // the stamp's icon name
};

// Where the parts step put the pieces the paint step draws.
struct TitleLayout {
  std::optional<gui::Rect> icon{};
  std::optional<gui::Rect> grip{};
  std::optional<gui::Rect> note{};
  std::optional<gui::Rect> detail{};
  gui::Rect title{};
};

// What the part layout reads: the content rectangle, the style's lengths, the row's pieces and the
// natural widths of its texts.
struct PlaceInput {
  gui::Rect rect{};
  bool rtl = false;
  float icon_size = 0.0F;
  float button = 0.0F;  // the control height
  float gap = 0.0F;
  LeadKind lead = LeadKind::None;
  std::size_t commands = 0;
  std::size_t actions = 0;
  bool grip = false;
  bool icon = false;
  float title = 0.0F;   // the title's width
  float note = 0.0F;    // the formatted note's width and the gap; 0 without a note
  float detail = 0.0F;  // the detail's width; 0 without one
  bool has_note = false;
  bool has_detail = false;
};

// Where the parts go: the lead cell, the buttons from the start (commands, then actions), the
// title part between them and the pieces inside it.
struct RowPlaces {
  std::optional<gui::Rect> lead{};
  absl::InlinedVector<gui::Rect, 6> buttons{};
  gui::Rect title_part{};
  TitleLayout layout{};
};
RowPlaces place(const PlaceInput& in);

struct TitleRowStyleKey {
  TitleKind kind = TitleKind::Label;
  std::optional<Tone> tone{};
  IconInk icon_ink = IconInk::Normal;
  friend bool operator==(const TitleRowStyleKey&, const TitleRowStyleKey&) = default;
};

struct TitleRowStyle final : StyleOf<TitleRowStyle> {
  TextLook title{};
  IconLook icon{};
  TextLook detail{};
  float button = 0.0F;      // the control height
  float row_height = 0.0F;  // the least height of the row
  float gap = 0.0F;         // between the row's pieces
  bool compact = false;
  StyleMetrics block{};  // all zero but the least height

  std::span<const TextLook> texts() const override { return {&title, 1}; }
  StyleMetrics metrics() const override { return block; }
};

struct TitleRowOutput {
  EditResponse<bool> response;
  std::optional<gui::Rect> menu_anchor{};
  std::optional<TitleAction> activated{};
};

// The icon names and the part keys of the row.
std::string_view action_icon(TitleAction a);
inline constexpr tovrin_behavior::part::PartKey LEAD_PART{"lead"};
inline constexpr tovrin_behavior::part::PartKey TITLE_PART{"title"};
inline constexpr tovrin_behavior::part::PartKey ACTION_PART{"action"};
inline constexpr tovrin_behavior::part::PartKey COMMAND_PART{"command"};

// Upper-cases by full case mapping in the root locale ("straße" → "STRASSE").
std::string upper_cased(std::string_view text);

class TitleRow : public Component<TitleRow> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_panels::sections::title_row::TitleRow",
                                   .role = gui::access::Role::Heading,
                                   .flags = Flags{}.with(Flag::DeclaresParts).with(Flag::OwnsPopups)};
  using Style = TitleRowStyle;
  using StyleKey = TitleRowStyleKey;
  using Value = bool;

  TitleRow() = default;
  explicit TitleRow(Label title) { common_mut().label = std::move(title); }

  TitleLead lead{lead::None{}};
  std::optional<Label> note{};
  std::optional<Label> detail{};
  std::optional<Label> lead_label{};
  absl::InlinedVector<TitleAction, 2> actions{};  // a dialog's close button stays off the heap
  std::vector<HeaderCommand> commands{};
  std::optional<IconSpec> icon{};
  std::size_t level = 0;
  bool fills_width = true;
  bool grip = false;
  bool gate_mixed = false;
  IconInk icon_ink = IconInk::Normal;
  std::optional<Tone> tone{};
  TitleKind kind = TitleKind::Label;

  // ---- Builders ----
  [[nodiscard]] TitleRow with_lead(TitleLead l) && { return set([&] { lead = std::move(l); }); }
  [[nodiscard]] TitleRow with_note(Label l) && { return set([&] { note = std::move(l); }); }
  [[nodiscard]] TitleRow with_detail(Label l) && { return set([&] { detail = std::move(l); }); }
  [[nodiscard]] TitleRow with_lead_label(Label l) && { return set([&] { lead_label = std::move(l); }); }
  [[nodiscard]] TitleRow with_actions(std::vector<TitleAction> a) && {
    return set([&] { actions.assign(a.begin(), a.end()); });
  }
  [[nodiscard]] TitleRow with_commands(std::vector<HeaderCommand> c) && {
    return set([&] { commands = std::move(c); });
  }
  [[nodiscard]] TitleRow with_icon(IconSpec i) && { return set([&] { icon = std::move(i); }); }
  [[nodiscard]] TitleRow with_level(std::size_t l) && { return set([&] { level = l; }); }
  [[nodiscard]] TitleRow with_fills_width(bool on) && { return set([&] { fills_width = on; }); }
  [[nodiscard]] TitleRow with_grip(bool on = true) && { return set([&] { grip = on; }); }
  [[nodiscard]] TitleRow with_gate_mixed(bool on = true) && { return set([&] { gate_mixed = on; }); }
  [[nodiscard]] TitleRow with_icon_ink(IconInk i) && { return set([&] { icon_ink = i; }); }
  [[nodiscard]] TitleRow with_tone(Tone t) && { return set([&] { tone = t; }); }
  [[nodiscard]] TitleRow with_kind(TitleKind k) && { return set([&] { kind = k; }); }

  const TitleToggle* toggle() const;
  bool has_lead() const { return toggle() != nullptr; }

  TitleRowOutput show(gui::Ui& ui) &&;

  // ---- Steps ----
  static Styled<TitleRowStyle> style(const TitleRowStyleKey& key, const StyleCx& cx);
  TitleRowStyleKey style_key() const { return {kind, tone, icon_ink}; }
  std::optional<BindMut<bool>> binding() const;
  std::optional<bool> reset_value() const;
  // The row paints its title itself.
  bool shows_label() const { return false; }
  // The row's own surface takes clicks, so its parts and a context request on it are sensed.
  tovrin_behavior::sense::Sense sense() const { return tovrin_behavior::sense::Sense::CLICK; }
  gui::Vec2 measure(MeasureCx<TitleRow>& m) const;
  void parts(PartsCx& p, Cx<TitleRow>& cx);
  void update(gui::Ui& ui, Cx<TitleRow>& cx);
  void paint(PaintUi& p, Cx<TitleRow>& cx);
  void access(Access& a, Cx<TitleRow>& cx) const;
  TitleRowOutput finish(Cx<TitleRow>&& cx) &&;

  // Filled by the parts and update steps of the pass.
  std::optional<TitleLayout> layout{};
  std::optional<gui::Rect> menu_anchor{};
  std::optional<TitleAction> activated{};

 private:
  template <class F>
  TitleRow&& set(F&& f) {
    f();
    return std::move(*this);
  }
};

}  // namespace tovrin_ui_panels::sections::title_row

TOVRIN_UI_COMPONENT(tovrin_ui_panels::sections::title_row::TitleRow);
