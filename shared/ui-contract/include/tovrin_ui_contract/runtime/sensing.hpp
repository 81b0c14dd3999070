#pragma once
// Part sensing. A root (a button, a list, a tab strip) declares every pass its own hit-testable parts
// and the members it hosts, each with their parts. The declarations of pass n are hit-tested by the
// pointer runtime in pass n + 1; sensing turns the pointer's activity of a pass into one outcome per
// root (hover, press, click, drag, cancel), a result per declared part and a state per member, and
// keeps every press consistent across passes. Per-viewport arenas in the pass state hold it all.
// Everything runs on the UI thread, inside a pass.

#include <gui/id.hpp>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include <tovrin_behavior/cursor.hpp>
#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/hit.hpp>
#include <tovrin_behavior/part.hpp>
#include <tovrin_behavior/press.hpp>
#include <tovrin_behavior/sense.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_theme/stateful.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/journal_shift.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::pointer {
struct PassPointer;
}  // namespace tovrin_ui_contract::runtime::pointer

namespace tovrin_ui_contract::runtime::sensing {

using Point = tovrin_behavior::geom::Pos2;
using Vec2 = tovrin_behavior::geom::Vec2;
using Rect = tovrin_behavior::geom::Rect;
using tovrin_behavior::cursor::Cursor;
using tovrin_behavior::hit::HitPriority;
using tovrin_behavior::hit::HitShape;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::press::PointerButton;
using tovrin_behavior::sense::Sense;
using tovrin_keymap::chord::Mods;
using tovrin_theme::stateful::Flags;

// The widget id of the root that owns an arena.
using ArenaId = gui::Id;

// ---- What the pointer runtime answers about one root ----

// One winning part under the pointer.
struct HoverPart {
  std::optional<PartRef> part{};
  std::uint64_t owner = 0;
  Sense sense{};
  bool local = false;  // sensed on the root's sensing layer
  friend bool operator==(const HoverPart&, const HoverPart&) = default;
};

struct Hovered {
  std::optional<HoverPart> press_or_drag{};  // the press winner first, else the drag winner
  std::optional<HoverPart> passive{};
  bool under = false;     // the root has a shape under the pointer
  bool captured = false;  // a press is captured: hover answers hold back
  friend bool operator==(const Hovered&, const Hovered&) = default;
};

// ---- Declarations ----

// What kind of part a declaration is: a plain part, or a step button (a number field's step
// parts, and the parts that behave as one, such as a split button's arrow).
enum class PartKind : std::uint8_t { Plain = 0, Step = 3 };

struct PartDecl {
  PartKey key{};
  std::optional<std::uint64_t> index{};
  HitShape shape{HitShape::Rect{Rect::nothing()}};
  Sense sense{};
  HitPriority priority{};
  std::optional<Cursor> cursor{};
  bool over = false;  // placed over the toolkit's widgets by `place_over`, not with its member
  Flags flags{};
  bool inactive = false;
  bool held = false;
  bool exact = false;  // hit-tested without the least width for thin shapes
  std::uint32_t stacking = 0;
  bool drag_to_root = false;
  PartKind kind = PartKind::Plain;

  PartRef ref() const { return PartRef{key, index}; }
  PartDecl shifted(const runtime::shift::Offset& o) const;
  friend bool operator==(const PartDecl&, const PartDecl&) = default;
};

using PartDecls = absl::InlinedVector<PartDecl, 4>;

// What a root hands for each member it senses.
struct MemberSpec {
  gui::Id id{};
  std::span<const PartDecl> parts{};
  Rect rect{};
  Sense sense{};  // the member's own senses, as a whole
  bool enabled = true;
};

struct MemberDecl {
  gui::Id id{};
  Rect rect{};
  Sense sense{};
  PartDecls parts{};
  bool enabled = true;
  bool local = false;         // joined on the arena's sensing layer
  std::uint32_t over_at = 0;  // stacking position of the member's over parts

  static MemberDecl of(const MemberSpec& spec);
  MemberDecl shifted(const runtime::shift::Offset& o) const;
  friend bool operator==(const MemberDecl&, const MemberDecl&) = default;
};

struct RootInfo {
  gui::Id id{};  // 0: not registered yet
  Rect rect{};
  friend bool operator==(const RootInfo&, const RootInfo&) = default;
};

struct RootRegistration {
  RootInfo info{};
  std::vector<PartDecl> own{};
  std::vector<gui::Id> widgets{};
  gui::LayerId layer{};
  RootRegistration shifted(const runtime::shift::Offset& o) const;
  friend bool operator==(const RootRegistration&, const RootRegistration&) = default;
};

// ---- Results ----

// The byte values are the ones components compare against.
enum class Phase : std::uint8_t {
  None = 255,
  Pressed = 2,      // the first pass of a press
  Held = 3,
  DragStarted = 4,  // the first pass of a drag
  Dragging = 5,
  Released = 6,
  Cancelled = 7,
};

// An owner (the root or a member) and, unless the record is about the owner as a whole, its part.
struct Named {
  gui::Id owner{};
  std::optional<PartRef> part{};
  friend bool operator==(const Named&, const Named&) = default;
};

// A press as one pass reports it; positions in the owner's space.
struct PressState {
  Phase phase = Phase::None;
  std::optional<tovrin_behavior::press::PressCancel> cancel{};  // Cancelled: why
  bool clicked = false;
  bool drag_ended = false;
  PointerButton button = PointerButton::Primary;
  std::uint32_t clicks = 0;  // the press's place in its click run
  double time = 0.0;
  Point origin{};
  Point at{};  // the release or drag point
  Mods mods{};
  friend bool operator==(const PressState&, const PressState&) = default;
};

// The pass's pointer in the owner's space.
struct PointerRecord {
  std::optional<Point> pos{};
  Vec2 delta{};  // from the press origin while a press lasts
  Mods mods{};
  friend bool operator==(const PointerRecord&, const PointerRecord&) = default;
};

// The layer's transform to global coordinates: global = local × scale + translation.
struct LayerTransform {
  float scale = 1.0F;
  Vec2 translation{};
  friend bool operator==(const LayerTransform&, const LayerTransform&) = default;
};

struct Outcome {
  std::optional<Named> hover{};
  std::optional<Named> hover_passive{};
  std::optional<Named> press{};
  std::optional<Named> click{};  // a click of the primary button in this pass
  std::optional<Named> context_click{};
  PressState state{};
  std::optional<PointerRecord> pointer{};
  std::optional<LayerTransform> transform{};
  std::optional<gui::LayerId> layer{};
  std::uint64_t pass = 0;

  bool hovers(const Named& n) const { return hover == n || hover_passive == n; }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct PartResult {
  PressState press{};
  std::optional<Point> pos{};  // the pointer in the owner's space
  Mods mods{};
  Rect rect = Rect::nothing();
  Flags flags{};
  Sense sense{};
  bool inactive = false;
  bool held = false;
  bool context_clicked = false;
  bool lit = false;  // hovered
  friend bool operator==(const PartResult&, const PartResult&) = default;
};

struct PartHash {
  std::size_t operator()(const PartRef& r) const noexcept { return std::hash<PartRef>{}(r); }
};
// Keyed by key text and index; the last declaration of a part wins.
using PartResults = absl::flat_hash_map<PartRef, PartResult, PartHash>;

// The result of one part, or null when it was not declared.
const PartResult* part_state(const PartResults& results, const PartRef& part);

// Member state words.
inline constexpr std::uint16_t MEMBER_ENABLED = 0x1;
inline constexpr std::uint16_t MEMBER_HOVERED = 0x6;
inline constexpr std::uint16_t MEMBER_PRESSED = 0x400;
inline constexpr std::uint16_t MEMBER_DRAG_STARTED = 0x580;
inline constexpr std::uint16_t MEMBER_DRAGGING = 0x500;
inline constexpr std::uint16_t MEMBER_CLICKED = 0x14;

struct MemberResult {
  gui::Id id{};
  PartResults parts{};
  std::uint16_t state = 0;
  std::optional<Point> pos{};
  bool local = false;  // sensed on the root's sensing layer
};

// The answer of a hand-over's first step.
struct Held {
  enum class Kind : std::uint8_t { Taken, NoPress, Busy };
  Kind kind = Kind::NoPress;
  double time = 0.0;  // Taken: the press time of the press taken
  friend bool operator==(const Held&, const Held&) = default;
};

// ---- The arenas ----

// A press in progress on a root or one of its members.
struct Press {
  enum class End : std::uint8_t { Held, Clicked, NotClicked };
  gui::Id owner{};
  std::optional<PartRef> part{};
  PointerButton button = PointerButton::Primary;
  Point origin{};
  Point at{};
  double time = 0.0;
  Mods mods{};
  Sense sense{};
  std::uint32_t clicks = 0;
  End end = End::Held;
  bool dragging = false;
  bool passed = false;   // left the slop and passes its drag on
  bool spoiled = false;  // left the slop without dragging, or a pass-on nobody took
  bool lost = false;     // the pointer left while held
  bool silent = false;   // taken only as the drag receiver under a click winner that passes drags
  bool reported = false;
  bool drag_reported = false;
  friend bool operator==(const Press&, const Press&) = default;
};

struct ArenaState {
  std::optional<std::pair<PartRef, std::uint64_t>> carried_part{};  // and the pass it was carried in
  std::optional<Press> open_press{};
  std::optional<Named> secondary{};  // the context target recorded while a primary press is held
  std::optional<Outcome> cached_outcome{};
  // The press as it stood before this pass's first walk, so that a second computation in the same
  // pass walks the events once more from there instead of over their own effects.
  std::optional<Press> walk_start{};
  std::optional<Named> walk_start_secondary{};
  std::uint64_t walk_pass = 0;
  std::vector<MemberDecl> members{};
  std::vector<MemberDecl> previous_members{};
  std::vector<PartDecl> parts{};
  std::vector<PartDecl> previous_parts{};
  std::vector<gui::Id> widgets{};
  std::optional<gui::LayerId> sensing_layer{};
  std::optional<gui::LayerId> root_layer{};
  std::uint64_t last_pass = 0;
  std::uint64_t early_pass = 0;
  RootInfo root_info{};
  std::uint32_t over_at = UINT32_MAX;
  Sense member_sense{};
  bool wide = false;
};

struct ArenaHash {
  std::size_t operator()(gui::Id id) const noexcept { return static_cast<std::size_t>(id.value()); }
};

struct Arenas {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::SensingArenas;
  absl::flat_hash_map<ArenaId, ArenaState, ArenaHash> states{};
  std::uint64_t swept_pass = 0;
  bool registered = false;
};

// What a sensing operation reads of the current pass.
struct PassRead {
  gui::ViewportId viewport{};
  std::shared_ptr<const runtime::pointer::PassPointer> pointer{};
  std::uint64_t pass = 0;
  static PassRead of(const gui::Context& ctx);
};

// A part as a root knows it from the last pass; an empty key stands for the owner as a whole. Held
// in place for the few parts a component has, so a steady root senses without allocating.
using KnownParts = absl::InlinedVector<PartRef, 4>;

// Starts a new generation of declarations once per pass.
void rotate(ArenaState& a, std::uint64_t pass);
// The parts known for the root (its last pass's parts, the owner as a whole, and a part carried over
// in its last pass) or for one of its members (that member's last pass's parts).
KnownParts known_in(const ArenaState& a, gui::Id who);
// The same written over `out`, whose room is kept: a component with more parts than the room held
// in place senses every pass without allocating.
void known_in(const ArenaState& a, gui::Id who, KnownParts& out);
// Adds a member for this pass and appends its hit shapes.
void join_member(ArenaState& a, MemberDecl member, std::optional<gui::LayerId> layer, float min_across,
                 std::vector<tovrin_behavior::hit::Shape>& shapes);
// Maps positions into the owner layer's space.
Point in_owner_space(Point p, const std::optional<LayerTransform>& t);
Vec2 in_owner_space(Vec2 v, const std::optional<LayerTransform>& t);

// ---- Operations of a pass ----

// The root's layer when it can be sensed before it registers: it registered last pass with a layer,
// a finite non-empty rectangle and at least one part. Marks the root as sensed early in this pass.
std::optional<gui::LayerId> sense_early(const gui::Context& ctx, ArenaId root);
// (members' senses, root layer) when the root registered wide in this pass.
std::optional<std::pair<Sense, std::optional<gui::LayerId>>> widen_root(const gui::Context& ctx, ArenaId root);
// Registers the root's own parts for the next pass; answers the parts known from the last pass.
KnownParts sense_root(const gui::Context& ctx, RootInfo info, std::span<const PartDecl> parts,
                      std::span<const gui::Id> widgets, gui::LayerId layer, bool wide);
// The same with the known parts written over `known`, whose room is kept.
void sense_root(const gui::Context& ctx, RootInfo info, std::span<const PartDecl> parts, std::span<const gui::Id> widgets,
                gui::LayerId layer, bool wide, KnownParts& known);
// Joins the members, hands their shapes to the pointer runtime and answers one result per member,
// in member order, into `out` (whose storage is kept).
void sense_members(const gui::Context& ctx, ArenaId root, gui::LayerId layer, Rect clip,
                   std::span<const MemberSpec> members, std::vector<MemberResult>& out);
std::vector<MemberResult> sense_members(const gui::Context& ctx, ArenaId root, gui::LayerId layer, Rect clip,
                                        std::span<const MemberSpec> members);

struct OverSpec {
  ArenaId arena{};
  gui::Id owner{};
  bool member = false;  // the owner is a member, else the root
  gui::LayerId layer{};
  Rect clip{};
  OverSpec shifted(const runtime::shift::Offset& o) const;
  friend bool operator==(const OverSpec&, const OverSpec&) = default;
};
// Places the owner's over parts above the members joined so far.
void place_over(const gui::Context& ctx, const OverSpec& spec);
void set_layer(const gui::Context& ctx, ArenaId arena, gui::LayerId layer);

// The root's outcome of this pass, worked out at its first call; later calls answer the same.
// Only a caller that allows cancelling sees the runtime's press cancel.
Outcome outcome_in(const gui::Context& ctx, const PassRead& read, ArenaId root, bool allow_cancel);
// The outcome recorded for the root in this pass, or the empty outcome.
Outcome read_outcome(const gui::Context& ctx, ArenaId root);
// The results of `parts` of `owner` (the root or a member) from an outcome.
void part_results_in(const Outcome& outcome, const PointerRecord& facts, std::span<const PartRef> known,
                     gui::Id owner, std::span<const PartDecl> parts, PartResults& out);
// The press result of one part of the root or of one of its members.
PartResult part_press(const gui::Context& ctx, ArenaId root, gui::Id owner, const PartRef& part);
// The cursor of the first hovered part that declares one.
std::optional<Cursor> hovered_cursor(std::span<const PartDecl> parts, const PartResults& results);
// Lets `part` of `to` continue a press under way elsewhere, as a drag from `pos`.
void hand_over_press(const gui::Context& ctx, ArenaId to, const PartRef& part, Point pos);
// An Escape cancelled a press of a root of that layer in this pass.
bool escape_cancelled_in_layer(const gui::Context& ctx, gui::LayerId layer);

// End of pass: cancels presses whose owner was not drawn, then hands the pressed parts to the
// pointer runtime.
void sweep_undrawn(const gui::Context& ctx);
void note_pressed_parts(const gui::Context& ctx);
// Some root sensed in the viewport still has an open press.
bool any_press_open(const gui::Context& ctx, gui::ViewportId viewport);

// Journal notes: repeated when a recorded pass is replayed.
using JoinNote = std::tuple<ArenaId, gui::LayerId, runtime::shift::Clip, std::vector<MemberDecl>>;
using RootNote = std::pair<ArenaId, RootRegistration>;
void join_again(const gui::Context& ctx, const JoinNote& note);
void register_root_again(const gui::Context& ctx, const RootNote& note);
void place_over_again(const gui::Context& ctx, const OverSpec& spec);
void set_layer_again(const gui::Context& ctx, const std::pair<ArenaId, gui::LayerId>& note);

}  // namespace tovrin_ui_contract::runtime::sensing
