// The prompt: the buttons a dismissal and Enter stand for, the spoken text of an alert, and in
// frames the consent question's answers and the order of the body's parts.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "tovrin_ui_panels/dialog/prompt.hpp"

namespace prompt_test {
namespace {

namespace pr = tovrin_ui_panels::dialog::prompt;
namespace ft = tovrin_ui_panels::sections::footer;
using dialog_fixture::Fixture;
using pr::Prompt;
using tovrin_ui_contract::contract::props::Label;
using R = ft::FooterRole;
using CR = tovrin_ui_contract::runtime::overlay::CloseReason;

// Checks how a prompt turns what happened to its dialog into the index of one of its buttons, so
// that the app handles a single answer whether it came from a click, a key or a dismissal. The
// choice and the spoken text are first tested as plain functions over tables. The frame tests then
// show whole prompts in the fixture, rebuilding them on each pass, and read the answers, the
// alert's description and the order of the body from the output and the accessibility tree.
ft::FooterButton button(R role, bool enabled = true, const char* label = "b") {
  ft::FooterButton b(Label::text(label), role);
  b.enabled = enabled;
  return b;
}

// A press decides by itself. Otherwise IntentTaken stands for the primary and the other close
// reasons for the dismissal button; a prompt that is still open gives nothing.
TEST(PromptChoice, PressesDismissalsAndEnterStandForButtons) {
  struct Case {
    const char* name;
    std::vector<ft::FooterButton> buttons;
    // The role the app prefers for a dismissal; without a value the built-in order applies.
    std::optional<R> dismiss_role;
    std::optional<std::size_t> pressed;
    std::optional<CR> closed;
    std::optional<std::size_t> want;
  };
  // When no role is asked for, a dismissal goes to Cancel first; the rows then put Alternate
  // before Help, Help before Primary, and Primary before Destructive. Disabled buttons are passed
  // over in that search, but a role asked for by name is taken even when its button is disabled.
  const std::vector<Case> cases = {
      {"a press is its button", {button(R::Primary), button(R::Cancel)}, {}, 0, CR::Activated, 0},
      {"escape gives the cancel button", {button(R::Primary), button(R::Cancel)}, {}, {}, CR::Escape, 1},
      {"the close action too", {button(R::Primary), button(R::Cancel)}, {}, {}, CR::Cascade, 1},
      {"a press outside too", {button(R::Primary), button(R::Cancel)}, {}, {}, CR::PressOutside, 1},
      {"enter gives the primary", {button(R::Primary), button(R::Cancel)}, {}, {}, CR::IntentTaken, 0},
      {"enter with a disabled primary gives nothing", {button(R::Primary, false), button(R::Cancel)}, {}, {}, CR::IntentTaken, std::nullopt},
      {"a disabled primary still leaves cancel for a dismissal", {button(R::Primary, false), button(R::Cancel)}, {}, {}, CR::Escape, 1},
      {"only a destructive button: enter", {button(R::Destructive)}, {}, {}, CR::IntentTaken, 0},
      {"only a destructive button: dismissal", {button(R::Destructive)}, {}, {}, CR::Escape, 0},
      {"primary and destructive: dismissal gives the primary", {button(R::Destructive), button(R::Primary)}, {}, {}, CR::Escape, 1},
      {"a dismissal role of primary even when disabled", {button(R::Primary, false), button(R::Cancel)}, R::Primary, {}, CR::Escape, 0},
      {"a dismissal role no button has falls back", {button(R::Primary), button(R::Help)}, R::Cancel, {}, CR::Escape, 1},
      {"alternate before help", {button(R::Help), button(R::Alternate)}, {}, {}, CR::Escape, 1},
      {"only disabled primaries: nothing", {button(R::Primary, false), button(R::Destructive, false)}, {}, {}, CR::Escape, std::nullopt},
      {"no buttons: nothing", {}, {}, {}, CR::Escape, std::nullopt},
      {"still open: nothing", {button(R::Primary)}, {}, {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Both candidates are worked out from the buttons alone; `choice_of` then picks between them
    // by the press and the close reason.
    const auto d = pr::dismissal_button(c.buttons, c.dismiss_role);
    const auto p = pr::primary_button(c.buttons);
    EXPECT_EQ(pr::choice_of(c.pressed, c.closed, d, p), c.want) << c.name;
  }
}

TEST(PromptSpoken, TheMessageAndTheNoticeAreTrimmedAndJoined) {
  struct Case {
    const char* name;
    std::string message;
    // No notice and a blank one differ: " Done. " stays untrimmed without a notice, while a blank
    // notice still has the message trimmed.
    std::optional<std::string> notice;
    std::string want;
  };
  // The last character of the trimmed message sets the joint: after "?" a space is enough, after a
  // letter a full stop is put in first. Trimming also takes the no-break space and the em space,
  // not just plain blanks.
  const std::vector<Case> cases = {
      {"a question mark joins by a space", " Download fonts? ", "They come from the index.", "Download fonts? They come from the index."},
      {"a letter joins by a full stop", "Download fonts", "\u00a0It takes a minute\u2003", "Download fonts. It takes a minute"},
      {"an empty notice leaves the trimmed message", "  Done.  ", "   ", "Done."},
      {"an empty message leaves the notice", " ", "Offline", "Offline"},
      {"without a notice the message stays untrimmed", " Done. ", std::nullopt, " Done. "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pr::spoken(c.message, c.notice ? std::optional<std::string_view>(*c.notice) : std::nullopt), c.want)
        << c.name;
  }
}

// The fonts panel's consent question, shown every frame until it is answered.
struct Consent {
  bool primary_enabled = true;
  std::optional<pr::PromptOutput> out{};
  // Answers of all frames, appended, so an answer given twice would be seen.
  std::vector<std::size_t> choices{};

  std::function<void(gui::Ui&)> ui() {
    return [this](gui::Ui& ui) {
      // Built again on each pass, since `show` uses the prompt up. The function holds `this`, so
      // the scene must outlive it.
      Prompt p;
      p.title = Label::text("Download fonts?");
      p.message = Label::text("Fonts are downloaded from the index.");
      p.extras.lines.push_back(Label::text("Nothing else is sent."));
      // The order sets the answers: 0 is Allow and 1 is Not now.
      p.buttons = {button(R::Primary, primary_enabled, "Allow"), button(R::Cancel, true, "Not now")};
      out = std::move(p).show(ui);
      if (out->choice) choices.push_back(*out->choice);
    };
  }
};

// Each row answers the question in one way. Escape, the close action and a press outside all give
// 1, the same as clicking Not now.
TEST(PromptFrames, TheConsentQuestionAnswersByButtonKeyAndDismissal) {
  struct Case {
    const char* name;
    bool primary_enabled;
    // Looks up button positions when it is called, after the opening frames, because there are no
    // nodes to find before them.
    std::function<void(Fixture&, Consent&)> act;
    std::vector<std::size_t> want;
  };
  // With Allow disabled, Enter yields no answer instead of falling to Not now, while Escape still
  // gives 1.
  const std::vector<Case> cases = {
      {"allow", true, [](Fixture& f, Consent& c) { (void)f.click(c.ui(), f.button_at("Allow")); }, {0}},
      {"not now", true, [](Fixture& f, Consent& c) { (void)f.click(c.ui(), f.button_at("Not now")); }, {1}},
      {"escape", true, [](Fixture& f, Consent& c) { (void)f.key(c.ui(), gui::Key::Escape); }, {1}},
      {"the close action", true, [](Fixture& f, Consent& c) { (void)f.click(c.ui(), f.button_at("Close")); }, {1}},
      {"a press outside", true, [](Fixture& f, Consent& c) { (void)f.click(c.ui(), {2.0F, 2.0F}); }, {1}},
      {"enter", true, [](Fixture& f, Consent& c) { (void)f.key(c.ui(), gui::Key::Enter); }, {0}},
      {"enter with allow disabled", false, [](Fixture& f, Consent& c) { (void)f.key(c.ui(), gui::Key::Enter); }, {}},
      {"escape with allow disabled", false, [](Fixture& f, Consent& c) { (void)f.key(c.ui(), gui::Key::Escape); }, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    Consent consent;
    consent.primary_enabled = c.primary_enabled;
    for (int i = 0; i < 3; ++i) (void)f.frame(consent.ui());
    c.act(f, consent);
    // Further frames let a late answer arrive and would reveal a repeated one.
    for (int i = 0; i < 2; ++i) (void)f.frame(consent.ui());
    EXPECT_EQ(consent.choices, c.want);
  }
}

// The description is the message and notice joined by the spoken rule: "Remove the family?" ends
// in a question mark, so a space joins them.
TEST(PromptFrames, AnAlertIsAnAlertDialogDescribedByItsSpokenText) {
  Fixture f;
  const auto ui = [](gui::Ui& ui) {
    Prompt p;
    p.title = Label::text("Remove fonts");
    p.message = Label::text("Remove the family?");
    p.extras.notice = Label::text("Apps lose it.");
    p.alert = true;
    p.buttons = {button(R::Destructive, true, "Remove"), button(R::Cancel, true, "Keep")};
    (void)std::move(p).show(ui);
  };
  (void)f.frame(ui);
  (void)f.frame(ui);
  const auto* n = f.node(gui::access::Role::AlertDialog);
  ASSERT_NE(n, nullptr) << f.h.tree();
  ASSERT_TRUE(n->description) << f.h.tree();
  EXPECT_EQ(*n->description, "Remove the family? Apps lose it.");
}

TEST(PromptFrames, TheBodyShowsItsPartsInOrder) {
  Fixture f;
  bool content = false;
  const auto ui = [&](gui::Ui& ui) {
    Prompt p;
    p.title = Label::text("Title");
    p.message = Label::text("Message");
    p.extras.notice = Label::text("Notice");
    p.extras.lines = {Label::text("Line")};
    p.extras.note = Label::text("Note");
    p.extras.tail_lines = {Label::text("Tail")};
    // The heading and the hidden text. The heading has to appear in the tree, the text not until
    // the details are opened.
    p.extras.details = std::pair{Label::text("Details"), Label::text("Hidden text")};
    p.extras.content = [&](gui::Ui& in) {
      content = true;
      in.label("Custom");
    };
    p.buttons = {button(R::Primary, true, "OK")};
    (void)std::move(p).show(ui);
  };
  for (int i = 0; i < 3; ++i) (void)f.frame(ui);
  // The custom content is checked just for having run; its place among the parts is not tested.
  EXPECT_TRUE(content);
  const std::string tree = f.h.tree();
  std::size_t at = 0;
  for (const char* part : {"Message", "Notice", "Line", "Note", "Tail", "Details"}) {
    // Each search starts where the previous part was found, so a part shown too early is missed
    // and fails. The quotes make the whole label match, not a piece of a longer text.
    const std::size_t found = tree.find(std::string("\"") + part + "\"", at);
    ASSERT_NE(found, std::string::npos) << part << "\n" << tree;
    at = found;
  }
  EXPECT_EQ(tree.find("Hidden text"), std::string::npos) << "the details start closed";
}

}  // namespace
}  // namespace prompt_test
