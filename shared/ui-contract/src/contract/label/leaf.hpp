#pragma once
// The label leaf: the contract's own component that draws a field's side label (text or glyph, an
// icon, a note, the field's mark area and the reset mark) and records what happened to it; the
// label step turns its flags into a reset of the field and hands its press to the field's label.

#include <gui/geometry.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_contract::contract::label::leaf {

using props::Glyph;
using props::Label;

struct LabelLeafStyleKey {
  bool after = false;  // the label follows its control, in the normal text colour
  bool link = false;
  friend bool operator==(LabelLeafStyleKey, LabelLeafStyleKey) = default;
};

class LabelStyle final : public style::look::StyleOf<LabelStyle> {
 public:
  style::look::TextLook text{};  // its fourth colour also strokes the reset ring
  style::look::TextLook note{};
  style::cx::ResetMarkLook reset_mark{};
  float icon_size = 0.0F;
  float glyph_gap = 0.0F;

  // Capitals: the caps role of the text runs.
  bool caps() const { return text.role == primitives::text::role::CAPTION_CAPS; }
  std::span<const style::look::TextLook> texts() const override { return {&text, 1}; }
  style::look::StyleMetrics metrics() const override { return {}; }
};

// What a leaf run leaves for the label step.
struct LeafOutput {
  Response response;
  bool pressed = false;
  bool double_pressed = false;
  bool reset_pressed = false;
  bool activated = false;
};

// The reset part over the reset slot, with its tooltip.
struct ResetPart {
  tovrin_ui_contract::runtime::sensing::PartDecl decl{};
  gui::Rect rect{};
  std::string tooltip{};
  std::string_view description = "the Reset command";
};

// How the leaf's contents sit in its rectangle, as measure found them.
struct LeafLayout {
  primitives::text::TextLayout text{};  // the text, or a text glyph
  std::optional<primitives::text::TextLayout> note{};
  bool note_below = false;
  float text_width = 0.0F;
  float text_height = 0.0F;
  gui::Vec2 size{};
  float baseline = 0.0F;
};

// The accessibility facts the leaf reports.
struct AccessFacts {
  gui::access::Role role = gui::access::Role::Unknown;
  std::optional<std::string> label{};
};

struct LabelLeaf : Component<LabelLeaf> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_contract::contract::label::leaf::LabelLeaf", .role = gui::access::Role::Label};
  using Style = LabelStyle;
  using StyleKey = LabelLeafStyleKey;
  static style::cache::Styled<LabelStyle> style(const LabelLeafStyleKey& key, const style::cx::StyleCx& cx);
  LabelLeafStyleKey style_key() const { return {after, link}; }

  Label text{};  // static or shared: the label text as the label step resolved it
  std::optional<Glyph> glyph{};
  std::optional<Label> note{};
  std::optional<std::string> reset_text{};
  // Shared with every leaf of the same text: the steady frame builds no new one.
  std::shared_ptr<const std::string> colon_text{};
  std::optional<std::string_view> spoken{};  // a view of `text`, which the leaf holds
  std::optional<props::IconSpec> icon{};
  float mark_width = 0.0F;
  float mark_height = 0.0F;
  float reset_width = 0.0F;
  // Written by measure, read by the placement decision and by paint.
  mutable float baseline = 0.0F;
  mutable float height = 0.0F;
  bool acts = false;
  bool has_reset = false;
  bool modified = false;
  bool after = false;
  bool link = false;
  bool offers_claim = false;
  bool show_text = true;
  bool double_pressed = false;
  bool reset_pressed = false;
  bool activated = false;

  // The shown text: the text with its separator when there is one.
  std::string_view shown_text() const;
  // Lays the leaf out for an available width (infinite: unbounded), wrapping an `After` label.
  // The inks colour the laid-out glyphs; measuring leaves them out.
  LeafLayout lay_out(const gui::Context& ctx, const LabelStyle& s, bool rtl, float available, bool wraps,
                     gui::Color32 ink = {}, gui::Color32 note_ink = {}) const;

  gui::Vec2 measure(MeasureCx<LabelLeaf>& m) const;
  // Presses and clicks unless the field takes the label's presses; drags too when the label scrubs.
  gui::Sense sense() const;
  std::optional<ResetPart> reset_part(const runtime::env::Env& env, gui::Rect rect, bool rtl) const;
  void update(gui::Ui& ui, Cx<LabelLeaf>& cx);
  AccessFacts access() const;
  // A glyph label (kind 2) shows the label itself.
  bool shows_label() const { return glyph.has_value(); }
  void paint(gui::Ui& ui, Cx<LabelLeaf>& cx) const;
  LeafOutput finish(Cx<LabelLeaf>&& cx) &&;

 private:
  bool pressed_ = false;
};

// The label text with its separator, or nothing: only column labels get one (see the source).
// Equal texts share one kept string.
std::shared_ptr<const std::string> colon(const runtime::env::Env& env, const Label& own, const props::SideLabel& side);

}  // namespace tovrin_ui_contract::contract::label::leaf

TOVRIN_UI_CONTRACT_RUN(extern, tovrin_ui_contract::contract::label::leaf::LabelLeaf);
