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
#include "tovrin_ui_contract/runtime/keys/stage.hpp"

namespace tovrin_ui_contract::runtime::keys::input {

using commands::library::WindowShortcut;
using tovrin_behavior::intent::EditCommands;

// Chords whose presses the runtime takes from the toolkit, and chords recorded as claimed yet left
// to it.
struct Claims {
  std::vector<Chord> taken{};
  std::vector<Chord> shared{};
};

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
};

// The chords of the previous pass's claims that count for the focus path.
std::vector<Chord> state_claims(const focus::FocusedRecord& record, std::span<const Owned> claims);
// The strip's two claim lists; `canvas` is the counted canvas stop, when there is one.
Claims stage_claims(const focus::FocusedRecord& record, const std::optional<focus::registration::Stop>& canvas,
                    const Stage& stage);

// ---- The key stage operations the frame hooks call around the walk ----

// What the focus pass takes of the batch: its navigation bytes and pane moves, host pane moves after.
struct NavKeys {
  std::vector<std::uint8_t> nav_bytes{};
  std::vector<bool> pane_moves{};
};

void count_sent(const gui::Context& ctx);
// The presses an input method consumed this pass.
void note_ime_presses(const gui::Context& ctx, std::vector<gui::Event> events);
bool stirred(const gui::Context& ctx);
// The keys held down now, in the order they went down.
std::vector<Key> held(const gui::Context& ctx);
std::pair<NavKeys, std::vector<TabPress>> take_nav(const gui::Context& ctx);
// A fired host navigation command: "window.next_pane", "window.previous_pane", "window.focus_menu_bar".
void queue_nav(const gui::Context& ctx, std::string_view command);

}  // namespace tovrin_ui_contract::runtime::keys::input
