// The text field's popups: completions (never shown without a source; shown as rows below the
// field and picked by a click) and the edit menu a secondary click opens.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/contract/steps/update.hpp>
#include "text/completions.hpp"

#include <gui/headless.hpp>
#include <gui/png.hpp>

#include "field_fixture.hpp"
#include "golden.hpp"

namespace field_popups_test {
namespace {

using namespace field_fixture;
namespace ti = tovrin_ui_contract::primitives::text_input;
using L = tovrin_ui_contract::runtime::env::label::Label;

bool shows(const Page& page, const std::string& name) { return page.h.tree().find("\"" + name) != std::string::npos; }

TEST(TextFieldCompletions, AFieldWithoutASourceOpensNothing) {
  Page page;
  page.h.set_accessibility(true);
  page.focus();
  page.frame({typed("b")});
  for (int i = 0; i < 2; ++i) page.frame();
  EXPECT_FALSE(shows(page, "Black"));
  EXPECT_FALSE(tovrin_ui_contract::contract::overlay::popups::popup_shown(
      page.h.ctx(), tovrin_ui_widgets::text::completions::popup_id(FIELD)));
}

// Where a text shows inside its clip below the field: the part a pointer can reach.
std::optional<gui::Rect> shown_below(const gui::FullOutput& out, std::string_view text) {
  for (const auto& c : out.flat_shapes()) {
    const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
    if (t == nullptr || !t->galley || t->galley->text != text || t->pos.y < FIELD_RECT.max.y) continue;
    const gui::Rect drawn = gui::Rect::from_min_size(t->pos, t->galley->rect.size());
    const gui::Rect seen = drawn.intersect(c.clip_rect);
    if (seen.width() > 0.0F && seen.height() >= drawn.height() * 0.5F) return seen;
  }
  return std::nullopt;
}

// Faces whose names start with the whole text, replacing all of it.
std::shared_ptr<const ti::CompletionSource> faces() {
  return std::make_shared<const ti::CompletionSource>(
      [](std::string_view text, std::size_t, std::vector<ti::Completion>& out) -> std::optional<std::pair<std::size_t, std::size_t>> {
        for (const char* name : {"Bold", "Black", "Book", "Light"}) {
          const std::string_view n(name);
          if (text.empty() || n.size() < text.size()) continue;
          bool same = true;
          for (std::size_t i = 0; i < text.size(); ++i) same = same && std::tolower(n[i]) == std::tolower(text[i]);
          if (same) out.push_back(ti::Completion{.insert = std::string(n), .label = L::shared(std::string(n))});
        }
        if (out.empty()) return std::nullopt;
        return std::pair<std::size_t, std::size_t>{0, text.size()};
      });
}

TEST(TextFieldCompletions, TheCandidatesShowAsRowsBelowTheField) {
  Page page;
  page.make = [&page] {
    tf::TextField f("Name", tf::values::Bind<std::string>::value(page.text));
    f.options.completion_source = faces();
    return f;
  };
  page.focus();
  page.frame({typed("b")});
  gui::FullOutput out;
  for (int i = 0; i < 4; ++i) out = page.frame();
  ASSERT_TRUE(tovrin_ui_contract::contract::overlay::popups::popup_shown(
      page.h.ctx(), tovrin_ui_widgets::text::completions::popup_id(FIELD)));
  std::vector<float> tops;
  for (const char* name : {"Bold", "Black", "Book"}) {
    const auto at = shown_below(out, name);
    ASSERT_TRUE(at) << name << " shows in the popup";
    tops.push_back(at->min.y);
  }
  EXPECT_LT(tops[0], tops[1]);
  EXPECT_LT(tops[1], tops[2]);
  EXPECT_FALSE(shown_below(out, "Light")) << "only the matching candidates";
}

// The press on a row leaves the keyboard in the text, so its candidates stay for the release to pick.
TEST(TextFieldCompletions, AClickOnARowPicksItsCandidate) {
  Page page;
  page.make = [&page] {
    tf::TextField f("Name", tf::values::Bind<std::string>::value(page.text));
    f.options.completion_source = faces();
    return f;
  };
  page.focus();
  page.frame({typed("b")});
  gui::FullOutput out;
  for (int i = 0; i < 4; ++i) out = page.frame();
  ASSERT_TRUE(shown_below(out, "Book"));
  const gui::Pos2 book = shown_below(out, "Book")->center();
  page.frame({gui::event::PointerMoved{book}});
  page.frame({gui::event::PointerButton{book, gui::PointerButton::Primary, true, {}}});
  EXPECT_TRUE(page.focused()) << "the press leaves the keyboard in the text";
  page.frame({gui::event::PointerButton{book, gui::PointerButton::Primary, false, {}}});
  EXPECT_EQ(page.text, "b") << "the pick of the third row changes no value in its own pass";
  for (int i = 0; i < 4; ++i) page.frame();
  EXPECT_EQ(page.text, "Book") << "the picked candidate replaces the range it was offered for";
  EXPECT_TRUE(page.focused()) << "the keyboard stays in the text";
}

// Faces with a detail and, for two of them, a description.
std::shared_ptr<const ti::CompletionSource> described() {
  return std::make_shared<const ti::CompletionSource>(
      [](std::string_view text, std::size_t, std::vector<ti::Completion>& out) -> std::optional<std::pair<std::size_t, std::size_t>> {
        if (text.empty() || std::tolower(text[0]) != 'b') return std::nullopt;
        out.push_back(ti::Completion{.insert = "Bold", .label = L::text("Bold"), .detail = L::text("700"),
                                     .description = L::text("A heavy weight")});
        out.push_back(ti::Completion{.insert = "Black", .label = L::text("Black"), .detail = L::text("900")});
        out.push_back(ti::Completion{.insert = "Book", .label = L::text("Book"), .detail = L::text("400"),
                                     .description = L::text("The reading weight")});
        return std::pair<std::size_t, std::size_t>{0, text.size()};
      });
}

// The list keys reach the list while the keyboard stays in the text: Down leads a row, and while
// the lead row has a description it shows under the list; Enter picks the lead row.
TEST(TextFieldCompletions, ListKeysLeadARowShowItsDescriptionAndEnterPicksIt) {
  Page page;
  page.make = [&page] {
    tf::TextField f("Name", tf::values::Bind<std::string>::value(page.text));
    f.options.completion_source = described();
    return f;
  };
  page.focus();
  page.frame({typed("b")});
  gui::FullOutput out;
  for (int i = 0; i < 4; ++i) out = page.frame();
  ASSERT_TRUE(shown_below(out, "Book"));
  EXPECT_TRUE(shown_below(out, "700")) << "the details make a lead column";
  EXPECT_FALSE(shown_below(out, "A heavy weight")) << "no lead row, no description";

  struct Step {
    const char* name;
    const char* shows;
    const char* hides;
  };
  const Step steps[] = {{"Down leads Bold", "A heavy weight", "The reading weight"},
                        {"Down leads Black, which has none", nullptr, "A heavy weight"},
                        {"Down leads Book", "The reading weight", "A heavy weight"}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    page.frame({key(gui::Key::ArrowDown)});
    for (int i = 0; i < 3; ++i) out = page.frame();
    if (st.shows != nullptr) {
      EXPECT_TRUE(shown_below(out, st.shows));
    }
    EXPECT_FALSE(shown_below(out, st.hides));
    EXPECT_TRUE(page.focused()) << "the keyboard stays in the text";
    EXPECT_EQ(page.text, "b") << "moving the lead proposes nothing";
  }
  page.frame({key(gui::Key::Enter)});
  for (int i = 0; i < 4; ++i) out = page.frame();
  EXPECT_EQ(page.text, "Book");
  EXPECT_FALSE(tovrin_ui_contract::contract::overlay::popups::popup_shown(
      page.h.ctx(), tovrin_ui_widgets::text::completions::popup_id(FIELD)))
      << "a picked candidate closes the list";
}

// The open list as a person sees it: its rows under the field, each after its detail column.
TEST(TextFieldCompletions, TheOpenListLooksAsReviewed) {
  auto surface = gui::headless::Surface::create(300, 240);
  ASSERT_TRUE(surface) << surface.error();
  Page page;
  page.make = [&page] {
    tf::TextField f("Name", tf::values::Bind<std::string>::value(page.text));
    f.options.completion_source = described();
    return f;
  };
  // Every frame goes through the surface, so it holds the text atlas the last one draws with.
  const gui::Color32 paper{255, 255, 255, 255};
  const gui::Pos2 at{FIELD_RECT.min.x + 30.0F, FIELD_RECT.center().y};
  for (std::vector<gui::Event> events :
       {std::vector<gui::Event>{}, std::vector<gui::Event>{gui::event::PointerMoved{at}},
        std::vector<gui::Event>{gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}},
        std::vector<gui::Event>{gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}},
        std::vector<gui::Event>{typed("b")}}) {
    (void)surface->render(page.frame(std::move(events)), paper);
  }
  gui::FullOutput out;
  gui::ColorImage image;
  for (int i = 0; i < 4; ++i) {
    out = page.frame();
    image = surface->render(out, paper);
  }
  ASSERT_TRUE(shown_below(out, "Book"));
  ASSERT_TRUE(shown_below(out, "900"));

  (void)gui::png::write_file("/tmp/text_field_completions.png", image);
  golden::expect_matches_golden(image, "text_field_completions");
}

// Escape dismisses the list and drops its candidates: it stays closed until the text changes.
TEST(TextFieldCompletions, EscapeDropsTheCandidatesUntilTheTextChanges) {
  Page page;
  page.make = [&page] {
    tf::TextField f("Name", tf::values::Bind<std::string>::value(page.text));
    f.options.completion_source = faces();
    return f;
  };
  const auto shown = [&page] {
    return tovrin_ui_contract::contract::overlay::popups::popup_shown(
        page.h.ctx(), tovrin_ui_widgets::text::completions::popup_id(FIELD));
  };
  page.focus();
  page.frame({typed("b")});
  for (int i = 0; i < 4; ++i) page.frame();
  ASSERT_TRUE(shown());
  page.frame({key(gui::Key::Escape)});
  for (int i = 0; i < 4; ++i) page.frame();
  EXPECT_FALSE(shown());
  EXPECT_TRUE(page.focused());
  for (int i = 0; i < 3; ++i) page.frame();
  EXPECT_FALSE(shown()) << "the same text asks nothing again";
  page.frame({typed("o")});
  gui::FullOutput out;
  for (int i = 0; i < 4; ++i) out = page.frame();
  EXPECT_TRUE(shown()) << "new candidates for a changed text";
  EXPECT_TRUE(shown_below(out, "Bold"));
  EXPECT_FALSE(shown_below(out, "Black"));
}

// A secondary click on the text opens the edit menu, unless the field turns it off; Escape closes it.
TEST(TextFieldEditMenu, ASecondaryClickOpensTheMenuUnlessTurnedOffAndEscapeClosesIt) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "no edit menu" : "edit menu");
    Page page;
    page.make = [&page, off] {
      tf::TextField f("Name", tf::values::Bind<std::string>::value(page.text));
      f.options.no_edit_menu = off;
      return f;
    };
    page.h.set_accessibility(true);
    page.focus();
    page.click({FIELD_RECT.min.x + 30.0F, FIELD_RECT.center().y}, gui::PointerButton::Secondary);
    for (int i = 0; i < 3; ++i) page.frame();
    // The menu is a layer of its own, not a popup body: its items in the tree tell it is open.
    for (const char* name : {"Cut", "Copy", "Paste"}) EXPECT_EQ(shows(page, name), !off) << name;
    if (off) continue;
    page.frame({key(gui::Key::Escape)});
    for (int i = 0; i < 3; ++i) page.frame();
    EXPECT_FALSE(shows(page, "Paste"));
  }
}

bool asks_for_the_clipboard(const gui::FullOutput& out) {
  for (const auto& [viewport, v] : out.viewport_output) {
    for (const auto& c : v.commands) {
      if (std::holds_alternative<gui::viewport_command::RequestPaste>(c)) return true;
    }
  }
  return false;
}

std::optional<gui::Rect> drawn(const gui::FullOutput& out, std::string_view text) {
  for (const auto& c : out.flat_shapes()) {
    const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
    if (t != nullptr && t->galley && t->galley->text == text) return gui::Rect::from_min_size(t->pos, t->galley->rect.size());
  }
  return std::nullopt;
}

// The menu holds the keyboard while it is open, yet its Paste is the field's: it asks the window
// for the clipboard, and the clipboard's text then replaces the field's selection.
TEST(TextFieldEditMenu, ItsPasteAsksForTheClipboardWhoseTextReplacesTheSelection) {
  for (const bool by_click : {false, true}) {
    SCOPED_TRACE(by_click ? "a click on Paste" : "Paste's letter");
    Page page;
    page.focus();
    page.frame({typed("hello")});
    page.frame({key(gui::Key::Home, gui::Modifiers{.shift = true})});
    page.click({FIELD_RECT.min.x + 14.0F, FIELD_RECT.center().y}, gui::PointerButton::Secondary);
    gui::FullOutput out;
    for (int i = 0; i < 3; ++i) out = page.frame();
    std::vector<std::vector<gui::Event>> choice;
    if (by_click) {
      const auto paste = drawn(out, "Paste");
      ASSERT_TRUE(paste) << "the edit menu shows";
      choice = {{gui::event::PointerMoved{paste->center()}},
                {gui::event::PointerButton{paste->center(), gui::PointerButton::Primary, true, {}}},
                {gui::event::PointerButton{paste->center(), gui::PointerButton::Primary, false, {}}}};
    } else {
      choice = {{gui::event::Key{gui::Key::P, std::nullopt, true, false, {}}, typed("p")},
                {gui::event::Key{gui::Key::P, std::nullopt, false, false, {}}}};
    }
    bool asked = false;
    for (auto& events : choice) asked = asks_for_the_clipboard(page.frame(std::move(events))) || asked;
    for (int i = 0; i < 3; ++i) asked = asks_for_the_clipboard(page.frame()) || asked;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(page.focused()) << "the closed menu gives the keyboard back to the text";
    EXPECT_EQ(page.text, "hello") << "nothing changes before the clipboard answers";
    page.frame({gui::event::Paste{"from the clipboard"}});
    for (int i = 0; i < 2; ++i) page.frame();
    EXPECT_EQ(page.text, "from the clipboard");
  }
}

// An assistive client's focus request on the field's node focuses its text, which then reports
// a caret (and selection) for the client to read.
TEST(TextFieldAccess, AFocusRequestOnTheNodeFocusesTheTextAndItsCaretIsReported) {
  Page page;
  page.text = "hello";
  page.h.set_accessibility(true);
  page.frame();
  page.frame();
  const auto node = [&page] {
    return page.h.tree_update() ? page.h.tree_update()->find(gui::access::node_id(FIELD)) : nullptr;
  };
  ASSERT_NE(node(), nullptr);
  EXPECT_FALSE(node()->text_selection) << "no caret before the focus";
  page.frame({gui::event::AccessibilityAction{
      gui::access::ActionRequest{gui::access::Action::Focus, gui::access::node_id(FIELD), std::nullopt}}});
  for (int i = 0; i < 2; ++i) page.frame();
  EXPECT_TRUE(page.focused());
  ASSERT_NE(node(), nullptr);
  ASSERT_TRUE(node()->text_selection);
  EXPECT_EQ(node()->text_selection->focus.character_index, 5U) << "the caret after the text";
}

}  // namespace
}  // namespace field_popups_test
