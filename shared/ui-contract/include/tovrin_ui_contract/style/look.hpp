#pragma once
// What a component style describes and what the contract reads of any resolved style.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <tovrin_theme/stateful.hpp>

#include "tovrin_ui_contract/style/focus_ring.hpp"
#include "tovrin_ui_contract/style/surface_shapes.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/style/surface.hpp"
#include "tovrin_ui_contract/runtime/theme/text_role.hpp"

namespace tovrin_ui_contract::style::look {

using runtime::theme::color::StyleColor;
using style::surface_shapes::Corners;
using surface::SurfaceKind;
using tovrin_theme::stateful::Flags;
using tovrin_theme::stateful::Mix;
// Colours for rest, hover, pressed and disabled, with flag overrides and an optional on side.
using StateColors = tovrin_theme::stateful::Stateful<StyleColor>;
using StateFloats = tovrin_theme::stateful::Stateful<float>;

// A component style's surface: rings, fill, radius, and the surface kinds it paints per state.
struct SurfaceLook {
  std::optional<StateColors> ring{};
  std::optional<StateColors> inner_ring{};
  StateColors fill{};
  float ring_width = 0.0F;
  gui::CornerRadius radius{};
  std::optional<SurfaceKind> kind{};
  std::optional<SurfaceKind> pressed_kind{};  // while the state byte is 2
  std::optional<SurfaceKind> on_kind{};       // while SELECTED or CHECKED is set and MIXED is not
  Corners corners = Corners::All;
  bool plain_border = false;  // drops a line edge of the kind's surface; bevels stay

  friend bool operator==(const SurfaceLook&, const SurfaceLook&) = default;
};

using runtime::theme::TextRole;
inline constexpr TextRole ROLE_BODY = TextRole::Body;

struct TextLook {
  StateColors ink{};
  std::optional<StateColors> second{};
  TextRole role = TextRole::Caption;
  friend bool operator==(const TextLook&, const TextLook&) = default;
};

// An icon's look: its ink by state, an optional second ink (a two-tone glyph's), its size in points.
struct IconLook {
  StateColors ink{};
  std::optional<StateColors> second{};
  float size = 0.0F;
  friend bool operator==(const IconLook&, const IconLook&) = default;
};

// In record order; `further` are two lengths a style keeps for its own drawing (the tooltip's chip
// offset), `preferred_width` the record's last length.
struct StyleMetrics {
  std::optional<float> lead{};
  std::optional<float> least_width{};
  std::array<float, 4> pad{};  // left, right, top, bottom
  float min_width = 0.0F;
  float min_height = 0.0F;
  std::array<float, 2> further{};
  float preferred_width = 0.0F;
  friend bool operator==(const StyleMetrics&, const StyleMetrics&) = default;
};

// A resolved style seen by its type id; `get<S>()` hands back the concrete style, no RTTI.
struct AnyView {
  runtime::type_id::TypeId type{};
  const void* value = nullptr;

  template <class S>
  const S* get() const {
    return type == runtime::type_id::of<S>() ? static_cast<const S*>(value) : nullptr;
  }
};

// The interface of a resolved style that the contract reads without knowing its type.
class StyleView {
 public:
  virtual ~StyleView() = default;
  virtual const SurfaceLook* surface() const { return nullptr; }
  virtual const tovrin_ui_contract::style::focus_ring::FocusRing* focus() const { return nullptr; }
  virtual std::span<const TextLook> texts() const { return {}; }
  virtual StyleMetrics metrics() const { return {}; }
  virtual AnyView as_any() const = 0;

 protected:
  StyleView() = default;
  StyleView(const StyleView&) = default;
  StyleView& operator=(const StyleView&) = default;
};

// The base of a concrete style: `as_any` names the style's own type, so a style is only its looks.
//   struct BadgeStyle final : look::StyleOf<BadgeStyle> { ... };
template <class S>
class StyleOf : public StyleView {
 public:
  AnyView as_any() const final { return {runtime::type_id::of<S>(), static_cast<const S*>(this)}; }

 protected:
  StyleOf() = default;
  StyleOf(const StyleOf&) = default;
  StyleOf& operator=(const StyleOf&) = default;
};

}  // namespace tovrin_ui_contract::style::look
