// Raw-input preparation and the arrived-input filters, over scripted event lists: each case gives
// the host, the events of one or more passes and what the toolkit is left with.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/event.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "runtime/toolkit/prepare.hpp"

namespace tovrin_ui_contract::runtime::toolkit::input {
namespace input_prepare_test {
namespace {

namespace ev = gui::event;
using G = gui::Key;

constexpr gui::Modifiers ALT{.alt = true};
// The two Control sets differ in the command flag. CTRL has it, the way hosts report Control when
// it is also the command key, and MAC_CTRL lacks it, as on macOS, where command is a separate key.
// The wheel rows use MAC_CTRL on every host.
constexpr gui::Modifiers CTRL{.ctrl = true, .command = true};
constexpr gui::Modifiers MAC_CTRL{.ctrl = true};
constexpr gui::Modifiers MAC_CTRL_CMD{.ctrl = true, .mac_cmd = true, .command = true};

// The logical and the physical key are the same, so these events do not cover layouts in which the
// two differ.
gui::Event down(G k, gui::Modifiers m = {}, bool repeat = false) { return ev::Key{k, k, true, repeat, m}; }
gui::Event up(G k, gui::Modifiers m = {}) { return ev::Key{k, k, false, false, m}; }
gui::Event text(std::string t) { return ev::Text{std::move(t)}; }
gui::Event wheel(gui::MouseWheelUnit unit, float x, float y, gui::Modifiers m = {}) {
  return ev::MouseWheel{.unit = unit, .delta = {x, y}, .modifiers = m};
}
// The position is fixed at (10, 10). The filter tests below rely on it: it lies inside a hole from
// (0, 0) to (20, 20).
gui::Event click(bool pressed, gui::Modifiers m = {}, gui::PointerButton b = gui::PointerButton::Primary) {
  return ev::PointerButton{{10, 10}, b, pressed, m};
}

// Turns an event into a short word, so that a whole list can be compared as one readable string.
// Key modifiers, the repeat flag and positions are left out: a test that depends on them has to
// look at the event itself.
std::string name_of(const gui::Event& e) {
  if (const auto* k = std::get_if<ev::Key>(&e)) return fmt::format("{}{}", gui::key_name(k->key), k->pressed ? "+" : "-");
  if (const auto* t = std::get_if<ev::Text>(&e)) return fmt::format("'{}'", t->text);
  if (const auto* w = std::get_if<ev::MouseWheel>(&e)) return fmt::format("wheel({},{})", w->delta.x, w->delta.y);
  // Four decimals hide the last digits of the float, and the expected strings are formatted in the
  // same way.
  if (const auto* z = std::get_if<ev::Zoom>(&e)) return fmt::format("zoom({:.4f})", z->factor);
  if (const auto* b = std::get_if<ev::PointerButton>(&e)) {
    // Every button other than the primary one reads as secondary.
    return fmt::format("{}{}", b->button == gui::PointerButton::Primary ? "primary" : "secondary", b->pressed ? "+" : "-");
  }
  if (std::holds_alternative<ev::ModifiersChanged>(e)) return "mods";
  // Pointer moves, pastes and input-method events all end up here.
  return "other";
}

// One space between words and none at the ends. An empty list gives an empty string, which is how
// a row says that nothing is left.
std::string names(const std::vector<gui::Event>& list) {
  std::string out;
  for (const auto& e : list) out += (out.empty() ? "" : " ") + name_of(e);
  return out;
}

// One call of prepare(): what goes in, the words expected to be left and the time in seconds. The
// time matters to rows that fold whole wheel lines.
struct Pass {
  std::vector<gui::Event> events;
  std::string expected;
  double time = 0.0;
};

// The passes of one case run in order over the same state, so a later pass can depend on what an
// earlier one left behind.
struct PrepareCase {
  const char* name;
  Os os;
  std::vector<Pass> passes;
  frame::RootInput root{};
  bool claims_alt_1 = false;
};

gui::Event mods(gui::Modifiers m) { return ev::ModifiersChanged{m}; }

std::vector<PrepareCase> prepare_cases() {
  using U = gui::MouseWheelUnit;
  // The expected factor is e to the power delta / 200: 10 points give exp(0.05), printed as
  // 1.0513. A wheel line counts as 40 points, so half a line is written as 20 and a whole line as
  // 40.
  const auto e_pow = [](float delta) { return fmt::format("zoom({:.4f})", std::exp(delta / 200.0F)); };
  frame::RootInput scaled;
  // Different factors for lines and points, so a row can tell which of them was applied: 1 line
  // becomes 2 and 1 point becomes 3.
  scaled.wheel_line_scale = 2.0F;
  scaled.wheel_point_scale = 3.0F;
  frame::RootInput bad_scales;
  // Values that would spoil every later sum if they were multiplied in. The row that uses them
  // expects the deltas unchanged, as if the scale were 1.
  bad_scales.wheel_line_scale = std::numeric_limits<float>::quiet_NaN();
  bad_scales.wheel_point_scale = std::numeric_limits<float>::infinity();
  frame::RootInput zero_scale;
  zero_scale.wheel_line_scale = 0.0F;
  frame::RootInput no_fold;
  no_fold.fold_legacy_pinch = false;
  return {
      {"linux Control+wheel in points folds into zoom", Os::Linux,
       {{{wheel(U::Point, 0, 10, MAC_CTRL)}, e_pow(10)}}},
      {"windows Control+wheel in points stays a wheel", Os::Windows,
       {{{wheel(U::Point, 0, 10, MAC_CTRL)}, "wheel(0,10)"}}},
      {"line fractions fold, whole lines within 0.25 s follow", Os::Windows,
       {{{wheel(U::Line, 0, 0.5F, MAC_CTRL)}, e_pow(20), 1.0},
        {{wheel(U::Line, 0, 1, MAC_CTRL)}, e_pow(40), 1.2},
        {{wheel(U::Line, 0, 1, MAC_CTRL)}, "wheel(0,1)", 1.5}}},
      {"a whole line with no pinch before stays a wheel", Os::Windows,
       {{{wheel(U::Line, 0, 1, MAC_CTRL)}, "wheel(0,1)", 1.0}}},
      {"a native zoom stops folding and forgets the fold", Os::Windows,
       {{{wheel(U::Line, 0, 0.5F, MAC_CTRL)}, e_pow(20), 1.0},
        {{ev::Zoom{2.0F}, wheel(U::Line, 0, 0.5F, MAC_CTRL)}, "zoom(2.0000) wheel(0,0.5)", 1.1},
        {{wheel(U::Line, 0, 1, MAC_CTRL)}, "wheel(0,1)", 1.2}}},
      {"Control+Shift+wheel and page units are not folded", Os::Linux,
       {{{wheel(U::Point, 0, 4, {.ctrl = true, .shift = true}), wheel(U::Page, 0, 1, MAC_CTRL)},
         "wheel(0,4) wheel(0,1)"}}},
      {"macOS never folds", Os::MacOs, {{{wheel(U::Line, 0, 0.5F, MAC_CTRL)}, "wheel(0,0.5)"}}},
      {"folding switched off", Os::Linux, {{{wheel(U::Point, 0, 10, MAC_CTRL)}, "wheel(0,10)"}}, no_fold},
      {"wheel scales multiply lines and points, not pages", Os::Linux,
       {{{wheel(U::Line, 0, 1), wheel(U::Point, 0, 1), wheel(U::Page, 0, 1)}, "wheel(0,2) wheel(0,3) wheel(0,1)"}},
       scaled},
      {"NaN and infinite scales are ignored", Os::Linux,
       {{{wheel(U::Line, 0, 1), wheel(U::Point, 0, 1)}, "wheel(0,1) wheel(0,1)"}}, bad_scales},
      {"a zero scale is ignored", Os::Linux, {{{wheel(U::Line, 0, 1)}, "wheel(0,1)"}}, zero_scale},
      {"windows Alt 0233 types é and drops the platform's copy", Os::Windows,
       {{{mods(ALT), down(G::Num0, ALT), down(G::Num2, ALT), down(G::Num3, ALT), down(G::Num3, ALT), up(G::AltLeft),
          mods({})},
         "mods AltLeft- 'é' mods"},
        {{text("é")}, ""}}},
      {"a different single character replaces the runtime's", Os::Windows,
       {{{down(G::Num0, ALT), down(G::Num2, ALT), down(G::Num3, ALT), down(G::Num3, ALT), up(G::AltLeft)}, "AltLeft- 'é'"},
        {{text("ë")}, "Backspace+ Backspace- 'ë'"}}},
      {"the digits' own texts are swallowed; repeats add no digit", Os::Windows,
       {{{down(G::Num6, ALT), text("6"), down(G::Num6, ALT, true), down(G::Num5, ALT), text("5"), up(G::AltLeft)},
         "AltLeft- 'A'"}}},
      {"only eight digits count", Os::Windows,
       {{{down(G::Num0, ALT), down(G::Num0, ALT), down(G::Num0, ALT), down(G::Num0, ALT), down(G::Num0, ALT),
          down(G::Num0, ALT), down(G::Num6, ALT), down(G::Num5, ALT), down(G::Num9, ALT), up(G::AltLeft)},
         "AltLeft- 'A'"}}},
      {"a claimed Alt+digit stays a press and clears the digits", Os::Windows,
       {{{down(G::Num6, ALT), down(G::Num1, ALT), up(G::AltLeft)}, "Num1+ AltLeft-"}}, {}, true},
      {"linux keeps Alt+1", Os::Linux, {{{down(G::Num1, ALT), up(G::AltLeft)}, "Num1+ AltLeft-"}}},
      {"macOS Control-click becomes a secondary click", Os::MacOs,
       {{{click(true, MAC_CTRL), click(false)}, "secondary+ secondary-"}}},
      {"macOS Control+Command-click stays primary", Os::MacOs,
       {{{click(true, MAC_CTRL_CMD), click(false)}, "primary+ primary-"}}},
      {"Control-click elsewhere stays primary", Os::Windows, {{{click(true, CTRL), click(false)}, "primary+ primary-"}}},
  };
}

TEST(InputPrepare, Table) {
  // Alt digits are gathered until Alt is released: 0233 gives é and 65 gives A. A repeat adds
  // nothing, or 6, 6, 5 would be read. After 00000065 the ninth digit, 9, is ignored, so the
  // result is still A. A claimed digit remains a key press and throws away the 6 before it, so the
  // release types nothing.
  for (const auto& c : prepare_cases()) {
    SCOPED_TRACE(c.name);
    // New for each case and kept over its passes. It carries the typed character from one pass to
    // the next, where the platform's own é is dropped as a copy and a different ë replaces it by
    // way of a Backspace.
    RawState state;
    const PrepareFacts facts{.root = c.root, .os = c.os};
    // Stands in for a program that has a shortcut on Alt+1. It answers yes for that digit and just
    // in cases that ask for it.
    const auto claimed = [&](const gui::event::Key& k) { return c.claims_alt_1 && k.key == G::Num1; };
    for (std::size_t i = 0; i < c.passes.size(); ++i) {
      SCOPED_TRACE(i);
      // A copy, because prepare() edits the list in place and the table is const.
      auto events = c.passes[i].events;
      prepare(events, c.passes[i].time, facts, claimed, state);
      EXPECT_EQ(names(events), c.passes[i].expected);
    }
  }
}

// The flag tells whether an Alt code ended in the latest call. It has to stay false for a plain
// tap of Alt, which ends without a character.
TEST(InputPrepare, AltCodeEndedOnceAndOnlyAfterDigits) {
  RawState state;
  const PrepareFacts facts{.os = Os::Windows};
  const auto none = [](const gui::event::Key&) { return false; };
  std::vector<gui::Event> tap{down(G::AltLeft, ALT), up(G::AltLeft)};
  prepare(tap, 1.0, facts, none, state);
  EXPECT_FALSE(state.alt_code_ended);
  std::vector<gui::Event> code{down(G::AltLeft, ALT), down(G::Num6, ALT), down(G::Num5, ALT), up(G::AltLeft)};
  prepare(code, 1.0, facts, none, state);
  // Alt, 6, 5 and the release make a complete code, so the same release that left the flag false
  // above sets it here.
  EXPECT_TRUE(state.alt_code_ended);
  // The time is still 1.0, so it is the next call that clears the flag and not the passing of
  // time.
  std::vector<gui::Event> later{text("x")};
  prepare(later, 1.0, facts, none, state);
  EXPECT_FALSE(state.alt_code_ended);
}

TEST(InputPrepare, CutText) {
  // The limit itself is allowed: a text of exactly that length is left alone and the function
  // answers false.
  std::string exact(TEXT_LIMIT, 'a');
  EXPECT_FALSE(cut_text(exact));
  EXPECT_EQ(exact.size(), TEXT_LIMIT);
  // Two-byte characters: the cut lands on a character boundary.
  std::string wide;
  for (std::size_t i = 0; i < TEXT_LIMIT + 1; ++i) wide += "é";
  EXPECT_TRUE(cut_text(wide));
  // The limit counts characters and not bytes. Each é takes two bytes in UTF-8, so TEXT_LIMIT of
  // them remain in twice as many bytes.
  EXPECT_EQ(wide.size(), TEXT_LIMIT * 2);
  std::string many(2'000'000, 'x');
  EXPECT_TRUE(cut_text(many));
  EXPECT_EQ(many.size(), TEXT_LIMIT);

  // One event of each kind that carries a long text: a paste one over, a composition five over and
  // a commit exactly at the limit, which must come through whole.
  std::vector<gui::Event> events{ev::Paste{std::string(TEXT_LIMIT + 1, 'p')},
                                 ev::ImePreedit{std::string(TEXT_LIMIT + 5, 'q'), std::pair{TEXT_LIMIT + 2, TEXT_LIMIT + 3}},
                                 ev::ImeCommit{std::string(TEXT_LIMIT, 'r')}};
  cut_texts(events);
  EXPECT_EQ(std::get<ev::Paste>(events[0]).text.size(), TEXT_LIMIT);
  EXPECT_EQ(std::get<ev::ImePreedit>(events[1]).text.size(), TEXT_LIMIT);
  // The cursor range began at TEXT_LIMIT + 2, behind the new end of the text. It is removed, since
  // it would otherwise point past the string.
  EXPECT_FALSE(std::get<ev::ImePreedit>(events[1]).cursor.has_value());
  EXPECT_EQ(std::get<ev::ImeCommit>(events[2]).text.size(), TEXT_LIMIT);
}

// ---- Filters ----

std::vector<Arrived> arrivals(std::vector<gui::Event> events) {
  // Wraps plain events for the filters. Fields other than the event keep their defaults, so the
  // filters decide from the events alone.
  std::vector<Arrived> out;
  for (auto& e : events) out.push_back({.event = std::move(e)});
  return out;
}

std::string names(const std::vector<Arrived>& list) {
  std::string out;
  for (const auto& a : list) out += (out.empty() ? "" : " ") + name_of(a.event);
  return out;
}

// A hole with one default gesture, which admits a plain primary press. Tests that need a stricter
// hole replace the gestures afterwards.
sampler::Hole hole_at(float x0, float y0, float x1, float y1) {
  sampler::Hole h;
  h.rect = tovrin_behavior::geom::Rect{{x0, y0}, {x1, y1}};
  h.gestures = {{}};
  return h;
}

TEST(InputReaders, AccessRequestKeepsTheActionNumberAndItsData) {
  namespace ga = gui::access;
  using Data = tovrin_behavior::intent::AccessData;
  struct Case {
    ga::ActionRequest request;
    std::uint8_t action;
    std::optional<Data> data;
  };
  // Each row gives the number expected for the action and the form its data takes. The form
  // follows the type of the data and not the action alone: SetValue with a string becomes Value
  // and with a double NumericValue. Points and offsets go from float to double, and a click
  // without data stays without.
  const std::vector<Case> cases = {
      {{.action = ga::Action::Click, .target = {3}}, 0, std::nullopt},
      {{.action = ga::Action::CustomAction, .data = std::int32_t{7}}, 5, Data{Data::CustomAction{7}}},
      {{.action = ga::Action::SetValue, .data = std::string{"42 €"}}, 20,
       Data{Data::Value{tovrin_behavior::intent::SharedText("42 €")}}},
      {{.action = ga::Action::SetValue, .data = 2.5}, 20, Data{Data::NumericValue{2.5}}},
      {{.action = ga::Action::ScrollToPoint, .data = gui::Pos2{1.0F, 2.0F}}, 16, Data{Data::ScrollToPoint{1.0, 2.0}}},
      {{.action = ga::Action::SetScrollOffset, .data = gui::Vec2{0.0F, -8.0F}}, 17,
       Data{Data::SetScrollOffset{0.0, -8.0}}},
      {{.action = ga::Action::SetTextSelection, .data = ga::TextSelection{{{9}, 1}, {{9}, 4}}}, 18,
       Data{Data::SetTextSelection{{9, 1}, {9, 4}}}},
  };
  for (const auto& c : cases) {
    // The part is left empty by the conversion in every row, even when the action carries data.
    const auto r = access_request(c.request);
    EXPECT_EQ(r.action, c.action) << ga::action_name(c.request.action);
    EXPECT_EQ(r.data, c.data) << ga::action_name(c.request.action);
    EXPECT_FALSE(r.part);
  }
}

TEST(InputFilters, RawOfGivesTheEngineRecordOfInputMethodEventsOnly) {
  using K = ime::Raw::Kind;
  struct Case {
    const char* name;
    gui::Event event;
    std::optional<ime::Raw> raw;
  };
  // An input-method event gives a record and others give none, which is how a caller tells them
  // apart. Enabled and disabled give a default record rather than nothing. A range is counted in
  // bytes: each of the two syllables takes three in UTF-8, so 3 to 6 covers the second one.
  const std::vector<Case> cases = {
      {"preedit", ev::ImePreedit{"하", std::nullopt}, ime::Raw{.kind = K::Preedit, .text = "하"}},
      {"preedit with a byte range", ev::ImePreedit{"하한", std::pair<std::size_t, std::size_t>{3, 6}},
       ime::Raw{.kind = K::PreeditRange, .text = "하한", .start = 3, .end = 6}},
      {"commit", ev::ImeCommit{"한"}, ime::Raw{.kind = K::Commit, .text = "한"}},
      {"reset done", ev::ImeResetDone{{4, 9}}, ime::Raw{.kind = K::Acknowledged, .words = {4, 9}}},
      {"enabled", ev::ImeEnabled{}, ime::Raw{}},
      {"disabled", ev::ImeDisabled{}, ime::Raw{}},
      {"text", ev::Text{"x"}, std::nullopt},
      {"key", down(G::Enter), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ime::raw_of(c.event), c.raw) << c.name;
}

TEST(InputFilters, ImeFilterTakesCompositionAndEditingKeys) {
  // The reset this field asked for. An answer is recognised by both of its numbers, so {1, 8}
  // belongs to someone else.
  std::vector<ime::Words> own{{1, 7}};
  auto list = arrivals({down(G::A), ev::ImeEnabled{}, ev::ImePreedit{"か", std::nullopt}, down(G::Escape),
                        down(G::ArrowLeft), ev::ImeResetDone{{1, 7}}, ev::ImeResetDone{{1, 8}}, ev::ImeCommit{"課"}});
  std::vector<std::pair<ime::Raw, std::size_t>> out;
  ime::take_events(list, {.owner = true, .own_resets = &own, .swallow_editing_keys = true}, out);
  // The composition, the commit, the enabled event and Escape are taken out. A and ArrowLeft stay,
  // and the last word is the reset {1, 8}, left for its owner.
  EXPECT_EQ(names(list), "A+ ArrowLeft+ other");
  // Three records: the preedit, the field's own reset and the commit. The enabled event leaves the
  // list without adding one.
  ASSERT_EQ(out.size(), 3U);
  EXPECT_EQ(out[0].first.text, "か");
  EXPECT_EQ(out[0].second, 1U);
  EXPECT_EQ(out[1].first.kind, ime::Raw::Kind::Acknowledged);
  // The number beside a record fits the count of key events that came before it, with the
  // swallowed Escape included: 1 after A, and 3 after A, Escape and ArrowLeft. It tells the
  // receiver where the record stood among the keys.
  EXPECT_EQ(out[1].second, 3U);
  EXPECT_EQ(out[2].first.text, "課");

  // With default options nobody owns the input method, so even a commit stays in the list and no
  // record is made.
  auto without_owner = arrivals({ev::ImeCommit{"x"}, down(G::Enter)});
  out.clear();
  ime::take_events(without_owner, {}, out);
  EXPECT_EQ(without_owner.size(), 2U);
  EXPECT_TRUE(out.empty());
}

TEST(InputFilters, ModalFilterDropsWhatLiesUnder) {
  struct Case {
    const char* name;
    std::optional<sampler::Hole> hole;
    std::vector<gui::Event> events;
    std::string kept;
    bool pressed;
  };
  // Under a modal, presses, texts, pastes and wheels are dropped, while releases, moves and
  // modifier changes stay. Without them the toolkit would believe a key or button is still held. A
  // wheel has no position of its own, so the last move decides: (5, 5) is inside the first hole
  // and outside the one that starts at (50, 50).
  const std::vector<Case> cases{
      {"no hole", std::nullopt,
       {down(G::A), up(G::A), text("a"), ev::Paste{"p"}, ev::PointerMoved{{5, 5}}, click(true), click(false),
        wheel(gui::MouseWheelUnit::Line, 0, 1), mods(ALT)},
       "A- other primary- mods", true},
      {"a hole admits its press and wheel", hole_at(0, 0, 20, 20),
       {ev::PointerMoved{{5, 5}}, click(true), wheel(gui::MouseWheelUnit::Line, 0, 1)},
       "other primary+ wheel(0,1)", true},
      {"wheel outside the hole", hole_at(50, 50, 60, 60),
       {ev::PointerMoved{{5, 5}}, wheel(gui::MouseWheelUnit::Line, 0, 1)}, "other", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = arrivals(c.events);
    // The result is true in both rows with a pointer press, whether the press was dropped or let
    // through the hole.
    EXPECT_EQ(drop_under_modal(list, c.hole, std::nullopt), c.pressed);
    EXPECT_EQ(names(list), c.kept);
  }
}

TEST(InputFilters, SamplerHoleLetsOnlyItsGesturesPressInside) {
  auto hole = hole_at(0, 0, 20, 20);
  // Replaces the default gesture: now a primary press needs Shift held to be let in.
  hole.gestures = {{.button = tovrin_behavior::press::PointerButton::Primary, .shift = sampler::CanvasGesture::Need::Down}};
  struct Case {
    const char* name;
    std::vector<gui::Event> events;
    std::string kept;
  };
  // A press inside the hole must match the button and the Shift of the gesture. At (50, 50) the
  // hole has no say, and events that are not presses pass even inside it, so a release still
  // reaches a press made earlier.
  const std::vector<Case> cases{
      {"a press inside without the gesture's Shift is dropped", {click(true)}, ""},
      {"the gesture's press passes", {click(true, {.shift = true})}, "primary+"},
      {"a secondary press inside is dropped", {click(true, {}, gui::PointerButton::Secondary)}, ""},
      {"releases, moves and keys stay", {click(false), ev::PointerMoved{{5, 5}}, down(G::A)}, "primary- other A+"},
      {"a press outside stays", {ev::PointerButton{{50, 50}, gui::PointerButton::Primary, true, {}}}, "primary+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = arrivals(c.events);
    drop_unadmitted(list, hole);
    EXPECT_EQ(names(list), c.kept);
  }
}

TEST(InputFilters, TakeTab) {
  std::vector<gui::Event> events{down(G::Tab), down(G::Tab, CTRL), down(G::Tab), down(G::Tab, {.shift = true})};
  // The first Tab in the list decides the direction: true is forward, and false with Shift. The
  // plain and shifted ones are then all removed, so several presses in one pass make one step.
  EXPECT_EQ(take_tab(events), std::optional(true));
  // One Tab of the four is left. The words show no modifiers, so a Tab with Control reads the same
  // as a plain one.
  EXPECT_EQ(names(events), "Tab+");
  std::vector<gui::Event> back{down(G::Tab, {.shift = true}), down(G::Tab)};
  // The shifted Tab comes first here, so the answer is backwards although a plain one follows.
  EXPECT_EQ(take_tab(back), std::optional(false));
  std::vector<gui::Event> none{down(G::A)};
  // Without a Tab there is no direction at all, which differs from false, and the list is left as
  // it was.
  EXPECT_EQ(take_tab(none), std::nullopt);
  EXPECT_EQ(none.size(), 1U);
}

TEST(InputFilters, ActionRequestCopiesData) {
  const Action action{.action = gui::access::Action::SetValue, .data = gui::access::ActionData{std::string("42")}};
  // The action does not know its target; the node is given when the request is made. The data is
  // copied, so the same action can be sent to another node afterwards.
  const auto request = action.request(gui::access::NodeId{9});
  EXPECT_EQ(request.action, gui::access::Action::SetValue);
  EXPECT_EQ(request.target, gui::access::NodeId{9});
  EXPECT_EQ(request.data, action.data);
}

}  // namespace
}  // namespace input_prepare_test
}  // namespace tovrin_ui_contract::runtime::toolkit::input
