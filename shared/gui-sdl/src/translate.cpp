/*
 * Turns SDL2 events into the toolkit's raw input. event() picks a case by event type, calls on the
 * key, modifier, button and byte range helpers, and appends to the caller's RawInput in the order
 * the toolkit should see things. The open composition and the last pointer position outlast one
 * event in State, so successive events need the same State. The returned Outcome holds what the
 * caller must act on itself, such as a close or a resize.
 */
#include "translate.hpp"

#include "image_clipboard.hpp"

#include <cmath>
#include <string>

namespace gui_sdl::translate {

using gui::Key;

// The ranges work by offset, so the Key enumerators for letters, digits and function keys must
// stay consecutive and in SDL's order: SDLK_c is 2 past SDLK_a and gives the Key 2 past Key::A. A
// keycode without an entry gives nullopt.
std::optional<Key> logical_key(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  // SDL orders the keypad 1..9, 0, so its zero falls outside this range and has its own case
  // below.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (k - SDLK_KP_1));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  if (k >= SDLK_F13 && k <= SDLK_F24) return static_cast<Key>(static_cast<int>(Key::F13) + (k - SDLK_F13));
  switch (k) {
    case SDLK_DOWN: return Key::ArrowDown;
    case SDLK_LEFT: return Key::ArrowLeft;
    case SDLK_RIGHT: return Key::ArrowRight;
    case SDLK_UP: return Key::ArrowUp;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_SPACE: return Key::Space;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_COPY: return Key::Copy;
    case SDLK_CUT: return Key::Cut;
    case SDLK_PASTE: return Key::Paste;
    case SDLK_COLON: return Key::Colon;
    case SDLK_COMMA: case SDLK_KP_COMMA: return Key::Comma;
    case SDLK_BACKSLASH: return Key::Backslash;
    case SDLK_SLASH: case SDLK_KP_DIVIDE: return Key::Slash;
    case SDLK_KP_VERTICALBAR: return Key::Pipe;
    case SDLK_QUESTION: return Key::Questionmark;
    case SDLK_EXCLAIM: return Key::Exclamationmark;
    case SDLK_LEFTBRACKET: return Key::OpenBracket;
    case SDLK_RIGHTBRACKET: return Key::CloseBracket;
    case SDLK_KP_LEFTBRACE: return Key::OpenCurlyBracket;
    case SDLK_KP_RIGHTBRACE: return Key::CloseCurlyBracket;
    case SDLK_BACKQUOTE: return Key::Backtick;
    case SDLK_MINUS: case SDLK_KP_MINUS: return Key::Minus;
    case SDLK_PERIOD: case SDLK_KP_PERIOD: return Key::Period;
    case SDLK_PLUS: case SDLK_KP_PLUS: return Key::Plus;
    case SDLK_EQUALS: case SDLK_KP_EQUALS: return Key::Equals;
    case SDLK_SEMICOLON: return Key::Semicolon;
    case SDLK_QUOTE: return Key::Quote;
    case SDLK_KP_0: return Key::Num0;
    case SDLK_LALT: return Key::AltLeft;
    case SDLK_RALT: case SDLK_MODE: return Key::AltRight;
    case SDLK_APPLICATION: case SDLK_MENU: return Key::Menu;
    default: return std::nullopt;
  }
}

std::optional<Key> physical_key(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
  // SDL orders the digit row 1..9, 0.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
  if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24) return static_cast<Key>(static_cast<int>(Key::F13) + (s - SDL_SCANCODE_F13));
  switch (s) {
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_DOWN: return Key::ArrowDown;
    case SDL_SCANCODE_LEFT: return Key::ArrowLeft;
    case SDL_SCANCODE_RIGHT: return Key::ArrowRight;
    case SDL_SCANCODE_UP: return Key::ArrowUp;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_LEFTBRACKET: return Key::OpenBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::CloseBracket;
    case SDL_SCANCODE_GRAVE: return Key::Backtick;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
    case SDL_SCANCODE_LALT: return Key::AltLeft;
    case SDL_SCANCODE_RALT: return Key::AltRight;
    case SDL_SCANCODE_APPLICATION: return Key::Menu;
    default: return std::nullopt;
  }
}

gui::Modifiers modifiers(Uint16 m) {
  gui::Modifiers out;
  out.alt = (m & KMOD_ALT) != 0;
  out.ctrl = (m & KMOD_CTRL) != 0;
  out.shift = (m & KMOD_SHIFT) != 0;
  out.mac_cmd = false;
  out.command = out.ctrl;
  return out;
}

std::optional<gui::PointerButton> pointer_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return gui::PointerButton::Primary;
    case SDL_BUTTON_RIGHT: return gui::PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE: return gui::PointerButton::Middle;
    case SDL_BUTTON_X1: return gui::PointerButton::Extra1;
    case SDL_BUTTON_X2: return gui::PointerButton::Extra2;
    default: return std::nullopt;
  }
}

// Walks forward once, taking a lead byte and the 10xxxxxx bytes after it as one code point. For
// "aéb" (61 C3 A9 62) with start 1 and length 1, the start is byte 1 and the end steps over C3 and
// A9 to byte 3. Counts past the end stop at text.size().
std::pair<std::size_t, std::size_t> byte_range(std::string_view text, int start_chars, int length_chars) {
  const auto advance = [&](std::size_t from, int chars) {
    std::size_t i = from;
    for (int n = 0; n < chars && i < text.size(); ++n) {
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0U) == 0x80U) ++i;
    }
    return i;
  };
  // A negative start or length counts as 0, and the end is advanced from the start, so it cannot
  // lie before it.
  const std::size_t start = advance(0, std::max(start_chars, 0));
  const std::size_t end = advance(start, std::max(length_chars, 0));
  return {start, end};
}

namespace {

// Reports one composition update. Empty text is ignored before a composition, but passed on during
// one, so that the preedit is emptied; composing stays set until a commit or a loss of focus.
void preedit(std::string text, int start, int length, State& state, gui::RawInput& input) {
  if (!state.composing) {
    if (text.empty()) return;
    input.events.emplace_back(gui::event::ImeEnabled{});
    state.composing = true;
  }
  auto range = byte_range(text, start, length);
  input.events.emplace_back(gui::event::ImePreedit{std::move(text), range});
}

// Gives nullopt when there is no text, which lets the paste branch try an image instead. SDL hands
// over the buffer, so it is copied and then released with SDL_free.
std::optional<std::string> clipboard_text() {
  if (SDL_HasClipboardText() == SDL_FALSE) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::nullopt;
  std::string out(text);
  SDL_free(text);
  return out;
}

}  // namespace

Outcome event(const SDL_Event& e, float ppp, State& state, gui::RawInput& input) {
  Outcome out;
  // Pixels to points: at ppp 2, (300, 100) becomes (150, 50). ppp must not be zero.
  const auto pos = [ppp](float x, float y) { return gui::Pos2{x / ppp, y / ppp}; };
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool pressed = e.type == SDL_KEYDOWN;
      const auto mods = modifiers(e.key.keysym.mod);
      // The change is queued ahead of the key event. Ctrl and Shift have no entry in either key
      // table, so pressing one alone shows up only through this event.
      if (mods != input.modifiers) {
        input.modifiers = mods;
        input.events.emplace_back(gui::event::ModifiersChanged{mods});
      }
      const auto logical = logical_key(e.key.keysym.sym);
      const auto physical = physical_key(e.key.keysym.scancode);
      if (pressed) {
        const auto sc = e.key.keysym.scancode;
        const bool ctrl_only = mods.ctrl && !mods.alt && !mods.shift;
        const bool shift_only = mods.shift && !mods.alt && !mods.ctrl;
        // Shortcuts go by scancode, so they stay on the same physical keys in every layout, while
        // the dedicated keys go by keycode. The modifiers must match exactly: Ctrl+Shift+C is no
        // copy. The command is queued before the key's own event and does not replace it.
        if ((ctrl_only && sc == SDL_SCANCODE_C) || (ctrl_only && sc == SDL_SCANCODE_INSERT) || logical == Key::Copy) {
          input.events.emplace_back(gui::event::Copy{});
        } else if ((ctrl_only && sc == SDL_SCANCODE_X) || (shift_only && sc == SDL_SCANCODE_DELETE) || logical == Key::Cut) {
          input.events.emplace_back(gui::event::Cut{});
        } else if ((ctrl_only && sc == SDL_SCANCODE_V) || (shift_only && sc == SDL_SCANCODE_INSERT) || logical == Key::Paste) {
          // Text wins when the clipboard holds both; an image is asked for only without text, and
          // with neither no paste event is sent.
          if (auto text = clipboard_text()) {
            input.events.emplace_back(gui::event::Paste{std::move(*text)});
          } else if (auto image = image_clipboard::paste()) {
            input.events.emplace_back(gui::event::PasteImage{std::move(*image)});
          }
        }
      }
      if (logical || physical) {
        input.events.emplace_back(gui::event::Key{logical.value_or(*physical), physical, pressed, e.key.repeat != 0, mods});
      }
      out.needs_pass = true;
      break;
    }
    case SDL_TEXTINPUT: {
      std::string text(e.text.text);
      // While composing, this text ends the composition, even if empty: the commit goes first,
      // then the disable. Clearing the flag makes the next preedit announce ImeEnabled again.
      if (state.composing) {
        input.events.emplace_back(gui::event::ImeCommit{std::move(text)});
        input.events.emplace_back(gui::event::ImeDisabled{});
        state.composing = false;
      } else if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F) {
        // Only the first byte is tested, which keeps control characters such as 0x08 out. The
        // unsigned cast matters: "é" starts with 0xC3, which is 195 and passes, but would be
        // negative as a signed char and be dropped.
        input.events.emplace_back(gui::event::Text{std::move(text)});
      }
      out.needs_pass = true;
      break;
    }
    case SDL_TEXTEDITING:
      preedit(e.edit.text, e.edit.start, e.edit.length, state, input);
      out.needs_pass = true;
      break;
    case SDL_TEXTEDITING_EXT:
      if (e.editExt.text != nullptr) {
        preedit(e.editExt.text, e.editExt.start, e.editExt.length, state, input);
        // The event owns its text.
        SDL_free(e.editExt.text);
      }
      out.needs_pass = true;
      break;
    case SDL_MOUSEMOTION: {
      const auto p = pos(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      state.pointer = p;
      input.events.emplace_back(gui::event::PointerMoved{p});
      input.events.emplace_back(gui::event::MouseMoved{{static_cast<float>(e.motion.xrel) / ppp, static_cast<float>(e.motion.yrel) / ppp}});
      out.needs_pass = true;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const auto button = pointer_button(e.button.button);
      if (!button) break;
      const auto p = pos(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // A button can change at a spot no motion reported, or after the pointer left; the move is
      // queued first so that the toolkit knows the position when the button arrives.
      if (state.pointer != p) {
        input.events.emplace_back(gui::event::PointerMoved{p});
        state.pointer = p;
      }
      // Stays empty without a clock or when the age fails the check. With ticks 5000, timestamp
      // 4980 and now 12.5, the age is 20 ms and the time 12.48.
      std::optional<double> at;
      if (state.clock) {
        // Unsigned, so that the difference holds across the ticks' wrap; an event from the future
        // or from long ago is a clock gone wrong.
        const std::uint32_t age_ms = state.clock->ticks - e.button.timestamp;
        // Across a wrap, ticks 10 less timestamp 4294967290 still gives 16 ms; a timestamp 1 ms
        // ahead of the ticks gives 4294967295 and is rejected.
        if (age_ms <= 60'000) at = state.clock->now - static_cast<double>(age_ms) / 1000.0;
      }
      input.events.emplace_back(
          gui::event::PointerButton{p, *button, e.type == SDL_MOUSEBUTTONDOWN, modifiers(SDL_GetModState()), at});
      out.needs_pass = true;
      break;
    }
    case SDL_MOUSEWHEEL: {
      float x = e.wheel.preciseX;
      float y = e.wheel.preciseY;
      // Flipped means the signs arrive reversed, so negating both gives the usual direction. The
      // delta counts lines, not pixels, and is not divided by ppp.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        x = -x;
        y = -y;
      }
      input.events.emplace_back(
          gui::event::MouseWheel{gui::MouseWheelUnit::Line, {x, y}, gui::TouchPhase::Move, 0, modifiers(SDL_GetModState())});
      out.needs_pass = true;
      break;
    }
    // Files go to dropped_files, not to the event list. The path is copied before SDL's string,
    // which the receiver owns, is freed.
    case SDL_DROPFILE: {
      if (e.drop.file != nullptr) {
        gui::DroppedFile file;
        file.path = std::filesystem::path(e.drop.file);
        file.name = file.path->filename().string();
        input.dropped_files.push_back(std::move(file));
        SDL_free(e.drop.file);
      }
      out.needs_pass = true;
      break;
    }
    case SDL_DROPTEXT:
      if (e.drop.file != nullptr) SDL_free(e.drop.file);
      break;
    case SDL_KEYMAPCHANGED:
      out.keymap_changed = true;
      out.needs_pass = true;
      break;
    case SDL_WINDOWEVENT:
      // The inner breaks leave only this switch, so every window event, handled here or not, asks
      // for a pass.
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
          const bool focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          input.focused = focused;
          input.events.emplace_back(gui::event::WindowFocused{focused});
          // Losing focus drops an unfinished composition: ImeDisabled is sent without an
          // ImeCommit.
          if (!focused && state.composing) {
            input.events.emplace_back(gui::event::ImeDisabled{});
            state.composing = false;
          }
          break;
        }
        case SDL_WINDOWEVENT_LEAVE:
          // With no known position, the next button event reports a move first, even at the old
          // spot.
          state.pointer.reset();
          input.events.emplace_back(gui::event::PointerGone{});
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          out.resized = true;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          out.close_requested = true;
          break;
        default:
          break;
      }
      out.needs_pass = true;
      break;
    default:
      break;
  }
  return out;
}

}  // namespace gui_sdl::translate
