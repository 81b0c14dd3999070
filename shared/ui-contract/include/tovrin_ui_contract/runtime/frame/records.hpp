#pragma once
// The frame loop's own records: the host's input and what the passes collect for the host
// (`FrameState`, a pass-state part), each viewport's clock and held events (`ViewportRecord`, a
// per-viewport store in a service), and this thread's running passes (`RunningPass`).

#include <gui/event.hpp>
#include <gui/id.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_theme/app_sizes.hpp>
#include <tovrin_theme/tokens/size.hpp>

#include "tovrin_ui_contract/runtime/env/root.hpp"
#include "tovrin_ui_contract/runtime/frame/chrome.hpp"
#include "tovrin_ui_contract/runtime/env/shell.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace gui {
class Fonts;
}  // namespace gui

namespace tovrin_host {
struct Host;
}  // namespace tovrin_host

namespace tovrin_ui_contract::runtime::frame {

struct WindowInput {
  bool root_only = false;  // the input of every viewport but the root is thrown away before the toolkit sees it
};

// The root environment's input settings.
struct RootInput {
  float wheel_line_scale = 1.0F;
  float wheel_point_scale = 1.0F;
  std::uint16_t ansi_code_page = 1252;
  std::uint16_t oem_code_page = 437;
  bool fold_legacy_pinch = true;
};

// Modifier keys the host reports as held, in the pass's modifier order.
struct HeldModifiers {
  bool alt = false;
  bool primary = false;
  bool shift = false;
  bool secondary = false;
};

struct FrameInput {
  env::root::RootEnv root{};
  // The host object of environments: language, settings sections, jobs.
  std::shared_ptr<const tovrin_host::Host> host{};
  std::optional<gui::ViewportId> app_modal{};
  HeldModifiers held_modifiers{};
  WindowInput window{};
};

// What a note of an outer-edit bracket says: a dialog opened it (with its edit source), or settled
// it accepted or withdrawn.
enum class OuterEditKind : std::uint8_t { Begin = 0, Accepted = 1, Withdrawn = 2 };

struct OuterEdit {
  OuterEditKind kind = OuterEditKind::Begin;
  std::uint64_t gesture = 0;
  std::pair<std::uint64_t, std::uint64_t> source{};
  std::shared_ptr<const std::string> label{};
};

struct ChromeToggle {
  gui::ViewportId viewport{};
  ChromeKind kind = ChromeKind::Panels;
  friend bool operator==(const ChromeToggle&, const ChromeToggle&) = default;
};

// What the passes collected for the host since it last took the output.
struct FrameOutput {
  std::vector<std::string> announcements{};
  std::vector<ChromeToggle> chrome_toggles{};
  std::vector<gui::Id> removed_gestures{};
  std::vector<OuterEdit> outer_edits{};
  bool refused = false;
};

using PruneFn = void (*)(const gui::Context&, std::span<const gui::ViewportId> live);
using HookFn = void (*)(const gui::Context&);

struct ShellRecord {
  env::shell::WindowKey key{};
  gui::ViewportId viewport{};
  gui::Id root{};
  std::uint64_t order = 0;  // larger is newer
};

struct PendingToggle {
  std::optional<env::shell::WindowKey> key{};
  gui::ViewportId viewport{};
  std::uint64_t pass = 0;  // the viewport's pass number when queued
  ChromeKind kind = ChromeKind::Panels;
};

template <class Fn>
struct Registered {
  type_id::TypeId type{};
  Fn fn = nullptr;
};

struct FrameState {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::FrameState;

  std::optional<FrameInput> input{};
  FrameOutput output{};
  // Kept once per type, first registration wins, in registration order.
  std::vector<Registered<PruneFn>> prune_fns{};
  std::vector<Registered<HookFn>> end_sweeps{};
  std::vector<Registered<HookFn>> begin_hooks{};
  // The application-modal viewport and the root frame number at which it was first named.
  std::optional<std::pair<gui::ViewportId, std::uint64_t>> app_modal{};
  std::vector<ShellRecord> shells{};
  std::vector<PendingToggle> pending_toggles{};
  std::optional<std::pair<std::shared_ptr<const tovrin_theme::app_sizes::AppSizes>, tovrin_theme::tokens::size::HitSizes>>
      hit_cache{};
  std::uint64_t hooked_pass = 0;  // the root pass number the next input is expected for
  HookFn frame_layers = nullptr;
  std::uint32_t pass_depth = 0;   // passes begun and not yet ended
};

struct ViewportRecord {
  std::optional<std::uint64_t> held_pass{};
  std::vector<std::pair<std::optional<double>, gui::Event>> held{};
  std::optional<double> last_clock{};
  bool cancelled_press = false;

  // The record's step at the beginning of a pass with clock `now`: returns (dt, cancelled press).
  std::pair<double, bool> begin(double now);
};

// Handles the pass looked up once, for the many lookups of the same ones that follow without the
// context's lock: services and the fonts are made once and never replaced while the context lives.
struct PassLookups {
  static constexpr std::size_t SERVICES = 32;
  std::array<std::pair<const void*, std::shared_ptr<void>>, SERVICES> services{};
  gui::Fonts* fonts = nullptr;  // owned by the context's plug-in, which outlives the record
};

struct RunningPass {
  gui::Context context;
  std::optional<gui::ViewportId> viewport{};
  std::uint64_t pass = 0;
  std::uint64_t frame = 0;
  double clock = 0.0;
  double dt = 0.0;
  mutable PassLookups lookups{};
};

// ---- This thread's running passes ----

// Replaces every record of the same context and viewport and appends this one.
void push_running(RunningPass record);
// Removes the context's record nearest the end of the list.
void pop_running(const gui::Context& ctx);
// The context's running record (the last one of the context), if any.
const RunningPass* running_of(const gui::Context& ctx);
bool has_running(const gui::Context& ctx);
// Whether this thread's records are gone (its thread-local storage is being destroyed).
bool running_gone();

}  // namespace tovrin_ui_contract::runtime::frame
