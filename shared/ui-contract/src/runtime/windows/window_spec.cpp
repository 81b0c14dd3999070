#include "tovrin_ui_contract/runtime/windows/window_spec.hpp"

#include <variant>

#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::windows::spec {

namespace {

using tovrin_window::policy::Frame;
namespace frame_kind = tovrin_window::policy::frame;

std::optional<Frame> secondary_frame(const tovrin_host::target::ShellInfo& shell) {
  using tovrin_host::target::Os;
  if (shell.placing_veto) return Frame{frame_kind::System{}};
  switch (shell.os) {
    case Os::MacOs:
      return Frame{frame_kind::Overlay{OVERLAY_BUTTONS_WIDTH, OVERLAY_BUTTONS_HEIGHT, false}};
    case Os::Windows:
      return Frame{frame_kind::Drawn{Captions{{}, {}, 0}}};
    default:
      return Frame{frame_kind::Drawn{Captions{{}, {}, 3}}};
  }
}

}  // namespace

std::pair<WindowChrome, std::optional<Captions>> frame_of_spec(const gui::Context& ctx, const WindowSpec& spec) {
  std::optional<Frame> frame;
  if (spec.kind == WindowKind::Secondary) {
    frame = secondary_frame(shell::base_shell(ctx));
  } else {
    frame = with_shared(ctx, [](Shared& s) noexcept { return s.frame; });
  }
  const WindowChrome chrome =
      spec.chrome ? *spec.chrome : frame ? static_cast<WindowChrome>(frame->index()) : WindowChrome::System;
  std::optional<Captions> captions = spec.captions;
  if (!captions && !spec.chrome && frame) {
    if (const auto* drawn = std::get_if<frame_kind::Drawn>(&*frame); drawn != nullptr && drawn->captions.any()) {
      captions = drawn->captions;
    }
  }
  return {chrome, std::move(captions)};
}

}  // namespace tovrin_ui_contract::runtime::windows::spec
