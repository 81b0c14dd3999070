#pragma once
// What the fonts panel's bus apps share: the panel in the headless harness under the Linux shell,
// exported to the accessibility bus through the toolkit's bridge and run a frame at a time until
// the assistive client ends.

#include <gui/containers.hpp>
#include <gui/output.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gui_atspi/bridge.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "serve_client.hpp"
#include "tovrin_font_manager/panel/view.hpp"

namespace panel_on_bus {

// A store that allows no downloads.
class OffStore final : public tovrin_font_manager::store::NoStore {
 public:
  bool downloads_allowed() const override { return false; }
};

// Serves a panel made of `options` as the application `name` to the client at `client`, which
// writes to `output`; `after` sees the panel and each frame's output. The exit code of
// `access_serve::serve_client`.
inline int serve(tovrin_font_manager::panel::app::Options options, const std::string& name, char* client, char* output,
                 const std::function<void(const tovrin_font_manager::panel::app::FontsPanel&, const gui::FullOutput&)>& after) {
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  tovrin_ui_testing::Harness h(std::move(spec));
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.frame_input().root.comfortable = true;
  h.set_accessibility(true);
  tovrin_font_manager::panel::app::FontsPanel panel(std::move(options));
  auto bridge = gui_atspi::Bridge::start({.application_name = name});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  return access_serve::serve_client(h, **bridge, client, output, [&](std::vector<gui::Event> events) {
    const gui::FullOutput out = h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.with_frame(gui::Frame::none()).show(c, [&](gui::Ui& ui) {
            (void)tovrin_font_manager::panel::app::FontsPanelView(panel).show(ui);
          });
        },
        std::move(events));
    after(panel, out);
  });
}

}  // namespace panel_on_bus
