/*
 * Drives the launcher's window and tray icon from pass to pass. Launcher::tick gathers what other
 * launches, the tray and the host ask for, and Shell::frame_logic acts on it by showing, putting
 * away or closing the window. Shell::frame_ui then draws and catches a close queued while drawing.
 * Where the window can be hidden, putting it away hides it; elsewhere it closes and
 * launcher_.tray_only hands over to the tray-only loop. The flags of Shell and WindowPlatform
 * carry the state between passes, so the order in which they are set matters.
 */
#include "shell.hpp"

#include <algorithm>
#include <variant>

#include <gui/context_state.hpp>
#include <gui/event.hpp>
#include <gui/output.hpp>
#include <gui/style.hpp>
#include <palevo_launcher_core/protocol.hpp>
#include <palevo_launcher_native/host/process.hpp>
#include <palevo_launcher_ui/build_settings.hpp>
#include <palevo_launcher_ui/framework.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <palevo_launcher_ui/settings_record.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_platform/appearance.hpp>
#include <tovrin_platform/status_item.hpp>
#include <tovrin_ui_contract/runtime/windows/hooks.hpp>
#include <tovrin_ui_shell/shell/embed.hpp>

namespace palevo_launcher_app {

namespace {

namespace shell_links = palevo_launcher_ui::build_settings;
namespace shell_translate = palevo_launcher_ui::i18n::translate;

// Whether a quit from a newer launcher must wait: something is being installed or checked.
bool launcher_busy(palevo_launcher_ui::app::LauncherUi& ui) {
  // Busy means an active job in either back end, a job on an entry of either list, or the
  // launcher's own job. The nightly back end may be null, hence the test before its use.
  if (ui.backend().has_active_jobs()) return true;
  if (ui.nightly_backend() != nullptr && ui.nightly_backend()->has_active_jobs()) return true;
  const auto under_way = [](const auto& entry) { return entry.job.has_value(); };
  if (std::ranges::any_of(ui.nightly.entries, under_way)) return true;
  if (ui.launcher_job) return true;
  return std::ranges::any_of(ui.entries, under_way);
}

// The close commands queued for the root window so far in this pass.
std::size_t shell_closes(const gui::Context& ctx) {
  // A count, not a yes or no, lets take_window_close tell a close queued during drawing from one
  // that was there before.
  return ctx.write([](gui::ContextState& s) {
    const auto& commands = s.viewport(gui::ViewportId::ROOT).commands;
    return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(), [](const gui::ViewportCommand& c) {
      return std::holds_alternative<gui::viewport_command::Close>(c);
    }));
  });
}

}  // namespace

namespace launcher {

Openers Openers::system() {
  Openers openers;
  openers.with_fallback = [](std::string address, std::string fallback) {
    palevo_launcher_native::process::open_url_with_fallback(std::move(address), std::move(fallback));
  };
  openers.open = [](std::string_view address) {
    auto started = palevo_launcher_native::process::spawn_detached(palevo_launcher_native::process::opener(address));
    if (!started) return std::expected<void, std::string>(std::unexpect, std::move(started.error().text));
    return std::expected<void, std::string>();
  };
  return openers;
}

// Requests come back in a fixed order: other launches, tray actions, then the host's quit. The
// interface's logic runs first, so the tray code below sees this pass's entries and settings.
std::vector<Request> Launcher::tick(const gui::Context& frame_ctx) {
  std::vector<Request> out;
  ui.logic(frame_ctx, host);

  // Any number of other launches in one frame make one request.
  if (requests) {
    bool any = false;
    bool quit = false;
    while (const auto request = requests->try_recv()) {
      any = true;
      if (*request == palevo_launcher_native::single_instance::Request::Quit) quit = true;
    }
    // A quit among the requests wins over shows, but while the launcher is busy it becomes a show.
    // For example, Show, Quit, Show gives one Quit when idle and one Show during an install.
    if (any) out.push_back(quit && !launcher_busy(ui) ? Request::Quit : Request::Show);
  }

  if (tray) {
    // Unlike launches, tray actions are not merged: two toggles waiting in one pass give two
    // requests, in order.
    while (const auto action = tray->actions.try_recv()) {
      switch (action->kind) {
        case TrayAction::Kind::Toggle: out.push_back(Request::Toggle); break;
        case TrayAction::Kind::Show: out.push_back(Request::Show); break;
        case TrayAction::Kind::CheckForUpdates: ui.check_now(); break;
        case TrayAction::Kind::Open:
          if (action->address == shell_links::DISCORD_APP_INVITE) {
            openers.with_fallback(std::string(action->address), std::string(shell_links::DISCORD_WEB_INVITE));
          } else if (auto opened = openers.open(action->address); !opened) {
            tovrin_log::warn(LOG_TARGET, "couldn't open {}: {}", action->address, opened.error());
          }
          break;
        case TrayAction::Kind::Quit:
          if (waker) waker->take_quit();
          out.push_back(Request::Quit);
          break;
      }
    }

    const auto updates = static_cast<std::uint64_t>(std::ranges::count_if(ui.entries, [&](const auto& entry) {
      return ui.in_filter(entry, ui.settings(), palevo_launcher_ui::settings::Filter::Updates);
    }));
    const auto lang = shell_translate::current();
    // Labels are set again when the language code differs from the one last applied. Each item
    // keeps its English text as the key, so a translation is never made from another translation.
    if (lang->code != tray->lang_code) {
      for (const auto& item : tray->items) tray->icon->set_label(item.id, tray_label(item.english));
      tray->lang_code = std::string(lang->code);
    }
    std::string tooltip(desktop_host::APP_NAME);
    if (updates > 0) {
      tooltip = shell_translate::fmt(shell_translate::trn(lang, updates, "Palevo Launcher · {n} update available",
                                                          "Palevo Launcher · {n} updates available"),
                                     {{"n", std::to_string(updates)}});
    }
    // The text is rebuilt in every pass, so a new count or language shows up here, but the icon is
    // called just when the result differs.
    if (tooltip != tray->tooltip) {
      tray->icon->set_tooltip(tooltip);
      tray->tooltip = std::move(tooltip);
    }
  }

  if (host.take_quit()) out.push_back(Request::Quit);
  return out;
}

}  // namespace launcher

namespace shell {

// ---- the window's platform

WindowPlatform::WindowPlatform(gui::Context window) : window_(std::move(window)) {}

void WindowPlatform::set_activation_policy(Policy policy) {
  // When on_main() is false the policy is not recorded either, so a later call with the same
  // policy still takes effect.
  if (!on_main() || policy_ == policy) return;
  policy_ = policy;
  window_.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::SkipTaskbar{policy == Policy::Accessory});
}

void WindowPlatform::hide() {
  if (!on_main()) return;
  // Makes is_hidden() true at once, before the window system reports anything. Otherwise the next
  // frame_logic could take a window still on its way out for one the system had shown again, and
  // bring it back.
  hide_asked_ = true;
  window_.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::Visible{false});
}

void WindowPlatform::unhide() {
  if (!on_main()) return;
  hide_asked_ = false;
  window_.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::Visible{true});
  // Reads the flag that follow_current_desktop stored, so that call has to come before this one;
  // Shell::show keeps that order.
  if (follow_) window_.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::ToCurrentDesktop{});
}

bool WindowPlatform::is_hidden() { return hide_asked_ || window_hidden_; }

void WindowPlatform::follow_current_desktop(bool on) {
  if (on_main()) follow_ = on;
}

// ---- the shell

Shell::Shell(launcher::Launcher& launcher, std::shared_ptr<DesktopPlatform> platform, bool can_hide, bool visible)
    : launcher_(launcher), platform_(std::move(platform)), can_hide_(can_hide), visible_(visible) {}

void Shell::raw_input_hook(const gui::Context& ctx, gui::RawInput& input) {
  // The desktop's colour scheme, as the appearance watcher last read it.
  if (const auto& appearance = launcher_.host.appearance()) {
    switch (appearance->current().scheme) {
      case tovrin_platform::appearance::Scheme::Dark: input.system_theme = gui::Theme::Dark; break;
      case tovrin_platform::appearance::Scheme::Light: input.system_theme = gui::Theme::Light; break;
      // An unknown scheme leaves the theme as the toolkit filled it in.
      case tovrin_platform::appearance::Scheme::Unknown: break;
    }
  }
  launcher_.ui.raw_input(ctx, input);
}

void Shell::logic(const gui::Context& ctx, gui_sdl::Frame& frame) {
  // Has to come before frame_logic, which asks is_hidden() about this frame.
  platform_->observe(frame.window_hidden());
  frame_logic(ctx);
}

void Shell::ui(const gui::Context& ctx, gui_sdl::Frame&) { frame_ui(ctx); }

void Shell::frame_logic(const gui::Context& ctx) {
  const auto requests = launcher_.tick(ctx);
  // Comes after tick, whose interface logic may have changed the close-to-tray setting.
  sync_tray_visibility();
  // The system showed the application again (a click on its taskbar entry): show it properly.
  if (hidden_by_shell_ && !platform_->is_hidden()) show(ctx);
  if (desktop_applied_ != launcher_.ui.settings().show_on_current_desktop) follow_desktop();

  for (const auto request : requests) {
    switch (request) {
      case launcher::Request::Toggle: visible_ ? put_away(ctx) : show(ctx); break;
      case launcher::Request::Show: show(ctx); break;
      case launcher::Request::Quit:
        // Both flags are set before the close is queued: quitting_ makes closes_to_tray refuse,
        // and clearing tray_only keeps an earlier hand-over to the tray from outliving the quit.
        quitting_ = true;
        launcher_.tray_only = false;
        ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::Close{});
        break;
    }
  }

  const auto info = ctx.viewport_info(gui::ViewportId::ROOT);
  const bool close_asked = info && info->close_requested;
  // The order of the test matters, because closes_to_tray has effects of its own and must run just
  // for a real close. When it returns true the window can be hidden, so put_away hides it and
  // queues no new close.
  if (close_asked && closes_to_tray()) {
    ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::CancelClose{});
    put_away(ctx);
  }
  // A close of the root window the shell let go on ends the application through its own loop.
  if (palevo_launcher_ui::framework::installed(ctx)) tovrin_ui_contract::runtime::windows::logic(ctx);
}

void Shell::frame_ui(const gui::Context& ctx) {
  // Kept for clear_color, which gets no context to ask.
  dark_ = gui::theme(ctx) != gui::Theme::Light;
  if (palevo_launcher_ui::framework::installed(ctx)) tovrin_ui_shell::shell::embed::fit_once(ctx);
  // A close queued before the ui (the framework's quit command) goes on as it is.
  const std::size_t earlier = shell_closes(ctx);
  launcher_.ui.ui(ctx, launcher_.host);
  take_window_close(ctx, earlier);
  // The community link in the chat app's own form falls back to the web form.
  bool community = false;
  // Taking the command out keeps the toolkit from opening the same link too. The opener runs after
  // the output is released, and once even if the link was queued twice.
  ctx.output_mut([&](gui::PlatformOutput& out) {
    std::erase_if(out.commands, [&](const gui::OutputCommand& command) {
      const auto* url = std::get_if<gui::command::OpenUrl>(&command);
      if (url == nullptr || url->url != shell_links::DISCORD_APP_INVITE) return false;
      community = true;
      return true;
    });
  });
  if (community) {
    launcher_.openers.with_fallback(std::string(shell_links::DISCORD_APP_INVITE),
                                    std::string(shell_links::DISCORD_WEB_INVITE));
  }
}

bool Shell::closes_to_tray() {
  // More than a question: once past this line it tells the interface that it went to the tray, and
  // it may set tray_only. With tray_only already set the close is under way, so asking again
  // neither announces it twice nor stops it.
  if (quitting_ || launcher_.tray_only || !launcher_.tray || !launcher_.ui.settings().close_to_tray) return false;
  launcher_.ui.hidden_to_tray(launcher_.host);
  if (can_hide_) return true;
  // The close goes on, and the tray-only loop takes over.
  launcher_.tray_only = true;
  return false;
}

void Shell::take_window_close(const gui::Context& ctx, std::size_t earlier) {
  // The toolkit's close command ends the window at once, with no close request to cancel.
  const bool sent = shell_closes(ctx) > earlier;
  if (!sent || !closes_to_tray()) return;
  ctx.write([&](gui::ContextState& s) {
    auto& commands = s.viewport(gui::ViewportId::ROOT).commands;
    std::size_t seen = 0;
    // Drops the closes queued during drawing and keeps the earlier ones. With earlier at 1 and two
    // closes queued, the first makes seen 1 and stays, and the second makes it 2 and goes. The
    // counter moves for close commands alone, since the type test comes first.
    std::erase_if(commands, [&](const gui::ViewportCommand& c) {
      return std::holds_alternative<gui::viewport_command::Close>(c) && ++seen > earlier;
    });
  });
  put_away(ctx);
}

void Shell::save(gui::Storage& storage) { palevo_launcher_ui::settings::write_to(storage, launcher_.ui.settings()); }

std::array<float, 4> Shell::clear_color() const {
  const auto& c = dark_ ? CLEAR_DARK : CLEAR_LIGHT;
  // Scales bytes to the range 0 to 1, so 51 becomes 0.2; the background is fully opaque.
  return {static_cast<float>(c[0]) / 255.0F, static_cast<float>(c[1]) / 255.0F, static_cast<float>(c[2]) / 255.0F, 1.0F};
}

void Shell::show(const gui::Context& ctx) {
  visible_ = true;
  sync_tray_visibility();
  // Without this, frame_logic would find a visible window still marked as hidden by the shell and
  // call show in every pass.
  hidden_by_shell_ = false;
  platform_->set_activation_policy(DesktopPlatform::Policy::Regular);
  // Has to precede unhide, which moves the window to the current desktop according to this
  // setting.
  follow_desktop();
  platform_->unhide();
  if (can_hide_) {
    ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::Visible{true});
    ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::Minimized{false});
    ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::Focus{});
  } else {
    // A window that cannot be hidden is still open, so it asks for attention instead of taking the
    // focus.
    ctx.send_viewport_cmd_to(gui::ViewportId::ROOT,
                             gui::viewport_command::RequestUserAttention{gui::UserAttentionType::Informational});
  }
}

void Shell::put_away(const gui::Context& ctx) {
  if (!can_hide_) {
    // Set before the close is queued, so that closes_to_tray returns false for it and frame_logic
    // does not cancel it.
    launcher_.tray_only = true;
    ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::Close{});
    return;
  }
  visible_ = false;
  const auto& s = launcher_.ui.settings();
  // Leaving the taskbar also needs a tray icon, or the user would have no entry left to bring the
  // window back.
  const bool accessory = s.close_to_tray && s.hide_from_dock_when_hidden && launcher_.tray.has_value();
  platform_->set_activation_policy(accessory ? DesktopPlatform::Policy::Accessory : DesktopPlatform::Policy::Regular);
  platform_->hide();
  hidden_by_shell_ = true;
}

void Shell::sync_tray_visibility() {
  const bool wanted = launcher_.ui.settings().close_to_tray;
  if (tray_applied_ == wanted) return;
  if (launcher_.tray) {
    if (auto changed = launcher_.tray->icon->set_visible(wanted); !changed) {
      tovrin_log::warn(launcher::LOG_TARGET, "couldn't change menu-bar icon visibility: {}", changed.error());
    }
  }
  // Recorded even when the change failed or there is no tray, so a failure is logged once and not
  // in every pass.
  tray_applied_ = wanted;
}

void Shell::follow_desktop() {
  const bool on = launcher_.ui.settings().show_on_current_desktop;
  platform_->follow_current_desktop(on);
  // Remembered so that frame_logic calls this again when the setting changes.
  desktop_applied_ = on;
}

}  // namespace shell

}  // namespace palevo_launcher_app
