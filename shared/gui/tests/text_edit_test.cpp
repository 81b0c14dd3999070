// The text edit under synthetic input, headless, with a real face: typing and composing,
// selection by keys and pointer, undo and redo, password fields, the character limit and the
// input method's output.

#include "gui/text_edit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "gui/ime.hpp"
#include "gui/text_key.hpp"

namespace text_edit_test {

namespace {

using gui::CCursorRange;
using gui::Context;
using gui::Event;
using gui::Id;
using gui::Key;
using gui::Modifiers;
using gui::Rect;
using gui::TextEdit;
using gui::TextEditOutput;
namespace tc = gui::text_cursor;

const std::string DEJAVU_MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

Event key(Key k, Modifiers m = {}) { return gui::event::Key{k, std::nullopt, true, false, m}; }
Event text(std::string s) { return gui::event::Text{std::move(s)}; }
Event press(float x, float y) { return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, true, {}}; }
Event release(float x, float y) { return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, false, {}}; }
Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
Event preedit(std::string s) { return gui::event::ImePreedit{std::move(s), std::nullopt}; }
Event commit(std::string s) { return gui::event::ImeCommit{std::move(s)}; }
const Modifiers CMD = Modifiers::command_only() | Modifiers::ctrl_only();
const Modifiers SHIFT = Modifiers::shift_only();

// One field in a window, shown every pass; the builder is set up by the test.
class Field : public ::testing::Test {
 protected:
  Context ctx;
  std::string buffer;
  Id id = Id::make("field");
  std::function<TextEdit(std::string&)> make = [](std::string& s) { return TextEdit::singleline(s); };
  Rect where = Rect::from_min_size({10.0F, 10.0F}, {300.0F, 24.0F});
  std::optional<TextEditOutput> out;
  gui::FullOutput full;
  double time = 0.0;

  void SetUp() override {
    auto data = gui::FontData::from_file(DEJAVU_MONO);
    ASSERT_TRUE(data.has_value());
    gui::FontDefinitions d;
    d.font_data["mono"] = std::make_shared<const gui::FontData>(std::move(*data));
    d.families[gui::FontFamily::proportional()] = {"mono"};
    d.families[gui::FontFamily::monospace()] = {"mono"};
    gui::set_fonts(ctx, std::move(d));
  }

  const TextEditOutput& pass(std::vector<Event> events = {}, double dt = 0.1) {
    time += dt;
    gui::RawInput in;
    in.time = time;
    in.screen_rect = Rect::from_min_size({}, {800.0F, 600.0F});
    in.events = std::move(events);
    full = ctx.run(std::move(in), [&](const Context& c) {
      out.emplace(make(buffer).id(id).font(gui::FontId::monospace(14.0F)).show(c, gui::LayerId::background(), where));
    });
    return *out;
  }
  // Focus by a click in the field, the caret where it lands.
  void focus() {
    pass();
    pass({move(300, 20), press(300, 20), release(300, 20)});
    ASSERT_TRUE(ctx.has_focus(id));
  }
  std::optional<CCursorRange> range() const { return gui::TextEditState::load_or_default(ctx, id).cursor_range; }
  std::vector<std::string> copied() const {
    std::vector<std::string> texts;
    for (const auto& c : full.platform_output.commands) {
      if (const auto* t = std::get_if<gui::command::CopyText>(&c)) texts.push_back(t->text);
    }
    return texts;
  }
  // Where the caret stands before a character, in the window.
  float x_of(std::size_t index) const {
    return out->galley_pos.x + gui::pos_from_cursor(*out->galley, gui::CCursor{index}).min.x;
  }
};

// Characters are counted a word at a time: every start and length, so each character's bytes fall
// on either side of a word's edge, against a count a byte at a time.
TEST(TextCursor, CharCountAtEveryAlignment) {
  const std::string s = "a\u00e9\u20ac\U0001F600b\xff\x80 \u00e9\u00e9\u00e9\u00e9\U0001F4BBxyz\u0915\u093f";
  for (std::size_t from = 0; from < s.size(); ++from) {
    for (std::size_t n = 0; from + n <= s.size(); ++n) {
      const std::string_view part = std::string_view(s).substr(from, n);
      const auto expected = static_cast<std::size_t>(std::count_if(
          part.begin(), part.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
      ASSERT_EQ(tc::char_count(part), expected) << from << " " << n;
    }
  }
  // Longer than one round of counting lanes, mostly continuation bytes.
  std::string long_text;
  for (int i = 0; i < 3000; ++i) long_text.append("\u00e9\U0001F600x");
  EXPECT_EQ(tc::char_count(long_text), 9000U);
  EXPECT_EQ(tc::char_count(std::string_view(long_text).substr(1)), 8999U);  // from a continuation byte
}

TEST(TextCursor, ClustersAndWordsFollowIcu) {
  const std::string s = "e\u0301t\u00e9 \U0001F469\u200D\U0001F4BB ok";  // é as e + accent; a ZWJ emoji
  EXPECT_EQ(tc::char_count(s), 11U);
  EXPECT_EQ(tc::next_grapheme(s, 0), 2U);
  EXPECT_EQ(tc::prev_grapheme(s, 2), 0U);
  EXPECT_EQ(tc::next_grapheme(s, 5), 8U);  // the whole emoji sequence
  EXPECT_EQ(tc::prev_grapheme(s, 8), 5U);
  EXPECT_EQ(tc::next_word_end(s, 0), 4U);
  EXPECT_EQ(tc::next_word_end(s, 4), 11U);  // the emoji is no word
  EXPECT_EQ(tc::prev_word_start(s, 11), 9U);
  EXPECT_EQ(tc::prev_word_start(s, 8), 0U);
  EXPECT_EQ(tc::word_at(s, 1), (std::pair<std::size_t, std::size_t>{0, 4}));
  EXPECT_EQ(tc::byte_of_char(s, 99), s.size());
  EXPECT_EQ(tc::char_slice("ab\u00e9cd", 2, 4), "\u00e9c");
  EXPECT_EQ(tc::line_at("one\ntwo\nthree", 5), (std::pair<std::size_t, std::size_t>{4, 7}));
  // Words of other scripts: ICU's dictionary breaks Thai, and Hangul syllables form words.
  EXPECT_EQ(tc::next_word_end("한국어 문장", 0), 3U);
}

TEST_F(Field, TypedAndComposedTextThenBackspaceOverACluster) {
  focus();
  pass({text("ab")});
  EXPECT_EQ(buffer, "ab");
  EXPECT_TRUE(out->response.changed());

  // The composition is shown, not stored.
  pass({gui::event::ImeEnabled{}, preedit("\u314E")});
  EXPECT_EQ(buffer, "ab");
  EXPECT_EQ(out->galley->text, "ab\u314E");
  pass({preedit("\uD558")});
  pass({preedit("\uD55C")});
  EXPECT_EQ(out->galley->text, "ab\uD55C");
  EXPECT_EQ(buffer, "ab");
  ASSERT_TRUE(full.platform_output.ime.has_value());
  EXPECT_TRUE(full.platform_output.ime->composing);
  // Keys belong to the input method while it composes.
  pass({key(Key::Backspace)});
  EXPECT_EQ(buffer, "ab");
  pass({commit("\uD55C")});
  EXPECT_EQ(buffer, "ab\uD55C");
  EXPECT_EQ(range(), CCursorRange::one(3));
  EXPECT_FALSE(full.platform_output.ime->composing);

  // A letter with a combining accent goes as one.
  pass({text("e\u0301")});
  EXPECT_EQ(tc::char_count(buffer), 5U);
  pass({key(Key::Backspace)});
  EXPECT_EQ(buffer, "ab\uD55C");
  pass({key(Key::Backspace)});
  EXPECT_EQ(buffer, "ab");
  // An empty preedit ends a composition without a trace.
  pass({preedit("x"), preedit("")});
  EXPECT_EQ(buffer, "ab");
  EXPECT_EQ(out->galley->text, "ab");
}

TEST_F(Field, CommitWhileComposingLandsAtTheCompositionsStart) {
  buffer = "hello";
  focus();
  pass({key(Key::Home), preedit("x")});
  pass({commit("XY")});
  EXPECT_EQ(buffer, "XYhello");
  EXPECT_EQ(range(), CCursorRange::one(2));
  // Typed text while composing is the input method's commit.
  pass({preedit("z")});
  pass({text("Z")});
  EXPECT_EQ(buffer, "XYZhello");
}

TEST_F(Field, SelectionWithKeys) {
  buffer = "alpha beta gamma";
  focus();
  EXPECT_EQ(range(), CCursorRange::one(16));
  pass({key(Key::ArrowLeft, Modifiers::ctrl_only())});
  EXPECT_EQ(range(), CCursorRange::one(11));
  pass({key(Key::ArrowLeft, Modifiers::ctrl_only() | SHIFT)});
  EXPECT_EQ(range(), CCursorRange::two(11, 6));
  pass({key(Key::ArrowLeft)});  // collapses to the selection's start
  EXPECT_EQ(range(), CCursorRange::one(6));
  pass({key(Key::ArrowRight, Modifiers::ctrl_only())});
  EXPECT_EQ(range(), CCursorRange::one(10));
  pass({key(Key::End, SHIFT)});
  EXPECT_EQ(range(), CCursorRange::two(10, 16));
  pass({text("!")});
  EXPECT_EQ(buffer, "alpha beta!");
  pass({key(Key::A, CMD)});
  EXPECT_EQ(range(), CCursorRange::two(0, 11));
  pass({key(Key::Home), key(Key::ArrowRight, SHIFT), key(Key::ArrowRight, SHIFT)});
  EXPECT_EQ(range(), CCursorRange::two(0, 2));
  pass({gui::event::Copy{}});
  EXPECT_EQ(copied(), std::vector<std::string>{"al"});
  pass({gui::event::Cut{}});
  EXPECT_EQ(copied(), std::vector<std::string>{"al"});
  EXPECT_EQ(buffer, "pha beta!");
  pass({gui::event::Paste{"x\r\ny"}});  // line breaks become spaces in one line
  EXPECT_EQ(buffer, "x  ypha beta!");
  pass({key(Key::Backspace, Modifiers::ctrl_only())});
  EXPECT_EQ(buffer, "x  pha beta!");
}

TEST_F(Field, SelectionWithThePointer) {
  buffer = "alpha beta gamma";
  focus();
  const float y = 22.0F;
  pass({move(x_of(3), y), press(x_of(3), y), release(x_of(3), y)}, 1.0);
  EXPECT_EQ(range(), CCursorRange::one(3));
  // Press, drag, release.
  pass({move(x_of(6), y), press(x_of(6), y)}, 1.0);
  pass({move(x_of(9), y)});
  pass({move(x_of(13), y)});
  pass({release(x_of(13), y)});
  EXPECT_EQ(range(), CCursorRange::two(6, 13));
  // Shift and a press extend the selection.
  pass({gui::event::ModifiersChanged{SHIFT}, press(x_of(16), y), release(x_of(16), y)}, 1.0);
  EXPECT_EQ(range(), CCursorRange::two(6, 16));
  // A double click takes the word.
  pass({gui::event::ModifiersChanged{}, press(x_of(8), y), release(x_of(8), y)}, 1.0);
  pass({press(x_of(8), y), release(x_of(8), y)});
  EXPECT_EQ(range(), CCursorRange::two(6, 10));
}

// A selection is drawn while its field has the focus: once the focus has gone elsewhere the range
// the field keeps for its return draws nothing, and it shows again when the focus comes back.
TEST_F(Field, TheSelectionShowsOnlyWhileTheFieldHasTheFocus) {
  gui::TextEditStyle style;
  style.selection_fill = gui::Color32{1, 2, 3, 255};
  make = [&](std::string& s) { return TextEdit::singleline(s).style(style); };
  buffer = "36";
  const auto selection_drawn = [&] {
    for (const auto& layer : full.layers) {
      for (const auto& cs : layer.shapes) {
        const auto* r = std::get_if<gui::shape::Rect>(&cs.shape.v);
        if (r != nullptr && r->fill == style.selection_fill) return true;
      }
    }
    return false;
  };
  focus();
  pass({key(Key::A, CMD)});
  EXPECT_EQ(range(), CCursorRange::two(0, 2));
  EXPECT_TRUE(selection_drawn());
  ctx.surrender_focus(id);
  pass();
  EXPECT_FALSE(ctx.has_focus(id));
  EXPECT_EQ(range(), CCursorRange::two(0, 2)) << "kept for the field's return";
  EXPECT_FALSE(selection_drawn());
  pass();
  EXPECT_FALSE(selection_drawn());
  ctx.request_focus(id);
  pass();
  EXPECT_TRUE(selection_drawn());
}

TEST_F(Field, UndoAndRedo) {
  focus();
  pass({text("h"), text("e"), text("l")});
  pass({text("l"), text("o")});  // soon after: the same step
  pass({text(" "), text("w")}, 2.0);
  EXPECT_EQ(buffer, "hello w");
  pass({key(Key::Z, CMD)});
  EXPECT_EQ(buffer, "hello");
  EXPECT_EQ(range(), CCursorRange::one(5));
  pass({key(Key::Z, CMD)});
  EXPECT_EQ(buffer, "");
  pass({key(Key::Z, CMD)});  // nothing more
  EXPECT_EQ(buffer, "");
  pass({key(Key::Z, CMD | SHIFT)});
  EXPECT_EQ(buffer, "hello");
  pass({key(Key::Y, CMD)});
  EXPECT_EQ(buffer, "hello w");
  // A new edit drops what could be redone.
  pass({key(Key::Z, CMD)});
  pass({text("!")}, 2.0);
  pass({key(Key::Y, CMD)});
  EXPECT_EQ(buffer, "hello!");
  pass({key(Key::Z, CMD)});
  EXPECT_EQ(buffer, "hello");
}

TEST_F(Field, PasswordTextGoesNowhereElse) {
  std::vector<std::string> laid_out;
  make = [&](std::string& s) {
    return TextEdit::singleline(s).password(true).layouter([&](const Context& c, std::string_view shown, float, std::uint64_t) {
      laid_out.emplace_back(shown);
      return gui::layout(c, gui::LayoutJob::single_line(std::string(shown), gui::FontId::monospace(14.0F), gui::BLACK));
    });
  };
  focus();
  pass({text("s3cr\u00e9t")});
  EXPECT_EQ(buffer, "s3cr\u00e9t");
  EXPECT_EQ(out->galley->text, "\u2022\u2022\u2022\u2022\u2022\u2022");
  for (const auto& s : laid_out) EXPECT_EQ(s.find_first_not_of("\u2022"), std::string::npos) << s;
  pass({key(Key::A, CMD), gui::event::Copy{}});
  EXPECT_TRUE(copied().empty());
  pass({gui::event::Cut{}});
  EXPECT_TRUE(copied().empty());
  EXPECT_EQ(buffer, "s3cr\u00e9t");  // cutting would have lost it
  auto info = gui::text_field_info(ctx, id);
  ASSERT_TRUE(info.has_value());
  EXPECT_TRUE(info->password);
  EXPECT_EQ(info->value, "\u2022\u2022\u2022\u2022\u2022\u2022");
  EXPECT_EQ(info->selection, (std::pair<std::size_t, std::size_t>{0, 6}));
  ASSERT_TRUE(full.platform_output.ime.has_value());
  EXPECT_TRUE(full.platform_output.ime->secret);
  EXPECT_FALSE(full.platform_output.ime->surrounding.has_value());
  // Word steps do not reveal the words of a password.
  pass({key(Key::End), key(Key::ArrowLeft, Modifiers::ctrl_only())});
  EXPECT_EQ(range(), CCursorRange::one(0));
}

TEST_F(Field, CharacterLimit) {
  make = [](std::string& s) { return TextEdit::singleline(s).char_limit(5); };
  focus();
  pass({text("abc"), text("d\u00e9f")});
  EXPECT_EQ(buffer, "abcd\u00e9");
  pass({text("x")});
  EXPECT_EQ(buffer, "abcd\u00e9");
  // Replacing a selection frees its room first.
  pass({key(Key::Home, SHIFT), gui::event::Paste{"12345678"}});
  EXPECT_EQ(buffer, "12345");
  pass({key(Key::Backspace), preedit("\uD55C"), commit("\uD55C\uAE00")});
  EXPECT_EQ(buffer, "1234\uD55C");
}

TEST_F(Field, ReadOnlyTextSelectsAndCopiesButNeverChanges) {
  std::string shown = "read only";
  make = [&](std::string&) { return TextEdit::read_only(shown); };
  focus();
  pass({text("x"), key(Key::Backspace), gui::event::Paste{"y"}, preedit("z"), commit("z")});
  EXPECT_FALSE(out->response.changed());
  EXPECT_EQ(out->galley->text, "read only");
  pass({key(Key::A, CMD), gui::event::Copy{}});
  EXPECT_EQ(copied(), std::vector<std::string>{"read only"});
  EXPECT_FALSE(full.platform_output.ime.has_value());
  // Enter ends an edit; a text that cannot be edited keeps its focus.
  pass({key(Key::Enter)});
  EXPECT_TRUE(ctx.has_focus(id));
}

TEST_F(Field, EnterAndReturnKey) {
  focus();
  pass({text("a"), key(Key::Enter)});
  EXPECT_TRUE(out->enter_pressed);
  EXPECT_FALSE(ctx.has_focus(id));  // a single line is done with Enter
  EXPECT_EQ(buffer, "a");

  where = Rect::from_min_size({10.0F, 10.0F}, {300.0F, 80.0F});
  make = [](std::string& s) { return TextEdit::multiline(s).return_key(Modifiers::shift_only()); };
  focus();
  pass({key(Key::Enter)});
  EXPECT_EQ(buffer, "a");
  pass({key(Key::Enter, SHIFT), text("b")});
  EXPECT_EQ(buffer, "a\nb");
  EXPECT_TRUE(ctx.has_focus(id));
  pass({key(Key::ArrowUp)});
  EXPECT_EQ(range(), CCursorRange::one(1));
  pass({key(Key::ArrowDown, SHIFT)});
  EXPECT_EQ(range(), CCursorRange::two(1, 3));
}

TEST_F(Field, InputMethodOutputAndResetOnFocusLoss) {
  buffer = "first line";
  focus();
  // The context is told once.
  ASSERT_TRUE(full.platform_output.ime.has_value());
  ASSERT_TRUE(full.platform_output.ime->context_update.has_value());
  EXPECT_EQ(full.platform_output.ime->context_update->context, (gui::ImeContext{id, false, false}));
  pass({key(Key::ArrowLeft), key(Key::ArrowLeft, SHIFT)});
  ASSERT_TRUE(full.platform_output.ime.has_value());
  const auto& ime = *full.platform_output.ime;
  EXPECT_EQ(ime.owner, id);
  EXPECT_FLOAT_EQ(ime.rect.min.x, 10.0F);
  EXPECT_NEAR(ime.cursor_rect.min.x, x_of(8), 0.01F);
  ASSERT_TRUE(ime.surrounding.has_value());
  EXPECT_EQ(ime.surrounding->text, "first line");
  EXPECT_EQ(ime.surrounding->cursor, 8U);
  EXPECT_EQ(ime.surrounding->anchor, 9U);
  EXPECT_FALSE(full.platform_output.ime_reset.has_value());

  EXPECT_FALSE(ime.context_update.has_value());

  // Focus leaves during a composition: the composition goes and the platform must reset.
  pass({key(Key::End), preedit("\u3042")});
  pass({key(Key::Escape)});
  EXPECT_FALSE(ctx.has_focus(id));
  ASSERT_TRUE(full.platform_output.ime_reset.has_value());
  EXPECT_EQ(full.platform_output.ime_reset->widget, id);
  EXPECT_FALSE(full.platform_output.ime.has_value());
  EXPECT_EQ(buffer, "first line");
  const auto first = full.platform_output.ime_reset->id;
  EXPECT_NE(gui::ime::new_reset_id(ctx), first);
}

TEST_F(Field, SelectStoresARangeAndKeepsTheImeRangeOnlyForTheSameSpan) {
  const Id fresh = Id::make("never shown");
  gui::text_edit_select(ctx, fresh, 2, 5);
  auto s = gui::TextEditState::load(ctx, fresh);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->cursor_range, CCursorRange::two(2, 5));

  s->ime_cursor_range = CCursorRange::two(2, 5);
  s->store(ctx, fresh);
  gui::text_edit_select(ctx, fresh, 5, 2);
  EXPECT_TRUE(gui::TextEditState::load(ctx, fresh)->ime_cursor_range.has_value());
  gui::text_edit_select(ctx, fresh, 5, 3);
  EXPECT_FALSE(gui::TextEditState::load(ctx, fresh)->ime_cursor_range.has_value());
}

TEST_F(Field, CaretBlinksByTheStyle) {
  focus();
  auto caret_drawn = [&] {
    for (const auto& layer : full.layers) {
      for (const auto& cs : layer.shapes) {
        if (const auto* l = std::get_if<gui::shape::LineSegment>(&cs.shape.v); l && l->stroke.width == 3.0F)
          return true;
      }
    }
    return false;
  };
  gui::TextEditStyle style;
  style.text_cursor.stroke.width = 3.0F;
  style.text_cursor.on_duration = 0.5F;
  style.text_cursor.off_duration = 0.5F;
  make = [&](std::string& s) { return TextEdit::singleline(s).style(style); };
  pass({text("a")}, 0.1);
  EXPECT_TRUE(caret_drawn());
  pass({}, 0.6);
  EXPECT_FALSE(caret_drawn());
  pass({}, 0.5);
  EXPECT_TRUE(caret_drawn());
  style.text_cursor.blink = false;
  pass({}, 0.6);
  EXPECT_TRUE(caret_drawn());
}

}  // namespace

namespace {

TEST_F(Field, PlacementHintAndLayouterHook) {
  // One 14-point line in a 24-point field is centred; a lower field grows to the line.
  pass();
  const float line = out->galley->rect.height();
  EXPECT_FLOAT_EQ(out->response.rect().height(), 24.0F);
  EXPECT_NEAR(out->galley_pos.y + line * 0.5F, 22.0F, 0.01F);
  where = Rect::from_min_size({10.0F, 10.0F}, {300.0F, 4.0F});
  pass();
  EXPECT_FLOAT_EQ(out->response.rect().height(), line + 4.0F);  // the default margins, 2 above and 2 below

  // The hint shows only while the text is empty; the layouter sees the text and the wrap width.
  std::vector<std::pair<std::string, float>> asked;
  make = [&](std::string& s) {
    return TextEdit::multiline(s)
        .hint_text("Search apps")
        .desired_width(200.0F)
        .margin(gui::Margin::symmetric(10.0F, 0.0F))
        .layouter([&](const Context& c, std::string_view shown, float wrap, std::uint64_t) {
          asked.emplace_back(std::string(shown), wrap);
          return gui::layout(
              c, gui::LayoutJob::simple(std::string(shown), gui::FontId::monospace(14.0F), gui::BLACK, wrap));
        });
  };
  auto texts = [&] {
    std::vector<std::string> t;
    for (const auto& layer : full.layers) {
      for (const auto& cs : layer.shapes) {
        if (const auto* s = std::get_if<gui::shape::Text>(&cs.shape.v); s && !s->galley->text.empty())
          t.push_back(s->galley->text);
      }
    }
    return t;
  };
  pass();
  EXPECT_EQ(texts(), std::vector<std::string>{"Search apps"});
  // A hint with a font of its own: the text's font stays the text's.
  const auto hint_family = [&] {
    for (const auto& layer : full.layers) {
      for (const auto& cs : layer.shapes) {
        if (const auto* s = std::get_if<gui::shape::Text>(&cs.shape.v); s && s->galley->job && s->galley->text == "Search apps") {
          return s->galley->job->sections.at(0).format.font_id;
        }
      }
    }
    return gui::FontId{};
  };
  const auto plain = make;
  make = [&](std::string& s) { return plain(s).font(gui::FontId::monospace(20.0F)).hint_font(gui::FontId::proportional(20.0F)); };
  pass();
  EXPECT_EQ(hint_family(), gui::FontId::proportional(20.0F));
  make = plain;
  pass();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), (std::pair<std::string, float>{"", 180.0F}));
  EXPECT_FLOAT_EQ(out->response.rect().width(), 200.0F);
  buffer = "typed";
  pass();
  EXPECT_EQ(texts(), std::vector<std::string>{"typed"});
  auto info = gui::text_field_info(ctx, id);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->value, "typed");
  EXPECT_TRUE(info->multiline);
  EXPECT_FALSE(info->password);
}

}  // namespace

namespace {

TEST_F(Field, KeyFilterDecidesWhoGetsTab) {
  where = Rect::from_min_size({10.0F, 10.0F}, {300.0F, 80.0F});
  make = [](std::string& s) { return TextEdit::multiline(s); };
  focus();
  pass({key(Key::Tab)});
  EXPECT_EQ(buffer, "");  // Tab is left to focus moves
  make = [](std::string& s) { return TextEdit::multiline(s).event_filter(gui::EventFilter{true, true, true, false}); };
  pass();
  pass({key(Key::Tab), text("x")});
  EXPECT_EQ(buffer, "\tx");
  EXPECT_TRUE(ctx.has_focus(id));
  // A field that is not interactive gives focus up and takes nothing.
  make = [](std::string& s) { return TextEdit::multiline(s).interactive(false); };
  pass({text("y")});
  EXPECT_FALSE(ctx.has_focus(id));
  EXPECT_EQ(buffer, "\tx");
}


// The caller's key goes to the layouter with the text it stands for, and no further: once the editor
// changes the text, the layouter and the record assistive technology reads see the text itself. A
// new key over the same buffer, rewritten in place at the same length, is read again.
TEST_F(Field, AContentKeyStandsForTheCallersTextOnlyUntilTheEditorChangesIt) {
  std::vector<std::pair<std::string, std::uint64_t>> asked;
  std::uint64_t key = gui::new_text_key();
  make = [&](std::string& s) {
    return TextEdit::singleline(s).content_key(key).layouter(
        [&](const Context& c, std::string_view shown, float, std::uint64_t k) {
          asked.emplace_back(std::string(shown), k);
          return gui::layout(c, gui::LayoutJob::single_line(std::string(shown), gui::FontId::monospace(14.0F), gui::BLACK));
        });
  };
  buffer = "abc";
  pass();
  pass();
  ASSERT_FALSE(asked.empty());
  for (const auto& a : asked) EXPECT_EQ(a, (std::pair<std::string, std::uint64_t>{"abc", key}));
  EXPECT_EQ(gui::text_field_info(ctx, id)->value, "abc");

  buffer[0] = 'x';
  key = gui::new_text_key();
  pass();
  EXPECT_EQ(gui::text_field_info(ctx, id)->value, "xbc");
  EXPECT_EQ(gui::text_field_info(ctx, id)->characters, 3U);

  focus();
  asked.clear();
  pass({text("d")});
  ASSERT_EQ(buffer, "xbcd");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), (std::pair<std::string, std::uint64_t>{"xbc", key})) << "before the edit";
  EXPECT_EQ(asked.back(), (std::pair<std::string, std::uint64_t>{"xbcd", 0})) << "the key no longer stands for the text";
  EXPECT_EQ(out->galley->text, "xbcd");
  EXPECT_EQ(gui::text_field_info(ctx, id)->value, "xbcd");
}

}  // namespace

}  // namespace text_edit_test
