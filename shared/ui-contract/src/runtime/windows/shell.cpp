#include "tovrin_ui_contract/runtime/windows/shell.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"

namespace tovrin_ui_contract::runtime::windows::shell {

namespace {

using tovrin_host::target::WindowChrome;

// A scale the platform reported that can be used: finite and above zero.
std::optional<float> usable_scale(std::optional<float> scale) {
  if (scale && std::isfinite(*scale) && *scale > 0.0F) return scale;
  return std::nullopt;
}

std::uint8_t state_of(const toolkit::viewports::Facts& f) {
  if (f.fullscreen) return tovrin_host::target::STATE_FULLSCREEN;
  if (f.minimized) return tovrin_host::target::STATE_MINIMIZED;
  if (f.maximized) return tovrin_host::target::STATE_MAXIMIZED;
  return tovrin_host::target::STATE_NORMAL;
}

}  // namespace

ShellInfo base_shell(const gui::Context& ctx) {
  return with_shared(ctx, [](Shared& s) noexcept { return s.shell.value_or(ShellInfo{}); });
}

Os os_of(const gui::Context& ctx) {
  return with_shared(ctx, [](Shared& s) noexcept { return s.shell ? s.shell->os : Os::MacOs; });
}

std::optional<Os> installed_os(const gui::Context& ctx) {
  return with_shared(ctx, [](Shared& s) noexcept { return s.shell ? std::optional(s.shell->os) : std::nullopt; });
}

std::string app_id(const gui::Context& ctx) {
  return with_shared(ctx, [](Shared& s) noexcept { return s.app_id; });
}

WindowInfo window_info(const gui::Context& ctx, gui::ViewportId viewport, const WindowInfo& base) {
  struct Own {
    std::optional<toolkit::viewports::Facts> facts;
    std::optional<WindowKind> kind;
    std::optional<WindowChrome> chrome;
    std::optional<EdgeInsets> insets;
  };
  const Own own = with_record(ctx, viewport, [](Record& r) noexcept { return Own{r.facts, r.kind, r.chrome, r.insets}; });
  const auto decided = with_shared(ctx, [](Shared& s) noexcept -> std::optional<WindowChrome> {
    if (!s.frame) return std::nullopt;
    return static_cast<WindowChrome>(s.frame->index());
  });
  const bool root = viewport == gui::ViewportId::ROOT;
  WindowInfo out = base;
  if (root) {
    if (decided) out.chrome = *decided;
  } else {
    out = WindowInfo{.insets = {}, .kind = WindowKind::Secondary, .state = 0, .chrome = WindowChrome::System, .focused = 1};
  }
  if (own.kind) out.kind = *own.kind;
  if (own.chrome && !(root && decided)) out.chrome = *own.chrome;
  if (own.insets) out.insets = *own.insets;
  if (own.facts) {
    out.focused = own.facts->focused ? 1 : 0;
    out.state = state_of(*own.facts);
  }
  return out;
}

ShellInfo shell_of(const gui::Context& ctx, gui::ViewportId viewport) {
  ShellInfo shell = base_shell(ctx);
  shell.window = window_info(ctx, viewport, shell.window);
  return shell;
}

void refresh(const gui::Context& ctx, gui::ViewportId viewport, const toolkit::viewports::Facts& facts) {
  auto cache = with_record(ctx, viewport, [&](Record& r) noexcept {
    r.facts = facts;
    return std::exchange(r.mac_cache, std::nullopt);
  });
  auto store = [&](std::optional<tovrin_window::mac::Cache> c, std::optional<EdgeInsets> insets) {
    with_record(ctx, viewport, [&](Record& r) noexcept {
      r.mac_cache = std::move(c);
      r.insets = insets;
    });
  };
  const ShellInfo base = base_shell(ctx);
  if (base.os != Os::MacOs || window_info(ctx, viewport, base.window).chrome == WindowChrome::System) {
    store(std::move(cache), std::nullopt);
    return;
  }
  std::optional<float> scale = usable_scale(facts.native_scale);
  if (!scale) {
    if (auto monitor = host::monitor_of(ctx, facts)) scale = usable_scale(monitor->scale);
  }
  if (!scale) {
    store(std::move(cache), EdgeInsets{});
    return;
  }
  if (facts.fullscreen) {
    // Measured again once the window leaves fullscreen.
    if (cache) cache->measure.reset();
    store(std::move(cache), EdgeInsets{});
    return;
  }
  tovrin_window::mac::ButtonArea area;
  if (cache && cache->valid && cache->scale == *scale && cache->measure) {
    area = *cache->measure;
  } else {
    const auto measure = with_shared(ctx, [](Shared& s) noexcept { return s.measure; });
    if (auto measured = measure()) {
      area = *measured;
      cache = tovrin_window::mac::Cache{.valid = true, .scale = *scale, .measure = area};
    } else {
      area = tovrin_window::mac::os_default();
      cache = tovrin_window::mac::Cache{.valid = false, .scale = *scale, .measure = std::nullopt};
    }
  }
  EdgeInsets insets{};
  (area.right_to_left ? insets.right : insets.left) = area.inset;
  store(std::move(cache), insets);
}

}  // namespace tovrin_ui_contract::runtime::windows::shell
