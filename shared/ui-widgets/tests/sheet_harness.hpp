// The harness widget tests and sheets run in: the Linux shell, the default fonts and the theme's
// tokens, light or dark.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <tovrin_test_support/test_support.hpp>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace sheet_harness {

// The shell every widget test runs in: Linux, whatever the host.
inline tovrin_ui_contract::wiring::install::InstallSpec linux_spec() {
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  return spec;
}

// The default fonts, Linux's key routing and the comfortable size set, light or dark.
inline void prepare(tovrin_ui_testing::Harness& h, bool dark = false) {
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.command_input().os = tovrin_host::target::Os::Linux;
  h.frame_input().root.comfortable = true;
  h.frame_input().root.mode = dark ? tovrin_ui_contract::runtime::env::root::Appearance::Dark : tovrin_ui_contract::runtime::env::root::Appearance::Light;
}

// A text compared with a reviewed file under tests/golden; a differing text is written beside the
// temporary files for review, and a missing golden is written in place to be looked at.
inline void expect_matches_text_golden(const std::string& text, const std::string& name) {
  const auto golden = tovrin_test_support::test_path("test_dir") / "tests" / "golden" / name;
  if (!std::filesystem::exists(golden)) {
    std::ofstream(golden) << text;
    ADD_FAILURE() << "no golden yet; wrote " << golden << ": read it and commit it";
    return;
  }
  std::ifstream in(golden);
  std::stringstream want;
  want << in.rdbuf();
  if (text != want.str()) {
    const auto fresh = std::filesystem::temp_directory_path() / name;
    std::ofstream(fresh) << text;
    ADD_FAILURE() << "the text differs from " << golden << "; this build's is in " << fresh;
  }
}

inline std::unique_ptr<tovrin_ui_testing::Harness> make(bool dark) {
  auto h = std::make_unique<tovrin_ui_testing::Harness>(linux_spec());
  prepare(*h, dark);
  return h;
}

}  // namespace sheet_harness
