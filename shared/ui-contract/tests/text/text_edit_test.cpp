// The text edit adapter: the font a field's style kind and weight token choose, the optical size,
// a single line centred in its field or put on a baseline, a field lower than its line, scrolled
// multi-line text, alignment, underline ranges and password bullets, Enter, the focus of a
// selectable text, selections, editor registration, the input-method output and the caret width;
// and one golden image of the fields as they are drawn.

#include <gtest/gtest.h>

#include <tovrin_ui_testing/harness.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/text_edit.hpp>
#include <gui/ui.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "golden.hpp"
#include "text_support.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "runtime/toolkit/editor.hpp"
#include "runtime/toolkit/ime_output.hpp"
#include "runtime/toolkit/style.hpp"
#include "runtime/toolkit/text_edit.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace text_edit_test {
namespace {

namespace te = tovrin_ui_contract::runtime::toolkit::text_edit;
namespace toolkit_ime = tovrin_ui_contract::runtime::toolkit::ime;
using tovrin_theme::tokens::type_motion::FontSlot;
using tovrin_ui_contract::runtime::env::Env;
using tovrin_ui_contract::runtime::theme::tokens::UiTokens;
using text_support::data_of;
using text_support::font_file;

const gui::Color32 INK{20, 20, 20, 255};

// The other DejaVu faces are looked up in the directory that holds the regular one, so all of them
// have to be installed side by side.
std::filesystem::path dejavu_file(std::string_view name) { return font_file("dejavu").parent_path() / name; }

// With no arguments both extras are present. Turning `semibold` off leaves that family undefined,
// while turning `system_ui` off changes the name the regular face is stored under and not its
// data.
struct FontsWanted {
  bool semibold = true;
  bool system_ui = true;
};

// DejaVu Sans as the proportional face (named "system-ui" when the optical size is wanted), its
// bold as the semibold family, DejaVu Sans Mono as the code face.
gui::FontDefinitions dejavu_stack(FontsWanted wanted) {
  gui::FontDefinitions d;
  // The same bytes are loaded under either name, so a difference in optical size between two cases
  // can come from the name alone.
  const std::string regular = wanted.system_ui ? "system-ui" : "dejavu";
  d.font_data.emplace(regular, std::make_shared<gui::FontData>(data_of(font_file("dejavu"))));
  d.font_data.emplace("dejavu-mono", std::make_shared<gui::FontData>(data_of(dejavu_file("DejaVuSansMono.ttf"))));
  d.families[gui::FontFamily::proportional()] = {regular};
  d.families[gui::FontFamily::monospace()] = {"dejavu-mono"};
  // Font data and family go in together, since a family entry refers to its face by the key in
  // `font_data`.
  if (wanted.semibold) {
    d.font_data.emplace("dejavu-bold", std::make_shared<gui::FontData>(data_of(dejavu_file("DejaVuSans-Bold.ttf"))));
    d.families[gui::FontFamily::named("semibold")] = {"dejavu-bold"};
  }
  return d;
}

// Runs text edits in one context that lives as long as the object. Focus, selection and widget
// state carry over from frame to frame, so a test can request focus in one call and send a key in
// the next. Tests that need other fonts build another object.
class Fields {
 public:
  explicit Fields(FontsWanted wanted = {}) {
    // The fonts are loaded before the first frame, so even the first layout of a test uses the
    // DejaVu stack.
    tovrin_ui_contract::fonts::load_with(h.ctx(), dejavu_stack(wanted), {});
  }

  // One frame with `body` in a panel; the theme's tokens, changed by `tune` when given.
  gui::FullOutput frame(const std::function<void(gui::Ui&, const UiTokens&)>& body, std::vector<gui::Event> events = {},
                        const std::function<void(tovrin_theme::tokens::Tokens&)>& tune = {}) {
    return h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            UiTokens tokens = *Env::of(ui).inherited().tokens;
            if (tune) {
              // The tokens are reached through a shared pointer, so a changed copy is made and
              // swapped into the local `UiTokens`. The inherited theme stays as it was, and `tune`
              // has to be passed again on each frame that needs it.
              auto changed = std::make_shared<tovrin_theme::tokens::Tokens>(*tokens.tokens);
              tune(*changed);
              tokens.tokens = std::move(changed);
            }
            body(ui, tokens);
          });
        },
        std::move(events));
  }

  te::Shown show(te::Spec spec, std::vector<gui::Event> events = {},
                 const std::function<void(tovrin_theme::tokens::Tokens&)>& tune = {}) {
    // The result is carried out of the frame by reference. It stays default-made if the body does
    // not run, which is why several tests assert `laid_out` before reading it.
    te::Shown shown;
    frame([&](gui::Ui& ui, const UiTokens& tokens) { shown = te::show(ui, &tokens, spec); }, std::move(events), tune);
    return shown;
  }
  // The same once the text is laid out whole: a long text is laid out for a share of each pass,
  // which a loaded machine can use up before the last row, and the pass then asks for another.
  te::Shown show_whole(const te::Spec& spec) {
    te::Shown shown = show(spec);
    // The first `show` has already run, so this adds at most 100 further frames. The limit keeps a
    // text that never settles from hanging the test; the caller's checks then fail on the
    // unfinished layout.
    for (int i = 0; i < 100 && asks_another_pass(); ++i) shown = show(spec);
    return shown;
  }
  // A repaint delay of zero means another pass is wanted at once. The context does not say who
  // asked, so any widget's request counts, not just an unfinished text.
  bool asks_another_pass() const { return h.ctx().repaint_delay(gui::ViewportId::ROOT) == gui::Duration::zero(); }

  // Public so that tests can reach the context directly, for instance to set a selection before
  // the first frame.
  tovrin_ui_testing::Harness h;
};

// The spec keeps a pointer to `text`, so the string has to outlive every frame the spec is shown
// in. Specs made with the same `id` share focus and selection within one context, so fields shown
// together need different ones.
te::Spec field(std::string& text, gui::Rect rect, const char* id = "field") {
  te::Spec s;
  s.id = gui::Id::make(id);
  s.text = &text;
  s.rect = rect;
  s.color = INK;
  s.primary_color = true;
  return s;
}

// Needs a laid-out text with its job; `at(0)` throws when the job has no sections.
const gui::LayoutSection& first_section(const te::Shown& s) { return s.laid_out->job->sections.at(0); }

// Tells a missing optical size from one of zero by returning nothing when the axis is not set.
std::optional<float> opsz_of(const gui::TextFormat& f) {
  for (const auto& v : f.variations) {
    // The variation is built just to get the tag in the toolkit's own form; its value of 0 plays
    // no part in the comparison.
    if (v.tag == gui::FontVariation::make("opsz", 0.0F).tag) return v.value;
  }
  return std::nullopt;
}

TEST(TextEditFont, TheStyleKindsWeightTokenChoosesTheFamilyAndOpticalSize) {
  const struct Case {
    const char* name;
    FontSlot slot;
    FontsWanted fonts;
    bool mono;
    gui::FontFamily family;
    // The expected optical size depends on whether a face named "system-ui" is loaded as well as
    // on the family. The semibold cases expect 13 although the bold face has another name, and the
    // monospace cases expect none.
    std::optional<float> opsz;
    float size;
  } cases[] = {
      {"regular", FontSlot::Ui, {}, false, gui::FontFamily::proportional(), 13.0F, 13.0F},
      {"semibold with a semibold face", FontSlot::UiSemibold, {}, false, gui::FontFamily::named("semibold"), 13.0F, 13.0F},
      {"semibold without one", FontSlot::UiSemibold, {false, true}, false, gui::FontFamily::proportional(), 13.0F, 13.0F},
      {"code weight", FontSlot::Mono, {}, false, gui::FontFamily::monospace(), std::nullopt, 13.0F},
      {"a mono field takes the code tokens", FontSlot::Ui, {}, true, gui::FontFamily::monospace(), std::nullopt, 11.0F},
      {"no optical size without the system face", FontSlot::Ui, {true, false}, false, gui::FontFamily::proportional(),
       std::nullopt, 13.0F},
  };
  for (const auto& c : cases) {
    // Fonts are chosen when `Fields` is built, so each case needs a context of its own.
    Fields f(c.fonts);
    std::string text = "Fonts";
    auto spec = field(text, {{10, 10}, {200, 34}});
    spec.style_kind = tovrin_ui_contract::runtime::theme::TextRole::Body;
    spec.mono = c.mono;
    const auto shown = f.show(spec, {}, [&](tovrin_theme::tokens::Tokens& t) {
      // The two styles differ in size to show which one was read. A body style with the Mono slot
      // gives monospace at 13 points, while a field marked `mono` gives monospace at 11.
      t.typography.body = {13.0F, 18.0F, c.slot};
      t.typography.mono = {11.0F, 16.0F, FontSlot::Mono};
    });
    ASSERT_TRUE(shown.laid_out) << c.name;
    const auto& format = first_section(shown).format;
    EXPECT_EQ(format.font_id.family, c.family) << c.name;
    EXPECT_EQ(format.font_id.size, c.size) << c.name;
    // Both sides are optional, so a case without an expected value fails if the axis is set at
    // all, even to zero.
    EXPECT_EQ(opsz_of(format), c.opsz) << c.name;
    // The runtime's rule: a whole-point line height of the family's row.
    ASSERT_TRUE(format.line_height) << c.name;
    // A number equals its own ceiling only when it is whole, so this checks the rounding without
    // fixing the height for one font.
    EXPECT_EQ(*format.line_height, std::ceil(*format.line_height)) << c.name;
  }
}

TEST(TextEditFont, AHintKeepsOnlyTheFieldsSize) {
  Fields f(FontsWanted{});
  std::string empty;
  auto spec = field(empty, {{10, 10}, {200, 34}});
  spec.mono = true;
  spec.hint = "Find";
  gui::FullOutput out;
  // The text is empty, so the hint is what gets painted. It is looked for among the frame's
  // shapes, and the returned `Shown` is not needed.
  out = f.frame([&](gui::Ui& ui, const UiTokens& tokens) { (void)te::show(ui, &tokens, spec); }, {},
                [](tovrin_theme::tokens::Tokens& t) { t.typography.mono = {11.0F, 16.0F, FontSlot::Mono}; });
  std::optional<gui::FontId> hint;
  for (const auto& layer : out.layers) {
    for (const auto& cs : layer.shapes) {
      const auto* t = std::get_if<gui::shape::Text>(&cs.shape.v);
      // If no shape holds the hint, `hint` stays empty and the comparison below fails, so a hint
      // that was not drawn cannot pass.
      if (t != nullptr && t->galley->text == "Find" && t->galley->job) hint = t->galley->job->sections.at(0).format.font_id;
    }
  }
  // The 11 points come from the code style, but the family is proportional although the field is
  // monospace.
  EXPECT_EQ(hint, gui::FontId::proportional(11.0F));
}

// The first glyph's baseline in the field's space.
float baseline_of(const te::Shown& s) {
  // Adds the glyph's place inside the layout to the place of the layout itself. The first row
  // needs at least one glyph, so an empty text throws here.
  return s.laid_out_pos.y + s.laid_out->rows.at(0).glyphs.at(0).pos.y;
}

TEST(TextEditPlacement, ASingleLineIsCentredOrPutOnTheBaselineAndNeverCut) {
  Fields f;
  auto body14 = [](tovrin_theme::tokens::Tokens& t) { t.typography.body = {14.0F, 18.0F, FontSlot::Ui}; };
  std::string text = "Hxg";
  const gui::Rect rect{{20, 40}, {220, 64}};  // 24 points high
  const auto centred = f.show(field(text, rect), {}, body14);
  // Kept for the last part of the test, where a field of 6 points has to grow to this same height.
  const float h = centred.laid_out->rect.height();
  EXPECT_GT(h, 14.0F);
  // The line has to be lower than the field's 24 points, or centring would have no free space to
  // share out and the check below would show little.
  EXPECT_LT(h, 24.0F);
  EXPECT_NEAR(centred.laid_out_pos.y + 0.5F * h, rect.center().y, 0.5F);
  EXPECT_FLOAT_EQ(centred.height, 24.0F);

  // The second value lies halfway between whole points. With a tolerance of 0.01, a baseline
  // rounded to a whole point would fail.
  for (const float baseline : {55.0F, 61.5F}) {
    auto spec = field(text, rect);
    spec.baseline = baseline;
    const auto on = f.show(spec, {}, body14);
    EXPECT_NEAR(baseline_of(on), baseline, 0.01F) << baseline;
  }

  // Lower than its line: the editor grows to the line around the same centre.
  const gui::Rect low{{20, 100}, {220, 106}};
  // The field runs from 100 to 106, so its centre is 103. The line has to reach equally far above
  // and below that, going past both edges of the field.
  const auto grown = f.show(field(text, low), {}, body14);
  EXPECT_FLOAT_EQ(grown.height, h);
  EXPECT_NEAR(grown.laid_out_pos.y + 0.5F * h, low.center().y, 0.5F);
}

TEST(TextEditPlacement, ScrolledMultiLineTextStartsAboveTheFieldByTheScroll) {
  Fields f;
  std::string text = "one\ntwo\nthree\nfour\nfive\nsix";
  const gui::Rect rect{{20, 40}, {220, 80}};
  for (const float scroll : {0.0F, 25.0F}) {
    auto spec = field(text, rect);
    spec.multiline = true;
    spec.scroll = scroll;
    // All six rows are counted below, so the layout has to be finished first, including rows
    // outside the 40-point field.
    const auto shown = f.show_whole(spec);
    // With a scroll of 25 the text starts at 40 - 25 = 15, above the field's top edge at 40.
    EXPECT_FLOAT_EQ(shown.laid_out_pos.y, rect.min.y - scroll) << scroll;
    EXPECT_EQ(shown.laid_out->rows.size(), 6U);
  }
}

TEST(TextEditPlacement, AlignmentFlagsPlaceTheLine) {
  const gui::Rect rect{{20, 40}, {220, 64}};
  const struct {
    bool centre, end, mirrored;
    // The share of free width left of the text. Centring wins over the other two flags; without
    // it, `end` and `mirrored` cancel each other out, so the text stands right when exactly one of
    // them is set.
    float expect;  // 0 left, 0.5 centre, 1 right
  } cases[] = {{false, false, false, 0.0F}, {true, false, false, 0.5F}, {true, true, true, 0.5F},
               {false, true, false, 1.0F},  {false, false, true, 1.0F}, {false, true, true, 0.0F}};
  Fields f;
  for (const auto& c : cases) {
    std::string text = "Aligned";
    auto spec = field(text, rect);
    spec.align_centre = c.centre;
    spec.align_end = c.end;
    spec.mirrored = c.mirrored;
    const auto shown = f.show(spec);
    // For a text 60 points wide in this 200-point field, 140 are free, and an expected share of 1
    // puts the left edge at 20 + 140 = 160.
    const float free = rect.width() - shown.laid_out->rect.width();
    EXPECT_NEAR(shown.laid_out_pos.x, rect.min.x + c.expect * free, 0.5F)
        << c.centre << c.end << c.mirrored;
  }
}

TEST(TextEditLayouter, UnderlineRangesAndPasswordBullets) {
  const struct Case {
    const char* name;
    std::string text;
    // Byte offsets with the end left out. In "a\xC3\xA9b" the second character takes bytes 1 and
    // 2, so a range of 2 to 3 starts inside it. Such a range, one past the end or one that runs
    // backwards drops the underline and leaves the text in one piece.
    std::optional<std::pair<std::size_t, std::size_t>> range;
    bool password;
    // A valid range splits the text into before, marked and after, and the last piece is kept even
    // when empty: 3 to 5 in "abcde" gives "abc", "de" and "". A password stays whole, as its
    // offsets count typed bytes while each bullet takes three.
    std::vector<std::string> sections;  // the pieces of text, in order
    std::string laid;
  } cases[] = {
      {"the last two letters", "abcde", std::pair<std::size_t, std::size_t>{3, 5}, false, {"abc", "de", ""}, "abcde"},
      {"a range inside a two-byte character", "a\xC3\xA9" "b", std::pair<std::size_t, std::size_t>{2, 3}, false,
       {"a\xC3\xA9" "b"}, "a\xC3\xA9" "b"},
      {"a range past the end", "abc", std::pair<std::size_t, std::size_t>{1, 4}, false, {"abc"}, "abc"},
      {"a reversed range", "abcde", std::pair<std::size_t, std::size_t>{4, 2}, false, {"abcde"}, "abcde"},
      {"a password of three letters", "abc", std::pair<std::size_t, std::size_t>{0, 2}, true,
       {"\u2022\u2022\u2022"}, "\u2022\u2022\u2022"},
  };
  Fields f;
  for (const auto& c : cases) {
    std::string text = c.text;
    auto spec = field(text, {{10, 10}, {200, 34}});
    spec.underlined = c.range;
    spec.password = c.password;
    spec.underline_width = 1.5F;
    const auto shown = f.show(spec);
    const auto& job = *shown.laid_out->job;
    EXPECT_EQ(job.text, c.laid) << c.name;
    std::vector<std::string> pieces;
    for (const auto& s : job.sections) pieces.push_back(job.text.substr(s.byte_begin, s.byte_end - s.byte_begin));
    EXPECT_EQ(pieces, c.sections) << c.name;
    for (std::size_t i = 0; i < job.sections.size(); ++i) {
      // Three sections mean that a range was accepted, and the middle one carries the line. In the
      // other cases every section must have the empty stroke.
      const bool marked = job.sections.size() == 3 && i == 1;
      // The underline takes the field's own text colour, here `INK`, and the width given in the
      // spec.
      const gui::Stroke expected = marked ? gui::Stroke{1.5F, INK} : gui::Stroke{};
      EXPECT_EQ(job.sections[i].format.underline, expected) << c.name << i;
    }
  }
}

gui::Event key(gui::Key k) { return gui::event::Key{k, std::nullopt, true, false, {}}; }

TEST(TextEditInput, EnterIsReportedForAFocusedFieldEvenWhenTheWidgetTookIt) {
  Fields f;
  std::string text = "go";
  const auto spec = field(text, {{10, 10}, {200, 34}});
  // This is the first frame of the context and nothing has asked for focus, so the key must not be
  // credited to the field.
  EXPECT_FALSE(f.show(spec, {key(gui::Key::Enter)}).enter);  // not focused
  f.frame([&](gui::Ui& ui, const UiTokens& tokens) {
    // Focus is requested in a frame of its own, so the field already holds it when Enter arrives
    // in the next one.
    ui.ctx().request_focus(spec.id);
    (void)te::show(ui, &tokens, spec);
  });
  const auto shown = f.show(spec, {key(gui::Key::Enter)});
  // The press is reported in the same frame in which the field gives up focus, so a caller cannot
  // rely on `focused` to notice a submit.
  EXPECT_TRUE(shown.enter);
  // A single-line field lets go of focus on Enter.
  EXPECT_FALSE(shown.focused);
  EXPECT_TRUE(shown.lost_focus);
}

TEST(TextEditFocus, ASelectableTextKeepsItsFocusAndUnderAModalLayerTakesNoInterest) {
  Fields f;
  std::string text = "Read me";
  auto spec = field(text, {{10, 10}, {200, 34}});
  spec.read_only = true;
  spec.interactive = false;
  f.frame([&](gui::Ui& ui, const UiTokens& tokens) {
    ui.ctx().request_focus(spec.id);
    (void)te::show(ui, &tokens, spec);
  });
  // Neither frame asks for focus again, so the field has to hold on to it by itself. The second
  // pass catches a loss that shows one frame late.
  for (int pass = 0; pass < 2; ++pass) {
    const auto shown = f.show(spec);
    EXPECT_TRUE(shown.focused) << pass;
    EXPECT_FALSE(shown.lost_focus) << pass;
  }

  std::vector<std::pair<gui::Id, bool>> interest;
  auto interested = [&](bool modal) {
    f.frame([&](gui::Ui& ui, const UiTokens& tokens) {
      // The modal layer is set before the field is shown, and the interest is read after it, all
      // within one frame, so the answer reflects this very pass.
      if (modal) ui.ctx().set_modal_layer(gui::LayerId{gui::Order::Foreground, gui::Id::make("modal")});
      (void)te::show(ui, &tokens, spec);
      ui.ctx().focus_interest_since(0, interest);
    });
    return std::any_of(interest.begin(), interest.end(), [&](const auto& e) { return e.first == spec.id; });
  };
  EXPECT_TRUE(interested(false));
  EXPECT_FALSE(interested(true));
}

TEST(TextEditFocus, AReadOnlyViewWithoutThemeTokensShowsInTheToolkitsBodyFont) {
  Fields f;
  te::Spec spec;
  spec.id = gui::Id::make("view");
  // The content comes through `view` and `text` is left unset, so the adapter has to manage
  // without a string to write to.
  spec.view = "Shown, never changed";
  spec.read_only = true;
  spec.rect = {{10, 10}, {200, 34}};
  spec.color = INK;
  te::Shown shown;
  float body = 0.0F;
  f.frame([&](gui::Ui& ui, const UiTokens&) {
    // Read from the same `ui` that shows the field, so the comparison holds whatever size the
    // style gives the body font.
    body = ui.style().font_of(gui::TextStyle::body()).size;
    shown = te::show(ui, nullptr, spec);
  });
  ASSERT_TRUE(shown.laid_out);
  EXPECT_EQ(shown.laid_out->job->text, "Shown, never changed");
  EXPECT_EQ(first_section(shown).format.font_id, gui::FontId::proportional(body));
}

TEST(TextEditSelect, AnIdWithoutStateGetsAFreshStateHoldingTheRange) {
  tovrin_ui_testing::Harness h;
  const auto id = gui::Id::make("never shown");
  ASSERT_FALSE(gui::TextEditState::load(h.ctx(), id));
  // The ends are given in reverse and must be stored in that order, since the second one is where
  // the caret stands.
  te::select(h.ctx(), id, 4, 1);
  const auto state = gui::TextEditState::load(h.ctx(), id);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->cursor_range, gui::CCursorRange::two(4, 1));
  // The input method's range stays only while the span does.
  auto told = *state;
  // `told` is a copy, so the input method's range reaches the context only through the `store`
  // that follows.
  told.ime_cursor_range = told.cursor_range;
  told.store(h.ctx(), id);
  // Swapping 4 and 1 covers the same characters, so the input method's range survives. Moving an
  // end to 5 changes the span and has to clear it.
  te::select(h.ctx(), id, 1, 4);
  EXPECT_TRUE(gui::TextEditState::load(h.ctx(), id)->ime_cursor_range);
  te::select(h.ctx(), id, 1, 5);
  EXPECT_FALSE(gui::TextEditState::load(h.ctx(), id)->ime_cursor_range);
}

TEST(TextEditCaret, TheFocusedFieldsCaretStandsAtTheSelectionsCaretEnd) {
  Fields f;
  std::string text = "abcdef";
  const auto spec = field(text, {{10, 10}, {200, 34}});
  // No frame here requests focus, so this call alone has to be enough for the caret to appear in
  // the first frame shown.
  te::select(f.h.ctx(), spec.id, 1, 3);
  const auto shown = f.show(spec);
  ASSERT_TRUE(shown.caret);
  const auto& g = *shown.laid_out;
  // The caret stands before the character at index 3, the "d", because 3 is the second end of the
  // range. A caret at the other end would be found at `glyphs[1]`.
  EXPECT_NEAR(shown.caret->min.x, shown.laid_out_pos.x + g.rows[0].glyphs[3].pos.x, 0.01F);
  EXPECT_NEAR(shown.caret->min.y, shown.laid_out_pos.y + g.rows[0].rect.min.y, 0.01F);
}

TEST(EditorRegistration, AFocusableEditorIsAWidgetClippedToItsAreaAndKeepsItsKeys) {
  Fields f;
  const auto id = gui::Id::make("editor");
  const float nan = std::nanf("");
  std::optional<gui::WidgetRect> registered;
  // Starts as true so that the false checked after the first frame has to come from the call.
  bool focused = true;
  f.frame([&](gui::Ui& ui, const UiTokens&) {
    ui.set_clip_rect({{0, 0}, {100, 100}});
    // The top edge is not a number and the right edge lies outside the clip. The registered area
    // becomes 50 to 100 across and 0 to 80 down, with the clip's own top standing in for the
    // missing one.
    focused = tovrin_ui_contract::runtime::toolkit::editor::show(ui, id, {{50, nan}, {150, 80}}, {true, true, false, false},
                                                                   true);
    registered = ui.ctx().widget_rect(id);
    // Requested after the editor was shown, so this frame still reports no focus and the next one
    // does.
    ui.ctx().request_focus(id);
  });
  EXPECT_FALSE(focused);
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->interact_rect, (gui::Rect{{50, 0}, {100, 80}}));
  EXPECT_TRUE(registered->sense.is_focusable());
  f.frame([&](gui::Ui& ui, const UiTokens&) {
    focused = tovrin_ui_contract::runtime::toolkit::editor::show(ui, id, {{50, 10}, {150, 80}}, {true, true, false, false},
                                                                   true);
  });
  EXPECT_TRUE(focused);
  const auto widget = f.h.ctx().focused_widget();
  ASSERT_TRUE(widget);
  // The filter must equal the four flags handed to `show`, so the keys the editor claims are the
  // ones its caller chose.
  EXPECT_EQ(widget->filter, (gui::EventFilter{true, true, false, false}));
}

TEST(ImeWrite, AResetTakesTheGivenIdentityOrAFreshOneAndTheOutputIsReplaced) {
  tovrin_ui_testing::Harness h;
  const auto widget = gui::Id::make("field");
  gui::ImeOutput with_text;
  with_text.owner = widget;
  with_text.surrounding = gui::ImeSurrounding{"before", 6, 6};
  gui::ImeOutput without_text;
  without_text.owner = widget;

  std::optional<gui::ImeResetId> given;
  std::optional<gui::ImeResetId> fresh;
  std::optional<gui::ImeResetId> none;
  const auto out = h.frame([&](const gui::Context& c) {
    // The three writes share one frame, and their order matters for the checks on the output
    // below.
    given = toolkit_ime::write(c, {with_text, widget, gui::ImeResetId{7, 9}});
    fresh = toolkit_ime::write(c, {with_text, widget, std::nullopt});
    // Without a widget to reset there is no identity to return. The write still replaces the
    // output, but it must not wipe the reset requested just before.
    none = toolkit_ime::write(c, {without_text, std::nullopt, std::nullopt});
  });
  EXPECT_EQ(given, (gui::ImeResetId{7, 9}));
  ASSERT_TRUE(fresh);
  EXPECT_NE(*fresh, *given);
  EXPECT_GT(fresh->serial, 0U);
  EXPECT_FALSE(none);
  // The last write replaced the text around the caret; the reset asked before stays.
  EXPECT_EQ(out.platform_output.ime, without_text);
  // Of the two resets the later one counts, so the output carries the fresh identity and not the
  // given 7 and 9.
  EXPECT_EQ(out.platform_output.ime_reset, (gui::ImeReset{widget, *fresh}));
}

TEST(CaretWidth, TheActiveStylesWidthWithTheFallbackThemeForAnUnknownSystemTheme) {
  tovrin_ui_testing::Harness h;
  const auto& ctx = h.ctx();
  auto dark = gui::Visuals::dark();
  // The two styles get different widths so that the result shows which one was read: 3 for dark
  // and 1.5 for light. The System case expects 3, which makes dark the fallback.
  dark.text_cursor_width = 3.0F;
  auto light = gui::Visuals::light();
  light.text_cursor_width = 1.5F;
  gui::set_visuals_of(ctx, gui::Theme::Dark, dark);
  gui::set_visuals_of(ctx, gui::Theme::Light, light);
  const struct {
    gui::ThemePreference preference;
    float width;
  } cases[] = {{gui::ThemePreference::System, 3.0F}, {gui::ThemePreference::Light, 1.5F}, {gui::ThemePreference::Dark, 3.0F}};
  for (const auto& c : cases) {
    gui::set_theme_preference(ctx, c.preference);
    EXPECT_FLOAT_EQ(tovrin_ui_contract::runtime::toolkit::style::caret_width(ctx), c.width);
  }
}

// ---- Drawn ----

constexpr float SHEET_W = 240.0F;
// Both sizes serve as drawing coordinates and, cast to integers, as the size of the surface. A
// fraction would be cut off there and the two would no longer match.
constexpr float SHEET_H = 170.0F;

// Draws four fields from top to bottom, each on a filled background painted before its text. The
// strings belong to the caller, so they outlast the specs and stay the same strings from pass to
// pass.
void sheet(gui::Ui& ui, const UiTokens& tokens, std::string& password, std::string& underlined, std::string& based,
           std::string& scrolled) {
  const auto& t = *tokens.tokens;
  namespace colour = tovrin_ui_contract::runtime::theme::color;
  const gui::Color32 well = colour::token(t, colour::ColorToken::SurfaceSunken);
  const gui::Color32 ink = colour::token(t, colour::ColorToken::TextNormal);
  ui.painter().rect_filled({{0, 0}, {SHEET_W, SHEET_H}}, {}, colour::token(t, colour::ColorToken::SurfacePanel));
  auto well_of = [&](gui::Rect r) { ui.painter().rect_filled(r, {}, well); };

  const gui::Rect a{{10, 10}, {230, 34}};
  well_of(a);
  auto pw = field(password, a, "password");
  pw.password = true;
  pw.color = ink;
  (void)te::show(ui, &tokens, pw);

  const gui::Rect b{{10, 44}, {230, 68}};
  well_of(b);
  auto ul = field(underlined, b, "underlined");
  // Bytes 5 to 10 of "Mark these words" are "these". The selection made in `render_sheet` covers
  // 11 to 16, "words", so underline and selection do not overlap in the picture.
  ul.underlined = std::pair<std::size_t, std::size_t>{5, 10};
  ul.color = ink;
  (void)te::show(ui, &tokens, ul);

  // A baseline on the drawn rule.
  const gui::Rect c{{10, 78}, {230, 102}};
  well_of(c);
  // The rule stands at 96, the same height as the baseline set below, so a shifted baseline is
  // easy to see in the image. It is painted first and lies under the letters.
  ui.painter().line_segment({10, 96}, {230, 96}, gui::Stroke{1.0F, colour::token(t, colour::ColorToken::LineFocus)});
  auto bl = field(based, c, "baseline");
  bl.baseline = 96.0F;
  bl.color = ink;
  (void)te::show(ui, &tokens, bl);

  const gui::Rect d{{10, 112}, {230, 160}};
  well_of(d);
  auto ml = field(scrolled, d, "scrolled");
  ml.multiline = true;
  // The text starts at 112 - 12 = 100, above the field's top edge, so the image also records how
  // the first line is treated at that edge.
  ml.scroll = 12.0F;
  ml.color = ink;
  (void)te::show(ui, &tokens, ml);
}

gui::ColorImage render_sheet() {
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(SHEET_W), static_cast<std::uint32_t>(SHEET_H));
  if (!surface) {
    ADD_FAILURE() << surface.error();
    // The failure is recorded without ending the test, and the comparison then receives an empty
    // image.
    return {};
  }
  Fields f;
  std::string password = "abc";
  std::string underlined = "Mark these words";
  std::string based = "On the line";
  std::string scrolled = "First line\nSecond line\nThird line\nFourth line";
  // The underlined field holds focus with "words" selected: its selection and caret show.
  te::select(f.h.ctx(), gui::Id::make("underlined"), 11, 16);
  gui::ColorImage image;
  // Two passes for the focus, and more while a text is not laid out whole yet.
  for (int i = 0; i < 2 || (i < 100 && f.asks_another_pass()); ++i) {
    const auto out = f.frame([&](gui::Ui& ui, const UiTokens& tokens) {
      // Requested in the first pass only; the later ones show whether the field keeps its focus.
      if (i == 0) ui.ctx().request_focus(gui::Id::make("underlined"));
      sheet(ui, tokens, password, underlined, based, scrolled);
    });
    // Each pass is rendered and overwrites the one before, so the picture returned is the last
    // one, with focus and layout settled.
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(TextEditDrawn, PasswordUnderlineBaselineAndScrolledFieldsMatchTheGolden) {
  golden::expect_matches_golden(render_sheet(), "text_edit_fields");
}

}  // namespace
}  // namespace text_edit_test
