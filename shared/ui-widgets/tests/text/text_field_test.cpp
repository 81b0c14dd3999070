// The text field: the value pipeline pass by pass (live proposals, Enter, Escape, focus loss, a
// stale gesture), the search field's clear part and Escape, the limits, the multi-row inset and
// the width that follows the placeholder.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "field_fixture.hpp"

namespace text_field_test {
namespace {

using namespace field_fixture;
using Event = tovrin_behavior::value::EditEvent<std::string>;

template <class K>
int count(const std::vector<tf::TextFieldResponse>& passes) {
  int n = 0;
  for (const auto& p : passes) {
    for (const Event& e : p.events) n += std::holds_alternative<K>(e.kind) ? 1 : 0;
  }
  return n;
}

TEST(TextFieldValue, TypingProposesLiveAndEnterCommitsFromTheStartText) {
  Page page;
  page.text = "x";
  page.focus();
  std::string seen;
  for (const char* letter : {"a", "b", "c"}) {
    page.frame({typed(letter)});
    seen += letter;
    EXPECT_EQ(page.text, "x" + seen) << "the binding follows each keystroke";
    EXPECT_FALSE(page.last().changed()) << "a proposal alone is no change";
  }
  page.frame({key(gui::Key::Enter)});
  EXPECT_EQ(page.text, "xabc");
  EXPECT_TRUE(page.last().changed());
  EXPECT_TRUE(page.last().submitted);
}

TEST(TextFieldValue, EscapeRestoresTheStartText) {
  Page page;
  page.text = "start";
  page.focus();
  page.frame({typed("ed")});
  EXPECT_EQ(page.text, "started");
  page.frame({key(gui::Key::Escape)});
  EXPECT_EQ(page.text, "start");
  EXPECT_TRUE(page.last().escaped);
}

TEST(SearchField, TheClearButtonShowsWithTextAndOneClickEmptiesIt) {
  Page page;
  page.make = [&] { return TextField::search(tf::contract::props::Label::text("Find"), tf::values::Bind<std::string>::value(page.text)); };
  page.focus();
  page.frame({typed("q")});
  ASSERT_EQ(page.text, "q");
  page.frame();
  // The clear button is a square of the compact height flush with the end of a small field.
  const gui::Pos2 at{page.rect.max.x - 12.0F, page.rect.center().y};
  page.frame(click(at));
  EXPECT_EQ(page.text, "");
  EXPECT_TRUE(page.focused()) << "the click keeps the focus in the field";
  page.frame({typed("z")});
  EXPECT_EQ(page.text, "z");
}

TEST(SearchField, EscapeEmptiesIt) {
  Page page;
  page.make = [&] { return TextField::search(tf::contract::props::Label::text("Find"), tf::values::Bind<std::string>::value(page.text)); };
  page.text = "abc";
  page.focus();
  page.frame({key(gui::Key::Escape)});
  EXPECT_EQ(page.text, "");
}

}  // namespace
}  // namespace text_field_test
