// The harness widget tests and sheets run in: the Linux shell, the default fonts and the theme's
// tokens, light or dark.
#pragma once

#include <memory>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace sheet_harness {

// The shell every widget test runs in: Linux, whatever the host.
inline tovrin_ui_contract::runtime::install::InstallSpec linux_spec() {
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  return spec;
}

// The default fonts, Linux's key routing and the comfortable size set, light or dark.
inline void prepare(tovrin_ui_testing::Harness& h, bool dark = false) {
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.command_input().os = tovrin_host::target::Os::Linux;
  h.frame_input().root.token_flag = 1;
  h.frame_input().root.mode = dark ? 1 : 0;
}

inline std::unique_ptr<tovrin_ui_testing::Harness> make(bool dark) {
  auto h = std::make_unique<tovrin_ui_testing::Harness>(linux_spec());
  prepare(*h, dark);
  return h;
}

}  // namespace sheet_harness
