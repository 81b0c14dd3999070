#pragma once
// The icon-only push button: one icon centred in a square target, a chevron under it when it opens a
// popup, and a dot while its bound command is checked. Its label is only its accessible name.

#include <gui/ui.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <tovrin_behavior/sense.hpp>

#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_widgets/buttons/button.hpp"

namespace tovrin_ui_widgets::buttons::icon_button {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using button::ButtonResponse;
using button::PopupKind;

// An application value: where the icon button sits, which picks its glyph size and resting ink.
// It styles; the numbers enter the style hash.
enum class GlyphLook : std::uint8_t { Plain = 0, Medium = 1, LargeMuted = 2, Faint = 3 };
struct IconContext {
  GlyphLook glyph = GlyphLook::Plain;
  static std::optional<std::uint64_t> style_hash(const IconContext& v) { return static_cast<std::uint64_t>(v.glyph); }
  friend bool operator==(IconContext, IconContext) = default;
};

struct IconButtonStyle final : StyleOf<IconButtonStyle> {
  SurfaceLook surface_look{};
  IconLook glyph{};
  FocusRing focus_look{};
  float dot_size = 0.0F;
  gui::Color32 dot_fill{};
  gui::Color32 dot_ring{};
  float chevron_box = 0.0F;
  gui::Color32 mark_ink{};
  StyleMetrics block{};

  const SurfaceLook* surface() const override { return &surface_look; }
  const FocusRing* focus() const override { return &focus_look; }
  StyleMetrics metrics() const override { return block; }
};

class IconButton : public Component<IconButton> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::buttons::icon_button::IconButton",
                                   .role = gui::access::Role::Button};
  using Style = IconButtonStyle;

  explicit IconButton(IconSpec icon) : icon_(std::move(icon)) {}

  // ---- Builders ----
  [[nodiscard]] IconButton icon(IconSpec i) && { return set([&] { icon_ = std::move(i); }); }
  [[nodiscard]] IconButton focusable(bool on) && { return set([&] { focusable_ = on; }); }
  [[nodiscard]] IconButton keeps_focus(bool on) && { return set([&] { keeps_focus_ = on; }); }
  [[nodiscard]] IconButton popup_chevron(bool on = true) && { return set([&] { popup_chevron_ = on; }); }
  [[nodiscard]] IconButton expanded(bool on) && { return set([&] { expanded_ = on; }); }
  [[nodiscard]] IconButton popup(PopupKind k) && { return set([&] { popup_ = k; }); }

  const IconSpec& icon() const { return icon_; }

  // ---- Steps ----
  static Styled<IconButtonStyle> style(const StyleCx& cx);
  tovrin_behavior::sense::Sense sense() const;
  // Enter and Space activate the focused button, as they do a push button.
  KeyFacts keys() const {
    KeyFacts k;
    k.enter_activates = true;
    k.space_activates = true;
    return k;
  }
  bool shows_label() const { return false; }
  gui::Vec2 measure(MeasureCx<IconButton>& m) const;
  void paint(PaintUi& p, Cx<IconButton>& cx) const;
  void access(Access& a) const;
  ButtonResponse finish(Cx<IconButton>&& cx) &&;

  // Where the chevron's three points and the dot go for an icon square `q` (the dot's centre and radius).
  struct Marks {
    std::array<gui::Pos2, 3> chevron{};
    gui::Pos2 dot{};
    float dot_radius = 0.0F;
  };
  static Marks marks(const IconButtonStyle& s, gui::Rect q, bool rtl);

 private:
  template <class F>
  IconButton&& set(F&& f) {
    f();
    return std::move(*this);
  }

  IconSpec icon_{};
  bool focusable_ = true;
  bool keeps_focus_ = false;
  bool popup_chevron_ = false;
  std::optional<bool> expanded_{};
  std::optional<PopupKind> popup_{};
};

}  // namespace tovrin_ui_widgets::buttons::icon_button

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::buttons::icon_button::IconButton);
