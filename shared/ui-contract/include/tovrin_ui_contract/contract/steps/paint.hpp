#pragma once
// The paint phase of a run: surface, state layers, the component's own paint, its focus ring, its
// content and its paint-over, with the veil that covers a disabled component whose type asks for
// one. `PaintUi` is what the component's paint hooks are handed.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_contract::primitives::text {
struct TextRun;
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
                      std::span<const primitives::sensing::PartDecl> decls);

// The veil's colour from the surface fill: each channel halved, alpha included.
gui::Color32 veil_color(gui::Color32 fill);

// What a component's `paint` and `paint_over` hooks are handed.
class PaintUi {
 public:
  PaintUi(gui::Ui& ui, const runtime::env::Env& env, CxCore& core, const style::look::StyleView* style,
          std::span<const PartRef> selectable);

  gui::Ui& ui() const { return *ui_; }
  const runtime::env::Env& env() const { return *env_; }
  CxCore& core() const { return *core_; }
  gui::Id id() const { return id_; }
  gui::Rect rect() const { return rect_; }
  const std::optional<PartRef>& focused_part() const { return focused_part_; }
  bool focus_visible() const { return focus_visible_; }
  const FadeToken& fade() const { return fade_; }
  const std::array<std::optional<style::look::TextLook>, 2>& text_looks() const { return texts_; }
  bool invalid() const { return invalid_; }
  bool warn() const { return warn_; }
  bool enabled() const { return enabled_; }
  bool further() const { return further_; }
  std::uint8_t ink() const { return ink_; }
  bool disabled_look() const { return disabled_look_; }

  // The environment a child painted inside this component gets: under a veil of this component,
  // it names this component's layer so the child adds no veil of its own.
  runtime::env::Env child_env() const;

  // Paints the text; selectable when the part was declared as selectable text (an item must match).
  void selectable_text(const PartRef& part, const primitives::text::TextRun& run, gui::Rect rect);
  void selectable_text(PartKey part, const primitives::text::TextRun& run, gui::Rect rect) {
    selectable_text(PartRef{part, std::nullopt}, run, rect);
  }
  bool is_selectable(const PartRef& part) const;

 private:
  gui::Ui* ui_;
  const runtime::env::Env* env_;
  CxCore* core_;
  std::span<const PartRef> selectable_;
  gui::Id id_{};
  gui::Rect rect_{};
  std::optional<PartRef> focused_part_{};
  bool focus_visible_ = false;
  FadeToken fade_{};
  std::array<std::optional<style::look::TextLook>, 2> texts_{};
  bool invalid_ = false;
  bool warn_ = false;
  bool enabled_ = true;
  bool further_ = false;
  std::uint8_t ink_ = 0;
  bool disabled_look_ = false;
};

}  // namespace tovrin_ui_contract::contract::steps::paint
