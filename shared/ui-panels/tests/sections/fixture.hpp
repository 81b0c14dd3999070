#pragma once
// A harness with the default fonts and the Linux shell, frames in a central panel, clicks and keys.

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace sections_fixture {

using tovrin_ui_contract::runtime::env::Env;
using tovrin_ui_testing::Harness;

struct Fixture {
  Fixture() : h(spec()) {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.command_input().os = tovrin_host::target::Os::Linux;
    h.frame_input().root.comfortable = true;
  }
  static tovrin_ui_contract::wiring::install::InstallSpec spec() {
    auto s = Harness::test_spec();
    s.shell = tovrin_host::target::ShellInfo::of_host();
    s.shell->os = tovrin_host::target::Os::Linux;
    return s;
  }

  bool rtl = false;
  std::shared_ptr<const tovrin_i18n::words::Words> words{};

  // One frame of `f` in a central panel, in the fixture's direction and words.
  gui::FullOutput frame(const std::function<void(gui::Ui&)>& f, std::vector<gui::Event> events = {}) {
    h.advance(0.05);
    return h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            Env env = Env::of(ui);
            tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
            if (words) env.local_mut().inherited_mut().words = words;
            Env::run_in(ui, env, [&](gui::Ui& in) { f(in); });
          });
        },
        std::move(events));
  }
  // Moves to `at`, presses and releases there; answers the frame of the release.
  gui::FullOutput click(const std::function<void(gui::Ui&)>& f, gui::Pos2 at,
                        gui::PointerButton button = gui::PointerButton::Primary) {
    (void)frame(f, {gui::event::PointerMoved{at}});
    (void)frame(f, {gui::event::PointerButton{at, button, true, {}}});
    return frame(f, {gui::event::PointerButton{at, button, false, {}}});
  }
  gui::FullOutput key(const std::function<void(gui::Ui&)>& f, gui::Key k, gui::Modifiers mods = {}) {
    return frame(f, {gui::event::Key{k, std::nullopt, true, false, mods}, gui::event::Key{k, std::nullopt, false, false, mods}});
  }

  Harness h;
};

}  // namespace sections_fixture
