// Framework components exported to the accessibility bus through the toolkit's bridge: two buttons
// whose commands note their firings in the output, one of them disabled, and a password field
// whose text the report step publishes.
// Frames run until the assistive client given on the command line ends.


#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <string>

#include <gui_atspi/bridge.hpp>
#include <tovrin_keymap/command.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/runtime/commands/board/publish.hpp>
#include <tovrin_ui_contract/runtime/commands/board/queue.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "serve_client.hpp"

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"


namespace component_access_app {
namespace {

namespace contract = tovrin_ui_contract::contract;
using tovrin_behavior::sense::Sense;

struct PlainStyle final : tovrin_ui_contract::style::look::StyleOf<PlainStyle> {};
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};
tovrin_ui_contract::style::cache::Styled<PlainStyle> plain(const PlainKey&, const tovrin_ui_contract::style::cx::StyleCx&) {
  return {PlainStyle{}, false};
}

struct Button : contract::Component<Button> {
  static constexpr contract::TypeFacts FACTS{.type_name = "component_access_app::Button",
                                             .role = gui::access::Role::Button};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return plain(k, cx);
  }
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
};

// A field whose text step left a secret for the report: what the text adapter leaves for a
// password editor.
struct Secret : contract::Component<Secret> {
  static constexpr contract::TypeFacts FACTS{.type_name = "component_access_app::Secret",
                                             .role = gui::access::Role::TextInput};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return plain(k, cx);
  }
  std::string text;
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  void update(gui::Ui&, contract::Cx<Secret>& cx) const {
    contract::text::TextFacts f;
    f.value = text;
    f.rows = {{0, text.size(), cx.rect()}};
    f.id = cx.id().with("editor");
    f.writable = true;
    f.secret = true;
    f.selection = {{{0, 2}, {0, 2}}};
    cx.set_text_facts(std::move(f));
  }
};

std::shared_ptr<const tovrin_keymap::command::CommandRef> command(const char* id) {
  return std::make_shared<const tovrin_keymap::command::CommandRef>(tovrin_keymap::command::CommandRef{id, nullptr});
}
const auto APPLY = command("component_access.apply");
const auto LATER = command("component_access.later");

// Shows the screen and answers the ids of the commands fired this frame. "Later" sits in a
// disabled ui: a click from the bus must not reach its command.
std::vector<std::string> show(gui::Ui& ui) {
  namespace board = tovrin_ui_contract::runtime::commands::board;
  tovrin_ui_contract::runtime::commands::CommandState state;
  state.flags.enabled = true;
  board::publish(ui.ctx(), {}, *APPLY, state);
  board::publish(ui.ctx(), {}, *LATER, state);
  (void)Button{}.id(gui::Id::make("component access.apply")).label(contract::props::Label::text("Apply"))
      .command(APPLY).show_at(ui, {{10, 10}, {110, 34}});
  ui.add_enabled_ui(false, [&](gui::Ui& off) {
    (void)Button{}.id(gui::Id::make("component access.later")).label(contract::props::Label::text("Later"))
        .command(LATER).show_at(off, {{120, 10}, {220, 34}});
  });
  Secret s;
  s.text = "hunter2";
  (void)std::move(s).id(gui::Id::make("component access.token")).label(contract::props::Label::text("Token"))
      .show_at(ui, {{10, 50}, {210, 74}});
  std::vector<std::string> fired;
  for (const auto& f : board::take_fired(ui.ctx())) fired.push_back(f.command.id);
  return fired;
}

}  // namespace
}  // namespace component_access_app

int component_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_contract_component_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Component Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  const int rc = access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            // The client waits for these lines before it ends.
            for (const auto& id : component_access_app::show(ui)) {
              std::ofstream(argv[2], std::ios::app) << "app\tcommand\t" << id << "\n";
            }
          });
        },
        std::move(events));
  });
  return rc;
}
