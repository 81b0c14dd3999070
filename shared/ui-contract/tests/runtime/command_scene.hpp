#pragma once
// A headless scene for the command board's tests: the runtime's command sets with a few test
// sets, a focusable text field, widgets that open command scopes, and helpers that reach the board.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/response.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_sets.hpp"
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_testing/harness.hpp"

#include <gui/output.hpp>

namespace tovrin_ui_contract::runtime::commands::command_scene {

using board::Board;

inline gui::Id id(const char* name) { return gui::Id::make(name); }
inline CommandRef ref(std::string_view id, nlohmann::json arg = nullptr) {
  return CommandRef{std::string(id), std::move(arg)};
}

template <class F>
auto on_board(const gui::Context& ctx, F&& f) {
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept { return f(b); });
}

// Commands of a list scope and a panel-class command.
struct SceneCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_contract::tests::SceneCommands";
  static registry::Result<std::vector<registry::CommandDef>> defs() {
    using registry::Routing;
    return registry::build_defs({
        {"test.rename", "Rename", "list", std::nullopt, {"F2"}},
        {"test.zoom", "Zoom", "Application", std::nullopt, {"Cmd+K"}, Routing::Canvas},
        {"test.sort", "Sort", "list", std::nullopt, {"F3 F3"}},
        // Held while its key is down.
        {"test.peek", "Peek", "list", std::nullopt, {"Hold Space"}, Routing::Focused,
         {registry::DefKind::Variant::Momentary}},
        {"test.tap", "Tap", "list", std::nullopt, {"Space"}},
    });
  }
};

inline const gui::LayerId SCENE_BASE{gui::Order::Middle, gui::Id::make("scene.base")};
inline const gui::Id FIELD = gui::Id::make("scene.field");
inline const gui::Id LIST = gui::Id::make("scene.list");
inline const gui::Id OTHER_LIST = gui::Id::make("scene.other_list");
inline const gui::Id SHELL = gui::Id::make("scene.shell");

// The harness with a board that knows the scene's sets and a Linux key map.
class Scene {
 public:
  explicit Scene(bool holds = false) {
    board::install(ctx(), test_sets::load(test_sets::with_builtins({&registry::ENTRY<SceneCommands>})));
    on_board(ctx(), [&](Board& b) {
      b.rebuild_keymap(tovrin_host::target::Os::Linux, nullptr, holds);
      return 0;
    });
  }

  const gui::Context& ctx() const { return h.ctx(); }

  // Draws the field when `field_mask` is set, registers the list scopes, and runs `more`.
  gui::FullOutput frame(const std::function<void(const gui::Context&)>& more = {}, std::vector<gui::Event> events = {}) {
    return h.frame([&](const gui::Context& c) {
      c.set_area_state(SCENE_BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{800, 600}});
      if (field_mask) {
        focus::registration::Stop field;
        field.id = field.widget = FIELD;
        field.key_facts.key_kind = tovrin_ui_contract::runtime::focus::registration::KeyOwner::Text;
        field.key_facts.edit_mask.bits = *field_mask;
        field.key_facts.closed_edits = tovrin_behavior::intent::EditCommands{field_closed};
        const auto r = gui::Rect::from_min_size({10, 10}, {100, 20});
        c.create_widget(gui::WidgetRect{FIELD, std::nullopt, SCENE_BASE, r, r, gui::Sense::click(), true, true});
        focus::register_stop(c, field);
        if (focus_field) {
          focus_field = false;
          (void)focus::request(c, focus::policy::bare(FIELD));
        }
      }
      board::register_in(c, CommandScope("shell"), SHELL, std::nullopt);
      for (const gui::Id list : lists) board::register_in(c, CommandScope("list"), list, SHELL);
      if (more) more(c);
    }, std::move(events));
  }

  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  std::optional<std::uint8_t> field_mask{};
  std::uint8_t field_closed = 0;
  bool focus_field = false;
  std::vector<gui::Id> lists{LIST};
};

inline CommandChain chain_of(std::initializer_list<std::pair<std::string_view, gui::Id>> items) {
  CommandChain chain;
  for (const auto& [scope, widget] : items) chain = chain.pushed(CommandScope(scope), widget);
  return chain;
}

}  // namespace tovrin_ui_contract::runtime::commands::command_scene

namespace tovrin_ui_contract::runtime::commands::command_scene {
// Whether the frame asked the root window for the clipboard.
inline bool asked_paste(const gui::FullOutput& out) {
  const auto it = out.viewport_output.find(gui::ViewportId::ROOT);
  if (it == out.viewport_output.end()) return false;
  return std::any_of(it->second.commands.begin(), it->second.commands.end(), [](const gui::ViewportCommand& c) {
    return std::holds_alternative<gui::viewport_command::RequestPaste>(c);
  });
}
}  // namespace tovrin_ui_contract::runtime::commands::command_scene
