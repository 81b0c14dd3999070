#pragma once
// What a component sees of its run beyond its context: where it is placed, how it was activated,
// the variant it is shown in, its pointer states, its popups, and what its text and editor steps
// leave for it. The run driver's own records and seams are internal.

#include <gui/id.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/editor.hpp>
#include <tovrin_theme/state.hpp>
#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/runtime/focus/key_role.hpp"
#include "tovrin_ui_contract/runtime/layout_memory/room_kind.hpp"
#include "tovrin_ui_contract/contract/body/mount.hpp"
#include "tovrin_ui_contract/contract/facts.hpp"
#include "tovrin_ui_contract/contract/fill.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env
namespace tovrin_ui_contract::style::look {
class StyleView;
}  // namespace tovrin_ui_contract::style::look

namespace tovrin_ui_contract::contract {

class Erased;
class ErasedPass;
class ShapeHooks;
struct CxCore;
struct FocusCache;
struct StyleRequest;
namespace internal {
struct CoreAccess;
}  // namespace internal


// What a run drives: a leaf, a body (a container's) or a collection.
enum class Shape : std::uint8_t { Leaf, Body, Collection };

// The kind a component's wheel notch answers with its notch; `None` is what the run takes when the
// component senses no wheel.
enum class NotchKind : std::uint8_t { Notch = 0, None = 2 };

// Where a component goes: in its parent's flow, or at a given rectangle.
struct Placement {
  enum class Tag : std::uint32_t { InFlow = 0, At = 1 };
  Tag tag = Tag::InFlow;
  gui::Rect rect{};

  static constexpr Placement in_flow() { return {}; }
  static constexpr Placement at(gui::Rect r) { return {Tag::At, r}; }
  bool is_at() const { return tag == Tag::At; }
};

// A rectangle that contains nothing: unions with it give the other rectangle.
inline constexpr gui::Rect EMPTY_RECT{{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
                                      {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}};

// How a component was activated this pass.
struct Activation {
  enum class Kind : std::uint8_t { None, Click, Keyboard };
  Kind kind = Kind::None;
  std::uint32_t mods = 0;  // the modifier keys of a keyboard activation
};

// The style variant a component is shown in, with its provider facts: the provider's typed answer,
// else the default (unnamed, emphasis 2, tone 0).
struct Variants {
  tovrin_theme::variant::Variant variant = default_variant();
  bool from_provider = false;

  static tovrin_theme::variant::Variant default_variant() {
    using V = tovrin_theme::variant::Variant;
    return V{V::Look{static_cast<tovrin_theme::variant::Emphasis>(2), static_cast<tovrin_theme::variant::Tone>(0)}};
  }
};

// An application value of the environment that may answer a variant for a style-key type. An
// answer counts only when it names the asking key type.
struct VariantProvider {
  std::function<std::optional<std::pair<runtime::type_id::TypeId, tovrin_theme::variant::Variant>>(
      runtime::type_id::TypeId)>
      answer{};
};

using runtime::overlay::CloseReason;
// What a mount host calls where the component belongs: the ui, where it shows and an optional
// environment override.
using PassesFn = body::mount::BodyFn;

namespace run {

// The plain in-place host runs the passes at once, in the given ui; containers mount elsewhere.
using Inline = body::mount::Inline;
using Host = body::mount::Host;

// Boxed content drawn into a tooltip, taken by the report steps when the tooltip shows.
using TooltipContent = std::function<void(gui::Ui&)>;

// The room of one measure call: 0 at the offered width (or unbounded), 1 the least size, 2 at width
// a, 3 at size (a, b).
using runtime::layout_memory::RoomKind;
struct CallRoom {
  RoomKind kind = RoomKind::Ideal;
  float a = 0.0F;
  float b = 0.0F;
};

// What the run driver builds beside the room from the component's props and shape.
struct Look {
  float inset = 0.0F;              // the shape's own pad, on both sides of each axis
  props::Fill fill = props::Fill::None;
  std::array<bool, 2> flags{};     // the label flags of an inside-label record
};

}  // namespace run

// Where a veil group stands: its veil pending, covered by an enclosing veil, or no veil.
enum class VeilState : std::uint8_t { Pending = 0, Covered = 1, None = 2 };

// A veil group of the paint phase, from `fade` to `unfade`.
struct FadeToken {
  gui::LayerId layer{};
  std::size_t start = 0;
  gui::Color32 color{};
  VeilState state = VeilState::None;
  friend bool operator==(const FadeToken&, const FadeToken&) = default;
};

// The pointer states the framework's press rules decided for the component's response.
struct PointerStates {
  bool contains_pointer = false;
  bool hovered = false;
  bool clicked = false;
  bool drag_started = false;
  bool dragged = false;
  bool down_on = false;
  friend bool operator==(const PointerStates&, const PointerStates&) = default;
};

// What the state step found for the component this pass: its animated hover, press and on
// amounts and its mode (0 rest, 1 hovered, 2 pressed, 3 disabled).
struct Motion {
  float hover = 0.0F;
  float press = 0.0F;
  float on = 0.0F;
  tovrin_theme::stateful::State mode = tovrin_theme::stateful::State::Rest;
};

// A popup the component declared in its parts step; the update step writes `open`.
struct PopupDecl {
  std::optional<tovrin_behavior::part::PartRef> trigger{};  // none: the popup has no trigger part
  std::string name{};
  std::uint64_t at = 0;  // 0: none
  bool opens_on_press = false;
  bool open = false;
};

// What the overlay group hands a component whose type has overlays. Borrowed for the call.
struct OverlayCx {
  gui::Rect rect{};
  gui::Ui* ui = nullptr;
  const style::look::StyleView* style = nullptr;
  const runtime::env::Env* env = nullptr;
  const gui::Context* ctx = nullptr;
  // The component's popups of this pass, each with whether it is open now.
  std::span<const std::pair<gui::Id, bool>> open{};
  // The parts that trigger a popup, each with its result of this pass.
  std::span<const std::pair<tovrin_behavior::part::PartRef, tovrin_ui_contract::runtime::sensing::PartResult>> parts{};
  // From the component's layer to global coordinates; the identity when the layer has none.
  tovrin_ui_contract::runtime::sensing::LayerTransform transform{};
};

// The editor step's record: where the editor is, whether it holds focus, and this pass's inputs
// in the order the user produced them, each with its order key (position, source rank).
struct EditorRecord {
  using Ordered = std::pair<std::pair<std::uint64_t, std::uint8_t>, tovrin_behavior::editor::EditorInput>;
  gui::Rect rect{};
  gui::Id id{};
  runtime::focus::registration::KeptKeys mode = runtime::focus::registration::KeptKeys::None;
  bool focused = false;
  bool read_only = false;
  bool commit = false;
  std::vector<Ordered> inputs{};
};

// The text step's leavings for the rest of the pass: its recorded result, the job's message with
// its style byte, whether an anchored layer is wanted for the text, and two outcome flags that the
// component's finish reads (ORed over the pass).
struct TextResult {
  std::string_view part{};             // the text part's name
  std::optional<std::size_t> caret{};  // byte offset
  std::array<bool, 4> submit_mods{};   // primary, ctrl, alt, shift
  bool submitted = false;
  bool left_by_tab = false;
  bool tab = false;  // Tab was pressed in the text
  bool focus_lost = false;
  bool composing = false;
  std::optional<bool> tabbed_off{};  // Tab left the text: forward
  std::size_t completions = 0;
};
struct TextLeavings {
  std::optional<TextResult> result{};
  std::optional<std::pair<runtime::env::label::Message, std::uint8_t>> message{};
  bool anchored_layer = false;
  bool submitted = false;
  bool escaped = false;
};

}  // namespace tovrin_ui_contract::contract
