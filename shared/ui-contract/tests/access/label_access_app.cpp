// A labelled field exported to the accessibility bus through the toolkit's bridge: the label step
// places a column label with a note over a text field; frames run until the assistive client given
// on the command line ends.


#include <gui/containers.hpp>

#include <cstdio>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "serve_client.hpp"

#include "contract/label/step.hpp"
#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/runtime/access/emit.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"


namespace label_access_app {
namespace {

namespace ra = tovrin_ui_contract::runtime::access;
namespace lp = tovrin_ui_contract::contract::label::props;
namespace step = tovrin_ui_contract::contract::label::step;

// The ids are built once from fixed strings, so each frame reports the same nodes under the same
// identity. They nest as PAGE, then FIELD, then INPUT.
const gui::Id PAGE = gui::Id::make("label access.page");
const gui::Id FIELD = gui::Id::make("label access.field");
const gui::Id INPUT = gui::Id::make("label access.input");
const gui::LayerId PAGE_LAYER{gui::Order::Middle, gui::Id::make("label access.layer")};

// Fills in only identity, role and bounds; a caller adds whatever else its node needs, as the
// input does with its focus flag and value.
ra::emit::ReportRequest node(gui::Id id, ra::Role role, gui::Rect bounds) {
  ra::emit::ReportRequest r;
  r.node = id;
  r.component = "LabelScreen";
  r.role = role;
  r.bounds = bounds;
  return r;
}

// Builds one frame from the outside in, since a node's parent is registered before the node itself
// is created. The labels are borrowed by pointer in the request, so they must outlive the call.
void show(gui::Ui& ui, const lp::SideLabel& side, const lp::Label& own, const lp::Label& notes) {
  const gui::Context& c = ui.ctx();
  const gui::Rect page{{0, 0}, {480, 200}};
  (void)c.create_widget({.id = PAGE, .layer_id = PAGE_LAYER, .rect = page, .interact_rect = page, .sense = gui::Sense::hover()});
  ra::emit::report(c, node(PAGE, ra::Role::Pane, page));

  step::LabelRequest r;
  r.rect = {{10, 10}, {470, 40}};
  r.field_id = FIELD;
  r.node_id = PAGE;
  r.own_label = &own;
  r.side = &side;
  r.notes = &notes;
  // The whole width is on offer: 470 - 10 = 460 points, well above the 160 set as the least.
  r.room = r.rect.width();
  r.least = 160.0F;
  // The label's and the field's nodes, as their sense steps make them.
  c.register_access_parent(step::leaf_id(FIELD), PAGE);
  c.register_access_parent(FIELD, PAGE);
  (void)tovrin_ui_contract::runtime::toolkit::access::create_node(c, step::leaf_id(FIELD));
  (void)tovrin_ui_contract::runtime::toolkit::access::create_node(c, FIELD);
  const tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(ui);
  // The decision is moved into the show step and is spent after it. What comes back holds the
  // rectangle for the field, which both the input and its group use below.
  step::Decided d = step::decide_step(ui, env, r);
  const step::Shown shown = step::show(ui, env, r, std::move(d), std::nullopt);
  c.register_access_parent(INPUT, FIELD);
  (void)c.create_widget(
      {.id = INPUT, .parent_id = FIELD, .layer_id = PAGE_LAYER, .rect = shown.field, .interact_rect = shown.field,
       .sense = gui::Sense::click()});
  ra::scope::enter(c, INPUT);
  // No name or description is set here, yet the bus test expects the entry to carry "Font size"
  // and the joined notes. They have to arrive by way of FIELD, the id the label request was made
  // for.
  auto input = node(INPUT, ra::Role::TextInput, shown.field);
  input.focusable = true;
  input.access.value_text = "12";
  ra::emit::report(c, input);
  ra::scope::finish(c, FIELD, std::nullopt);
  ra::emit::report(c, node(FIELD, ra::Role::Group, shown.field));
}

}  // namespace
}  // namespace label_access_app

int label_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_contract_label_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  // The client connects by this exact name, so the two strings must change together.
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Label Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  namespace lp = tovrin_ui_contract::contract::label::props;
  lp::SideLabel side;
  side.place = {lp::place::Column{}};
  // This note comes first in the description the test expects: "In points. Applies to body text".
  side.note = lp::Label::text("In points");
  const lp::Label own = lp::Label::text("Font size");
  const lp::Label notes = lp::Label::text("Applies to body text");

  // Incoming events are dropped, so the input keeps its fixed "12" in every frame.
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event>) {
    h.frame([&](const gui::Context& c) {
      gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { label_access_app::show(ui, side, own, notes); });
    });
  });
}
