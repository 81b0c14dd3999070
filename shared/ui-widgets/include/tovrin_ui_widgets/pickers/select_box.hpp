#pragma once
// The closed box of a select: a field-like box with the current choice's caption, an optional lead
// icon, an optional painted preview of the value and a trailing chevron. A passive leaf: the select
// measures it per candidate caption and paints it at its "box" part. The select's own style and the
// borderless surface look live here too.

#include <gui/geometry.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <tovrin_behavior/sense.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/text/adorn.hpp"
#include "tovrin_ui_widgets/text/style.hpp"

namespace tovrin_ui_widgets::pickers::select_box {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
namespace draw = tovrin_ui_contract::primitives::draw;

using text::style::FieldStyle;
using text::adorn::Adornment;
using text::adorn::Adornments;

// The application value that draws every box's chevron as the plain triangle instead.
struct AlternativeChevron {
  bool on = false;
  // It changes how boxes look, so it enters the environment's key.
  static std::optional<std::uint64_t> style_hash(const AlternativeChevron& v) { return v.on ? 1 : 0; }
};

// The environment's borderless-picker setting: unset, borderless or not.
struct PickerSetting {
  std::optional<bool> borderless{};
  static std::optional<std::uint64_t> style_hash(const PickerSetting& v) {
    return v.borderless ? std::uint64_t{*v.borderless} + 1 : 0;
  }
};
// The application flag that decides while the setting is unset.
struct BorderlessPickers {
  bool on = false;
  static std::optional<std::uint64_t> style_hash(const BorderlessPickers& v) { return v.on ? 1 : 0; }
};
// Whether boxes in the environment are drawn borderless.
bool borderless_pickers(const Env& env);

// What a content painter is told of the box it paints in.
struct ContentState {
  bool enabled = true;
  bool hovered = false;
  bool pressed = false;
};
// Paints the custom content in its rectangle; runs at most once.
using ContentFn = std::move_only_function<void(const Draw&, gui::Rect, ContentState)>;

struct SelectBoxStyleKey {
  bool shows_caption = true;
  bool borderless = false;
  bool tight = false;
  friend bool operator==(SelectBoxStyleKey, SelectBoxStyleKey) = default;
};

class SelectBoxStyle final : public StyleOf<SelectBoxStyle> {
 public:
  FieldStyle field{};
  std::array<TextLook, 3> looks{};  // caption, no-entry caption, content caption
  IconLook icon{};
  float content_size = 0.0F;
  float content_gap = 0.0F;
  StyleMetrics block{};

  // The content's width for an aspect; an aspect that is not a positive number counts as square.
  float content_aspect_width(float aspect) const {
    return aspect > 0.0F && aspect < 1e6F ? aspect * content_size : content_size;
  }
  const TextLook& caption() const { return looks[0]; }
  const TextLook& no_entry_caption() const { return looks[1]; }
  const TextLook& content_caption() const { return looks[2]; }
  std::span<const TextLook> texts() const override { return looks; }
  StyleMetrics metrics() const override { return block; }
};

class SelectBox : public Component<SelectBox> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::pickers::select_box::SelectBox",
                                   .role = contract::role::NO_NODE};
  using Style = SelectBoxStyle;
  using StyleKey = SelectBoxStyleKey;

  // A box whose caption is `caption` (none: no caption).
  explicit SelectBox(std::optional<Label> caption) {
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
  // content or caption. The piece refers to the caption's text, a translation of it held in `keep`.
  std::optional<TextRun> caption_run(TextRole role, const Env& env, std::shared_ptr<const std::string>& keep) const;
  // The lead icon as the one leading piece, or none.
  Adornments leading_glyphs() const;

  SelectBoxStyleKey style_key() const {
    return {shows_caption, borderless, tight};
  }
  static Styled<SelectBoxStyle> style(const SelectBoxStyleKey& key, const StyleCx& cx);
  tovrin_behavior::sense::Sense sense() const { return {}; }
  gui::Vec2 measure(MeasureCx<SelectBox>& m) const;
  void paint(PaintUi& p, Cx<SelectBox>& cx) const;
  gui::Response finish(Cx<SelectBox>&& cx) && { return std::move(cx).response().toolkit; }
};

// ---- The select's own style ----

// The look of the select's closed box: the field well, or borderless on the panel or the control
// colour. The numbers are the style key's.
enum class SelectLook : std::uint8_t { Well = 0, OnPanel = 1, OnControl = 2 };

// The select's surface, its two inks and its least width, for a look.
class SelectStyle final : public StyleOf<SelectStyle> {
 public:
  SurfaceLook surface_look{};
  std::array<TextLook, 2> looks{};  // text, faint text
  FocusRing ring{};
  float least_width = 0.0F;
  StyleMetrics block{};

  const SurfaceLook* surface() const override { return &surface_look; }
  const FocusRing* focus() const override { return &ring; }
  std::span<const TextLook> texts() const override { return looks; }
  StyleMetrics metrics() const override { return block; }
};

SelectStyle select_style(SelectLook box, const StyleCx& cx);

// The surface of a borderless select on `colour` (straight alpha): the colour at rest, the hover
// colour while hovered or pressed, outlined in the focus colour while focused unless disabled.
SurfaceLook borderless(const StyleCx& cx, tovrin_theme::color::Rgba colour);

}  // namespace tovrin_ui_widgets::pickers::select_box

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::pickers::select_box::SelectBox);
