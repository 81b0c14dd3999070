// The key-chord display: its keys under both namings (chords, named keys, shortcut texts, a bound
// command, a learned layout), the one-string form of triggers, the spoken names it reports, its
// measure in both looks, a bound command shown and then unbound, a translated key name, and one
// rendering of inline and caps displays in both namings and both size sets.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_i18n/i18n.hpp>
#include <tovrin_keymap/keymap.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "display/kbd.hpp"

#include "golden.hpp"

namespace kbd_test {
namespace {

namespace kbd = tovrin_ui_widgets::display::kbd;
using kbd::Kbd;
using kbd::KbdLook;
using kbd::Keys;
using tovrin_keymap::chord::Chord;
using tovrin_keymap::chord::Trigger;
using tovrin_keymap::chord::TriggerKind;
using tovrin_ui_widgets::display::words::DisplayWords;
using Label = tovrin_ui_widgets::display::words::Label;
using PropLabel = tovrin_ui_contract::contract::props::Label;
using tovrin_ui_testing::Harness;

// For chord texts that `Chord::parse` accepts; there is no fallback for others.
Chord chord(std::string_view text) { return Chord::parse(text).value(); }

// Keeps a plain pointer to `layout`, so the layout must outlive the result. The display words are
// copied into a shared object, so a temporary such as `DisplayWords::english()` may be passed.
kbd::Naming naming(bool words, const DisplayWords& display, const tovrin_keymap::layout::Layout& layout) {
  kbd::Naming n;
  n.words = words;
  n.layout = &layout;
  n.display = std::make_shared<const DisplayWords>(display);
  return n;
}

// Display words that differ from the key map's texts, so a test sees which one was used.
DisplayWords marked_words() {
  // Starts from English, so names not replaced below, such as the one for Up, stay as they are.
  DisplayWords d = DisplayWords::english();
  d.left = Label::text("LEFT");
  d.space = Label::text("SPACE");
  d.home = Label::text("HOME");
  d.end = Label::text("END");
  d.insert = Label::text("INSERT");
  d.page_up = Label::text("PAGE-UP");
  d.page_down = Label::text("PAGE-DOWN");
  return d;
}

// Checks which content wins and how it is split. The order is cap text, then command, then chord,
// then plain text.
TEST(KbdKeys, ChordsTextsAndCommandsUnderBothNamings) {
  const tovrin_keymap::layout::Layout plain{};
  const DisplayWords marked = marked_words();
  // A command without a chord. It is not the same as a null command: null falls through to the
  // display's own chord or text, this one shows nothing.
  tovrin_ui_contract::runtime::commands::ResolvedCommand unbound;
  tovrin_ui_contract::runtime::commands::ResolvedCommand bound;
  bound.chord = chord("Cmd+S");
  struct Case {
    const char* name;
    Kbd display;
    const tovrin_ui_contract::runtime::commands::ResolvedCommand* command;
    bool words;
    // The parts, then a flag that the cases expect to be true for chords under glyph naming. The
    // text "+" has it false although `words` is false too.
    Keys keys;
  };
  const auto with_text = [](std::string_view t) { return Kbd::of_text(PropLabel::text(t)); };
  // Holds a text and a chord, so each case using it shows which one is taken: Ctrl and P for no
  // command, nothing for the unbound one, ⌘ and S for the bound one.
  Kbd both = with_text("Ctrl+Q");
  both.chord = chord("Cmd+P");
  // Cmd reads as Ctrl in words, and glyph naming puts Shift before Cmd. Texts split at plus signs,
  // yet a plus can be a key itself: "Ctrl++" gives Ctrl and +, while "Ctrl+" gives Ctrl without an
  // empty part after it.
  std::vector<Case> cases{
      {"words, Cmd+Shift+Z", Kbd::of_chord(chord("Cmd+Shift+Z")), nullptr, true, {{"Ctrl", "Shift", "Z"}, false}},
      {"glyphs, Cmd+Shift+Z", Kbd::of_chord(chord("Cmd+Shift+Z")), nullptr, false, {{"⇧", "⌘", "Z"}, true}},
      {"glyphs, Cmd+Left keeps its arrow", Kbd::of_chord(chord("Cmd+Left")), nullptr, false, {{"⌘", "←"}, true}},
      {"words, Ctrl+Left takes the word", Kbd::of_chord(chord("Ctrl+Left")), nullptr, true, {{"Ctrl", "LEFT"}, false}},
      {"text Ctrl++", with_text("Ctrl++"), nullptr, true, {{"Ctrl", "+"}, false}},
      {"text Ctrl+", with_text("Ctrl+"), nullptr, true, {{"Ctrl"}, false}},
      {"text +", with_text("+"), nullptr, false, {{"+"}, false}},
      {"empty text", with_text(""), nullptr, true, {{}, false}},
      {"nothing trimmed", with_text("Ctrl + S"), nullptr, true, {{"Ctrl ", " S"}, false}},
      {"a chord wins over the text", both, nullptr, true, {{"Ctrl", "P"}, false}},
      {"an unbound command shows nothing", both, &unbound, true, {{}, false}},
      {"a bound command wins", both, &bound, false, {{"⌘", "S"}, true}},
  };
  // A cap is one finished key: its text is not split at the plus, and even the bound command
  // passed with it doesn't replace it.
  Kbd cap = with_text("Ctrl+S");
  cap.cap = true;
  cases.push_back({"a cap keeps its text whole", cap, &bound, true, {{"Ctrl+S"}, false}});
  // Compare with the empty text above: that one has no parts, while an empty cap still has one
  // part and so is still drawn.
  Kbd empty_cap = with_text("");
  empty_cap.cap = true;
  cases.push_back({"an empty cap is one empty part", empty_cap, nullptr, true, {{""}, false}});
  for (const char* key : {"Space", "Home", "End", "Insert", "PageUp", "PageDown"}) {
    const std::string name(key);
    // Builds the word `marked_words` holds for the key: the page keys have a hyphen there, the
    // others are just upper case, so "Home" becomes "HOME". The cast to unsigned char is needed
    // because `std::toupper` is undefined for negative values.
    const std::string word = name == "PageUp" ? "PAGE-UP" : name == "PageDown" ? "PAGE-DOWN" : [&] {
      std::string up = name;
      for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return up;
    }();
    // These keys take the display word under both namings, unlike Left, which keeps its arrow
    // among glyphs. Only the modifier changes, from Shift to ⇧.
    cases.push_back({key, Kbd::of_chord(chord("Shift+" + name)), nullptr, true, {{"Shift", word}, false}});
    cases.push_back({key, Kbd::of_chord(chord("Shift+" + name)), nullptr, false, {{"⇧", word}, true}});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(c.display.keys(c.command, naming(c.words, marked, plain)), c.keys) << c.name << (c.words ? " (words)" : " (glyphs)");
  }
}

TEST(KbdKeys, ALearnedLayoutNamesTheKeyByWhatItTypes) {
  tovrin_keymap::layout::Layout learned;
  // The layout says this key types ö. The display shows it in upper case, so the expected part is
  // Ö and not a semicolon.
  learned.symbols[tovrin_keymap::chord::Key::Semicolon] = U'ö';
  const Keys keys = Kbd::of_chord(chord("Cmd+Semicolon")).keys(nullptr, naming(true, DisplayWords::english(), learned));
  EXPECT_EQ(keys.parts, (std::vector<std::string>{"Ctrl", "Ö"}));
}

// Checks the form in which a whole trigger becomes one string rather than a list of parts.
TEST(KbdText, PressDoubleHoldAndTheEnterGlyph) {
  const DisplayWords en = DisplayWords::english();
  struct Case {
    const char* name;
    Trigger trigger;
    bool words;
    bool enter_glyph;
    std::string text;
  };
  // Words are joined with a plus, glyphs with nothing. A double press repeats the chord after a
  // space, and a hold wraps it in a phrase. `enter_glyph` picks ⏎ over ↩ among glyphs; with words
  // it changes nothing, as the last case shows.
  const std::vector<Case> cases{
      {"press", {TriggerKind::Press, chord("Cmd+Shift+Z")}, true, false, "Ctrl+Shift+Z"},
      {"press, glyphs", {TriggerKind::Press, chord("Cmd+Shift+Z")}, false, false, "⇧⌘Z"},
      {"double", {TriggerKind::Double, chord("Ctrl+K")}, true, false, "Ctrl+K Ctrl+K"},
      {"hold", {TriggerKind::Hold, chord("Space")}, true, false, "Hold Space"},
      {"a word after the modifiers", {TriggerKind::Press, chord("Ctrl+Up")}, true, false, "Ctrl+Up"},
      {"page keys", {TriggerKind::Press, chord("Cmd+PageDown")}, false, false, "⌘Page Down"},
      {"return glyph", {TriggerKind::Press, chord("Enter")}, false, false, "↩"},
      {"enter glyph", {TriggerKind::Press, chord("Enter")}, false, true, "⏎"},
      {"enter word", {TriggerKind::Press, chord("Enter")}, true, true, "Enter"},
  };
  for (const Case& c : cases) EXPECT_EQ(kbd::text(c.trigger, c.words, en, c.enter_glyph), c.text) << c.name;

  // Up is replaced by a shared label instead of a static one, so both kinds of label are read. The
  // word appears under word naming only.
  DisplayWords marked = marked_words();
  marked.up = Label::shared(std::string("Hoch"));
  EXPECT_EQ(kbd::text({TriggerKind::Press, chord("Ctrl+Up")}, true, marked, false), "Ctrl+Hoch");
  EXPECT_EQ(kbd::text({TriggerKind::Press, chord("Ctrl+Up")}, false, marked, false), "⌃↑") << "glyph naming keeps the arrow";

  // A right-to-left hold template: the chord is isolated so it keeps its own order.
  DisplayWords hebrew = DisplayWords::english();
  // The `{chord}` placeholder is where the chord text goes in.
  hebrew.hold = "החזק {chord}";
  // U+2068 opens the isolate and U+2069 closes it. The English "Hold Space" above is expected
  // without these marks.
  EXPECT_EQ(kbd::text({TriggerKind::Hold, chord("Ctrl+K")}, true, hebrew, false), "החזק \u2068Ctrl+K\u2069");
}

// ---- In frames ----

tovrin_ui_contract::wiring::install::InstallSpec spec(bool mac) {
  auto s = Harness::test_spec();
  // A Mac uses a default-built shell description. Otherwise the host's own is taken and its system
  // overwritten with Linux, so the naming doesn't depend on the machine that runs the test.
  s.shell = mac ? tovrin_host::target::ShellInfo{} : tovrin_host::target::ShellInfo::of_host();
  if (!mac) s.shell->os = tovrin_host::target::Os::Linux;
  return s;
}

// The comfortable size set unless `compact`.
struct Fixture {
  // The harness is built from the spec first, since loading the fonts needs its context.
  explicit Fixture(bool mac, bool compact = false) : h(spec(mac)) {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    // The system is set on the command input as well as in the shell, and the two must agree.
    h.command_input().os = mac ? tovrin_host::target::Os::MacOs : tovrin_host::target::Os::Linux;
    h.frame_input().root.comfortable = !compact;
  }
  Harness h;
};

// `show` gives this id to every display it draws, so a test can look up the node, and the caps
// below it by index.
const gui::Id ID = gui::Id::make("kbd_test.display");

// What one display drew: its rectangle, the last output, the texts in paint order and the filled
// rectangles that lie inside it.
struct Shown {
  gui::Rect rect{};
  gui::FullOutput out{};
  std::vector<std::string> texts{};
  std::vector<gui::Rect> fills{};
};

// Three frames of `make()` in a column of `width`; the last one's output.
template <class F>
Shown show(Harness& h, F make, float width = 400.0F) {
  // `make` is called anew in each frame and must return a fresh display each time. The rectangle
  // is overwritten per frame, so it belongs to the same frame as the kept output.
  Shown s;
  for (int i = 0; i < 3; ++i) {
    s.out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        // The column starts at (10, 10), so the default width of 400 ends it at x = 410.
        gui::Ui column = ui.new_child(gui::UiBuilder{}.rect({{10, 10}, {10 + width, 300}}));
        s.rect = make().id(ID).show(column).rect();
      });
    });
  }
  // Texts are taken from the whole frame, so a test must show nothing else. Fills count only when
  // both corners lie inside the display, which leaves out the panel's own background.
  for (const gui::ClippedShape& c : s.out.flat_shapes()) {
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t != nullptr && t->galley) {
      s.texts.push_back(t->galley->text);
    } else if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v);
               r != nullptr && r->fill.a > 0 && s.rect.contains(r->rect.min) && s.rect.contains(r->rect.max)) {
      s.fills.push_back(r->rect);
    }
  }
  return s;
}

// Answers null both when there is no tree and when the tree has no such node.
const gui::access::Node* node(const Harness& h, gui::Id id) {
  if (!h.tree_update()) return nullptr;
  return h.tree_update()->find(gui::access::node_id(id));
}

// The glyph case is drawn with symbols but must be spoken in words, and in the Mac's order:
// "Shift+Cmd+Z".
TEST(KbdFrame, SpokenNamesAreEnglishAndCapsStayOutOfTheTree) {
  struct Case {
    const char* name;
    bool mac;
    Kbd display;
    // Empty means that the node exists but has no label.
    std::optional<std::string> spoken;
  };
  std::vector<Case> cases;
  cases.push_back({"glyph naming", true, Kbd::of_chord(chord("Cmd+Shift+Z")), "Shift+Cmd+Z"});
  cases.push_back({"word naming", false, Kbd::of_chord(chord("Cmd+Shift+Z")), "Ctrl+Shift+Z"});
  cases.push_back({"no display words", false, Kbd::of_chord(chord("Ctrl+PageUp")).with_look(KbdLook::Caps), "Ctrl+Page Up"});
  cases.push_back({"a text has no name of its own", false, Kbd::of_text(PropLabel::text("Ctrl+S")), std::nullopt});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.mac);
    // Switched on before the first frame, or there would be no tree to read.
    f.h.set_accessibility(true);
    (void)show(f.h, [&] { return Kbd(c.display); });
    const gui::access::Node* n = node(f.h, ID);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, gui::access::Role::Label);
    EXPECT_EQ(n->label, c.spoken);
    // The caps of a caps display answer the role none: at most a generic node without a name.
    for (std::size_t i = 0; i < 3; ++i) {
      // Caps are looked up as `ID.with(0)` and so on. A missing node is fine, so only nodes that
      // exist are checked.
      if (const gui::access::Node* cap = node(f.h, ID.with(i))) {
        EXPECT_EQ(cap->role, gui::access::Role::GenericContainer) << i;
        EXPECT_EQ(cap->label, std::nullopt) << i;
      }
    }
    // Counts labels in the whole tree: the caps display itself is the one label, so its two keys,
    // Ctrl and Page Up, add none.
    if (c.display.look == KbdLook::Caps) {
      std::size_t labels = 0;
      for (const auto& [id, each] : f.h.tree_update()->nodes) labels += each.role == gui::access::Role::Label ? 1 : 0;
      EXPECT_EQ(labels, 1U);
    }
  }
}

// First measures a single S cap, then offers three caps only 30 points, less than they need.
TEST(KbdFrame, CapsRowMeasuresItsCapsAndGapsBeyondTheOfferedWidth) {
  Fixture f(false);
  const Shown one = show(f.h, [] { return Kbd::of_text(PropLabel::text("S")).with_look(KbdLook::Caps); });
  ASSERT_EQ(one.texts.size(), 1U);
  // Kept as the width of a lone S cap, to compare with the third cap of the row.
  const float cap_w = one.rect.width();
  const Shown three = show(f.h, [] { return Kbd::of_text(PropLabel::text("Ctrl+Shift+S")).with_look(KbdLook::Caps); }, 30.0F);
  EXPECT_EQ(three.texts, (std::vector<std::string>{"Ctrl", "Shift", "S"}));
  EXPECT_GT(three.rect.width(), 30.0F) << "the row neither wraps nor shrinks";
  // The caps are painted left to right from the display's left edge, a 3-point gap apart.
  ASSERT_GE(three.fills.size(), 3U);
  // Starts one gap left of the display, so the first pass of the loop expects the first cap
  // exactly at the left edge.
  float right = three.rect.min.x - 3.0F;
  float widths = 0.0F;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(three.fills[i].min.x, right + 3.0F) << i;
    right = three.fills[i].max.x;
    widths += three.fills[i].width();
    EXPECT_LE(three.fills[i].height(), three.rect.height());
  }
  // Three caps have two gaps between them, so the row is the sum of the widths plus 6 points, with
  // no margin outside.
  EXPECT_FLOAT_EQ(three.rect.width(), widths + 2 * 3.0F);
  EXPECT_FLOAT_EQ(right, three.rect.max.x);
  EXPECT_FLOAT_EQ(three.fills[2].width(), cap_w) << "a cap of S is as wide alone as in a row";
  // A static text's caps borrow its parts; a shared text's caps, whose text goes with the display,
  // are drawn the same from copies of their own.
  const Shown shared = show(f.h, [] {
    // The display holds the string through a shared pointer made in this call, so nothing else
    // keeps the text alive once the display is gone.
    return Kbd::of_text(PropLabel::shared(std::make_shared<const std::string>("Ctrl+Shift+S"))).with_look(KbdLook::Caps);
  }, 30.0F);
  EXPECT_EQ(shared.texts, three.texts);
  EXPECT_FLOAT_EQ(shared.rect.width(), three.rect.width());

  // Built as a cap, so it has one empty part. With no text to measure, the width is just the
  // padding, 6 + 6 = 12.
  Kbd empty = Kbd::of_text(PropLabel::text(""));
  empty.cap = true;
  const Shown blank = show(f.h, [&] { return Kbd(empty); });
  EXPECT_FLOAT_EQ(blank.rect.width(), 12.0F) << "6 points of padding on each side";
  EXPECT_GE(blank.rect.height(), 12.0F);
  EXPECT_EQ(blank.fills.size(), 1U) << "the contract draws the cap's surface";

  // The counterpart of the empty cap: an empty text has no parts, so the caps look draws nothing
  // and takes no width.
  const Shown none = show(f.h, [] { return Kbd::of_text(PropLabel::text("")).with_look(KbdLook::Caps); });
  EXPECT_EQ(none.rect.width(), 0.0F);
  EXPECT_TRUE(none.texts.empty());
}

// One fixture is used throughout, so the last display differs from the first only by the override
// set in between.
TEST(KbdFrame, ABoundCommandShowsItsChordUntilItsBindingIsRemoved) {
  Fixture f(false);
  const auto redo = std::make_shared<const tovrin_keymap::command::CommandRef>(
      tovrin_keymap::command::CommandRef{"edit.redo", nullptr});
  // The display also has the text Ctrl+Q, which must give way to the command's chord. Inline, the
  // chord is painted as one text; in caps, each key is a text of its own.
  const Shown inline_ = show(f.h, [&] { return Kbd::of_text(PropLabel::text("Ctrl+Q")).command(redo); });
  EXPECT_EQ(inline_.texts, (std::vector<std::string>{"Ctrl+Shift+Z"}));
  const Shown caps = show(f.h, [&] { return Kbd().with_look(KbdLook::Caps).command(redo); });
  EXPECT_EQ(caps.texts, (std::vector<std::string>{"Ctrl", "Shift", "Z"}));

  auto overrides = std::make_shared<tovrin_keymap::keymap::Overrides>();
  // The entry is present but empty, and this is what removes the binding.
  overrides->map["edit.redo"] = {};
  f.h.command_input().overrides = overrides;
  // The display must not fall back to its own Ctrl+Q: a command without a binding leaves it empty
  // and without width.
  const Shown unbound = show(f.h, [&] { return Kbd::of_text(PropLabel::text("Ctrl+Q")).command(redo); });
  EXPECT_TRUE(unbound.texts.empty());
  EXPECT_EQ(unbound.rect.width(), 0.0F);
}

std::shared_ptr<const tovrin_i18n::I18n> german_catalog() {
  // The statics are built in this order on the first call, each from the one before, and later
  // calls answer the same service. The catalogue holds a single entry, the name of the page-up
  // key.
  static const std::string DE = "@id\tkbd.pageUp\tBild auf\n";
  static const std::vector<tovrin_i18n::LocaleSource> SOURCES{{"de", DE, ""}};
  static const auto SERVICE = [] {
    tovrin_i18n::I18n::Options options;
    // No preferred languages and a fixed region keep the machine's own settings out of the test.
    options.preferred_languages = [] { return std::vector<std::string>{}; };
    options.region = tovrin_i18n::region::Region::from_tag("de-DE");
    return std::shared_ptr<const tovrin_i18n::I18n>(
        tovrin_i18n::I18n::create(SOURCES, std::vector<std::string_view>{}, options).service);
  }();
  return SERVICE;
}

TEST(KbdFrame, AGermanPassShowsTheTranslatedKeyName) {
  Fixture f(false);
  const auto de = std::make_shared<const tovrin_i18n::words::Words>(tovrin_i18n::words::Words::from_i18n(german_catalog(), 2));
  std::vector<std::string> texts;
  for (int i = 0; i < 3; ++i) {
    const auto out = f.h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        // Changes the words in an environment taken from this frame and draws the display inside
        // it. This is done again in each frame, because the change holds only within `run_in`.
        auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
        env.local_mut().inherited_mut().words = de;
        tovrin_ui_contract::runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) {
          (void)Kbd::of_chord(chord("Ctrl+PageUp")).id(ID).show(in);
        });
      });
    });
    // Drops the texts of the frame before, so the comparison sees those of the last frame alone.
    texts.clear();
    for (const gui::ClippedShape& c : out.flat_shapes()) {
      if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t != nullptr && t->galley) texts.push_back(t->galley->text);
    }
  }
  // The translated name replaces Page Up, while Ctrl, which the catalogue doesn't mention, stays.
  EXPECT_EQ(texts, (std::vector<std::string>{"Ctrl+Bild auf"}));
}

// ---- The rendering ----

constexpr std::uint32_t SHEET_W = 360;
// Room for the three rows of `sheet`: they start at y = 8, 38 and 68 and are 24 high, so the last
// one ends at 92.
constexpr std::uint32_t SHEET_H = 100;

// Draws each chord twice in a row, inline from x = 8 to 150 and in caps from 160 to 350. Each
// display gets an id of its own from the row number and its look.
void sheet(gui::Ui& ui) {
  std::uint64_t n = 0;
  float y = 8.0F;
  for (const char* text : {"Cmd+Shift+Z", "Ctrl+PageUp", "Alt+Enter"}) {
    const gui::Id row = gui::Id::make("kbd_test.sheet").with(n++);
    (void)Kbd::of_chord(chord(text)).id(row.with("inline")).show_at(ui, {{8, y}, {150, y + 24}});
    (void)Kbd::of_chord(chord(text)).with_look(KbdLook::Caps).id(row.with("caps")).show_at(ui, {{160, y}, {350, y + 24}});
    y += 30.0F;
  }
}

// Draws one quarter of the sheet in a fixture of its own, so no state passes between quarters.
// Without a surface it records a failure and answers an empty image, which the caller must check
// before reading pixels.
gui::ColorImage render(bool mac, bool compact) {
  auto surface = gui::headless::Surface::create(SHEET_W, SHEET_H);
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  Fixture f(mac, compact);
  gui::ColorImage image;
  for (int i = 0; i < 3; ++i) {
    const auto out = f.h.frame([&](const gui::Context& ctx) { gui::CentralPanel{}.show(ctx, sheet); });
    // All three frames go through the same surface, so textures sent with an early frame are there
    // for the last one, whose image is kept.
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  return image;
}

// Word naming on the left, glyph naming on the right; comfortable above, compact below.
TEST(KbdRender, InlineAndCapsInBothNamingsAndSizeSets) {
  gui::ColorImage sheet = gui::ColorImage::filled(2 * SHEET_W, 2 * SHEET_H, {255, 255, 255, 255});
  // The low bit of `q` picks the naming and column, the high bit the size set and row: 0 is words
  // and comfortable, 1 glyphs and comfortable, 2 words and compact, 3 glyphs and compact.
  for (int q = 0; q < 4; ++q) {
    const gui::ColorImage part = render(q % 2 == 1, q >= 2);
    // Stops on the empty image of a failed render, before the copy would read pixels that aren't
    // there.
    ASSERT_EQ(part.size[0], SHEET_W);
    const std::size_t x0 = (q % 2) * SHEET_W;
    const std::size_t y0 = (q / 2) * SHEET_H;
    for (std::size_t y = 0; y < SHEET_H; ++y) {
      // The sheet is 720 pixels wide, so its rows are twice as long as the part's. For q = 3 the
      // first pixel goes to 100 * 720 + 360 = 72360.
      for (std::size_t x = 0; x < SHEET_W; ++x) sheet.pixels[(y0 + y) * 2 * SHEET_W + x0 + x] = part.pixels[y * SHEET_W + x];
    }
  }
  (void)gui::png::write_file("/tmp/kbd_sheet.png", sheet);
  golden::expect_matches_golden(sheet, "kbd_sheet");
}

}  // namespace
}  // namespace kbd_test
