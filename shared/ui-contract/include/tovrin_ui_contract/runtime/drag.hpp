#pragma once
// Drag and drop: one drag session per UI context carrying a typed payload; drop targets register
// in every pass of every viewport, each viewport's end of pass picks one winner and the winner
// takes the drop once when the drag's button is released. Files dragged in from the operating
// system ride the same sessions and targets. UI thread only.

#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/press.hpp>

#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/files.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::theme::tokens {
struct UiTokens;
}  // namespace tovrin_ui_contract::runtime::theme::tokens

namespace tovrin_ui_contract::runtime::drag {

using Point = tovrin_behavior::geom::Pos2;
using Rect = tovrin_behavior::geom::Rect;
using Tokens = std::shared_ptr<const tovrin_ui_contract::runtime::theme::tokens::UiTokens>;
using tovrin_behavior::press::PointerButton;

// A payload never leaves the process: its exact type is its identity.
struct Payload {
  std::shared_ptr<const void> value{};
  std::type_index type = typeid(void);

  template <class T>
  static Payload of(std::shared_ptr<const T> v) {
    return {std::move(v), typeid(T)};
  }
  template <class T>
  std::shared_ptr<const T> as() const {
    if (type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<const T>(value);
  }
};

// An outlined card of a size centred on the pointer, with an optional label at its top-left.
struct PreviewCard {
  std::optional<env::label::Label> label{};
  gui::Vec2 size{};
  friend bool operator==(const PreviewCard&, const PreviewCard&) = default;
};
// Nothing at the pointer.
struct PreviewNothing {
  friend bool operator==(const PreviewNothing&, const PreviewNothing&) = default;
};
// The label on a small surface below and right of the pointer.
struct PreviewChip {
  env::label::Label label{};
  friend bool operator==(const PreviewChip&, const PreviewChip&) = default;
};
// Nothing at the pointer; the label is written inside a region drop mark.
struct PreviewInRegion {
  env::label::Label label{};
  friend bool operator==(const PreviewInRegion&, const PreviewInRegion&) = default;
};

// What the ghost shows. The empty form (files from the operating system) shows nothing.
struct DragPreview {
  using Card = PreviewCard;
  using Nothing = PreviewNothing;
  using Chip = PreviewChip;
  using InRegion = PreviewInRegion;
  std::variant<std::monostate, Card, Nothing, Chip, InRegion> form{};
  friend bool operator==(const DragPreview&, const DragPreview&) = default;
};

enum class DropOperation : std::uint8_t { Move = 0, Copy = 1, Link = 2 };

struct MarkInto {
  Rect rect{};
  friend bool operator==(const MarkInto&, const MarkInto&) = default;
};
struct MarkLine {
  Point from{};
  Point to{};
  friend bool operator==(const MarkLine&, const MarkLine&) = default;
};
struct MarkRegion {
  Rect area{};
  std::optional<std::pair<Point, Point>> line{};
  friend bool operator==(const MarkRegion&, const MarkRegion&) = default;
};

// Where a drop would land, in points: into a rectangle, on a line between items, or a region
// with an optional insertion line.
struct DropMark {
  using Into = MarkInto;
  using Line = MarkLine;
  using Region = MarkRegion;
  std::variant<Into, Line, Region> kind{};

  // Every point through `f`; rectangles become the box of their mapped corners.
  template <class F>
  DropMark mapped(F&& f) const;
  friend bool operator==(const DropMark&, const DropMark&) = default;
};

// The box spanned by two points; a NaN coordinate loses to the other.
Rect box_of(Point a, Point b);

template <class F>
DropMark DropMark::mapped(F&& f) const {
  return std::visit(
      [&](const auto& k) -> DropMark {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Into>) {
          return {Into{box_of(f(k.rect.min), f(k.rect.max))}};
        } else if constexpr (std::is_same_v<K, Line>) {
          return {Line{f(k.from), f(k.to)}};
        } else {
          Region r{box_of(f(k.area.min), f(k.area.max)), std::nullopt};
          if (k.line) r.line = std::pair{f(k.line->first), f(k.line->second)};
          return {r};
        }
      },
      kind);
}

struct TargetReach {
  bool window = false;       // a whole-window target, below every specific one
  bool under_modal = false;  // stays eligible for file drops under a modal
  friend bool operator==(const TargetReach&, const TargetReach&) = default;
};

struct ShownMark {
  gui::ViewportId viewport{};
  Tokens tokens{};
  DropMark mark{};
};

using OsFile = toolkit::files::OsFile;
struct OsFiles {
  std::vector<OsFile> files{};
};

// The source id of every session of files from the operating system.
inline constexpr std::uint64_t OS_FILES_SOURCE = 0x01B6FC6EED2304FCULL;

struct Session {
  Payload payload{};
  std::vector<Payload> also{};
  DragPreview preview{};
  std::uint64_t source = 0;
  gui::ViewportId source_viewport{};
  std::optional<gui::ViewportId> moved_viewport{};
  std::optional<env::Env> env{};
  PointerButton button = PointerButton::Primary;
  std::optional<std::uint64_t> released_frame{};
  bool delivered = false;
  std::optional<ShownMark> shown{};
  // Files from the operating system.
  bool carries_os_files = false;
  std::optional<std::uint64_t> os_drop_frame{};
  std::optional<Point> os_pointer{};
  bool drop_pending = false;
  std::vector<OsFile> hover_files{};
};

struct Board {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::DragBoard;
  std::optional<Session> session{};
  std::optional<std::uint64_t> last_drop{};
};

struct TargetRecord {
  gui::LayerId layer{};
  gui::Id owner{};
  Tokens tokens{};
  std::optional<gui::Id> drawing_parent{};
  DropMark mark{};
  std::uint32_t ordinal = 0;
  TargetReach reach{};
  DropOperation operation = DropOperation::Move;
};

struct Targets {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::DragTargets;
  std::vector<TargetRecord> registrations{};
  std::optional<std::pair<gui::Id, std::uint32_t>> winner{};
  std::optional<Point> os_pointer{};
  bool winner_specific = false;
  bool winner_window = false;
};

// What the ghost painter needs of the running session.
struct Ghost {
  DragPreview preview{};
  std::optional<env::Env> env{};
  std::optional<ShownMark> shown{};
  bool moves_here = false;
};

// ---- Sources ----

// Opens a session unless one runs; a second start while one runs is dropped.
void start(const gui::Context& ctx, std::uint64_t source, const env::Env& source_env, Payload payload,
           std::vector<Payload> also, DragPreview preview);
// Why a session ends without a drop; each cancels the held press with its own reason.
enum class CancelBy : std::uint8_t {
  Escape,          // the key routing took Escape
  PressLost,       // the press was cancelled under the session (platform or toolkit)
  SourceCancelled  // the source gave the drag up
};
// Ends the session and cancels its press.
void cancel(const gui::Context& ctx, CancelBy reason);

// ---- Targets ----

void register_target(const gui::Context& ctx, gui::Id owner, gui::LayerId layer, const DropMark& mark,
                     DropOperation operation, Tokens tokens, bool window, bool under_modal);
std::uint32_t next_ordinal(const gui::Context& ctx, gui::Id owner);
bool winning(const gui::Context& ctx, gui::Id owner, std::uint32_t ordinal);
// True exactly once, for the winning target, when the drag's drop happens now.
bool take_drop(const gui::Context& ctx, gui::Id owner, std::uint32_t ordinal, DropOperation operation,
               std::type_index payload_type);
std::optional<Payload> active_of(const gui::Context& ctx, std::type_index type);
template <class T>
std::shared_ptr<const T> active(const gui::Context& ctx) {
  const auto p = active_of(ctx, typeid(T));
  return p ? p->as<T>() : nullptr;
}
std::optional<Point> session_pointer(const gui::Context& ctx);
DropOperation current_operation(const gui::Context& ctx, bool command_copies);
std::optional<gui::LayerId> moving_layer(const gui::Context& ctx);
bool moves_viewport(const gui::Context& ctx);
bool held_elsewhere(const gui::Context& ctx);

// ---- Queries ----

// Where the pointer of a drag that began in another viewport lies in this one.
std::optional<Point> cross_window_pointer(const gui::Context& ctx, gui::ViewportId viewport);
bool running(const gui::Context& ctx);
std::optional<gui::ViewportId> source_viewport(const gui::Context& ctx);
bool carries_os_files(const gui::Context& ctx);
std::optional<Ghost> ghost(const gui::Context& ctx);

// ---- Pass steps ----

// The end-of-pass step of every pass of every viewport: winner, release, linger, cursor.
void end_pass(const gui::Context& ctx);
// The begin-pass step for files hovered over or dropped on the current viewport.
void os_files(const gui::Context& ctx);
// The begin-pass hook's drag step: files from the operating system, and the cancel of a session
// whose source viewport saw its pointer presses cancelled.
void begin_step(const gui::Context& ctx);
// The system pointer inside the viewport's window when the host knows it, else `fallback`.
std::optional<Point> os_files_pointer(const gui::Context& ctx, gui::ViewportId viewport, std::optional<Point> fallback);

}  // namespace tovrin_ui_contract::runtime::drag
