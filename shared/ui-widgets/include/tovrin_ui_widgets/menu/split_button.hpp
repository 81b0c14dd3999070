#pragma once
// The split push button: the main part runs the button's action, the trailing arrow (or, stacked,
// the band under the label) opens a menu of further choices in a popup. Generic over the value its
// menu entries carry; the pick comes back in the output of the frame it was made in.

#include <gui/ui.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/sense.hpp>

#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_widgets/buttons/content.hpp"

namespace tovrin_ui_widgets::menu::split_button {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using contract::BodyCx;

// What the popup shows: the caller's entries (the pick is an entry's index), or a menu body the
// caller draws itself.
template <class T>
using SplitMenu = std::variant<std::span<const Entry<T>>, std::move_only_function<void(gui::Ui&, BodyCx&)>>;

template <class T>
struct SplitOutput {
  Response response;
  std::optional<T> picked{};  // the value of the entry picked this frame
  float hover = 0.0F;         // the kept hover amount
  bool activated = false;     // the main part was activated this frame

  gui::Id id() const { return response.id(); }
  gui::Rect rect() const { return response.rect(); }
};

struct SplitButtonStyle final : StyleOf<SplitButtonStyle> {
  buttons::content::ContentLook content_look{};
  RuleLook divider{};
  StateColors fills{};
  StateColors inks{};
  StateColors borders{};
  TextLook text_look{};
  IconLook icon_look{};  // its size is the arrow slot's width
  SurfaceLook surface_look{};
  StyleMetrics block{};
  FocusRing focus_ring{};
  float divider_inset = 0.0F;
  gui::CornerRadius corners{};
  // Inline, the arrow strip holds its glyph with the divider's inset on the divider's side and
  // the label's own pad on the button's edge.
  float arrow_inner = 0.0F;
  float arrow_outer = 0.0F;

  float arrow_width() const { return icon_look.size; }
  float arrow_strip() const { return arrow_inner + icon_look.size + arrow_outer; }

  const SurfaceLook* surface() const override { return &surface_look; }
  const FocusRing* focus() const override { return &focus_ring; }
  std::span<const TextLook> texts() const override { return {&text_look, 1}; }
  StyleMetrics metrics() const override { return block; }
};

// One style per layout: every value type shares it.
struct SplitButtonStyleKey {
  bool stacked = false;
  friend bool operator==(SplitButtonStyleKey, SplitButtonStyleKey) = default;
  template <class H>
  friend H AbslHashValue(H h, SplitButtonStyleKey k) {
    return H::combine(std::move(h), k.stacked);
  }
};

// The name of a value type in the split button's type name; the library names the types it uses.
template <class T>
struct ValueName;
template <>
struct ValueName<bool> {
  static constexpr std::string_view NAME = "bool";
};

namespace detail {
inline constexpr std::string_view PREFIX = "tovrin_ui_widgets::menu::split_button::SplitButton<";

template <class T>
struct TypeName {
  static constexpr std::size_t SIZE = PREFIX.size() + ValueName<T>::NAME.size() + 1;
  static constexpr std::array<char, SIZE> make() {
    std::array<char, SIZE> out{};
    std::size_t i = 0;
    for (const char c : PREFIX) out[i++] = c;
    for (const char c : ValueName<T>::NAME) out[i++] = c;
    out[i] = '>';
    return out;
  }
  static constexpr std::array<char, SIZE> TEXT = make();
  static constexpr std::string_view VIEW{TEXT.data(), SIZE};
};

inline const tovrin_behavior::part::PartKey ARROW{"arrow"};

// Where the main part and the arrow part lie.
struct Split {
  gui::Rect main{};
  gui::Rect arrow{};
};
// The inline split: the arrow is the trailing strip of width `w`, or all of a narrower button.
Split inline_split(gui::Rect r, float w, bool rtl);
// The stacked arrow band: from the split height (the end of the icon row and the stacked gap,
// else the content top), clamped into the button, to its bottom.
gui::Rect stacked_band(gui::Rect r, gui::Rect content, const std::optional<gui::Rect>& icon_row, float gap);
// The stacked divider's ends at height `y` of the button `r` with corner radii `c`: `inset` from
// the edges and never outside the rounded outline, however far the corners reach down a tall
// button. None when no length is left.
std::optional<std::pair<float, float>> stacked_divider(gui::Rect r, gui::CornerRadius c, float y, float inset);

SplitButtonStyle style_of(const StyleCx& cx, bool stacked);
// The arrow glyph: the fully open chevron.
const IconSpec& arrow_glyph();

// The steps that do not read the value type.
struct Steps {
  std::optional<Label> arrow_label;
  std::optional<IconSpec> icon;
  bool stacked = false;

  gui::Vec2 measure(const MeasureBase& m, const SplitButtonStyle& s, std::string_view label) const;
  void parts(PartsCx& p, const SplitButtonStyle& s, const Env& env, std::string_view label) const;
  // Registers the popup and opens it on a move down while it is closed.
  void update(const RunCx& cx, gui::Id id) const;
  void paint(PaintUi& p, const SplitButtonStyle& s, const RunCx& cx, const Motion& motion, gui::Rect rect,
             gui::Rect content, const PartResult* arrow, std::string_view label) const;
  void access(Access& a, const Env& env, std::string_view label) const;
  // Whether the popup is among the component's popups of this pass.
  bool overlay_open(const contract::OverlayCx& o, gui::Id popup) const;
};

// Shows the popup with `content` as the menu's body; `content` answers a picked index or none.
// Answers the picked index and fills `close` with the popups the pass closed. The menu sits under
// `anchor`, else under the whole component.
std::optional<std::size_t> show_menu(const contract::OverlayCx& o, gui::Id owner, gui::Id popup, const Label& title,
                                     const std::function<std::optional<std::size_t>(gui::Ui&, BodyCx&)>& content,
                                     bool custom, std::vector<gui::Id>& close,
                                     std::optional<gui::Rect> anchor = std::nullopt);
// One entry of an entries menu; answers whether it was picked.
bool show_entry(gui::Ui& ui, std::size_t at, const Label& label, const std::optional<IconSpec>& icon, bool enabled,
                bool item, bool divider);
}  // namespace detail

template <class T>
class SplitButton : public Component<SplitButton<T>> {
 public:
  static constexpr TypeFacts FACTS{.type_name = detail::TypeName<T>::VIEW,
                                   .role = gui::access::Role::Button,
                                   .flags = Flags{}.with(Flag::Overlay).with(Flag::OwnsPopups)};
  using Style = SplitButtonStyle;
  using StyleKey = SplitButtonStyleKey;

  SplitButton(Label label, SplitMenu<T> menu) : menu_(std::move(menu)) {
    this->common_mut().label = std::move(label);
  }

  // ---- Builders ----
  [[nodiscard]] SplitButton arrow_label(Label l) && { return set([&] { steps_.arrow_label = std::move(l); }); }
  [[nodiscard]] SplitButton icon(IconSpec i) && { return set([&] { steps_.icon = std::move(i); }); }
  [[nodiscard]] SplitButton stacked(bool on) && { return set([&] { steps_.stacked = on; }); }

  bool stacked() const { return steps_.stacked; }
  const std::optional<T>& picked() const { return picked_; }

  // ---- Steps ----
  SplitButtonStyleKey style_key() const { return {steps_.stacked}; }
  static Styled<SplitButtonStyle> style(const SplitButtonStyleKey& key, const StyleCx& cx) {
    return {detail::style_of(cx, key.stacked), false};
  }
  tovrin_behavior::sense::Sense sense() const {
    using tovrin_behavior::sense::Sense;
    return Sense::FOCUS | Sense::CLICK;
  }
  // Enter and Space activate the focused part, as they do a push button.
  KeyFacts keys() const {
    KeyFacts k;
    k.enter_activates = true;
    k.space_activates = true;
    return k;
  }
  gui::Vec2 measure(MeasureCx<SplitButton>& m) const { return steps_.measure(m, m.style(), m.label()); }
  void parts(PartsCx& p, Cx<SplitButton>& cx) const {
    steps_.parts(p, cx.style(), cx.env(), cx.label());
    // A disabled button opens no menu.
    if (p.enabled()) cx.declare_popup({tovrin_behavior::part::PartRef{detail::ARROW, std::nullopt}, "menu", 0, false, false});
  }
  void update(gui::Ui& /*ui*/, Cx<SplitButton>& cx) const {
    // A disabled button opens nothing and reports no main activation.
    if (!cx.enabled()) {
      cx.activate(Activation{});
      return;
    }
    steps_.update(cx, cx.id());
  }
  std::vector<gui::Id> overlay(const contract::OverlayCx& o, Cx<SplitButton>& cx) {
    std::vector<gui::Id> close;
    const gui::Id popup = contract::steps::update::popup_id(cx.id(), "menu", 0);
    if (!steps_.overlay_open(o, popup)) return close;
    // The run took the common props: the menu is titled with the label the run resolved.
    const Label title = Label::shared(std::make_shared<const std::string>(cx.label()));
    std::optional<std::size_t> index;
    if (auto* entries = std::get_if<0>(&menu_)) {
      const std::span<const Entry<T>> list = *entries;
      index = detail::show_menu(
          o, cx.id(), popup, title,
          [&](gui::Ui& body, BodyCx&) -> std::optional<std::size_t> {
            std::optional<std::size_t> picked;
            for (std::size_t i = 0; i < list.size(); ++i) {
              const auto& e = list[i];
              const bool item = e.kind == Entry<T>::Kind::Item && e.item;
              const Label label = item ? e.item->label : e.text ? Label::shared(e.text) : Label{};
              if (detail::show_entry(body, i, label, std::nullopt, !item || e.item->enabled, item, !item && !e.text)) {
                picked = i;
              }
            }
            return picked;
          },
          false, close);
    } else {
      auto& draw = std::get<1>(menu_);
      (void)detail::show_menu(
          o, cx.id(), popup, title,
          [&](gui::Ui& body, BodyCx& b) -> std::optional<std::size_t> {
            if (draw) draw(body, b);
            return std::nullopt;
          },
          true, close);
    }
    if (auto* entries = std::get_if<0>(&menu_); entries != nullptr && index && *index < entries->size()) {
      const auto& e = (*entries)[*index];
      if (e.kind == Entry<T>::Kind::Item && e.item) {
        picked_ = e.item->value;
        contract::overlay::popups::PopupHandle{popup}.close_in(*o.ctx, cx.id());
      }
    }
    return close;
  }
  void paint(PaintUi& p, Cx<SplitButton>& cx) const {
    steps_.paint(p, cx.style(), cx, cx.motion(), cx.rect(), cx.content_rect(),
                 cx.part(tovrin_behavior::part::PartRef{detail::ARROW, std::nullopt}), cx.label());
  }
  void access(Access& a, Cx<SplitButton>& cx) const { steps_.access(a, cx.env(), cx.label()); }
  SplitOutput<T> finish(Cx<SplitButton>&& cx) && {
    const bool arrow = cx.part_activated(detail::ARROW) != PartActivation::None;
    const bool activated = cx.activation().kind != Activation::Kind::None && !arrow;
    const float hover = cx.motion().hover;
    return SplitOutput<T>{std::move(cx).response(), std::move(picked_), hover, activated};
  }

 private:
  template <class F>
  SplitButton&& set(F&& f) {
    f();
    return std::move(*this);
  }

  SplitMenu<T> menu_;
  detail::Steps steps_{};
  std::optional<T> picked_{};
};

}  // namespace tovrin_ui_widgets::menu::split_button

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::menu::split_button::SplitButton<bool>);
