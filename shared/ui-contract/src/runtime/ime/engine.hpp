#pragma once
// The input-method engine: one record per viewport that decides which editor owns the platform's
// input method, takes input-method events out of the toolkit's list before the toolkit sees them,
// places them as editor inputs for the owner, and at the end of each pass tells the host where the
// caret is and whether marked text must go or the input context be reset. The records live in a
// toolkit-memory service, so they survive passes that do not run the framework.

#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/editor.hpp>

#include "runtime/toolkit/ime_output.hpp"
#include "runtime/toolkit/ime_raw.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::ime {

using tovrin_behavior::editor::EditorInput;
// The identity of a reset request and of its acknowledgement: (context, serial).
using Words = toolkit::ime::Words;
// One input-method event as the toolkit adapters hand it over.
using Raw = toolkit::ime::Raw;

// The number of whole characters of UTF-8 `text` before byte `offset`; an offset inside a
// character or past the text counts only the characters wholly before it.
std::size_t chars_before(std::string_view text, std::size_t offset);

struct CaretRecord {
  gui::Id editor{};
  gui::Rect caret{};
  gui::Rect input{};
  bool flag = false;  // the editor takes more than one line
  friend bool operator==(const CaretRecord&, const CaretRecord&) = default;
};

struct History {
  gui::Id editor{};
  std::optional<gui::ImeContext> state{};
  bool first = false;
  bool second = false;
};

struct UnownedFocus {
  gui::Id widget{};
  std::uint64_t value = 0;
  bool composing = false;
};

struct EndPass;

struct Engine {
  gui::Id owner{};
  std::vector<std::pair<Raw, std::size_t>> raw_events{};
  std::vector<std::pair<EditorInput, std::size_t>> placed{};
  std::string preedit{};
  bool composing = false;
  bool ended = false;
  bool touched = false;
  bool discard_marked = false;
  std::uint32_t commit_grace = 0;
  std::optional<std::pair<gui::Id, std::string>> leaving{};
  gui::Id reset_target{};
  std::optional<Words> pending_reset{};
  std::vector<Words> acknowledged{};
  std::optional<CaretRecord> caret{};
  std::optional<History> history{};
  UnownedFocus unowned_focus{};
  gui::ImeContextTracker context{};

  void set_owner(gui::Id next);
  // Ends the owner's composition on the runtime's side: the host must drop its marked text and
  // acknowledge a reset before the engine places anything again.
  void end_composition(gui::Id target);
  bool seen(const Words& w) const;

  // The steps on this record alone; the context operations below run them on the viewport's.
  bool takes_events() const { return owner != gui::Id{} || pending_reset.has_value(); }
  void filter(std::vector<gui::Event>& events);
  void place(gui::Id next_owner);
  std::vector<std::pair<EditorInput, std::size_t>> take_placed(gui::Id editor, bool discard);
  EndPass end_pass(std::optional<gui::Id> toolkit_focused, std::optional<Words> host_context);
};

// What the host hears at the end of a pass.
using HostIme = gui::ImeHost;

struct EndPass {
  std::optional<gui::Id> owner{};
  std::optional<gui::Id> reset_target{};
  std::optional<CaretRecord> caret{};
  std::optional<gui::ImeContextUpdate> context_update{};
  std::optional<Words> word{};
  std::optional<HostIme> host{};
};

// The engine closures for the toolkit input hook's input-method filter, on one viewport's record:
// whether the filter takes events now, and the filter itself over the pass's events.
bool takes_events(const gui::Context& ctx, gui::ViewportId viewport);
void filter_events(const gui::Context& ctx, gui::ViewportId viewport, std::vector<gui::Event>& events);

// The input hook step for the current viewport: both closures in one.
void input_hook(const gui::Context& ctx, std::vector<gui::Event>& events);
// Begin pass: the focused editor (0 none) becomes the owner and the taken events are placed.
void begin(const gui::Context& ctx, gui::Id owner);
std::vector<std::pair<EditorInput, std::size_t>> take_placed(const gui::Context& ctx, gui::Id editor, bool discard);
std::optional<std::string> take_leaving(const gui::Context& ctx, gui::Id editor);
bool composing(const gui::Context& ctx, gui::Id editor);
std::pair<bool, bool> editor_history(const gui::Context& ctx, gui::Id editor);
void note_caret(const gui::Context& ctx, gui::Id editor, gui::Rect caret, gui::Rect input, bool flag);
// The host's marked text must go: true once per request.
bool take_discard(const gui::Context& ctx);
bool take_engine_discard(const gui::Context& ctx, gui::ViewportId viewport);
// End pass: `toolkit_focused` is the toolkit's focused widget, `host_context` the host's current
// input context when it reported one.
EndPass end_pass(const gui::Context& ctx, std::optional<gui::Id> toolkit_focused, std::optional<Words> host_context);
// The second end-pass step: the reset sent to the host for the target (pending until acknowledged).
void note_reset(const gui::Context& ctx, Words sent);
// A copy of the current viewport's record, for inspection.
Engine engine_of(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::ime
