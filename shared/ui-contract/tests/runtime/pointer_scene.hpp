#pragma once
// One scene of four overlapping roots for the pointer's end-to-end runs, headless and in a real
// window: a button over a drag-sensing row, a body whose content sits in a transformed sublayer, a
// text editor, and a toolkit widget that no component made over a hover backdrop. Painted too, so
// that a window shows where things are.

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/response.hpp>

#include <cstdint>
#include <vector>

#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>

namespace pointer_scene {

namespace ptr = tovrin_ui_contract::runtime::pointer;
using tovrin_behavior::sense::Sense;

inline const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("pointer_scene.base")};
inline const gui::LayerId SUB{gui::Order::Middle, gui::Id::make("pointer_scene.sub")};

// Roots, shape owners and toolkit widgets.
enum : std::uint64_t {
  ROW_ROOT = 1,
  BUTTON = 11,
  ROW = 12,
  BODY = 2,
  BODY_CONTENT_ROOT = 5,
  CHILD = 51,
  EDITOR_ROOT = 3,
  EDITOR = 31,
  EDITOR_WIDGET = 70,
  FOREIGN_ROOT = 4,
  BACKDROP = 41,
  FOREIGN_WIDGET = 80,
};

inline gui::Id id(std::uint64_t n) { return gui::Id::from_hash(n); }

inline const ptr::Rect ALL{{-10000, -10000}, {10000, 10000}};
inline const ptr::Rect ROW_AREA{{0, 0}, {300, 40}};
inline const ptr::Rect BUTTON_AREA{{10, 5}, {90, 35}};
// The body's surface; its content is the sublayer at half scale over the same square.
inline const ptr::Rect BODY_AREA{{200, 200}, {290, 290}};
inline const ptr::Rect CHILD_LOCAL{{40, 40}, {100, 100}};  // 220..250 on screen
inline const ptr::Rect EDITOR_AREA{{0, 320}, {200, 360}};
inline const ptr::Rect BACKDROP_AREA{{310, 310}, {400, 400}};
inline const ptr::Rect FOREIGN_AREA{{320, 320}, {390, 390}};

inline ptr::Shape box(std::uint64_t owner, ptr::Rect r, Sense sense, std::uint32_t position = 0) {
  ptr::Shape s;
  s.shape = tovrin_behavior::hit::HitShape{tovrin_behavior::hit::HitShape::Rect{r}};
  s.sense = sense;
  s.owner = owner;
  s.position = position;
  return s;
}

inline gui::Rect to_gui(ptr::Rect r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

// Areas, toolkit widgets, hit records and paint of one pass.
inline void show(const gui::Context& ctx) {
  ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
  ctx.set_area_state(SUB, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{200, 200}});
  ctx.set_sublayer(BASE, SUB);
  ctx.set_transform_layer(SUB, gui::TSTransform{0.5F, {200, 200}});

  const auto widget = [&](std::uint64_t n, gui::LayerId layer, ptr::Rect r, gui::Sense sense) {
    (void)ctx.create_widget({.id = id(n), .layer_id = layer, .rect = to_gui(r), .interact_rect = to_gui(r), .sense = sense});
  };
  widget(ROW, BASE, ROW_AREA, gui::Sense::drag());
  widget(BUTTON, BASE, BUTTON_AREA, gui::Sense::click());
  widget(EDITOR_WIDGET, BASE, EDITOR_AREA, gui::Sense::click_and_drag());
  widget(FOREIGN_WIDGET, BASE, FOREIGN_AREA, gui::Sense::click());

  const gui::ViewportId vp = tovrin_ui_contract::runtime::toolkit::pass::current_viewport(ctx);
  const auto add = [&](gui::LayerId layer, std::uint64_t root, std::vector<ptr::Shape> shapes) {
    ptr::add_shapes_in(ctx, vp, layer, id(root), ALL, shapes);
  };
  add(BASE, ROW_ROOT, {box(ROW, ROW_AREA, Sense::DRAG), box(BUTTON, BUTTON_AREA, Sense::CLICK | Sense::PASSES_DRAG, 1)});
  ptr::record_widgets_in(ctx, vp, BASE, id(ROW_ROOT), std::vector{id(ROW), id(BUTTON)}, true);
  add(BASE, BODY, {box(BODY, BODY_AREA, Sense::DRAG)});
  ptr::record_body_layer(ctx, SUB, BASE, id(BODY));
  add(SUB, BODY_CONTENT_ROOT, {box(CHILD, CHILD_LOCAL, Sense::CLICK)});
  add(BASE, EDITOR_ROOT, {box(EDITOR, EDITOR_AREA, Sense::CLICK | Sense::DRAG)});
  ptr::record_text_widget(ctx, id(EDITOR_WIDGET), id(EDITOR));
  add(BASE, FOREIGN_ROOT, {box(BACKDROP, BACKDROP_AREA, Sense::HOVER)});

  const gui::Painter base(ctx, BASE, gui::Rect::everything());
  base.rect_filled({{0, 0}, {400, 400}}, {}, gui::Color32{245, 245, 240, 255});
  base.rect_filled(to_gui(ROW_AREA), {}, gui::Color32{200, 215, 235, 255});
  base.rect_filled(to_gui(BUTTON_AREA), gui::CornerRadius::same(4), gui::Color32{40, 110, 220, 255});
  base.rect_filled(to_gui(BODY_AREA), {}, gui::Color32{215, 235, 205, 255});
  base.rect_filled(to_gui(EDITOR_AREA), {}, gui::Color32{255, 255, 255, 255});
  base.rect_stroke(to_gui(EDITOR_AREA), {}, {1, gui::Color32{120, 120, 120, 255}}, gui::StrokeKind::Inside);
  base.rect_filled(to_gui(BACKDROP_AREA), {}, gui::Color32{235, 220, 200, 255});
  base.rect_filled(to_gui(FOREIGN_AREA), gui::CornerRadius::same(6), gui::Color32{200, 90, 60, 255});
  const gui::Painter content(ctx, SUB, gui::Rect::everything());
  content.rect_filled(to_gui(CHILD_LOCAL), gui::CornerRadius::same(8), gui::Color32{60, 150, 80, 255});
}

}  // namespace pointer_scene
