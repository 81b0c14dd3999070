#pragma once
// A settings-like tree of containers six deep, for the end-to-end tests and the benchmarks: a
// scrolled page with gutter bars and a docked footer holds groups; a group's ruled header sits
// over sections; a section has a ruled header, an end column with its rule and a footer; a block
// holds forms; a form lines its fields' labels up in a label column; a field is a container with
// a side label around one control. The default shape is 201 containers.
//
// Nothing here allocates per frame on its own: texts are static, sizes come from tables, and
// every container gets its id from its place in the tree.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "probe_hooks.hpp"
#include "tovrin_ui_contract/contract/body/adapter.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"

namespace settings_tree {

namespace contract = tovrin_ui_contract::contract;
namespace container = contract::container;
namespace lp = contract::label::props;
using contract_probe::PlainKey;
using contract_probe::PlainStyle;

// How many children each level has: page → groups → sections → blocks → forms → fields.
struct Shape {
  std::size_t groups = 2;
  std::size_t sections = 3;  // per group
  std::size_t blocks = 2;    // per section
  std::size_t forms = 3;     // per block
  std::size_t fields = 4;    // per form
  gui::Vec2 page{360.0F, 280.0F};  // the page's room; the tree scrolls inside it
  bool right_to_left = false;
  // When set, each shown field's control rectangle is appended in tree order, once per shown pass
  // (never while measuring).
  std::vector<gui::Rect>* controls = nullptr;
  // When set, counts the container bodies run in measuring sweeps; a frame that serves every kept
  // measure runs none.
  std::int64_t* swept = nullptr;

  // Page, groups, sections, blocks, forms and fields together.
  std::size_t containers() const {
    const std::size_t s = groups * sections;
    const std::size_t b = s * blocks;
    const std::size_t f = b * forms;
    return 1 + groups + s + b + f + f * fields;
  }
};

// A small shape that fits a golden: every kind of container once or twice.
inline Shape small_shape(bool right_to_left) {
  Shape s;
  s.groups = 1;
  s.sections = 2;
  s.blocks = 1;
  s.forms = 1;
  s.fields = 5;
  s.page = {300.0F, 230.0F};
  s.right_to_left = right_to_left;
  return s;
}

// Colours of the stand-ins for titles, marks and controls.
inline constexpr gui::Color32 TITLE{60, 90, 170, 255};
inline constexpr gui::Color32 SUBTITLE{120, 140, 190, 255};
inline constexpr gui::Color32 MARK{170, 70, 150, 255};
inline constexpr gui::Color32 FOOT{70, 150, 90, 255};
inline constexpr gui::Color32 CONTROL{210, 214, 222, 255};
inline constexpr gui::Color32 CONTROL_EDGE{120, 126, 140, 255};

inline void paint_block(gui::Ui& ui, gui::Vec2 size, gui::Color32 color, float radius = 2.0F) {
  const gui::Response r = ui.allocate_response(size, gui::Sense::hover());
  ui.painter().rect_filled(r.rect(), gui::CornerRadius::same(radius), color);
}

// A control of a fixed size: what a field's body holds.
struct Control : contract::Component<Control> {
  static constexpr contract::TypeFacts FACTS{.type_name = "settings_tree::Control", .role = gui::access::Role::Window};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey&, const tovrin_ui_contract::style::cx::StyleCx&) {
    return tovrin_ui_contract::style::cache::Styled<PlainStyle>{PlainStyle{}, false};
  }
  explicit Control(gui::Vec2 s) : size(s) {}
  gui::Vec2 size;

  gui::Vec2 measure(contract::MeasureCx<Control>&) const { return size; }
  void paint(gui::Ui& ui, contract::Cx<Control>& cx) const {
    ui.painter_mut().rect_filled(cx.rect(), gui::CornerRadius::same(4.0F), CONTROL);
    ui.painter_mut().rect_stroke(cx.rect(), gui::CornerRadius::same(4.0F), gui::Stroke{1.0F, CONTROL_EDGE},
                                 gui::StrokeKind::Inside);
  }
};

// One container of the tree; its regions draw stand-in blocks of the sizes it carries.
struct Node : contract::Component<Node> {
  static constexpr contract::TypeFacts FACTS{.type_name = "settings_tree::Node", .role = gui::access::Role::Group};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static auto style(const PlainKey&, const tovrin_ui_contract::style::cx::StyleCx&) {
    return tovrin_ui_contract::style::cache::Styled<PlainStyle>{PlainStyle{}, false};
  }
  container::ContainerProps props{};
  gui::Vec2 title{};  // the header's title stand-in; zero draws nothing
  gui::Vec2 mark{};   // the end column's mark
  gui::Vec2 foot{};   // the footer's bar
  gui::Color32 title_color = TITLE;

  void header(gui::Ui& ui, contract::body::BodyCx&) {
    if (title.x > 0.0F) paint_block(ui, title, title_color);
  }
  void end(gui::Ui& ui, contract::body::BodyCx&) {
    if (mark.x > 0.0F) paint_block(ui, mark, MARK, mark.x / 2.0F);
  }
  void footer(gui::Ui& ui, contract::body::BodyCx&) {
    if (foot.x > 0.0F) paint_block(ui, foot, FOOT);
  }
};

// The texts and control widths of a form's fields, by field index; the fifth field's label goes
// before its control, the others in the form's label column.
inline constexpr std::array<std::string_view, 6> FIELD_LABELS{"Name", "Font size", "Colour", "Delay",
                                                              "Start at login", "Channel"};
inline constexpr std::array<float, 6> FIELD_WIDTHS{120.0F, 56.0F, 80.0F, 64.0F, 36.0F, 96.0F};

// The props of each level.
inline Node page_node() {
  Node n;
  n.props.with_fill(contract::props::Fill::Both)
      .with_pad(3)
      .with_spacing(container::GAP_SECTION)
      .with_scroll(container::Scroll{.axes = container::Axes::Vertical, .bars = container::Bars::Gutters})
      .with_gutter(2)
      .with_footer(container::FooterRegion{.rule = 1, .place = 3});
  n.foot = {72.0F, 12.0F};
  return n;
}
inline Node group_node() {
  Node n;
  n.props.with_fill(contract::props::Fill::Width).with_spacing(container::GAP_ITEM).with_header(container::HeaderRegion{.rule = 1, .top_rule = 1, .gap = container::GAP_TIGHT});
  n.title = {110.0F, 14.0F};
  return n;
}
inline Node section_node() {
  Node n;
  n.props.with_fill(contract::props::Fill::Width)
      .with_spacing(container::GAP_STACK)
      .with_header(container::HeaderRegion{.rule = 1, .gap = container::GAP_TIGHT})
      .with_end(container::EndRegion{.rule = 1, .gap = container::GAP_ITEM})
      .with_footer(container::FooterRegion{.rule = 1, .gap = container::GAP_TIGHT});
  n.title = {84.0F, 12.0F};
  n.mark = {14.0F, 14.0F};
  n.foot = {48.0F, 8.0F};
  return n;
}
inline Node block_node() {
  Node n;
  n.props.with_fill(contract::props::Fill::Width).with_spacing(container::GAP_STACK).with_header(container::HeaderRegion{});
  n.title = {64.0F, 10.0F};
  n.title_color = SUBTITLE;
  return n;
}
inline Node form_node() {
  Node n;
  n.props.with_fill(contract::props::Fill::Width).with_spacing(container::GAP_ROW);
  n.props.settles = true;
  return n;
}
inline Node field_node(std::size_t i) {
  Node n;
  n.props.with_fill(contract::props::Fill::Width).with_spacing(container::GAP_NONE);
  n.props.label = contract::props::Label::text(FIELD_LABELS[i % FIELD_LABELS.size()]);
  n.props.side_label = lp::SideLabel{.place = i % FIELD_LABELS.size() == 4 ? lp::LabelPlace{lp::place::Before{}}
                                                                            : lp::LabelPlace{lp::place::Column{}}};
  return n;
}

inline void note_sweep(const Shape& shape, const contract::body::BodyCx& b) {
  if (shape.swept != nullptr && b.measuring) ++*shape.swept;
}

// A form: a settling body, so its fields' labels share one label column.
inline void show_form(gui::Ui& ui, const Shape& shape) {
  (void)form_node().show(ui, [&](gui::Ui& body, contract::body::BodyCx& b) {
    note_sweep(shape, b);
    for (std::size_t i = 0; i < shape.fields; ++i) {
      (void)field_node(i).show(body, [&](gui::Ui& field, contract::body::BodyCx& fb) {
        note_sweep(shape, fb);
        const contract::Response r = Control({FIELD_WIDTHS[i % FIELD_WIDTHS.size()], 20.0F}).show(field);
        if (shape.controls != nullptr && !fb.measuring) shape.controls->push_back(r.rect());
      });
    }
  });
}

// Shows the tree in `ui` at its available rectangle's top-left corner, `shape.page` large; it
// runs `shape.containers()` containers (right to left, it makes one environment scope per call).
inline void show(gui::Ui& ui, const Shape& shape = {}) {
  const gui::Pos2 at = ui.available_rect_before_wrap().min;
  gui::UiBuilder room;
  room.max_rect = gui::Rect::from_min_size(at, shape.page);
  gui::Ui page_ui = ui.new_child(std::move(room));
  const auto run = [&](gui::Ui& in) {
    (void)page_node().show(in, [&](gui::Ui& page, contract::body::BodyCx& pb) {
      note_sweep(shape, pb);
      for (std::size_t g = 0; g < shape.groups; ++g) {
        (void)group_node().show(page, [&](gui::Ui& group, contract::body::BodyCx& gb) {
          note_sweep(shape, gb);
          for (std::size_t s = 0; s < shape.sections; ++s) {
            (void)section_node().show(group, [&](gui::Ui& section, contract::body::BodyCx& sb) {
              note_sweep(shape, sb);
              for (std::size_t k = 0; k < shape.blocks; ++k) {
                (void)block_node().show(section, [&](gui::Ui& block, contract::body::BodyCx& bb) {
                  note_sweep(shape, bb);
                  for (std::size_t f = 0; f < shape.forms; ++f) show_form(block, shape);
                });
              }
            });
          }
        });
      }
    });
  };
  if (!shape.right_to_left) {
    run(page_ui);
    return;
  }
  namespace env = tovrin_ui_contract::runtime::env;
  auto scoped = std::make_shared<env::Scoped>(*env::Env::of(page_ui));
  tovrin_ui_contract::layout::facts::set_right_to_left(*scoped, true);
  scoped->recompute_key();
  env::Env::run_in(page_ui, env::Env(std::move(scoped)), run);
}

}  // namespace settings_tree
