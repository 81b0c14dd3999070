#pragma once
// The closed face of a select: a field-like box with the current choice's caption, an optional lead
// icon, an optional painted preview of the value and a trailing chevron. A passive leaf: the select
// measures it per candidate caption and paints it at its "face" part. The select's own style and the
// borderless surface look live here too.

#include <gui/geometry.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include <tovrin_behavior/sense.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/style/cache.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"
#include "tovrin_ui_contract/runtime/theme/text_role.hpp"
#include "tovrin_ui_widgets/text/adorn.hpp"
#include "tovrin_ui_widgets/text/style.hpp"

namespace tovrin_ui_widgets::pickers::face {

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
namespace draw = tovrin_ui_contract::primitives::draw;
using IconSpec = tovrin_ui_contract::primitives::icon::IconSpec;
using Label = contract::props::Label;

using text::style::FieldStyle;
using text::adorn::Adornment;
using text::adorn::Adornments;

// The application value that draws every face's chevron as the plain triangle instead.
struct AlternativeChevron {
  bool on = false;
  // It changes how faces look, so it enters the environment's key.
  static std::optional<std::uint64_t> style_hash(const AlternativeChevron& v) { return v.on ? 1 : 0; }
};

// The environment's borderless-picker setting: unset, or a byte of which 2 means borderless.
struct PickerSetting {
  std::optional<std::uint8_t> byte{};
  static std::optional<std::uint64_t> style_hash(const PickerSetting& v) {
    return v.byte ? std::uint64_t{*v.byte} + 1 : 0;
  }
};
// The application flag that decides while the setting is unset.
struct BorderlessPickers {
  bool on = false;
  static std::optional<std::uint64_t> style_hash(const BorderlessPickers& v) { return v.on ? 1 : 0; }
};
// Whether faces in the environment are drawn borderless.
bool borderless_pickers(const tovrin_ui_contract::runtime::env::Env& env);

// What a content painter is told of the face it paints in.
struct ContentState {
  bool enabled = true;
  bool hovered = false;
  bool pressed = false;
};
// Paints the custom content in its rectangle; runs at most once.
using ContentFn = std::move_only_function<void(const draw::Draw&, gui::Rect, ContentState)>;

struct SelectFaceStyleKey {
  std::uint8_t shows_caption = 1;
  std::uint8_t borderless = 0;
  std::uint8_t tight = 0;
  friend bool operator==(SelectFaceStyleKey, SelectFaceStyleKey) = default;
};

class SelectFaceStyle final : public look::StyleOf<SelectFaceStyle> {
 public:
  FieldStyle field{};
  std::array<look::TextLook, 3> looks{};  // caption, no-entry caption, content caption
  look::IconLook icon{};
  float content_size = 0.0F;
  float content_gap = 0.0F;
  look::StyleMetrics block{};

  // The content's width for an aspect; an aspect that is not a positive number counts as square.
  float content_aspect_width(float aspect) const {
    return aspect > 0.0F && aspect < 1e6F ? aspect * content_size : content_size;
  }
  const look::TextLook& caption() const { return looks[0]; }
  const look::TextLook& no_entry_caption() const { return looks[1]; }
  const look::TextLook& content_caption() const { return looks[2]; }
  std::span<const look::TextLook> texts() const override { return looks; }
  look::StyleMetrics metrics() const override { return block; }
};

class SelectFace : public contract::Component<SelectFace> {
 public:
  static constexpr contract::TypeFacts FACTS{.type_name = "tovrin_ui_widgets::pickers::face::SelectFace",
                                             .role = contract::role::NO_NODE};
  using Style = SelectFaceStyle;
  using StyleKey = SelectFaceStyleKey;

  // A face whose caption is `caption` (none: no caption).
  explicit SelectFace(std::optional<Label> caption) {
    if (caption) common_mut().label = std::move(*caption);
  }

  std::optional<Label> content_caption{};
  std::optional<IconSpec> lead{};
  float content_aspect = 1.0F;
  // Mutable: the paint step takes it, so it runs once.
  mutable std::optional<ContentFn> content{};
  bool no_entry = false;
  bool shows_caption = true;
  bool borderless = false;
  bool tight = false;

  // The content caption as one piece in the given role (1 writes upper case); none without
  // content or caption.
  std::optional<tovrin_ui_contract::primitives::text::TextRun> caption_run(
      tovrin_ui_contract::runtime::theme::TextRole role, const tovrin_ui_contract::runtime::env::Env& env) const;
  // The lead icon as the one leading piece, or none.
  Adornments leading_glyphs() const;

  SelectFaceStyleKey style_key() const {
    return {static_cast<std::uint8_t>(shows_caption), static_cast<std::uint8_t>(borderless),
            static_cast<std::uint8_t>(tight)};
  }
  static tovrin_ui_contract::style::cache::Styled<SelectFaceStyle> style(
      const SelectFaceStyleKey& key, const tovrin_ui_contract::style::cx::StyleCx& cx);
  tovrin_behavior::sense::Sense sense() const { return {}; }
  gui::Vec2 measure(contract::MeasureCx<SelectFace>& m) const;
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<SelectFace>& cx) const;
  gui::Response finish(contract::Cx<SelectFace>&& cx) && { return std::move(cx).response().toolkit; }
};

// ---- The select's own style ----

// The select's surface, its two inks and its least width, for a look variant: 0 the field well,
// 1 borderless on the panel colour, 2 borderless on the control colour.
class SelectStyle final : public look::StyleOf<SelectStyle> {
 public:
  look::SurfaceLook surface_look{};
  std::array<look::TextLook, 2> looks{};  // text, faint text
  tovrin_ui_contract::style::focus_ring::FocusRing ring{};
  float least_width = 0.0F;
  look::StyleMetrics block{};

  const look::SurfaceLook* surface() const override { return &surface_look; }
  const tovrin_ui_contract::style::focus_ring::FocusRing* focus() const override { return &ring; }
  std::span<const look::TextLook> texts() const override { return looks; }
  look::StyleMetrics metrics() const override { return block; }
};

SelectStyle select_style(std::uint8_t variant, const tovrin_ui_contract::style::cx::StyleCx& cx);

// The surface of a borderless select on `colour` (straight alpha): the colour at rest, the hover
// colour while hovered or pressed, outlined in the focus colour while focused unless disabled.
look::SurfaceLook borderless(const tovrin_ui_contract::style::cx::StyleCx& cx, tovrin_theme::color::Rgba colour);

}  // namespace tovrin_ui_widgets::pickers::face

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::pickers::face::SelectFace>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::pickers::face::SelectFace>;
