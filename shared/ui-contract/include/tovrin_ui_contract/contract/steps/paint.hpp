#pragma once
// The paint phase of a run: surface, state layers, the component's own paint, its focus ring, its
// content and its paint-over, with the veil that covers a disabled component whose type asks for
// one. `PaintUi` is what the component's paint hooks are handed; its calls that run another
// component live are in contract/steps/paint_children.hpp, and `stamp`, which paints one at a
// part, in contract/steps/stamp.hpp.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <string_view>

#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_contract::primitives::text {
struct TextRun;
struct TextLayout;
}  // namespace tovrin_ui_contract::primitives::text

namespace tovrin_ui_contract::contract::steps::paint {

using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;

// An application value: the layer whose shapes an enclosing component veils itself, so a child
// painted on it adds no veil of its own.
struct UnderVeil {
  gui::LayerId layer{};
  friend bool operator==(const UnderVeil&, const UnderVeil&) = default;
};

// The index the next shape of the ui's layer gets in this pass (0 when the layer holds none yet).
std::size_t next_shape(const gui::Ui& ui);

// Opens a veil group: the token is stored in the core and answered.
FadeToken fade(gui::Ui& ui, const runtime::env::Env& env, CxCore& core);
// Closes the group: one veil over what the component painted, replacing one painted before.
void unfade(gui::Ui& ui, CxCore& core, const FadeToken& token);
// The style's surface for the component's rectangle.
void paint_surface(gui::Ui& ui, const runtime::env::Env& env, CxCore& core, const style::look::StyleView& style);
// A filled rectangle per layer part whose state colour is not transparent.
void paint_part_layers(gui::Ui& ui, const runtime::env::Env& env, CxCore& core);
// The focus ring of the focused part, else of the component; `decls` holds the parts' hit shapes.
void paint_focus_ring(gui::Ui& ui, const runtime::env::Env& env, CxCore& core, const style::look::StyleView& style,
                      std::span<const tovrin_ui_contract::runtime::sensing::PartDecl> decls);

// Tells the focus runtime where the focused part of a focused component lies, for the host's ring.
void note_focused_part(CxCore& core);

// The veil's colour from the surface fill: each channel halved, alpha included.
gui::Color32 veil_color(gui::Color32 fill);

// What a component's `paint` and `paint_over` hooks are handed.
class PaintUi {
 public:
  PaintUi(gui::Ui& ui, const runtime::env::Env& env, CxCore& core, const style::look::StyleView* style,
          std::span<const PartRef> selectable, primitives::draw::Ink ink = primitives::draw::Ink::Normal);

  gui::Ui& ui() const { return *ui_; }
  const runtime::env::Env& env() const { return *env_; }
  gui::Id id() const { return id_; }
  gui::Rect rect() const { return rect_; }
  const std::optional<PartRef>& focused_part() const { return focused_part_; }
  bool focus_visible() const { return focus_visible_; }
  const FadeToken& fade() const { return fade_; }
  // The style's first two text looks, borrowed from it for the paint.
  std::span<const style::look::TextLook> text_looks() const { return texts_; }
  bool invalid() const { return invalid_; }
  bool warn() const { return warn_; }
  bool enabled() const { return enabled_; }
  bool further() const { return further_; }
  primitives::draw::Ink ink() const { return ink_; }
  bool disabled_look() const { return disabled_look_; }

  // The theme's tokens: a run never starts without a theme, so every paint hook has them.
  const runtime::theme::tokens::UiTokens& tokens() const;
  // The drawing kit on this component's painter and tokens. Its text notes are this paint view's.
  // It reads as the ui's layout does (`Reading::Layout`), as the component is mirrored
  // (`Mirrored`), or left to right for what never mirrors (key names, pictures) or places its text
  // for either direction itself (`LeftToRight`).
  enum class Reading : std::uint8_t { Layout, Mirrored, LeftToRight };
  primitives::draw::Draw draw(primitives::draw::Ink ink = primitives::draw::Ink::Normal,
                              primitives::draw::DataMode data = {}, Reading reading = Reading::Layout);

  // The environment a child painted inside this component gets: under a veil of this component,
  // it names this component's layer so the child adds no veil of its own.
  runtime::env::Env child_env() const;

  // Paints the text; selectable when the part was declared as selectable text (an item must match).
  void selectable_text(const PartRef& part, const primitives::text::TextRun& run, gui::Rect rect);
  void selectable_text(PartKey part, const primitives::text::TextRun& run, gui::Rect rect) {
    selectable_text(PartRef{part, std::nullopt}, run, rect);
  }
  bool is_selectable(const PartRef& part) const;
  // A leaf run live inside this component, with all its steps, input included: in a child area of
  // this component's ui, under this component's id with `key` (as `MeasureCx::child` keys it), in
  // the child environment. Nothing it records in layout memory reaches an enclosing measure.
  template <class C>
  auto child_with(std::uint64_t key, gui::Rect rect, C child);
  // The same in an area of the caller's making, whose components report where that area does.
  template <class C>
  auto child_in(gui::Ui& area, std::uint64_t key, gui::Rect rect, C child);
  // The same in this component's rectangle.
  template <class C>
  auto child(std::uint64_t key, C child);
  // A component that paints a layout cut to fit hands it here: the first cut layout's whole text
  // becomes the component's tooltip while it is hovered and its props hold no tooltip.
  void note_elided(const primitives::text::TextLayout& layout);
  // The same with a text of the component's own making, replacing one noted before.
  void note_elided_text(std::shared_ptr<const std::string> text);

 private:
  friend struct internal::CoreAccess;
  gui::Ui& child_area();

  gui::Ui* ui_;
  const runtime::env::Env* env_;
  CxCore* core_;
  std::span<const PartRef> selectable_;
  gui::Id id_{};
  gui::Rect rect_{};
  std::optional<PartRef> focused_part_{};
  bool focus_visible_ = false;
  FadeToken fade_{};
  std::span<const style::look::TextLook> texts_{};
  bool invalid_ = false;
  bool warn_ = false;
  bool enabled_ = true;
  bool further_ = false;
  primitives::draw::Ink ink_ = primitives::draw::Ink::Normal;
  bool disabled_look_ = false;
  std::optional<gui::Ui> child_ui_{};
  primitives::draw::SharedNotes notes_{};
};

// A component stamped at one of the host's parts: its style, surface and paint steps only, on a
// blank core at the part's rectangle in the part's pointer state, under the host's id with
// ("face", the part); it reports to assistive technology as a sub-node of the host for the part.
// Nothing is painted for a part this pass did not declare. `stamp_with` paints in the given ink
// instead of the host's. Defined in contract/steps/stamp.hpp, which a component's source includes.
template <class C>
void stamp(PaintUi& host, const PartRef& part, C component);
template <class C>
void stamp_with(PaintUi& host, const PartRef& part, C component, primitives::draw::Ink ink);

}  // namespace tovrin_ui_contract::contract::steps::paint
