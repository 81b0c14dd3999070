#pragma once
// The key input strip: for every key press the input hook meets, what the press is used for this
// pass and whether it also stays in the toolkit's event list. It is rebuilt for every input hook
// run from the focused record of the previous pass end, the command board's chord lists, the
// pointer state, the learned layout and the claims of the previous pass; it holds no state.

#include <absl/functional/function_ref.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/focus/state.hpp"
#include "tovrin_ui_contract/runtime/frame/chrome.hpp"
#include "tovrin_ui_contract/runtime/keys/stage.hpp"

namespace tovrin_ui_contract::runtime::keys::input {

using commands::library::WindowShortcut;
using tovrin_behavior::intent::EditCommands;

struct KeyUse {
  enum class Kind : std::uint8_t { Claimed, EditShortcut, SamplerSpace, ToToolkit, TabPress, CtrlTab, PaneMove, Escape, Route };
  Kind kind = Kind::Route;
  Chord chord{};                           // Claimed
  bool shared = false;                     // Claimed: from `Claims::shared`
  EditCommand command = EditCommand::Cut;  // EditShortcut
  bool next = false;                       // PaneMove

  friend bool operator==(const KeyUse&, const KeyUse&) = default;
};

// Borrowed facts of one input hook run.
struct Strip {
  absl::FunctionRef<bool(EditCommand)> edit_accepts;
  std::span<const std::pair<EditCommand, Chord>> edit_chords;
  std::span<const std::pair<WindowShortcut, Chord>> window_shortcuts;
  absl::FunctionRef<bool(const Chord&)> runs_now;
  const Layout& layout;
  const Claims& claims;
  EditCommands toolkit_edit_mask{};
  bool non_mac = false;
  bool editor_keeps_tab = false;
  bool ctrl_tab_leaves = false;
  bool editor_kind_two = false;
  bool pointer_busy = false;
  bool alt_tap_mark = false;
  bool sampler_space = false;
  bool toolkit_keys = false;
  bool toolkit_tab = false;
  bool toolkit_editor = false;
  bool toolkit_copy = false;
  bool alt_tap_list = false;
  bool clipboard_off = false;
  bool alt_code_ended = false;
  bool queue_repeats = false;

  // What the press is used for; records nothing.
  KeyUse use_of(Key key, const KeyPress& press) const;
  // Records the press under its use; true when it stays in the toolkit's event list.
  bool press(Batch& batch, Key key, const KeyPress& press, bool repeat, std::uint64_t source, double time) const;
  // The same with the use already decided.
  bool record(Batch& batch, const KeyUse& use, Key key, const KeyPress& press, bool repeat, std::uint64_t source,
              double time) const;
};

// The chords of the previous pass's claims that count for the focus path.
std::vector<Chord> state_claims(const focus::FocusedRecord& record, std::span<const Owned> claims);
// The strip's two claim lists; `canvas` is the counted canvas stop, when there is one.
Claims stage_claims(const focus::FocusedRecord& record, const std::optional<focus::registration::Stop>& canvas,
                    const Stage& stage);
// The same into `out`, whose storage is kept.
void stage_claims_into(const focus::FocusedRecord& record, const focus::registration::Stop* canvas,
                       const Stage& stage, Claims& out);

// The current viewport's claim lists for its focused record, with a copy of its learned layout.
std::optional<std::pair<Claims, Layout>> claims_press(const gui::Context& ctx);

// ---- The input walk ----

// What one walk needs besides the strip.
struct WalkInput {
  std::optional<bool> layout_marker{};  // the raw input's
  bool pending_paste = false;      // the command board waits for clipboard content
  std::uint64_t source = 0;        // arrival words of the pass's events
  double time = 0.0;
};

struct Walked {
  std::optional<bool> modality{};  // true keyboard, false pointer, none when no event decided
  std::vector<gui::Event> deferred{};
  std::optional<ClipContent> board_paste{};  // content of pastes the board waited for
};

// One walk over a pass's events on the stage: fills the stage's batch, keeps or removes each event
// from `events`, and moves the events that must wait for the next pass into the answer.
Walked walk(Stage& stage, const Strip& strip, std::vector<gui::Event>& events, const WalkInput& input);

// The key input hook of one viewport's pass, with the strip's facts gathered from the focus
// record, the command board, the pointer and the window shell.
Walked input_hook(const gui::Context& ctx, gui::RawInput& input);

// What the frame loop toggles for a press, when the press is a panel toggle shortcut whose command
// is enabled.
std::optional<frame::ChromeKind> chrome_toggle_of(const gui::Context& ctx, const KeyPress& press);

// ---- The key stage operations the frame hooks call around the walk ----

// What the focus pass takes of the batch: its navigation bytes and pane moves, host pane moves after.
struct NavKeys {
  std::vector<std::uint8_t> nav_bytes{};
  std::vector<bool> pane_moves{};
};

void count_sent(const gui::Context& ctx);
// Clears the stage's three per-pass key flags; a pass under a modal takes no key routing.
void reset_pass_flags(const gui::Context& ctx, gui::ViewportId viewport);
// The presses an input method consumed this pass.
void note_ime_presses(const gui::Context& ctx, std::vector<gui::Event> events);
bool stirred(const gui::Context& ctx);
// The keys held down now, in the order they went down.
std::vector<Key> held(const gui::Context& ctx);
std::pair<NavKeys, std::vector<TabPress>> take_nav(const gui::Context& ctx);
// Hands back what the begin of a pass took and did not consume, ahead of anything added since.
void give_back_nav(const gui::Context& ctx, NavKeys nav, std::vector<TabPress> presses);
// A fired host navigation command: "window.next_pane", "window.previous_pane", "window.focus_menu_bar".
void queue_nav(const gui::Context& ctx, std::string_view command);

}  // namespace tovrin_ui_contract::runtime::keys::input
