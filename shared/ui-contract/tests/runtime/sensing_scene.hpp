#pragma once
// A list-like root for part sensing's runs on the harness: the list's own drag surface, rows as
// members with one part each, and optionally a second root beneath the rows that drags. Each pass
// plays the component contract: it registers the roots, adds their own shapes, asks the outcome and
// senses the members.

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <tovrin_ui_contract/runtime/sensing.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace sensing_scene {

namespace sensing = tovrin_ui_contract::runtime::sensing;
namespace ptr = tovrin_ui_contract::runtime::pointer;
using sensing::Phase;
using sensing::Rect;
using tovrin_behavior::sense::Sense;

inline const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("sensing_scene.base")};

enum : std::uint64_t { LIST = 100, ROW = 200, OTHER = 300 };

inline gui::Id id(std::uint64_t n) { return gui::Id::from_hash(n); }

inline constexpr tovrin_behavior::part::PartKey SURFACE{"surface"};
inline constexpr tovrin_behavior::part::PartKey ROW_PART{"row"};
inline const Rect ALL{{-10000, -10000}, {10000, 10000}};
inline const Rect LIST_AREA{{0, 0}, {300, 120}};

inline Rect row_rect(int i) { return {{0, 40.0F * static_cast<float>(i)}, {300, 40.0F * static_cast<float>(i + 1)}}; }

inline sensing::PartDecl part(tovrin_behavior::part::PartKey key, Rect r, Sense sense) {
  sensing::PartDecl p;
  p.key = key;
  p.shape = tovrin_behavior::hit::HitShape{tovrin_behavior::hit::HitShape::Rect{r}};
  p.sense = sense;
  return p;
}

// The shapes of a root's own parts, as the component contract registers them.
inline void add_own(const gui::Context& ctx, gui::Id root, const std::vector<sensing::PartDecl>& parts) {
  std::vector<tovrin_behavior::hit::Shape> shapes;
  for (const auto& p : parts) {
    if (p.over) continue;
    tovrin_behavior::hit::Shape s;
    s.shape = p.shape;
    s.sense = p.sense;
    s.owner = root.value();
    s.part = p.ref();
    s.priority = p.priority;
    shapes.push_back(s);
  }
  ptr::add_shapes_in(ctx, tovrin_ui_contract::runtime::toolkit::pass::current_viewport(ctx), BASE, root, ALL, shapes);
}

struct Scene {
  Sense surface = Sense::DRAG;  // the list's own surface; empty for none
  Sense row = Sense::CLICK | Sense::PASSES_DRAG;
  Sense row_whole{};            // the rows' own senses, as a whole
  bool row1_enabled = true;
  bool other = false;           // a dragging root beneath the rows, registered first
  bool draw_list = true;
  bool allow_cancel = true;
  std::optional<tovrin_behavior::cursor::Cursor> row_cursor{};
};

// What one pass read.
struct Seen {
  sensing::Outcome list{};
  sensing::Outcome other{};
  std::vector<sensing::MemberResult> rows{};
  sensing::KnownParts known{};
};

inline void show(const gui::Context& ctx, const Scene& s, Seen& seen) {
  ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
  if (s.other) {
    const std::vector<sensing::PartDecl> own{part(SURFACE, LIST_AREA, Sense::DRAG)};
    (void)sensing::sense_root(ctx, {id(OTHER), LIST_AREA}, own, {}, BASE, false);
    add_own(ctx, id(OTHER), own);
    sensing::set_layer(ctx, id(OTHER), BASE);
    seen.other = sensing::outcome_in(ctx, sensing::PassRead::of(ctx), id(OTHER), s.allow_cancel);
  }
  if (!s.draw_list) return;
  std::vector<sensing::PartDecl> own;
  if (!s.surface.empty()) own.push_back(part(SURFACE, LIST_AREA, s.surface));
  seen.known = sensing::sense_root(ctx, {id(LIST), LIST_AREA}, own, {}, BASE, false);
  add_own(ctx, id(LIST), own);
  sensing::set_layer(ctx, id(LIST), BASE);
  seen.list = sensing::outcome_in(ctx, sensing::PassRead::of(ctx), id(LIST), s.allow_cancel);
  std::vector<std::vector<sensing::PartDecl>> parts;
  std::vector<sensing::MemberSpec> specs;
  for (int i = 0; i < 3; ++i) {
    auto p = part(ROW_PART, row_rect(i), s.row);
    p.cursor = s.row_cursor;
    parts.push_back({p});
  }
  for (int i = 0; i < 3; ++i) {
    specs.push_back({id(ROW + static_cast<std::uint64_t>(i)), parts[static_cast<std::size_t>(i)], row_rect(i), s.row_whole,
                     i != 1 || s.row1_enabled});
  }
  seen.rows = sensing::sense_members(ctx, id(LIST), BASE, ALL, specs);
}

inline const char* phase_name(Phase p) {
  switch (p) {
    case Phase::None: return "-";
    case Phase::Pressed: return "pressed";
    case Phase::Held: return "held";
    case Phase::DragStarted: return "drag started";
    case Phase::Dragging: return "dragging";
    case Phase::Released: return "released";
    case Phase::Cancelled: return "cancelled";
  }
  return "?";
}

// "pressed 201/row", "released 201/row click", "-".
inline std::string summary(const sensing::Outcome& o) {
  if (o.state.phase == Phase::None) return "-";
  std::string out = phase_name(o.state.phase);
  if (o.press) {
    out += fmt::format(" {}", o.press->owner.value());
    if (o.press->part) out += fmt::format("/{}", o.press->part->key.name);
  }
  if (o.state.clicked) out += " click";
  if (o.state.drag_ended) out += " drag-ended";
  if (o.state.phase == Phase::Cancelled) out += fmt::format(" reason {}", o.state.cancel ? o.state.cancel->reason : 0);
  return out;
}

inline gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
inline gui::Event button(float x, float y, bool pressed, gui::PointerButton b = gui::PointerButton::Primary) {
  return gui::event::PointerButton{{x, y}, b, pressed, {}};
}
inline gui::Event press(float x, float y, gui::PointerButton b = gui::PointerButton::Primary) { return button(x, y, true, b); }
inline gui::Event release(float x, float y, gui::PointerButton b = gui::PointerButton::Primary) { return button(x, y, false, b); }

// Frames on the harness's clock, 50 ms apart; a first frame declares before anything is tested.
struct Run {
  tovrin_ui_testing::Harness h;
  Scene scene;
  std::function<void(const gui::Context&)> before{};  // runs ahead of the scene each pass

  explicit Run(Scene s = {}) : scene(s) { (void)frame({}); }

  Seen frame(std::vector<gui::Event> events) {
    h.advance(0.05);
    Seen seen;
    h.frame(
        [&](const gui::Context& ctx) {
          if (before) before(ctx);
          show(ctx, scene, seen);
        },
        std::move(events));
    return seen;
  }
};

}  // namespace sensing_scene
