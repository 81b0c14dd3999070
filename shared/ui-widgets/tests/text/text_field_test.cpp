// The text field: the value pipeline pass by pass (live proposals, Enter, Escape, a stale
// gesture), the search field's clear part and Escape, the character limits, the width that
// follows the placeholder and the "…" of one too wide, the multi-row text inset and the reset fact.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tovrin_ui_contract/runtime/access/scope.hpp>
#include <tovrin_ui_widgets/form/field.hpp>

#include "field_fixture.hpp"

namespace text_field_test {
namespace {

using namespace field_fixture;
using Event = tovrin_behavior::value::EditEvent<std::string>;

// Every event of every pass seen since the last `clear`.
struct Seen {
  std::vector<Event> events;
  void add(const std::vector<tf::TextFieldResponse>& passes) {
    for (const auto& p : passes) {
      for (const Event& e : p.events) events.push_back(e);
    }
  }
  template <class K>
  std::vector<const K*> all() const {
    std::vector<const K*> out;
    for (const Event& e : events) {
      if (const auto* k = std::get_if<K>(&e.kind)) out.push_back(k);
    }
    return out;
  }
};

TextField search_over(std::string& text) {
  return TextField::search(tf::contract::props::Label::text("Find"), tf::values::Bind<std::string>::value(text));
}

TEST(TextFieldValue, TypingProposesLiveAndEnterCommitsFromTheStartText) {
  Page page;
  page.text = "x";
  page.focus();
  ASSERT_TRUE(page.focused());
  Seen seen;
  std::string typed_so_far;
  for (const char* letter : {"a", "b", "c"}) {
    page.frame({typed(letter)});
    seen.add(page.passes);
    typed_so_far += letter;
    EXPECT_EQ(page.text, "x" + typed_so_far) << "the binding follows each keystroke";
    EXPECT_FALSE(page.last().changed()) << "a proposal alone is no change";
    ASSERT_TRUE(page.last().value.has_value() && page.last().value->has_value()) << "the pass's edit hands its text back";
    EXPECT_EQ(**page.last().value, "x" + typed_so_far);
  }
  page.frame();
  EXPECT_FALSE(page.last().value.has_value()) << "a pass without edits hands back no copy";
  EXPECT_EQ(seen.all<Event::Begin>().size(), 1U);
  EXPECT_EQ(seen.all<Event::Propose>().size(), 3U);
  seen.events.clear();
  page.frame({key(gui::Key::Enter)});
  seen.add(page.passes);
  EXPECT_EQ(page.text, "xabc");
  EXPECT_TRUE(page.last().changed());
  EXPECT_TRUE(page.last().submitted);
  ASSERT_TRUE(page.last().value.has_value() && page.last().value->has_value());
  EXPECT_EQ(**page.last().value, "xabc");
  const auto commits = seen.all<Event::Commit>();
  ASSERT_EQ(commits.size(), 1U);
  EXPECT_EQ(*commits[0]->value, "xabc");
  EXPECT_EQ(commits[0]->from, std::optional<std::string>("x"));
}

TEST(TextFieldValue, ACommitOnlyBindingTakesTheTextAtEnterOnly) {
  Page page;
  page.make = [&] {
    auto b = tf::values::Bind<std::string>::value(page.text);
    b.commit_only = true;
    return TextField("Name", std::move(b));
  };
  page.focus();
  page.frame({typed("ab")});
  EXPECT_EQ(page.text, "");
  page.frame({key(gui::Key::Enter)});
  EXPECT_EQ(page.text, "ab");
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

TEST(TextFieldValue, FocusLossCommitsTheTypedText) {
  Page page;
  page.focus();
  page.frame({typed("ab")});
  page.click({400, 300});
  page.frame();
  EXPECT_EQ(page.text, "ab");
  EXPECT_FALSE(page.focused());
}

TEST(TextFieldValue, AStaleGestureEndsWithACancel) {
  struct Case {
    const char* name;
    bool hide;                   // the field misses a pass
    const char* from_elsewhere;  // the caller changes the text
    tovrin_behavior::value::CancelReason reason;
    const char* after;
  };
  const std::vector<Case> cases{
      // Its text still holds the focus, so the typed text stays.
      {"not shown in the previous pass", true, nullptr, tovrin_behavior::value::CancelReason::Gone, "xab"},
      {"changed from elsewhere", false, "other", tovrin_behavior::value::CancelReason::HostMoved, "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.text = "x";
    page.focus();
    page.frame({typed("ab")});
    ASSERT_EQ(page.text, "xab");
    if (c.hide) {
      page.shown = false;
      page.frame();
      page.shown = true;
    }
    if (c.from_elsewhere != nullptr) page.text = c.from_elsewhere;
    Seen seen;
    page.frame();
    seen.add(page.passes);
    const auto cancels = seen.all<Event::Cancel>();
    ASSERT_EQ(cancels.size(), 1U);
    EXPECT_EQ(cancels[0]->reason, c.reason);
    EXPECT_EQ(page.text, c.after);
  }
}

TEST(TextFieldValue, TheCaretBindingFollowsTheCaret) {
  Page page;
  std::size_t caret = 99;
  page.make = [&] {
    TextField f("Name", tf::values::Bind<std::string>::value(page.text));
    f.caret_binding = tf::values::Bind<std::size_t>::value(caret);
    return f;
  };
  page.focus();
  page.frame({typed("abc")});
  page.frame();
  EXPECT_EQ(caret, 3U);
  page.frame({key(gui::Key::ArrowLeft)});
  page.frame();
  EXPECT_EQ(caret, 2U);
}

TEST(SearchField, TheClearButtonShowsWithTextAndOneClickEmptiesItInOneFrame) {
  Page page;
  page.make = [&] { return search_over(page.text); };
  const gui::Pos2 clear_at{page.rect.max.x - 12.0F, page.rect.center().y};
  page.focus();
  page.click(clear_at);
  EXPECT_TRUE(page.focused()) << "an empty field has no clear button to take the click";
  page.frame({typed("q")});
  ASSERT_EQ(page.text, "q");
  page.frame();
  page.all.clear();
  Seen seen;
  page.click(clear_at);
  seen.add(page.all);
  EXPECT_EQ(page.text, "");
  const auto sets = seen.all<Event::Set>();
  ASSERT_EQ(sets.size(), 1U);
  EXPECT_EQ(*sets[0]->value, "");
  EXPECT_GE(page.passes.size(), 2U) << "the pass ran again";
  EXPECT_TRUE(page.focused()) << "the click keeps the focus in the field";
  page.frame({typed("z")});
  EXPECT_EQ(page.text, "z");
}

TEST(SearchField, EscapeEmptiesIt) {
  Page page;
  page.make = [&] { return search_over(page.text); };
  page.text = "abc";
  page.focus();
  page.frame({key(gui::Key::Escape)});
  EXPECT_EQ(page.text, "");
}

TEST(SearchField, AClearWithoutAnEmptyTextDoesNothing) {
  Page page;
  page.make = [&] {
    TextField f = search_over(page.text);
    f.empty_text.reset();
    return f;
  };
  page.text = "abc";
  page.frame();
  page.frame();
  page.click({page.rect.max.x - 12.0F, page.rect.center().y});
  EXPECT_EQ(page.text, "abc");
  EXPECT_EQ(page.passes.size(), 1U) << "no rerun";
}

TEST(TextFieldLimit, TheTextIsCutToTheLimit) {
  struct Case {
    const char* name;
    tf::Limit limit;
    std::uint32_t rows;
    std::size_t typed;   // of 1,100 typed characters
    std::size_t pasted;  // of 2,000 pasted or committed by the input method
  };
  const std::vector<Case> cases{
      {"one line by default", {}, 1, 1024, 1024},
      {"two rows by default", {}, 2, 1100, 2000},
      {"at most 40", tf::Limit::at_most(40), 1, 40, 40},
      {"none", tf::Limit::none(), 1, 1100, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A paste reaches the field's own input stage, not the toolkit's editor.
    const std::pair<const char*, std::vector<gui::Event>> inputs[] = {
        {"typed", {typed(std::string(1100, 'a'))}},
        {"pasted", {gui::event::Paste{std::string(2000, 'a')}}},
        {"committed", {gui::event::ImeEnabled{}, gui::event::ImeCommit{std::string(2000, 'a')}}},
    };
    for (const auto& [how, events] : inputs) {
      Page page;
      page.make = [&] {
        TextField f("Name", tf::values::Bind<std::string>::value(page.text));
        f.limit = c.limit;
        if (c.rows > 1) f.options.rows = c.rows;
        return f;
      };
      page.focus();
      page.frame(events);
      EXPECT_EQ(page.text.size(), std::string_view(how) == "typed" ? c.typed : c.pasted) << how;
    }
  }
}

TEST(TextFieldMeasure, AOneLineFieldsWidthFollowsItsPlaceholderNotItsText) {
  Page page;
  const auto width = [&](const char* placeholder, std::string text) {
    page.text = std::move(text);
    page.make = [&] {
      TextField f("Name", tf::values::Bind<std::string>::value(page.text));
      f.options.placeholder = tovrin_ui_contract::runtime::env::label::Label::text(placeholder);
      return f;
    };
    float w = 0.0F;
    page.h.advance(0.05);
    (void)page.h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        ui.horizontal([&](gui::Ui& row) { w = page.make().id(FIELD).show(row).rect().width(); });
      });
    });
    return w;
  };
  const float empty = width("A sample", "");
  EXPECT_EQ(width("A sample", std::string(200, 'w')), empty) << "the typed text does not widen it";
  const float longer = width("A much longer sample sentence for the field", "");
  EXPECT_GT(longer, empty);

  // A search field keeps the clear part's room while empty, so its first letter moves nothing.
  const auto search_width = [&](std::string text) {
    page.text = std::move(text);
    float w = 0.0F;
    page.h.advance(0.05);
    (void)page.h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        ui.horizontal([&](gui::Ui& row) { w = search_over(page.text).id(FIELD).show(row).rect().width(); });
      });
    });
    return w;
  };
  EXPECT_EQ(search_width(""), search_width("w"));
}

std::string many_lines(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append("line\n");
  return out;
}

// A multi-row field is as many lines tall as its rows, or as its text's lines when there are more,
// at most the greater of its rows and `max_rows`; the vertical inset stays on top of the lines.
TEST(TextFieldMeasure, AMultiRowFieldGrowsWithItsLinesUpToItsMostRows) {
  Page page;
  const auto height = [&](std::string text, std::optional<std::uint32_t> most) {
    page.text = std::move(text);
    page.make = [&page, most] {
      TextField f("Notes", tf::values::Bind<std::string>::value(page.text));
      f.options.rows = 3;
      f.max_rows = most;
      return f;
    };
    float h = 0.0F;
    page.h.advance(0.05);
    (void)page.h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        ui.horizontal([&](gui::Ui& row) { h = page.make().id(FIELD).show(row).rect().height(); });
      });
    });
    return h;
  };
  const float one = height("a", std::nullopt);
  const float line = height("a\nb\nc\nd", std::nullopt) - one;
  ASSERT_GT(line, 0.0F) << "four lines are taller than three rows";
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::uint32_t> most;
    float lines_over_rows;
  };
  const Case cases[] = {
      {"two lines keep the three rows", "a\nb", std::nullopt, 0.0F},
      {"three lines", "a\nb\nc", std::nullopt, 0.0F},
      {"five lines", "a\nb\nc\nd\ne", std::nullopt, 2.0F},
      {"five lines, at most four", "a\nb\nc\nd\ne", 4, 1.0F},
      {"five lines, at most two: the rows still hold", "a\nb\nc\nd\ne", 2, 0.0F},
      {"five lines, at most the three rows", "a\nb\nc\nd\ne", 3, 0.0F},
      {"a long text, at most the three rows", many_lines(400), 3, 0.0F},
      {"a long text, at most six", many_lines(400), 6, 3.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(height(c.text, c.most), one + c.lines_over_rows * line, 0.5F);
  }
}

// The drawn text's rectangle, when the output shows it.
std::optional<gui::Rect> drawn(const gui::FullOutput& out, std::string_view text) {
  for (const auto& c : out.flat_shapes()) {
    const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
    if (t != nullptr && t->galley && t->galley->text == text) return gui::Rect::from_min_size(t->pos, t->galley->rect.size());
  }
  return std::nullopt;
}

// A placeholder wider than its field ends in "…" inside the field's text, in a plain field and in a
// search field beside its magnifier; one that fits is shown whole.
TEST(TextFieldPlaceholder, OneTooWideForItsFieldEndsInAnEllipsisInsideIt) {
  const std::string longer = "Name in English or in the language itself, as its speakers write it";
  const struct {
    const char* name;
    bool search;
    std::string placeholder;
    bool cut;
  } cases[] = {
      {"plain, too wide", false, longer, true},
      {"search, too wide", true, longer, true},
      {"plain, fits", false, "Family name", false},
      {"search, fits", true, "Family name", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.rect = gui::Rect::from_min_size({20, 20}, {180, 24});
    page.make = [&] {
      TextField f =
          c.search ? search_over(page.text) : TextField("Name", tf::values::Bind<std::string>::value(page.text));
      f.options.placeholder = tovrin_ui_contract::runtime::env::label::Label::text(c.placeholder);
      return f;
    };
    gui::FullOutput out;
    for (int i = 0; i < 3; ++i) out = page.frame();
    std::optional<gui::shape::Text> hint;
    for (const auto& shape : out.flat_shapes()) {
      const auto* t = std::get_if<gui::shape::Text>(&shape.shape.v);
      if (t != nullptr && t->galley && t->galley->job && t->galley->job->text == c.placeholder) hint = *t;
    }
    ASSERT_TRUE(hint);
    const gui::Galley& g = *hint->galley;
    ASSERT_EQ(g.rows.size(), 1U);
    ASSERT_FALSE(g.rows.front().glyphs.empty());
    EXPECT_EQ(g.elided, c.cut);
    EXPECT_EQ(g.rows.front().glyphs.back().chr == U'\u2026', c.cut);
    // Inside the field, clear of its right edge.
    EXPECT_LE(hint->pos.x + g.rect.width(), page.rect.max.x);
  }
}

// The shown value is handed to the text by its identity, not copied: a bound text rewritten in its
// own buffer at the same length, a text typed into the field and a text put back as it first was
// are each laid out anew, in a field of one line and in one of several rows, bound plainly or as
// counted data (whose host counts its own rewrites, and whose new name stands for other data).
TEST(TextFieldShownValue, ATextChangedInItsOwnBufferAtTheSameLengthIsNeverShownStale) {
  struct Case {
    bool rows;
    bool counted;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    const bool rows = c.rows;
    const bool counted = c.counted;
    SCOPED_TRACE(rows ? "several rows" : "one line");
    SCOPED_TRACE(counted ? "counted" : "plain");
    Page page;
    std::uint64_t revision = 0;
    std::uint64_t name = 1;
    page.make = [&page, rows, counted, &revision, &name] {
      TextField f("Notes", counted ? tf::values::Bind<std::string>::counted(page.text, revision, {name, 0})
                                   : tf::values::Bind<std::string>::value(page.text));
      if (rows) {
        f.options.rows = 3;
        f.limit = tf::Limit::none();
      }
      return f;
    };
    page.text = "first words";
    page.frame();
    EXPECT_TRUE(drawn(page.frame(), "first words"));

    const char* buffer = page.text.data();
    page.text.replace(0, 5, "Other");
    ++revision;
    ASSERT_EQ(page.text.data(), buffer);
    auto out = page.frame();
    EXPECT_TRUE(drawn(out, "Other words"));
    EXPECT_FALSE(drawn(out, "first words"));

    page.text.replace(0, 5, "first");
    ++revision;
    ASSERT_EQ(page.text.data(), buffer);
    out = page.frame();
    EXPECT_TRUE(drawn(out, "first words"));
    EXPECT_FALSE(drawn(out, "Other words"));

    page.focus();
    page.frame({typed("!")});
    EXPECT_EQ(page.text, "first words!");
    out = page.frame();
    EXPECT_TRUE(drawn(out, "first words!"));
    EXPECT_FALSE(drawn(out, "first words"));

    if (counted) {
      // Other data at the same place and revision: its new name alone tells it apart.
      page.text = "fresh words";
      ++name;
      out = page.frame();
      EXPECT_TRUE(drawn(out, "fresh words"));
      EXPECT_FALSE(drawn(out, "first words!"));
    }
  }
}

// A field of two rows shown taller than its style insets its text rectangle at top and bottom by
// half of what the style's height exceeds its line by, so its first line sits where a one-line
// field's line sits; a one-line field keeps the whole rectangle.
TEST(TextFieldMeasure, AMultiRowFieldsTextIsInsetByHalfTheStylesExcessOverItsLine) {
  struct Shown {
    gui::Rect field;
    gui::Rect editor;
    gui::Rect text;
  };
  const auto show = [](std::optional<std::uint32_t> rows, std::optional<float> height) -> std::optional<Shown> {
    Page page;
    page.text = "a";
    page.make = [&page, rows] {
      TextField f("Notes", tf::values::Bind<std::string>::value(page.text));
      if (rows) f.options.rows = *rows;
      return f;
    };
    // Without a height the field takes its measured one: a one-line field is its style's height.
    gui::Rect field{};
    const auto frame = [&] {
      page.h.advance(0.05);
      return page.h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          field = height ? page.make().id(FIELD).show_at(ui, gui::Rect::from_min_size({20, 20}, {240, *height})).rect()
                         : page.make().id(FIELD).show(ui).rect();
        });
      });
    };
    (void)frame();
    const gui::FullOutput out = frame();
    const gui::WidgetRects rects = page.h.ctx().prev_pass_widget_rects();
    const gui::WidgetRect* editor = rects.get(page.text_id());
    const auto text = drawn(out, "a");
    if (editor == nullptr || !text) return std::nullopt;
    return Shown{field, editor->rect, *text};
  };
  const auto one = show(std::nullopt, std::nullopt);
  const auto two = show(2, 80.0F);
  ASSERT_TRUE(one && two) << "both fields show their editor and text";
  const float style_height = one->field.height();
  const float line = one->text.height();
  const float inset = (style_height - line) / 2.0F;
  ASSERT_GT(inset, 0.0F);
  EXPECT_FLOAT_EQ(one->editor.min.y, one->field.min.y) << "a one-line field's text rectangle is not moved";
  EXPECT_FLOAT_EQ(one->editor.max.y, one->field.max.y);
  EXPECT_NEAR(two->editor.min.y - two->field.min.y, inset, 0.01F) << "the top moves down";
  EXPECT_NEAR(two->field.max.y - two->editor.max.y, inset, 0.01F) << "the bottom moves up";
  EXPECT_NEAR(two->text.min.y - two->field.min.y, one->text.min.y - one->field.min.y, 0.5F)
      << "the first line sits where a one-line field's line sits";
}

// A binding with a reset value hands the row around the field a reset fact each pass: a copy of
// the reset value, the field's id, and a flag on while the text differs from it byte for byte.
TEST(TextFieldAccess, AResetValueIsHandedToTheRowFlaggedWhileTheTextDiffers) {
  using tovrin_ui_contract::runtime::access::scope::ResetFact;
  const gui::Id row = gui::Id::make("text_field_test.row");
  struct Case {
    const char* name;
    std::optional<std::string> reset;
    std::string text;
    std::optional<ResetFact> want;
  };
  const Case cases[] = {
      {"at its reset value", "Untitled", "Untitled", ResetFact{std::string("Untitled"), FIELD, false}},
      {"another text", "Untitled", "Untitled 2", ResetFact{std::string("Untitled"), FIELD, true}},
      {"differs only in case", "Untitled", "untitled", ResetFact{std::string("Untitled"), FIELD, true}},
      {"no reset value", std::nullopt, "Untitled", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.text = c.text;
    for (int i = 0; i < 2; ++i) {
      page.h.advance(0.05);
      (void)page.h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          (void)tovrin_ui_widgets::form::field::Field(tf::contract::props::Label::text("Name"))
              .id(row)
              .show(ui, [&](gui::Ui& b, tf::contract::BodyCx&) {
                auto bind = tf::values::Bind<std::string>::value(page.text);
                if (c.reset) bind.default_value = std::make_shared<const std::string>(*c.reset);
                (void)TextField("Name", std::move(bind)).id(FIELD).show(b);
              });
        });
      });
    }
    EXPECT_EQ(tovrin_ui_contract::runtime::access::scope::last_reset(page.h.ctx(), row), c.want);
  }
}

}  // namespace
}  // namespace text_field_test
