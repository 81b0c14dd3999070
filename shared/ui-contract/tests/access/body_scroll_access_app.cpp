// A scrolled container body on the accessibility bus through the toolkit's bridge: sixty rows of
// framework leaves in a view of ten, the body's steps called in the run driver's order (read,
// update, content, settle, record), and the body's own node offering the scroll actions as its
// report step would. Frames
// run until the assistive client given on the command line ends; each offset the body settles on
// is written to the output.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/layout/body.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/keys/nodes.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access/node.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "serve_client.hpp"

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"

namespace body_scroll_access_app {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace body = tovrin_ui_contract::contract::body;
namespace node = tovrin_ui_contract::runtime::toolkit::access::node;
using tovrin_behavior::sense::Sense;

const gui::Id BODY = gui::Id::make("body scroll access.rows");
constexpr gui::Rect VIEW{{20, 20}, {320, 220}};
constexpr float ROW = 20.0F;
constexpr int ROWS = 60;

struct PlainStyle final : tovrin_ui_contract::style::look::StyleOf<PlainStyle> {};
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};

// One row: a leaf whose scroll-into-view request reaches its scroll owner.
struct Row : contract::Component<Row> {
  static constexpr contract::TypeFacts FACTS{.type_name = "body_scroll_access_app::Row",
                                             .role = gui::access::Role::ListItem};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  Sense sense() const { return Sense::HOVER; }
};

// Every row is laid out, so an assistive client finds the ones out of view too.
struct Rows {
  void operator()(gui::Ui& ui) const {
    for (int i = 0; i < ROWS; ++i) {
      const auto [rect, response] = ui.allocate_exact_size({ui.available_width(), ROW}, gui::Sense::hover());
      (void)Row{}.id(BODY.with(static_cast<std::uint64_t>(i))).label(contract::props::Label::text(fmt::format("Row {}", i)))
          .show_at(ui, rect);
    }
  }
};

body::ContainerProps props() {
  body::ContainerProps p;
  p.with_layout(tovrin_ui_contract::layout::body::BodyLayout{tovrin_ui_contract::layout::body::BodyLayout::Column{}});
  p.with_spacing(contract::container::GAP_NONE);
  p.with_scroll(contract::container::Scroll{});
  return p;
}

// One pass of the body; answers the offset it settled on.
double show(gui::Ui& page) {
  const gui::Context& ctx = page.ctx();
  static const body::ContainerProps PROPS = props();
  Rows rows;
  const auto hooks = body::BodyHooks::of(rows, PROPS);
  tovrin_ui_contract::runtime::memory::MemoryStage stage(ctx, BODY, BODY, false);
  const tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(page);
  hooks->read(body::ReadCx{&ctx, BODY, &stage, &env});

  // The body owns the scrolling of its rows: what the plan step would set.
  hooks->scroll_owner = true;
  hooks->owner_view = VIEW;
  tovrin_ui_contract::runtime::env::Env scope = env;
  scope.local_mut().room.scroll_owner = BODY;

  const tovrin_ui_contract::runtime::keys::NodeKey key{BODY};
  auto intents = tovrin_ui_contract::runtime::keys::intents::intents_of(ctx, key, 0);
  body::StepCx cx;
  cx.ctx = &ctx;
  cx.id = BODY;
  cx.stage = &stage;
  cx.intents = &intents;
  hooks->updated(cx, body::UpdateInput{});
  tovrin_ui_contract::runtime::keys::intents::settle(ctx, key, intents);

  body::BodyRun in;
  in.rect = VIEW;
  in.id = BODY;
  in.layout = &PROPS.layout;
  in.scope = &scope;
  in.scroll = PROPS.scroll;
  tovrin_ui_contract::layout::body::RunCallback children(rows);
  body::BarsOut bars;
  hooks->run_body(in, page, VIEW, children, bars, [](gui::Ui&) {});
  hooks->body_view = {hooks->scroll.view_known, hooks->scroll.view};  // what the parts step keeps

  // The body's own node: a scroll pane offering the scroll actions.
  (void)page.interact(VIEW, BODY, gui::Sense::hover());
  node::NodeSpec spec;
  spec.role = gui::access::Role::ScrollView;
  spec.name = "Rows";
  spec.bounds = VIEW;
  spec.actions = {node::NodeAction::ScrollUp, node::NodeAction::ScrollDown, node::NodeAction::SetScrollOffset};
  node::write_node(ctx, BODY, spec);
  // Requests aimed at the node come to the body, as the report step registers them.
  tovrin_ui_contract::runtime::keys::nodes::register_node(ctx, BODY.value(), BODY, std::nullopt, true);

  const body::SettleCx settle{&cx, &env, nullptr, nullptr};
  hooks->settle(settle);
  hooks->record(stage, ctx, BODY);
  std::move(stage).write_back();
  return hooks->scroll.y;
}

}  // namespace
}  // namespace body_scroll_access_app

int body_scroll_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_contract_body_scroll_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Scroll Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  double last = -1.0;
  std::ofstream out(argv[2], std::ios::app);
  out.rdbuf()->pubsetbuf(nullptr, 0);
  const int rc = access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            const double y = body_scroll_access_app::show(ui);
            if (y != last) out << "app\toffset\t" << y << "\n";
            last = y;
          });
        },
        std::move(events));
  });
  return rc;
}
