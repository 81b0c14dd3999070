/*
 * Feeds hand-built SDL events to the translator and checks the gui events, flags and dropped files
 * that land in a RawInput; no window or display is opened. Each Translate test passes one State
 * through its calls, so modifiers, composition and the clock set by one event shape what the next
 * produces. Event order in the input matters as much as content, and a test clears the list when
 * it wants to index from zero again. The last two tests check which links may be opened and what
 * part of a title bar a point hits.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "gui_sdl/hit.hpp"
#include "gui_sdl/links.hpp"
#include "translate.hpp"

namespace translate_test {

namespace {

using namespace gui_sdl;

// Fields not set here, such as the key's state and timestamp, stay zero, so whether a key counts
// as pressed has to come from the event type.
SDL_Event key_event(Uint32 type, SDL_Keycode sym, SDL_Scancode scan, Uint16 mod, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

TEST(Translate, KeysCarryLogicalAndPhysicalIdentityAndCtrlIsCommand) {
  gui::RawInput input;
  translate::State state;
  // An AZERTY "a" sits where US has "q".
  translate::event(key_event(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_Q, KMOD_LCTRL, 1), 1.0F, state, input);
  // The fresh state holds no modifiers, so Ctrl is a change and is reported ahead of the key it
  // came with.
  ASSERT_EQ(input.events.size(), 2U);
  EXPECT_EQ(std::get<gui::event::ModifiersChanged>(input.events[0]).modifiers,
            (gui::Modifiers{.ctrl = true, .command = true}));
  const auto& key = std::get<gui::event::Key>(input.events[1]);
  EXPECT_EQ(key.key, gui::Key::A);
  EXPECT_EQ(key.physical_key, gui::Key::Q);
  EXPECT_TRUE(key.pressed);
  EXPECT_TRUE(key.repeat);
  EXPECT_TRUE(key.modifiers.command);
  EXPECT_FALSE(key.modifiers.mac_cmd);

  struct Case {
    SDL_Keycode sym;
    SDL_Scancode scan;
    gui::Key logical;
    // Optional because the result is compared directly with what physical_key returns, which may
    // be no key.
    std::optional<gui::Key> physical;
  };
  // Keypad Enter is folded into the plain Enter key. The exclamation row is the one where the two
  // identities differ: the symbol typed gives the logical key, the place on a US board gives the
  // physical one.
  const Case cases[] = {
      {SDLK_0, SDL_SCANCODE_0, gui::Key::Num0, gui::Key::Num0},
      {SDLK_9, SDL_SCANCODE_9, gui::Key::Num9, gui::Key::Num9},
      {SDLK_F24, SDL_SCANCODE_F24, gui::Key::F24, gui::Key::F24},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, gui::Key::Enter, gui::Key::Enter},
      {SDLK_RALT, SDL_SCANCODE_RALT, gui::Key::AltRight, gui::Key::AltRight},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, gui::Key::Quote, gui::Key::Quote},
      {SDLK_EXCLAIM, SDL_SCANCODE_SLASH, gui::Key::Exclamationmark, gui::Key::Slash},
      {SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, gui::Key::Menu, gui::Key::Menu},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translate::logical_key(c.sym), c.logical) << c.sym;
    EXPECT_EQ(translate::physical_key(c.scan), c.physical) << c.scan;
  }
  // Left Ctrl has no logical key, unlike right Alt in the table above.
  EXPECT_FALSE(translate::logical_key(SDLK_LCTRL));
}

TEST(Translate, TextAndCompositionFollowTheInputMethod) {
  gui::RawInput input;
  translate::State state;
  // With no composition under way, committed text is plain typing and gives a single Text event.
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "é");
  translate::event(text, 1.0F, state, input);
  ASSERT_EQ(input.events.size(), 1U);
  EXPECT_EQ(std::get<gui::event::Text>(input.events[0]).text, "é");

  input.events.clear();
  SDL_Event edit{};
  edit.type = SDL_TEXTEDITING_EXT;
  // SDL hands this event's text over as heap memory that the receiver releases with SDL_free, so
  // it is allocated by SDL here and must not point at a literal.
  edit.editExt.text = SDL_strdup("にほん");
  edit.editExt.start = 1;
  edit.editExt.length = 2;
  translate::event(edit, 1.0F, state, input);
  SDL_Event commit{};
  commit.type = SDL_TEXTINPUT;
  std::strcpy(commit.text.text, "日本");
  translate::event(commit, 1.0F, state, input);
  // The first preedit adds ImeEnabled ahead of itself, and the commit adds ImeDisabled after
  // itself.
  ASSERT_EQ(input.events.size(), 4U);
  EXPECT_TRUE(std::holds_alternative<gui::event::ImeEnabled>(input.events[0]));
  const auto& pre = std::get<gui::event::ImePreedit>(input.events[1]);
  EXPECT_EQ(pre.text, "にほん");
  // SDL counts characters, the gui counts UTF-8 bytes. Each kana takes three bytes, so start 1 and
  // length 2 become bytes 3 to 9.
  EXPECT_EQ(pre.cursor, (std::pair<std::size_t, std::size_t>{3, 9}));
  EXPECT_EQ(std::get<gui::event::ImeCommit>(input.events[2]).text, "日本");
  EXPECT_TRUE(std::holds_alternative<gui::event::ImeDisabled>(input.events[3]));
  EXPECT_FALSE(state.composing);
}

// IBus clears the preedit when a context gains focus and again just before it commits, with a
// length of -1.
TEST(Translate, EmptyPreeditsAroundACompositionAsIBusSendsThem) {
  gui::RawInput input;
  translate::State state;
  // Every call shares the same state and input, so the calls below form one continuous sequence.
  const auto edit = [&](const char* text, int start, int length) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strcpy(e.edit.text, text);
    e.edit.start = start;
    e.edit.length = length;
    translate::event(e, 1.0F, state, input);
  };
  // An empty preedit outside a composition must not start one, or a field would be told of an
  // input method session just for gaining focus.
  edit("", 0, -1);
  EXPECT_TRUE(input.events.empty());
  EXPECT_FALSE(state.composing);
  edit("ㅎ", 0, 1);
  edit("한", 0, 1);
  // Clearing the preedit leaves the composition open. If it ended here, the text that follows
  // would arrive as plain Text instead of ImeCommit.
  edit("", 0, -1);
  SDL_Event commit{};
  commit.type = SDL_TEXTINPUT;
  std::strcpy(commit.text.text, "한");
  translate::event(commit, 1.0F, state, input);
  ASSERT_EQ(input.events.size(), 6U);
  EXPECT_TRUE(std::holds_alternative<gui::event::ImeEnabled>(input.events[0]));
  EXPECT_EQ(std::get<gui::event::ImePreedit>(input.events[1]),
            (gui::event::ImePreedit{"ㅎ", std::pair<std::size_t, std::size_t>{0, 3}}));
  EXPECT_EQ(std::get<gui::event::ImePreedit>(input.events[2]).text, "한");
  const auto& cleared = std::get<gui::event::ImePreedit>(input.events[3]);
  EXPECT_EQ(cleared.text, "");
  // The length of -1 must not reach the unsigned cursor, where it would turn into a huge offset.
  EXPECT_EQ(cleared.cursor, (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(std::get<gui::event::ImeCommit>(input.events[4]).text, "한");
  EXPECT_TRUE(std::holds_alternative<gui::event::ImeDisabled>(input.events[5]));
  EXPECT_FALSE(state.composing);
}

TEST(Translate, PointerWheelDropsFocusAndKeymapChanges) {
  gui::RawInput input;
  translate::State state;
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_RIGHT;
  press.button.x = 40;
  press.button.y = 20;
  // At two pixels per point, pixel 40,20 becomes point 20,10. The move comes before the button.
  translate::event(press, 2.0F, state, input);
  ASSERT_EQ(input.events.size(), 2U);
  EXPECT_EQ(std::get<gui::event::PointerMoved>(input.events[0]).pos, (gui::Pos2{20, 10}));
  const auto& button = std::get<gui::event::PointerButton>(input.events[1]);
  EXPECT_EQ(button.button, gui::PointerButton::Secondary);
  EXPECT_TRUE(button.pressed);
  EXPECT_FALSE(button.time);  // no clock: its pass's time

  // With the clocks as the event is read, the button is dated by its own timestamp: SDL saw the
  // release 300 ms ago, the ticks having wrapped since.
  input.events.clear();
  state.clock = translate::State::Clock{10.0, 200};
  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  // This is 100 ticks before the 32-bit counter wraps. Unsigned subtraction from 200 gives 300 ms,
  // and 10.0 s less 0.3 s is 9.7 s.
  release.button.timestamp = 0xFFFFFFFFU - 99U;
  translate::event(release, 2.0F, state, input);
  // The release is at the place of the press, and the button is the first event, with no move
  // ahead of it.
  const auto& released = std::get<gui::event::PointerButton>(input.events.at(0));
  EXPECT_FALSE(released.pressed);
  ASSERT_TRUE(released.time);
  EXPECT_NEAR(*released.time, 9.7, 1e-9);
  state.clock.reset();

  input.events.clear();
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The whole-line field stays zero, so the delta can come only from the precise one; the flipped
  // direction then negates 1.5.
  wheel.wheel.preciseY = 1.5F;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  translate::event(wheel, 1.0F, state, input);
  const auto& w = std::get<gui::event::MouseWheel>(input.events.at(0));
  EXPECT_EQ(w.unit, gui::MouseWheelUnit::Line);
  EXPECT_EQ(w.delta.y, -1.5F);

  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = SDL_strdup("/tmp/some file.txt");
  translate::event(drop, 1.0F, state, input);
  ASSERT_EQ(input.dropped_files.size(), 1U);
  EXPECT_EQ(input.dropped_files[0].path, std::filesystem::path("/tmp/some file.txt"));
  EXPECT_EQ(input.dropped_files[0].name, "some file.txt");

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  translate::event(focus, 1.0F, state, input);
  EXPECT_FALSE(input.focused);
  // The list has not been cleared since the wheel event, so the newest event is taken from the
  // back.
  EXPECT_EQ(std::get<gui::event::WindowFocused>(input.events.back()).focused, false);

  SDL_Event keymap{};
  keymap.type = SDL_KEYMAPCHANGED;
  // Keymap changes and close requests are reported through the return value, for the caller to act
  // on.
  EXPECT_TRUE(translate::event(keymap, 1.0F, state, input).keymap_changed);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_TRUE(translate::event(close, 1.0F, state, input).close_requested);
}

TEST(Links, OnlyWebLinksAndTheAppsOwnSchemeOpenAsOneArgument) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // The scheme matches in either case, but needs something after it. Spaces, line breaks and a
  // leading dash are refused, as is any scheme other than the web ones and the one passed in.
  const Case cases[] = {
      {"https://example.org/notes?a=1&b=2", true},
      {"HTTP://example.org", true},
      {"palevo-launcher://open/app", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https:", false},
      {"https://exa mple.org", false},
      {"https://example.org\n--help", false},
      {"-https://example.org", false},
      {"smb://host/share", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(links::allowed(c.url, "palevo-launcher"), c.allowed) << c.url;
  EXPECT_FALSE(links::allowed("palevo-launcher://x", ""));

  std::vector<std::vector<std::string>> spawned;
  // Records the arguments and reports success, so no program is started.
  const links::Spawner record = [&](const std::vector<std::string>& argv) {
    spawned.push_back(argv);
    return true;
  };
  // The space gets this link refused before the spawner is called, which is why one launch is
  // recorded below.
  EXPECT_TRUE(links::open("https://example.org/a b;rm -rf", "", record) == false);
  EXPECT_TRUE(links::open("https://example.org/$(id)", "", record));
  ASSERT_EQ(spawned.size(), 1U);
  // Shell syntax in a link stays literal, since the whole link is one element of the argument
  // list.
  EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", "https://example.org/$(id)"}));
}

TEST(HitRegions, EdgesWinThenDragAreasOutsideTheirHoles) {
  hit::CaptionRegions regions;
  regions.edges = {{hit::ResizeEdge::Top, gui::Rect{{0, 0}, {800, 4}}}};
  regions.captions = {gui::Rect{{0, 0}, {800, 32}}};
  regions.holes = {{gui::Rect{{300, 4}, {500, 28}}}};
  // This point lies in both the top edge and the caption, and the edge takes it.
  EXPECT_EQ(hit::at(regions, {100, 2}), hit::Hit::ResizeTop);
  EXPECT_EQ(hit::at(regions, {100, 16}), hit::Hit::Move);
  // Inside the caption but also inside its hole, so the point is left to ordinary content.
  EXPECT_EQ(hit::at(regions, {400, 16}), hit::Hit::Normal);
  EXPECT_EQ(hit::at(regions, {100, 100}), hit::Hit::Normal);

  hit::Sink sink;
  EXPECT_EQ(sink.answer({200, 32}), hit::Hit::Normal);
  sink.publish(regions, 2.0F);
  // The sink is asked in pixels while regions are in points: at scale 2, 200,32 is point 100,16 in
  // the caption, and 800,32 is point 400,16 in the hole.
  EXPECT_EQ(sink.answer({200, 32}), hit::Hit::Move);
  EXPECT_EQ(sink.answer({800, 32}), hit::Hit::Normal);
  // Publishing no regions withdraws the earlier ones, so the same point is ordinary again.
  sink.publish(std::nullopt, 2.0F);
  EXPECT_EQ(sink.answer({200, 32}), hit::Hit::Normal);
}

}  // namespace

}  // namespace translate_test
