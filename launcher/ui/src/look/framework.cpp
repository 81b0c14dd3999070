/*
 * Sets up the UI runtime on a window's context and gives the window back an Escape press that
 * nothing else in the runtime wants. `install` fills in the host's facts and passes them to
 * `install_with`, which registers the command sets, installs the runtime and then its fonts.
 * `pins` turns the launcher's palette into the runtime's colour tokens. `return_window_escape`
 * works inside a running pass: it checks that the press is free, marks it taken in the key routing
 * and pushes it again as a plain key press.
 */
#include "palevo_launcher_ui/framework.hpp"

#include <gui/context.hpp>
#include <gui/widgets.hpp>

#include <algorithm>
#include <utility>

#include <tovrin_font_manager/command_sets.hpp>
#include <tovrin_ui_canvas/command_sets.hpp>
#include <tovrin_ui_contract/contract/overlay/host.hpp>
#include <tovrin_ui_contract/fonts/language.hpp>
#include <tovrin_ui_contract/fonts/stack/ui_fonts.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/frame/services.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/keys/stage.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/toolkit/memory.hpp>
#include <tovrin_ui_contract/runtime/toolkit/plugin.hpp>
#include <tovrin_ui_panels/command_sets.hpp>
#include <tovrin_ui_widgets/bars/register.hpp>
#include <tovrin_ui_patterns/command_sets.hpp>
#include <tovrin_ui_shell/command_sets.hpp>
#include <tovrin_window/system.hpp>

#include "look/missing_faces.hpp"

namespace palevo_launcher_ui::framework {

namespace {

namespace rt = tovrin_ui_contract::runtime;
using rt::keys::Intent;
using rt::keys::NodeKey;

constexpr std::string_view NOT_INSTALLED = "the UI runtime could not be installed: ";

// The frame in which an Escape was last handed back: a pass run again within one frame sees the
// same press routed again.
struct HandedEscape {
  // Empty until the first hand-back, so the comparison with a frame number can't match before
  // then.
  std::optional<std::uint64_t> frame{};
};

bool is_escape(const Intent& intent) { return std::holds_alternative<Intent::Dismiss>(intent.kind); }

// A framework popup or modal, or a focused component that keeps Escape for itself, owns the press.
bool escape_claimed(const gui::Context& ctx, const std::optional<rt::focus::StopRec>& stop) {
  // An open popup or modal settles it whatever has the focus, so it is asked first; with no
  // focused component either, nothing is left that could claim the press.
  if (rt::overlay::popup_or_modal_open(ctx)) return true;
  if (!stop) return false;
  // A component may list no claimed chords at all, and only the key is compared here: a chord on
  // Escape with modifiers counts as a claim too.
  if (const auto& chords = stop->key_facts.claimed_chords) {
    if (std::any_of(chords->begin(), chords->end(),
                    [](const auto& chord) { return chord.key == rt::keys::Key::Escape; })) {
      return true;
    }
  }
  // The stage also keeps the ids of components that held Escape; a focused one among them counts
  // as claiming it even when its chords don't say so.
  return rt::keys::with_stage(ctx, [&](rt::keys::Stage& s) noexcept {
    return std::find(s.last_escape_holders.begin(), s.last_escape_holders.end(), stop->id) !=
           s.last_escape_holders.end();
  });
}

using tovrin_theme::color::Rgba;
using tovrin_theme::tokens::color::ColorToken;

// Premultiplied `c` over opaque `canvas`.
Rgba over(gui::Color32 c, gui::Color32 canvas) {
  // The colour's channels already carry its alpha, so only the canvas is scaled, by what the alpha
  // leaves; adding 127 rounds to the nearest. Alpha 128 with a channel of 100 over 200 keeps 127:
  // (200 * 127 + 127) / 255 = 100, giving 200. The cap matters for a channel larger than its own
  // alpha, whose sum could pass 255 and wrap in the cast.
  const unsigned keep = 255U - c.a;
  auto ch = [&](std::uint8_t top, std::uint8_t below) {
    return static_cast<std::uint8_t>(std::min(255U, top + (below * keep + 127U) / 255U));
  };
  return Rgba::rgb(ch(c.r, canvas.r), ch(c.g, canvas.g), ch(c.b, canvas.b));
}

}  // namespace

// Every pinned colour comes out opaque, because translucent palette entries are flattened over the
// canvas, even those that may be drawn on the well. Background, panel, chrome and raised surfaces
// share the canvas colour, so lines rather than fills set them apart.
tovrin_theme::theme::Pins pins(const theme::Palette& p) {
  const std::pair<ColorToken, gui::Color32> roles[] = {
      {ColorToken::SurfaceBackground, p.canvas}, {ColorToken::SurfacePanel, p.canvas},
      {ColorToken::SurfaceChrome, p.canvas},     {ColorToken::SurfaceRaised, p.canvas},
      {ColorToken::SurfaceSunken, p.well},       {ColorToken::TextNormal, p.ink},
      {ColorToken::TextMuted, p.ink_muted},      {ColorToken::TextFaint, p.ink_faint},
      {ColorToken::LineDivider, p.line},         {ColorToken::LineBorder, p.line},
      {ColorToken::LineControlEdge, p.line_strong}, {ColorToken::AccentSolid, p.accent},
      {ColorToken::AccentText, p.accent_text},
  };
  tovrin_theme::theme::Pins pins;
  for (const auto& [token, colour] : roles) pins.colours.emplace(token, over(colour, p.canvas));
  return pins;
}

// Made on the first call and shared from then on; the reference stays valid because the pointer is
// a function's static.
const std::shared_ptr<const tovrin_ui_contract::fonts::language::LanguageScripts>& scripts() {
  static const std::shared_ptr<const tovrin_ui_contract::fonts::language::LanguageScripts> SCRIPTS =
      std::make_shared<const tovrin_ui_contract::fonts::language::I18nScripts>();
  return SCRIPTS;
}

void register_command_sets() {
  tovrin_font_manager::register_command_sets();
  tovrin_ui_canvas::register_command_sets();
  tovrin_ui_panels::register_command_sets();
  tovrin_ui_patterns::register_command_sets();
  tovrin_ui_shell::register_command_sets();
  tovrin_ui_widgets::register_command_sets();
}

// The runtime's plugin on the context is itself the mark, so the answer is per context and there
// is no separate flag to keep in step.
bool installed(const gui::Context& ctx) {
  return ctx.plugin<rt::toolkit::plugin::RuntimePlugin>() != nullptr;
}

std::expected<void, std::string> install(const gui::Context& ctx, std::string_view app_id) {
  // The host's own facts: the default record with the operating system this build runs on, so
  // that Control is the command key off a Mac.
  static const auto SYSTEM = std::make_shared<const tovrin_window::system::SdlWindows>();
  return install_with(ctx, app_id, tovrin_host::target::ShellInfo::of_host(), SYSTEM);
}

std::expected<void, std::string> install_with(const gui::Context& ctx, std::string_view app_id,
                                              const tovrin_host::target::ShellInfo& shell,
                                              std::shared_ptr<const tovrin_window::system::WindowSystem> system) {
  tovrin_ui_contract::wiring::install::InstallSpec spec;
  spec.app_id = std::string(app_id);
  spec.shell = shell;
  spec.system = std::move(system);
  spec.frame_layers = &tovrin_ui_contract::contract::overlay::host::paint_frame_layers;
  tovrin_ui_contract::fonts::stack::UiFonts fonts(scripts());
  // What a person types or pastes in a script the window's fonts lack is drawn with a face of the
  // machine that has it.
  fonts.on_demand = std::make_shared<missing_faces::MachineFaces>();
  // The sets are registered before the runtime goes in, and again on each call for another
  // context.
  register_command_sets();
  // A failure returns before the fonts are touched, so the context keeps the ones it had; the
  // caller gets the reason behind a fixed prefix.
  if (auto installed = tovrin_ui_contract::wiring::install::install(ctx, std::move(spec)); !installed) {
    return std::unexpected(std::string(NOT_INSTALLED) + installed.error().to_string());
  }
  (void)fonts.install(ctx);
  return {};
}

// Every early return leaves the routing as it was: the first change to it comes once an untaken
// Escape has been found.
void return_window_escape(const gui::Context& ctx) {
  // A context without the framework's pass has no key routing to take Escape away.
  if (!rt::frame::in_pass(ctx)) return;
  const std::uint64_t frame = ctx.cumulative_frame_nr_for(ctx.viewport_id());
  // This only reads the frame; it is written at the very end, so a pass that found nothing to hand
  // back doesn't stop a later pass of the same frame from doing so.
  const bool handed = rt::toolkit::memory::Service<HandedEscape>::run(
      ctx, [&](HandedEscape& h) noexcept { return h.frame == frame; });
  if (handed) return;

  const auto stop = rt::focus::focused_rec(ctx);
  // Without a focused component the default key stands for the window itself.
  const NodeKey node = stop ? NodeKey{stop->id} : NodeKey{};
  if (escape_claimed(ctx, stop)) return;

  const Intent escape{Intent::Dismiss{}};
  auto intents = rt::keys::intents::intents_of(ctx, node, 0);
  bool from_window = false;
  // The window's Escape is borrowed only when the focused node lists none, taken or not. With the
  // window itself as the node, its intents are already in the list. An empty press goes in beside
  // the intent so that the two lists stay in step.
  if (std::none_of(intents.items.begin(), intents.items.end(), [](const auto& i) { return is_escape(i.first); }) &&
      node != NodeKey{} && rt::keys::intents::holds(ctx, NodeKey{}, escape)) {
    intents.items.emplace_back(escape, false);
    intents.presses.emplace_back(std::nullopt);
    from_window = true;
  }
  // The flag beside each intent says whether it was taken; one that a component has already used
  // is passed over.
  const auto first = std::find_if(intents.items.begin(), intents.items.end(),
                                  [](const auto& i) { return !i.second && is_escape(i.first); });
  if (first == intents.items.end()) return;
  first->second = true;
  if (from_window) {
    // The borrowed entry was a copy, so the window's own Escape has to be marked as well, or it
    // could still be taken there for the same press. Just the first untaken one is marked, as in
    // the list above.
    rt::keys::intents::offer_window_intents(ctx, [&](rt::keys::intents::Intents& window) {
      for (auto& [intent, taken] : window.items) {
        if (!taken && is_escape(intent)) {
          taken = true;
          return;
        }
      }
    });
  }
  // Gives the list with its new mark back to the routing before the key is pushed, so the press
  // isn't both an intent and a plain key.
  rt::keys::intents::settle(ctx, node, intents);
  gui::push_key_press(ctx, gui::Key::Escape);
  rt::toolkit::memory::Service<HandedEscape>::run(ctx, [&](HandedEscape& h) noexcept { h.frame = frame; });
}

}  // namespace palevo_launcher_ui::framework
