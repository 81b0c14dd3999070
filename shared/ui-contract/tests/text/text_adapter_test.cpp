// The text adapter in headless passes: typing, commit characters, Enter, Tab, Escape, the input
// method, edit commands, completions, replace requests, and the selectable variant.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/output.hpp>
#include <gui/png.hpp>
#include <gui/text_edit.hpp>
#include <gui/ui.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/keys/stage.hpp>
#include "runtime/toolkit/text_edit.hpp"
#include <tovrin_ui_contract/runtime/frame/per_viewport.hpp>
#include <tovrin_ui_contract/runtime/wheel.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "../style/style_support.hpp"
#include "text_support.hpp"
#include "tovrin_ui_contract/fonts/stack/install.hpp"

namespace tovrin_ui_contract::primitives::text_adapter {
namespace text_adapter_test {
namespace {

using tovrin_behavior::intent::EditCommand;
using tovrin_behavior::intent::Intent;
using Intents = runtime::keys::intents::Intents;

const gui::LayerId PAGE{gui::Order::Middle, gui::Id::make("page")};
const gui::Id FIELD = gui::Id::make("field");

gui::Event key(gui::Key k, gui::Modifiers m = {}) { return gui::event::Key{k, std::nullopt, true, false, m}; }
gui::Event typed(std::string t) { return gui::event::Text{std::move(t)}; }

// Names Linux as the shell's system, so key rules that differ between systems follow Linux on
// whatever machine the test runs.
tovrin_ui_contract::wiring::install::InstallSpec linux_spec() {
  auto spec = tovrin_ui_testing::Harness::test_spec();
  tovrin_host::target::ShellInfo shell;
  shell.os = tovrin_host::target::Os::Linux;
  spec.shell = shell;
  return spec;
}

// One field shown every frame over a value, with the state the component would keep.
// Without the runtime no key routing stands between the input and the editor, as when the field's
// stop keeps Enter and Tab; such a harness knows no shell, so the host counts as macOS.
struct Field {
  explicit Field(bool bare = false)
      : hp(bare ? std::make_unique<tovrin_ui_testing::Harness>(tovrin_ui_testing::Harness::Runtime::Bare)
                : std::make_unique<tovrin_ui_testing::Harness>(linux_spec())),
        h(*hp) {}
  // Must stay declared before h: members are initialised in declaration order, and h is bound to
  // what this points to.
  std::unique_ptr<tovrin_ui_testing::Harness> hp;
  tovrin_ui_testing::Harness& h;
  TextState state{};
  TextOptions options{};
  std::string value{};
  std::vector<Intent> intents{};  // handed in the next frame only
  std::optional<std::string> pasted{};
  bool read_only = false;
  bool popup_open = false;
  bool keep_selection = false;
  RunReport report{};
  Intents last{};
  gui::FullOutput out{};
  gui::Rect rect = gui::Rect::from_min_size({20.0F, 20.0F}, {240.0F, 24.0F});

  // Uses the same component id and the same name "main" that frame() puts into the request. If
  // they differed, focus, selection and wheel checks would look at another editor.
  gui::Id editor() const { return editor_id(FIELD, "main"); }

  // Runs one pass of the adapter: any paste is staged, the request is filled from the members, and
  // the report, the output and the intents with their taken marks are kept for the checks. The
  // one-pass inputs are then cleared and the clock moves on by 0.1 seconds.
  void frame(std::vector<gui::Event> events = {}) {
    out = h.frame(
        [&](const gui::Context& ctx) {
          gui::Ui ui(ctx, PAGE, gui::Id::make("page_ui"),
                     gui::UiBuilder{.max_rect = gui::Rect::from_min_size({0, 0}, {400, 300})});
          if (pasted) {
            // The paste is staged for FIELD before run() is called, since the Paste intent handled
            // there takes its text from the stage.
            runtime::keys::with_stage(ctx, [&](runtime::keys::Stage& s) noexcept {
              s.pasted = std::pair{FIELD, runtime::keys::ClipContent{std::make_shared<const std::string>(*pasted), nullptr}};
            });
          }
          Intents in;
          // The second member is the taken mark. It starts as false, and run() sets it through the
          // pointer in the request.
          for (const Intent& i : intents) in.items.push_back({i, false});
          RunRequest r;
          r.rect = rect;
          r.name = "main";
          // The adapter gets the value to read; what the user changes is collected in
          // state.edit_text, so value stays what the test set.
          r.value_text = value;
          r.time = h.time();
          r.ctx = &ctx;
          r.ui = &ui;
          r.id = FIELD;
          r.decl = &options;
          r.intents = &in;
          r.ink = gui::Color32{20, 20, 20, 255};
          r.read_only = read_only;
          r.editable = !read_only;
          r.focused = ctx.has_focus(editor());
          r.popup_open = popup_open;
          r.keep_selection = keep_selection;
          report = run(r, state);
          // The request points at a local list, so the list is copied out with its marks before
          // the callback ends.
          last = in;
        },
        std::move(events));
    // Without this the next pass would carry out the same commands again.
    intents.clear();
    pasted.reset();
    h.advance(0.1);
  }
  // Asks for focus and runs a pass, so the adapter has seen the focused field before a test sends
  // input.
  void focus() {
    h.ctx().request_focus(editor());
    frame();
  }
  // The edit text once an edit has begun, and otherwise the value, so it also works for a field
  // nobody has typed in.
  std::string shown() const { return state.edit_text.value_or(value); }
  // Empty both when the editor has no stored state and when that state has no cursor.
  std::optional<gui::CCursorRange> range() const {
    const auto s = gui::TextEditState::load(h.ctx(), editor());
    return s ? s->cursor_range : std::nullopt;
  }
  // Looks at the output of the latest pass alone, so a copy from an earlier pass is not counted
  // again.
  std::vector<std::string> copied() const {
    std::vector<std::string> texts;
    for (const auto& c : out.platform_output.commands) {
      if (const auto* t = std::get_if<gui::command::CopyText>(&c)) texts.push_back(t->text);
    }
    return texts;
  }
  // An index past the end counts as not taken, which spares the caller a bounds check.
  bool taken(std::size_t i) const { return i < last.items.size() && last.items[i].second; }
};

TEST(TextAdapter, TypingBeginsTheEditAndTheEditOutlivesFocus) {
  Field f;
  f.value = "ab";
  f.options.idle_text = "ab px";
  f.frame();
  EXPECT_EQ(f.report.layout.laid_out->text, "ab px") << "idle text while unfocused and untouched";
  f.focus();
  EXPECT_EQ(f.report.layout.laid_out->text, "ab") << "the value text once focused";
  // Focus alone begins no edit; edit_text is first set by the typed event below.
  EXPECT_FALSE(f.state.edit_text);
  f.frame({typed("c")});
  ASSERT_TRUE(f.state.edit_text);
  EXPECT_EQ(*f.state.edit_text, "abc");
  EXPECT_TRUE(f.state.edited);
  EXPECT_GT(f.state.blink_epoch, 0.0);
  // The caret starts at the end of "ab" although nothing placed it there, so the typed "c" lands
  // last and the caret stands at 3.
  EXPECT_EQ(f.state.last_caret, std::optional<std::size_t>(3));
  f.h.ctx().surrender_focus(f.editor());
  f.frame();
  EXPECT_EQ(f.state.outcome, Outcome::FocusLost);
  // Were the edit dropped along with the focus, this pass would show the idle text "ab px" again.
  f.frame();
  EXPECT_EQ(f.report.layout.laid_out->text, "abc") << "the edit text stays until the component drops it";
}

// The typed event is cut at its first commit character, which is left out with everything after
// it, and the edit ends as committed.
TEST(TextAdapter, CommitCharactersCutTheTypedEvent) {
  struct Case {
    const char* name;
    std::string typed;
    std::string text;
  };
  // In the last case the two characters before the semicolon take two and three bytes, so the cut
  // is at byte 5. A cut at the character count, 2, would lose the euro sign.
  for (const Case& c : {Case{"last of three", "ab;", "ab"}, Case{"first: the event goes", ";x", ""},
                        Case{"the rest is dropped", "a;b;", "a"}, Case{"multi-byte before it", "é€;", "é€"}}) {
    SCOPED_TRACE(c.name);
    Field f;
    f.options.commit_chars = {U';'};
    f.focus();
    f.frame({typed(c.typed)});
    EXPECT_EQ(f.shown(), c.text);
    EXPECT_EQ(f.state.outcome, Outcome::Committed);
  }
}

TEST(TextAdapter, EnterSubmitsByFieldKindAndModifiers) {
  struct Case {
    const char* name;
    std::uint32_t rows;
    bool multiline_submit;
    bool plain_enter_submits;
    gui::Modifiers mods;
    bool submits;
    bool linux;
  };
  // The command flag stands for the system's main shortcut key: Control sets it along with ctrl on
  // Linux, and Command sets it along with mac_cmd on macOS. Control on macOS sets ctrl alone,
  // which is why it does not submit there.
  const gui::Modifiers none{}, shift{.shift = true}, ctrl{.ctrl = true, .command = true},
      mac_ctrl{.ctrl = true}, cmd{.mac_cmd = true, .command = true};
  for (const Case& c : {
           Case{"single line", 1, false, false, none, true, false},
           Case{"multi-line without submit breaks the line", 4, false, false, none, false, false},
           Case{"plain Enter submits", 4, true, true, none, true, false},
           Case{"Shift+Enter breaks the line", 4, true, true, shift, false, false},
           Case{"plain Enter alone breaks the line", 4, true, false, none, false, false},
           Case{"Command+Enter submits on macOS", 4, true, false, cmd, true, false},
           Case{"Control+Enter does not on macOS", 4, true, false, mac_ctrl, false, false},
           Case{"Control+Enter submits on Linux", 4, true, false, ctrl, true, true},
       }) {
    SCOPED_TRACE(c.name);
    // The bare harness counts as macOS, so the Linux case has to run with the full runtime.
    Field f(!c.linux);
    f.rect = gui::Rect::from_min_size({20, 20}, {240, 120});
    f.options.rows = c.rows;
    f.options.multiline_submit = c.multiline_submit;
    f.options.plain_enter_submits = c.plain_enter_submits;
    f.value = "hi";
    f.focus();
    // The activate intent is handed in beside the key event, so the test can see which of the two
    // the adapter used: a multi-line submit takes it, and a single-line submit leaves it.
    f.intents = {Intent{Intent::Activate{}}};
    // The modifier change comes before the key, so the modifiers are already in force when Enter
    // is handled.
    f.frame({gui::event::ModifiersChanged{c.mods}, key(gui::Key::Enter, c.mods)});
    EXPECT_EQ(f.state.outcome == Outcome::Submitted, c.submits);
    if (c.submits) {
      EXPECT_EQ(f.state.submit_mods.primary, c.mods.command);
      EXPECT_EQ(f.state.submit_mods.shift, c.mods.shift);
      EXPECT_EQ(f.state.submit_mods.ctrl, !c.linux && c.mods.ctrl) << "Control is told apart on macOS only";
      EXPECT_EQ(f.taken(0), c.rows > 1) << "a multi-line submit takes the activate intent";
    } else if (c.rows > 1 && !c.mods.ctrl) {
      EXPECT_EQ(f.shown(), "hi\n") << "the line breaks";
    }
  }
}

TEST(TextAdapter, TabModes) {
  struct Case {
    const char* name;
    text_input::TabMode mode;
    bool read_only;
    bool shift;
    Outcome outcome;
    std::optional<bool> tab;
  };
  using text_input::TabMode;
  for (const Case& c : {Case{"ends the edit", TabMode::EndsEdit, false, false, Outcome::Tab, std::nullopt},
                        Case{"read-only keeps Tab in the input", TabMode::EndsEdit, true, false, Outcome::None, std::nullopt},
                        Case{"reported", TabMode::Reported, false, false, Outcome::None, true},
                        Case{"Shift+Tab reported", TabMode::Reported, false, true, Outcome::None, false},
                        Case{"left alone", TabMode::Leave, false, false, Outcome::None, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    Field f(true);
    f.options.tab_mode = c.mode;
    f.read_only = c.read_only;
    f.value = "x";
    f.focus();
    f.frame({key(gui::Key::Tab, gui::Modifiers{.shift = c.shift})});
    EXPECT_EQ(f.state.outcome, c.outcome);
    // The report tells three cases apart: true for Tab, false for Shift+Tab, and empty when the
    // mode or a read-only field reports nothing.
    EXPECT_EQ(f.report.tab, c.tab);
  }
}

TEST(TextAdapter, EscapeRules) {
  struct Case {
    const char* name;
    bool edited;
    bool clears;
    bool open_list;
    std::string value;
    bool taken;
    Outcome outcome;
  };
  for (const Case& c : {Case{"an edited field", true, false, false, "", true, Outcome::Escaped},
                        Case{"an untouched field leaves Escape", false, false, false, "v", false, Outcome::None},
                        Case{"escape-clears on an empty field", false, true, false, "", false, Outcome::None},
                        Case{"escape-clears with text", false, true, false, "v", true, Outcome::Escaped},
                        Case{"never while the list is open", true, false, true, "", false, Outcome::None}}) {
    SCOPED_TRACE(c.name);
    Field f;
    f.value = c.value;
    f.options.escape_clears = c.clears;
    f.focus();
    // Typing is what makes the field edited; without it, Escape is taken only if escape_clears is
    // set and there is text to clear.
    if (c.edited) f.frame({typed("q")});
    // Clears whatever the earlier passes left, so the check sees the outcome of Escape itself.
    f.state.outcome = Outcome::None;
    // Opened by hand, with no completion source. While the list is open the field leaves Escape
    // alone, even after an edit.
    f.state.completions.open = c.open_list;
    f.intents = {Intent{Intent::Dismiss{}}};
    f.frame();
    EXPECT_EQ(f.taken(0), c.taken);
    EXPECT_EQ(f.state.outcome, c.outcome);
    EXPECT_TRUE(f.h.ctx().has_focus(f.editor())) << "focus stays without the escape-leaves-field flag";
  }

  // With the environment's escape-leaves-field flag even an untouched field takes Escape and lets
  // focus go.
  Field f;
  f.h.frame_input().root.carried[tovrin_ui_contract::runtime::env::root::CARRIED_ESCAPE_LEAVES] = 1;
  f.value = "v";
  f.focus();
  f.intents = {Intent{Intent::Dismiss{}}};
  f.frame();
  EXPECT_TRUE(f.taken(0));
  EXPECT_EQ(f.state.outcome, Outcome::Escaped);
  // Focus is checked after one more pass, because the Escape pass is checked for its outcome and
  // the focus is let go by the end of the following one.
  f.frame();
  EXPECT_FALSE(f.h.ctx().has_focus(f.editor()));
}

// A composition in progress is shown at its start but is no part of the text; Escape drops it.
TEST(TextAdapter, ACompositionIsShownButNotTyped) {
  Field f;
  f.value = "ab";
  f.focus();
  // The second member is where the composition starts: at 1, "ka" is shown after the first
  // character of "ab", which gives "akab".
  f.state.composition = Composition{"ka", 1};
  f.frame();
  EXPECT_EQ(f.report.layout.laid_out->text, "akab");
  EXPECT_FALSE(f.state.edit_text) << "a preedit is shown, not typed";

  f.state.composition = Composition{"ka", 1};
  f.intents = {Intent{Intent::Dismiss{}}};
  f.frame();
  EXPECT_TRUE(f.taken(0)) << "Escape is the composition's while it runs";
  EXPECT_FALSE(f.state.composition);
  EXPECT_EQ(f.state.outcome, Outcome::None) << "dropping a composition ends no edit";
  EXPECT_EQ(f.report.layout.laid_out->text, "ab");
}

TEST(TextAdapter, EditCommandsCopyCutPasteAndPasswords) {
  Field f;
  f.value = "hello world";
  f.focus();
  // The commands run in list order within one pass, so Copy already sees the selection that
  // SelectAll has made.
  f.intents = {Intent{Intent::Edit{EditCommand::SelectAll}}, Intent{Intent::Edit{EditCommand::Copy}}};
  f.frame();
  EXPECT_TRUE(f.taken(0) && f.taken(1));
  EXPECT_EQ(f.copied(), std::vector<std::string>{"hello world"});

  // The selection from the earlier pass is still there, so Cut takes the whole text.
  f.intents = {Intent{Intent::Edit{EditCommand::Cut}}};
  f.frame();
  EXPECT_EQ(f.copied(), std::vector<std::string>{"hello world"});
  EXPECT_EQ(f.shown(), "");

  f.intents = {Intent{Intent::Edit{EditCommand::Cut}}};
  f.frame();
  EXPECT_TRUE(f.copied().empty()) << "cut with an empty selection leaves the clipboard alone";

  // A single line turns line breaks into spaces, CR LF into two.
  f.pasted = "a\r\nb\nc";
  f.intents = {Intent{Intent::Edit{EditCommand::Paste}}};
  f.frame();
  EXPECT_EQ(f.shown(), "a  b c");

  Field p;
  p.options.password = true;
  p.value = "secret";
  p.focus();
  // Copy and Cut are marked as taken but leave the clipboard and the text as they were, so a
  // password cannot leave through them. SelectAll still works, and it gives both of them a
  // selection to refuse.
  p.intents = {Intent{Intent::Edit{EditCommand::SelectAll}}, Intent{Intent::Edit{EditCommand::Copy}},
               Intent{Intent::Edit{EditCommand::Cut}}};
  p.frame();
  EXPECT_TRUE(p.taken(1) && p.taken(2)) << "taken without effect";
  EXPECT_TRUE(p.copied().empty());
  EXPECT_EQ(p.shown(), "secret");
  ASSERT_TRUE(p.range());
  EXPECT_EQ(p.range()->min(), 0U);
  EXPECT_EQ(p.range()->max(), 6U) << "select all still works";
}

TEST(TextAdapter, PasteIntoManyLinesAndPasteReplaces) {
  Field f;
  f.options.rows = 3;
  f.rect = gui::Rect::from_min_size({20, 20}, {240, 90});
  f.value = "x";
  f.focus();
  f.pasted = "a\nb";
  f.intents = {Intent{Intent::Edit{EditCommand::Paste}}};
  f.frame();
  EXPECT_EQ(f.shown(), "xa\nb") << "line breaks kept; without a cursor the paste is appended";

  Field r;
  // When this function accepts the pasted text, the paste takes the place of the whole value and
  // is not put in at the caret. The spaces and line breaks around it are trimmed, so "new" is all
  // that remains.
  r.options.paste_replaces = std::make_shared<const text_input::PasteReplaces>([](std::string_view) { return true; });
  r.value = "old text";
  r.focus();
  r.pasted = "  \n new \r\n";
  r.intents = {Intent{Intent::Edit{EditCommand::Paste}}};
  r.frame();
  EXPECT_EQ(r.shown(), "new");
}

TEST(TextAdapter, ReadOnlyTakesEditsWithoutEffect) {
  Field f;
  f.read_only = true;
  f.value = "fixed";
  f.focus();
  f.pasted = "zzz";
  // SelectAll comes before Cut, so the cut has a selection to work on. That the clipboard stays
  // empty is then due to the field being read-only.
  f.intents = {Intent{Intent::Edit{EditCommand::Paste}}, Intent{Intent::Edit{EditCommand::Delete}},
               Intent{Intent::Edit{EditCommand::Undo}}, Intent{Intent::Edit{EditCommand::SelectAll}},
               Intent{Intent::Edit{EditCommand::Cut}}};
  f.frame();
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(f.taken(i)) << i;
  EXPECT_EQ(f.shown(), "fixed");
  EXPECT_TRUE(f.copied().empty()) << "a read-only field's cut does nothing";
}

// Text typed in one event is one step: a single undo goes from "abc" back to the empty text, and a
// single redo brings all of it back.
TEST(TextAdapter, UndoRestoresTheEarlierText) {
  Field f;
  f.value = "";
  f.focus();
  f.frame({typed("abc")});
  ASSERT_EQ(f.shown(), "abc");
  f.intents = {Intent{Intent::Edit{EditCommand::Undo}}};
  f.frame();
  EXPECT_TRUE(f.taken(0));
  EXPECT_EQ(f.shown(), "");
  f.intents = {Intent{Intent::Edit{EditCommand::Redo}}};
  f.frame();
  EXPECT_EQ(f.shown(), "abc");
}

TEST(TextAdapter, ReplaceRequestsAndInsertions) {
  Field f;
  f.value = "one";
  f.focus();
  // The request is handed over in the state and not as an intent. The adapter clears it once
  // applied, so it does not replace the text again on the next pass.
  f.state.replace_request.kind = ReplaceRequest::Replace{"two"};
  f.frame();
  EXPECT_EQ(f.shown(), "two");
  EXPECT_TRUE(f.state.replace_request.is_none());
  EXPECT_EQ(f.range(), gui::CCursorRange::one(3)) << "the caret goes after the new text";

  f.state.replace_request.kind = ReplaceRequest::Revert{};
  f.frame();
  EXPECT_EQ(f.state.outcome, Outcome::Reverted);

  // A very large insertion is taken whole.
  Field big;
  // The field was never given focus, so an insertion does not depend on it. The text is 1048576
  // characters long.
  big.options.insert = std::string(1U << 20U, 'x');
  big.frame();
  EXPECT_EQ(big.shown().size(), 1U << 20U);
}

// Everything the input stage puts in is cut to the room the limit leaves, counted in characters as
// the toolkit's editor counts them: what is kept plus what goes in.
TEST(TextAdapter, InsertionsAreCutToTheRoomTheLimitLeaves) {
  const auto paste = [](std::string text) {
    // The text is copied into the closure, which runs long after paste() has returned.
    return [text](Field& f) {
      f.pasted = text;
      f.intents = {Intent{Intent::Edit{EditCommand::Paste}}};
      f.frame();
    };
  };
  struct Case {
    const char* what;
    std::string value;
    std::function<void(Field&)> act;
    std::string shown;
  };
  // With a limit of 5, keeping "abc" leaves room for two characters. The line-break case turns
  // "d\r\nef" into "d", two spaces and "ef", of which "d" and one space fit. The selection case
  // keeps "a" alone and so has room for four. Seven characters already exceed the limit, so the
  // room is zero and nothing is cut from the old text. A replace request keeps nothing and gets
  // all five.
  const Case cases[] = {
      {"a paste", "abc", paste("defgh"), "abcde"},
      {"a paste of lines into one line", "abc", paste("d\r\nef"), "abcd "},
      {"a paste of wide characters", "abc", paste("\u00e9\u00e9\u00e9"), "abc\u00e9\u00e9"},
      {"a paste over a selection, whose room it takes",
       "abc",
       [&](Field& f) {
         // Selects the last two characters first; the paste pass then replaces them.
         runtime::toolkit::text_edit::select(f.h.ctx(), f.editor(), 1, 3);
         paste("123456")(f);
       },
       "a1234"},
      {"a paste into a text already past the limit", "abcdefg", paste("x"), "abcdefg"},
      {"an insertion",
       "abc",
       [](Field& f) {
         f.options.insert = "defgh";
         f.frame();
         // frame() does not clear options, so the insertion has to be removed by hand or a later
         // pass would be handed it again.
         f.options.insert.reset();
       },
       "abcde"},
      {"a replace request",
       "abc",
       [](Field& f) {
         f.state.replace_request.kind = ReplaceRequest::Replace{"0123456789"};
         f.frame();
       },
       "01234"},
  };
  for (const Case& c : cases) {
    Field f;
    f.options.char_limit = 5;
    f.value = c.value;
    f.focus();
    c.act(f);
    EXPECT_EQ(f.shown(), c.shown) << c.what;
  }

  // A picked completion is an insertion too.
  Field f;
  f.options.char_limit = 5;
  f.options.completion_source = std::make_shared<const text_input::CompletionSource>(
      [](std::string_view text, std::size_t, std::vector<text_input::Completion>& out) {
        out.push_back({"abcdefgh", tovrin_ui_contract::runtime::env::label::Label::text("abcdefgh")});
        // The returned pair is the range of text, in bytes, that a picked completion replaces.
        // Here it is the whole text, so nothing is kept and the pick may fill all five characters.
        return std::optional(std::pair<std::size_t, std::size_t>{0, text.size()});
      });
  f.focus();
  f.frame({typed("ab")});
  ASSERT_TRUE(f.state.completions.open);
  // The pick is an index into the offered completions and is applied by the next pass.
  f.state.completions.pick = 0;
  f.frame();
  EXPECT_EQ(f.shown(), "abcde");
}

TEST(TextAdapter, PickedCompletionsApplyOnlyOnCharacterBoundaries) {
  auto source = std::make_shared<const text_input::CompletionSource>(
      [](std::string_view text, std::size_t, std::vector<text_input::Completion>& out) {
        // The offered text begins with a two-byte character, so byte offsets and character counts
        // differ in this test.
        out.push_back({"über", tovrin_ui_contract::runtime::env::label::Label::text("über")});
        return std::optional(std::pair<std::size_t, std::size_t>{0, text.size()});
      });
  Field f;
  f.options.completion_source = source;
  f.focus();
  f.frame({typed("üb")});
  ASSERT_TRUE(f.state.completions.open);
  EXPECT_EQ(f.state.completions.query, "üb");

  // A range inside "ü" is not applied; the pick is consumed and the list stays.
  f.state.completions.range = std::pair<std::size_t, std::size_t>{1, 3};
  f.state.completions.pick = 0;
  f.frame();
  EXPECT_EQ(f.shown(), "üb");
  EXPECT_FALSE(f.state.completions.pick);

  // "ü" takes bytes 0 and 1, so offset 1 above fell in the middle of it. This range runs from 0 to
  // 3, the full length of "üb", and both its ends are character boundaries.
  f.state.completions.range = std::pair<std::size_t, std::size_t>{0, 3};
  f.state.completions.pick = 0;
  f.frame();
  EXPECT_EQ(f.shown(), "über");
  EXPECT_EQ(f.state.completions.accepted, std::optional<std::string>("über"));
  EXPECT_FALSE(f.state.completions.open) << "not reopened for the accepted text";
}

TEST(TextAdapter, HeldSelectionComesBackWithFocus) {
  Field f;
  f.value = "abcdef";
  f.focus();
  gui::text_edit_select(f.h.ctx(), f.editor(), 1, 4);
  // Set before the focus is let go, so the adapter stores the selection during the pass in which
  // the field loses focus.
  f.keep_selection = true;
  f.h.ctx().surrender_focus(f.editor());
  f.frame();
  ASSERT_TRUE(f.state.held_selection);
  // The selection was made from 1 to 4 and is held with the end it was extended to first.
  EXPECT_EQ(*f.state.held_selection, (std::pair<std::size_t, std::size_t>{4, 1}));
  f.keep_selection = false;
  f.h.ctx().request_focus(f.editor());
  // Two passes, so that the focus is back and the held selection has been handed to the editor
  // before the checks. Once restored it is no longer held, and a later selection is not
  // overwritten by it.
  f.frame();
  f.frame();
  EXPECT_FALSE(f.state.held_selection);
  ASSERT_TRUE(f.range());
  EXPECT_EQ(f.range()->min(), 1U);
  EXPECT_EQ(f.range()->max(), 4U);
}

TEST(TextAdapter, ShortMultiLineContentNeverScrolls) {
  Field f;
  f.options.rows = 4;
  f.rect = gui::Rect::from_min_size({20, 20}, {240, 200});
  f.value = "one\ntwo";
  f.focus();
  f.frame({gui::event::MouseWheel{}});
  EXPECT_FALSE(f.report.first_baseline == std::nullopt);
  EXPECT_EQ(f.report.layout.laid_out->rows.size(), 2U);
}

// The wheel's room as the field registered it this frame.
std::optional<runtime::wheel::WheelRoom> field_room(Field& f) {
  // Stays empty when the field registered no room in this pass, which callers check before reading
  // it. Takers are matched by the editor's id, as other parts may register too.
  std::optional<runtime::wheel::WheelRoom> room;
  runtime::frame::PerViewport<runtime::wheel::State>::with(f.h.ctx(), gui::ViewportId::ROOT, [&](runtime::wheel::State& s) noexcept {
    for (const auto& t : s.takers) {
      if (t.owner == f.editor()) room = t.room;
    }
  });
  return room;
}

// A positive delta moves the text down. The focused field shows its caret at the end, so the only
// room is for a positive delta, which scrolls back toward the start.
TEST(TextAdapter, LongMultiLineContentTakesTheWheelBackTowardItsStart) {
  Field f;
  f.options.rows = 4;
  f.rect = gui::Rect::from_min_size({20, 20}, {240, 80});
  f.value = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12";
  f.focus();
  f.frame();
  auto room = field_room(f);
  ASSERT_TRUE(room);
  const float end = room->positive.y;
  EXPECT_GT(end, 0.0F);
  EXPECT_EQ(room->negative.y, 0.0F);
  // The pointer is moved first to a point inside the field, which spans 20 to 260 across and 20 to
  // 100 down, so the wheel event goes to this editor.
  f.frame({gui::event::PointerMoved{{100, 60}}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, 30.0F}}});
  f.frame();
  room = field_room(f);
  ASSERT_TRUE(room);
  // Scrolling moves room from one direction to the other: the 30 points used up toward the start
  // are now available toward the end.
  EXPECT_FLOAT_EQ(room->positive.y, end - 30.0F);
  EXPECT_FLOAT_EQ(room->negative.y, 30.0F);
}

// A text too long to lay out in one pass shows its first piece first; the caret at its end is
// brought into view on the pass that lays out the rest, though nothing moved it since.
TEST(TextAdapter, AFocusedTextLaidOutInPiecesEndsWithItsCaretInView) {
  Field f;
  f.options.rows = 4;
  f.rect = gui::Rect::from_min_size({20, 20}, {240, 80});
  constexpr std::size_t LINES = 5000;
  for (std::size_t i = 0; i < LINES; ++i) f.value += "line " + std::to_string(i) + "\n";
  f.focus();
  // The limit of 200 passes makes a layout that stops advancing fail the check below and not loop
  // forever.
  for (int pass = 0; pass < 200 && f.report.layout.laid_out->rows.size() < LINES; ++pass) f.frame();
  // Each of the 5000 lines ends in a line break, so one empty row follows them and the full count
  // is 5001.
  ASSERT_EQ(f.report.layout.laid_out->rows.size(), LINES + 1) << "the empty row after the last line";
  f.frame();
  const auto room = field_room(f);
  ASSERT_TRUE(room);
  EXPECT_GT(room->positive.y, 0.0F);
  // No room toward the end means the view already stands there, although the first piece was shown
  // from the top.
  EXPECT_EQ(room->negative.y, 0.0F) << "scrolled to the caret at the end";
}

// Drawn headless: the field shows its text with the selection behind the selected characters.
TEST(TextAdapter, AnEditedFieldDrawsItsSelection) {
  auto surface = gui::headless::Surface::create(300, 70);
  ASSERT_TRUE(surface.has_value()) << surface.error();
  Field f;
  fonts::load_with(f.h.ctx(), fonts::defaults::deflated_default_definitions(), {});
  f.value = "Hello, selection";
  // Every frame is drawn, so the glyph atlas the first ones upload is there for the last.
  gui::ColorImage image;
  // Renders the output of the latest pass, so it has to be called after each frame() and before
  // the next one replaces that output.
  auto draw = [&] { image = surface->render(f.out, gui::Color32{250, 250, 250, 255}); };
  f.focus();
  draw();
  f.frame({typed(" é€")});
  draw();
  // "Hello, " is seven characters and "selection" nine, so 7 to 16 selects just that word and
  // leaves the typed characters out.
  gui::text_edit_select(f.h.ctx(), f.editor(), 7, 16);
  f.frame();
  draw();
  const auto path = tovrin_test_support::test_path("binary_dir") / "text_adapter" / "field.png";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(gui::png::write_file(path, image).has_value());
  EXPECT_EQ(f.shown(), "Hello, selection é€");
  // The theme's selection fill is a blue; some of it lies inside the field.
  std::size_t blue = 0;
  // The loops cover the field's own rectangle, 20 to 44 down and 20 to 260 across, with one pixel
  // to a point.
  for (std::size_t y = 20; y < 44; ++y) {
    for (std::size_t x = 20; x < 260; ++x) {
      const auto p = image.pixels[y * image.size[0] + x];
      // The channels are widened to int in the sum, so adding 40 to a bright red does not wrap.
      // The background is an even light grey and fails the second condition.
      if (p.b > 150 && p.b > p.r + 40) ++blue;
    }
  }
  EXPECT_GT(blue, 100U) << "see " << path;
}

// A selectable label: drawn through a read-only editor over its own layout, clipped to its room
// when wider, selectable and copyable, never edited.
TEST(SelectableText, ShowsClipsSelectsAndCopies) {
  auto surface = gui::headless::Surface::create(300, 80);
  ASSERT_TRUE(surface.has_value()) << surface.error();
  tovrin_ui_testing::Harness h;
  fonts::load_with(h.ctx(), fonts::defaults::deflated_default_definitions(), {});
  const gui::Id label = gui::Id::make("label");
  const gui::Id editor = label.with("selection").with("value");
  text::TextRun run;
  run.spans.push_back(style::span::Span::of_static("Copy this value, it runs past its room"));
  run.role = text::role::BODY;
  gui::ColorImage image;
  gui::FullOutput out;
  // The extra step runs after the label is shown, within the same pass, so its copy command ends
  // up in the output of that pass.
  auto frame = [&](const std::function<void(const gui::Context&)>& extra) {
    out = h.frame([&](const gui::Context& ctx) {
      gui::Ui ui(ctx, PAGE, gui::Id::make("label_ui"),
                 gui::UiBuilder{.max_rect = gui::Rect::from_min_size({0, 0}, {300, 80})});
      const text::RunLook look{&style_support::palevo(), gui::Color32{20, 20, 20, 255},
                               runtime::font_facts::stack_facts(ctx), false};
      SelectableSpec spec;
      spec.editor_id = editor;
      spec.component_id = label;
      // Laid out for a width of 1000 while the label gets 150, so the text stays on one line and
      // runs past its room; the clipping is what this test looks at.
      spec.layout = run.layout(ctx, look, 1000.0F);
      spec.run = &run;
      spec.rect = gui::Rect::from_min_size({20, 20}, {150, 30});
      spec.offset = {20, 24};
      spec.ink = gui::Color32{20, 20, 20, 255};
      show_selectable(ui, spec);
      if (extra) extra(ctx);
    });
    image = surface->render(out, gui::Color32{250, 250, 250, 255});
  };
  frame({});
  frame([&](const gui::Context& ctx) { select_or_copy(ctx, editor, "Copy this value, it runs past its room", action::SELECT_ALL); });
  frame([&](const gui::Context& ctx) {
    // Replaces the select-all of the pass before: characters 5 to 15 are "this value", and the
    // copy in this same pass already uses them.
    gui::text_edit_select(ctx, editor, 5, 15);
    select_or_copy(ctx, editor, "Copy this value, it runs past its room", action::COPY);
  });
  ASSERT_EQ(out.platform_output.commands.size(), 1U);
  EXPECT_EQ(std::get<gui::command::CopyText>(out.platform_output.commands[0]).text, "this value");
  // One more pass without commands, so the picture shows the label with its selection kept.
  frame({});
  const auto path = tovrin_test_support::test_path("binary_dir") / "text_adapter" / "selectable.png";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(gui::png::write_file(path, image).has_value());
  // Nothing is drawn right of the room the label was given.
  std::size_t outside = 0;
  std::size_t inside = 0;
  for (std::size_t y = 20; y < 50; ++y) {
    for (std::size_t x = 0; x < 300; ++x) {
      const auto p = image.pixels[y * image.size[0] + x];
      // The background is 250, so a red below 200 marks something drawn. The room ends at 20 + 150
      // = 170, and two pixels beyond it are allowed for soft edges.
      if (p.r < 200) (x >= 172 ? outside : inside) += 1;
    }
  }
  EXPECT_GT(inside, 50U) << "see " << path;
  EXPECT_EQ(outside, 0U) << "see " << path;
}

TEST(SelectOrCopy, SelectAllAndCopyOnAReadOnlyText) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  const gui::Id editor = gui::Id::make("label").with("selection");
  std::vector<std::string> copies;
  auto out = h.frame([&](const gui::Context& ctx) {
    select_or_copy(ctx, editor, "", action::SELECT_ALL);
    select_or_copy(ctx, editor, "", action::COPY);
  });
  // Selecting all of an empty text still stores a cursor, with both ends at 0, and the copy after
  // it must put no empty text on the clipboard.
  EXPECT_EQ(gui::TextEditState::load(h.ctx(), editor)->cursor_range, gui::CCursorRange::two(0, 0));
  EXPECT_TRUE(out.platform_output.commands.empty()) << "an empty selection copies nothing";

  out = h.frame([&](const gui::Context& ctx) {
    select_or_copy(ctx, editor, "naïve", action::SELECT_ALL);
    // "naïve" has five characters, so 2 to 9 becomes 2 to 5, which is "ïve".
    gui::text_edit_select(ctx, editor, 2, 9);  // past the end maps to the end
    // On a read-only text a cut copies the selection and removes nothing, and the paste after it
    // does nothing. One command in the output is therefore the cut's.
    select_or_copy(ctx, editor, "naïve", action::CUT);
    select_or_copy(ctx, editor, "naïve", action::PASTE);
  });
  ASSERT_EQ(out.platform_output.commands.size(), 1U);
  EXPECT_EQ(std::get<gui::command::CopyText>(out.platform_output.commands[0]).text, "ïve");
}

}  // namespace
}  // namespace text_adapter_test
}  // namespace tovrin_ui_contract::primitives::text_adapter
