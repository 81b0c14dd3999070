#pragma once
// The push button: its content (text, icons, a detail line, a shortcut hint, a busy spinner) that reports
// each activation with its click count and modifiers.

#include <tovrin_ui_contract/widget.hpp>
#include <gui/ui.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <absl/hash/hash.h>

#include <tovrin_behavior/sense.hpp>
#include <tovrin_keymap/command.hpp>

#include "tovrin_ui_widgets/buttons/content.hpp"
#include "tovrin_ui_widgets/display/picture.hpp"
#include "tovrin_ui_widgets/display/aspect.hpp"

namespace tovrin_ui_widgets::buttons::button {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using tovrin_keymap::command::CommandRef;

enum class PopupKind : std::uint8_t { Menu = 0, ListBox = 1, Tree = 2, Grid = 3, Dialog = 4 };

// A minimum-width class; only `RailWidths` carries a count.
struct ButtonWidth {
  enum Tag : std::uint8_t {
    PopupMin = 0,
    DialogLeast = 1,
    DialogButton = 2,
    DialogSideButton = 3,
    RailWidths = 4,
    DialogWrap = 5,
    FiveRails = 6,
    DockColumn = 7,
  };
  Tag tag = PopupMin;
  std::uint8_t count = 0;  // RailWidths only

  static ButtonWidth rails(std::uint8_t n) { return {RailWidths, n}; }
  friend bool operator==(ButtonWidth a, ButtonWidth b) {
    return a.tag == b.tag && (a.tag != RailWidths || a.count == b.count);
  }
  // The class's least width in the tokens; the rail count only for `RailWidths`.
  float least(const tovrin_theme::tokens::Tokens& tokens) const;
};

using Tint = std::array<std::uint8_t, 4>;  // sRGB red, green, blue, alpha; straight alpha

struct ButtonStyleKey {
  std::optional<Tint> tint{};
  std::optional<ButtonWidth> width{};
  bool stacked = false;

  friend bool operator==(const ButtonStyleKey&, const ButtonStyleKey&) = default;
  // Field by field: presence then bytes of the tint, presence then tag (and count) of the width, stacked.
  template <class H>
  friend H AbslHashValue(H h, const ButtonStyleKey& k) {
    h = H::combine(std::move(h), k.tint.has_value());
    if (k.tint) h = H::combine(std::move(h), (*k.tint)[0], (*k.tint)[1], (*k.tint)[2], (*k.tint)[3]);
    h = H::combine(std::move(h), k.width.has_value());
    if (k.width) {
      h = H::combine(std::move(h), static_cast<std::uint8_t>(k.width->tag));
      if (k.width->tag == ButtonWidth::RailWidths) h = H::combine(std::move(h), k.width->count);
    }
    return H::combine(std::move(h), k.stacked);
  }
};

struct ButtonStyle final : StyleOf<ButtonStyle> {
  content::ContentLook content{};
  StateColors layer{};  // the hover and press overlay over a tint
  TextLook text{};
  IconLook icon{};
  SurfaceLook surface_look{};
  StyleMetrics block{};
  FocusRing focus_look{};

  // The style of a context's variant and size, before the key's changes.
  static ButtonStyle of(const StyleCx& cx);

  const SurfaceLook* surface() const override { return &surface_look; }
  const FocusRing* focus() const override { return &focus_look; }
  std::span<const TextLook> texts() const override { return {&text, 1}; }
  StyleMetrics metrics() const override { return block; }
};

struct ButtonResponse {
  Response response;
  std::uint32_t clicks = 0;     // 0 without an activation (always while busy), else its click count
  std::uint32_t modifiers = 0;  // the activation's modifier keys: 1 command, 2 control, 4 alt, 8 shift
  float hover = 0.0F;           // the kept hover amount
  bool pressing = false;        // a press on the button is under way

  gui::Id id() const { return response.id(); }
  gui::Rect rect() const { return response.rect(); }
};

class Button : public Component<Button> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::buttons::button::Button",
                                   .role = gui::access::Role::Button,
                                   .flags = Flags{}.with(Flag::Shortcut)};
  using Style = ButtonStyle;
  using StyleKey = ButtonStyleKey;

  Button() = default;
  explicit Button(Label label) { common_mut().label = std::move(label); }

  // ---- Builders ----
  [[nodiscard]] Button text(Label t) && { return set([&] { text_ = std::move(t); }); }
  [[nodiscard]] Button reserve(Label t) && { return set([&] { reserve_ = std::move(t); }); }
  [[nodiscard]] Button detail(Label t) && { return set([&] { detail_ = std::move(t); }); }
  [[nodiscard]] Button icon(IconSpec i) && { return set([&] { icon_ = std::move(i); }); }
  [[nodiscard]] Button trailing_icon(IconSpec i) && { return set([&] { trailing_icon_ = std::move(i); }); }
  [[nodiscard]] Button width(ButtonWidth w) && { return set([&] { width_ = w; }); }
  [[nodiscard]] Button busy(bool on) && { return set([&] { busy_ = on; }); }
  [[nodiscard]] Button tint(Tint t) && { return set([&] { tint_ = t; }); }
  [[nodiscard]] Button show_shortcut(bool on = true) && {
    show_shortcut_ = on;
    return static_cast<contract::props::Props<Button>&&>(*this).show_shortcut(on);
  }
  [[nodiscard]] Button stacked(bool on) && { return set([&] { stacked_ = on; }); }
  [[nodiscard]] Button align(Align a) && { return set([&] { align_ = a; }); }
  [[nodiscard]] Button expanded(bool on) && { return set([&] { expanded_ = on; }); }
  [[nodiscard]] Button popup(PopupKind k) && { return set([&] { popup_ = k; }); }
  // The letter that activates the button from the keyboard, told to assistive technology; whoever
  // sets it claims the key.
  [[nodiscard]] Button access_letter(char32_t c) && { return set([&] { access_letter_ = c; }); }
  // Picture content in the leading slot, as wide as the slot is high times the aspect.
  [[nodiscard]] Button picture(tovrin_ui_widgets::display::aspect::ThumbAspect aspect,
                               tovrin_ui_widgets::display::picture::Picture p) && {
    picture_.emplace(aspect, std::move(p));
    return std::move(*this);
  }

  // ---- What it holds ----
  const std::optional<Label>& text() const { return text_; }
  bool busy() const { return busy_; }
  bool stacked() const { return stacked_; }
  Align align() const { return align_; }

  // ---- Steps ----
  ButtonStyleKey style_key() const { return {tint_, width_, stacked_}; }
  static Styled<ButtonStyle> style(const ButtonStyleKey& key, const StyleCx& cx);
  tovrin_behavior::sense::Sense sense() const;
  // A busy button reports the busy state.
  std::uint32_t state_bits() const { return busy_ ? tovrin_theme::stateful::Flags::BUSY : 0U; }
  // Enter and Space activate the focused button.
  KeyFacts keys() const {
    KeyFacts k;
    k.activation_keys = 3;
    return k;
  }
  gui::Vec2 measure(MeasureCx<Button>& m) const;
  void parts(PartsCx& p, Cx<Button>& cx) const;
  void update(gui::Ui& ui, Cx<Button>& cx) const;
  void paint(PaintUi& p, Cx<Button>& cx);
  void access(Access& a, Cx<Button>& cx) const;
  ButtonResponse finish(Cx<Button>&& cx) &&;

  // The content the steps describe, with `label` as its text and the hint given.
  content::ContentSpec content_spec(std::string_view label, std::optional<std::string_view> hint, std::string_view detail,
                           const ButtonStyle& style) const;

 private:
  template <class F>
  Button&& set(F&& f) {
    f();
    return std::move(*this);
  }

  std::optional<Label> text_{};
  std::optional<Label> reserve_{};
  std::optional<Label> detail_{};
  std::optional<IconSpec> icon_{};
  std::optional<IconSpec> trailing_icon_{};
  std::optional<ButtonWidth> width_{};
  bool busy_ = false;
  std::optional<Tint> tint_{};
  bool show_shortcut_ = false;
  bool stacked_ = false;
  Align align_ = Align::Centre;
  std::optional<bool> expanded_{};
  std::optional<PopupKind> popup_{};
  std::optional<char32_t> access_letter_{};
  std::optional<std::pair<tovrin_ui_widgets::display::aspect::ThumbAspect, tovrin_ui_widgets::display::picture::Picture>>
      picture_{};
};

// The tint as the swatch paints it: premultiplied, through the data colour mode.
gui::Color32 swatch_color(const tovrin_theme::tokens::Tokens& tokens, Tint tint, DataMode mode);

}  // namespace tovrin_ui_widgets::buttons::button

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::buttons::button::Button);
