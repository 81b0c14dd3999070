// The harness a widget sheet is drawn in for its golden image: the Linux shell, the default fonts
// and the theme's tokens, light or dark.
#pragma once

#include <memory>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace sheet_harness {

inline std::unique_ptr<tovrin_ui_testing::Harness> make(bool dark) {
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  auto h = std::make_unique<tovrin_ui_testing::Harness>(spec);
  tovrin_ui_contract::fonts::load_with(h->ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h->frame_input().root.token_flag = 1;
  h->frame_input().root.mode = dark ? 1 : 0;
  return h;
}

}  // namespace sheet_harness
