// Builders answer the component by value, so `x = std::move(x).f()` assigns a new component to x
// rather than moving x into itself (which empties its vectors and strings and frees a held closure
// twice).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/contract/component_source.hpp"

namespace builders_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
using contract::props::Label;

// Texts long enough to live on the heap, past any small-string buffer.
const std::string NOTE = "a note long enough to be kept on the heap by any string";
// Differs from `NOTE`, so a text that ends up in the wrong member shows in the comparison.
const std::string TIP = "a tooltip long enough to be kept on the heap by any string";

Label shared(const std::string& text) { return Label::shared(std::make_shared<const std::string>(text)); }
// A label without a shared text, or with a null one, reads as the empty string, so a lost text
// fails the comparison instead of crashing the test.
std::string text_of(const Label& l) {
  const auto* s = l.shared_text();
  return s != nullptr && *s != nullptr ? **s : std::string();
}

// One member of each kind that a move onto itself could damage. The move-only closure also makes
// the component impossible to copy, so a builder has to move it.
struct Held : contract::Component<Held> {
  std::vector<std::string> lines;
  std::string note;
  std::move_only_function<std::string()> closure;

  // Returns by value: the moved members sit in a new object before the caller's assignment touches
  // the old one.
  [[nodiscard]] Held line(std::string l) && {
    lines.push_back(std::move(l));
    return std::move(*this);
  }
};

Held filled() {
  Held h;
  h.lines = {NOTE, NOTE + " (second)"};
  h.note = NOTE;
  auto owned = std::make_shared<std::string>(NOTE);
  // The closure owns its text through the shared pointer, so calling it later proves that the
  // captured state is still alive.
  h.closure = [owned] { return *owned; };
  return h;
}

TEST(Builders, AssigningABuildersResultBackKeepsWhatTheComponentHolds) {
  using Step = std::function<void(Held&)>;
  // `lines` is the count expected afterwards: 2 as filled, 3 when the step adds one.
  struct Case {
    const char* name;
    Step step;
    std::size_t lines;
  };
  const std::vector<Case> cases = {
      {"a common builder", [](Held& h) { h = std::move(h).tooltip(shared(TIP)); }, 2},
      {"a chain of common builders",
       [](Held& h) { h = std::move(h).salt(7).description(shared(TIP)).tooltip(shared(TIP)); },
       2},
      {"the component's own builder", [](Held& h) { h = std::move(h).line(TIP); }, 3},
      {"its own builder, then a common one", [](Held& h) { h = std::move(h).line(TIP).tooltip(shared(TIP)); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held h = filled();
    c.step(h);
    ASSERT_EQ(h.lines.size(), c.lines);
    EXPECT_EQ(h.lines[0], NOTE);
    EXPECT_EQ(h.note, NOTE);
    // Must stop the case here, since calling an empty `std::move_only_function` is undefined.
    ASSERT_TRUE(h.closure);
    EXPECT_EQ(h.closure(), NOTE);
    if (c.lines == 3) {
      EXPECT_EQ(h.lines[2], TIP);
    }
  }
}

// Two assignments in a row: the tooltip set by the first must still be there after the second has
// moved the component again.
TEST(Builders, ACommonBuildersPropSurvivesTheAssignmentBack) {
  Held h = filled();
  h = std::move(h).tooltip(shared(TIP));
  h = std::move(h).label(shared(NOTE));
  EXPECT_EQ(text_of(h.common().tooltip), TIP);
  EXPECT_EQ(text_of(h.common().label), NOTE);
}

}  // namespace
}  // namespace builders_test
