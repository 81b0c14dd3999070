#pragma once
// A harness with the default fonts in a chosen shell, frames in a central panel, clicks and keys,
// and the accessibility nodes of the last frame found by role and name.

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace dialog_fixture {

using tovrin_host::target::Os;
using tovrin_ui_contract::runtime::env::Env;
using tovrin_ui_testing::Harness;

struct Fixture {
  // `drawn`: the app draws the window's frame and may act on the window.
  explicit Fixture(Os os = Os::Linux, bool drawn = false) : h(spec(os, drawn)) {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.command_input().os = os;
    h.frame_input().root.comfortable = true;
    h.set_accessibility(true);
  }
  static tovrin_ui_contract::wiring::install::InstallSpec spec(Os os, bool drawn = false) {
    auto s = Harness::test_spec();
    s.shell = tovrin_host::target::ShellInfo::of_host();
    s.shell->os = os;
    if (drawn) {
      s.shell->window.chrome = tovrin_host::target::WindowChrome::Drawn;
      s.shell->flags |= tovrin_host::target::SHELL_WINDOW_ACTIONS;
    }
    return s;
  }

  bool rtl = false;
  double step = 0.05;

  gui::FullOutput frame(const std::function<void(gui::Ui&)>& f, std::vector<gui::Event> events = {}) {
    h.advance(step);
    return h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            Env env = Env::of(ui);
            tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
            Env::run_in(ui, env, [&](gui::Ui& in) { f(in); });
          });
        },
        std::move(events));
  }
  gui::FullOutput click(const std::function<void(gui::Ui&)>& f, gui::Pos2 at) {
    (void)frame(f, {gui::event::PointerMoved{at}});
    (void)frame(f, {gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
    return frame(f, {gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  }
  gui::FullOutput key(const std::function<void(gui::Ui&)>& f, gui::Key k, gui::Modifiers mods = {}) {
    return frame(f, {gui::event::Key{k, std::nullopt, true, false, mods}, gui::event::Key{k, std::nullopt, false, false, mods}});
  }

  // The last frame's node of the role and label, when there is one.
  const gui::access::Node* node(gui::access::Role role, std::string_view label) const {
    if (!h.tree_update()) return nullptr;
    for (const auto& [id, n] : h.tree_update()->nodes) {
      if (n.role == role && n.label && *n.label == label) return &n;
    }
    return nullptr;
  }
  const gui::access::Node* node(gui::access::Role role) const {
    if (!h.tree_update()) return nullptr;
    for (const auto& [id, n] : h.tree_update()->nodes) {
      if (n.role == role) return &n;
    }
    return nullptr;
  }
  // The centre of a button by its label; far outside the window when there is none.
  gui::Pos2 button_at(std::string_view label) const {
    const auto* n = node(gui::access::Role::Button, label);
    if (n == nullptr || !n->bounds) return {-1000.0F, -1000.0F};
    return {(n->bounds->min.x + n->bounds->max.x) * 0.5F, (n->bounds->min.y + n->bounds->max.y) * 0.5F};
  }

  Harness h;
};

}  // namespace dialog_fixture
