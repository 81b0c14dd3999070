/*
 * Rewrites a window's raw events before the runtime reads them. The steps run in a fixed order:
 * old Control+wheel pinches become zooms, wheels are scaled, Alt+digit codes become text, long
 * texts are cut, and a Mac Control+click becomes a secondary click. What has to outlive one batch,
 * such as collected digits, the last pinch time or a held Control+click, sits in the viewport's
 * RawState. The context overload fetches that state and the toolkit's scroll speeds, then runs the
 * same steps.
 */
#include "runtime/toolkit/prepare.hpp"

#include <gui/context.hpp>
#include <gui/context_state.hpp>

#include <cmath>
#include <type_traits>
#include <utility>
#include <variant>

#include <tovrin_codepage/codepage.hpp>
#include <tovrin_i18n/utf8.hpp>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::toolkit::input {

namespace {

namespace ev = gui::event;

// Seconds within which a whole-line Control+wheel still continues a pinch.
constexpr double PINCH_WINDOW = 0.25;
// Digits past this count are not stored, though their key presses are still swallowed.
constexpr std::size_t ALT_DIGITS_MAX = 8;

bool whole(float v) { return std::trunc(v) == v; }

std::optional<char> digit_of(gui::Key key) {
  // Relies on the toolkit's keys Num0 to Num9 being consecutive.
  if (key < gui::Key::Num0 || key > gui::Key::Num9) return std::nullopt;
  return static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(gui::Key::Num0)));
}

bool is_alt_key(gui::Key key) { return key == gui::Key::AltLeft || key == gui::Key::AltRight; }

bool one_character(const std::string& s) {
  if (s.empty()) return false;
  std::size_t leads = 0;
  for (const char ch : s) {
    if ((static_cast<unsigned char>(ch) & 0xC0U) != 0x80U) ++leads;
  }
  return leads == 1;
}

// Whether the code's value, without its leading zeros, lies in 1..=255.
bool short_code(const std::string& digits) {
  // "0065" becomes "65" and passes, "0300" becomes "300" and fails, and "000" has no value at all.
  // The length test comes before stoi, so a long code cannot overflow it.
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return false;
  const std::string rest = digits.substr(first);
  if (rest.size() > 3) return false;
  const int value = std::stoi(rest);
  return value >= 1 && value <= 255;
}

// Ends an Alt code after the event that ended it; appends the character to `out`.
void end_alt_code(RawState& s, const frame::RootInput& root, std::vector<gui::Event>& out, bool& ended_any) {
  // Noted even when no digits are left, because a claimed digit may have cleared those typed
  // before it.
  ended_any = ended_any || s.alt_digit_seen;
  s.alt_digit_seen = false;
  if (s.alt_digits.empty()) return;
  const std::string digits = std::exchange(s.alt_digits, {});
  // The next text may be the platform's own character for this code. It has to reach the
  // comparison with alt_pending instead of being swallowed as a digit's text.
  s.swallow_text = false;
  const auto c = tovrin_codepage::alt_code_char(digits, root.ansi_code_page, root.oem_code_page);
  if (!c) return;
  s.alt_pending_short = short_code(digits);
  std::string text;
  tovrin_i18n::utf8::append(text, *c);
  s.alt_pending = text;
  out.emplace_back(ev::Text{std::move(text)});
}

// The steps of the Alt-code entry for one event; false drops the event.
bool alt_code_event(gui::Event& e, const PrepareFacts& facts, ClaimTest claimed, RawState& s,
                    std::vector<gui::Event>& out, bool& ended_any) {
  if (auto* text = std::get_if<ev::Text>(&e)) {
    // The text that follows a collected digit press is dropped, once per press.
    if (std::exchange(s.swallow_text, false)) return false;
    auto pending = std::exchange(s.alt_pending, std::nullopt);
    // With nothing pending the text is ordinary and passes. A text equal to the pending one is the
    // platform repeating the character already sent, so it is dropped.
    if (!pending || text->text == *pending) return !pending;
    if (facts.os != Os::Windows) return true;
    // For a longer code, or a text of several characters, the runtime's character stands and the
    // platform's text is dropped.
    if (!s.alt_pending_short || !one_character(text->text)) return false;
    // The platform typed its own character for a short code: it replaces the runtime's.
    const ev::Key backspace{.key = gui::Key::Backspace, .physical_key = std::nullopt, .pressed = true};
    // A Backspace press and release go out first and remove the runtime's character; the
    // platform's text then follows from the caller.
    out.emplace_back(backspace);
    ev::Key up = backspace;
    up.pressed = false;
    out.emplace_back(up);
    return true;
  }
  if (auto* key = std::get_if<ev::Key>(&e)) {
    if (!key->pressed) {
      if (is_alt_key(key->key)) {
        // The Alt release goes out before the character it produces. The false result keeps
        // alt_codes from adding the moved-from event again.
        out.push_back(std::move(e));
        end_alt_code(s, facts.root, out, ended_any);
        return false;  // already moved
      }
      return true;
    }
    s.swallow_text = false;
    // Any new key press ends the wait for the platform's version of the last character.
    s.alt_pending.reset();
    const auto digit = digit_of(key->key);
    const auto& m = key->modifiers;
    if (digit && m.alt && !m.ctrl && !m.shift && !m.mac_cmd && !m.command) {
      if (claimed(*key)) {
        // A digit claimed as a shortcut passes through and throws away the code collected so far.
        s.alt_digits.clear();
        return true;
      }
      // A held digit counts once, but its repeats are still swallowed below.
      if (!key->repeat && s.alt_digits.size() < ALT_DIGITS_MAX) s.alt_digits.push_back(*digit);
      s.alt_digit_seen = true;
      s.swallow_text = true;
      return false;
    }
    s.alt_digits.clear();
    // A fresh Alt press begins a new entry, so the digit mark of an earlier one is forgotten.
    if (!digit && is_alt_key(key->key) && !key->repeat) s.alt_digit_seen = false;
    return true;
  }
  if (auto* mods = std::get_if<ev::ModifiersChanged>(&e)) {
    if (mods->modifiers.alt) {
      if (s.alt_digits.empty()) s.alt_digit_seen = false;
      return true;
    }
    out.push_back(std::move(e));
    // The modifier change can end the code as well as the Alt key's release. Whichever comes
    // second finds no digits and adds nothing.
    end_alt_code(s, facts.root, out, ended_any);
    return false;
  }
  if (auto* button = std::get_if<ev::PointerButton>(&e)) {
    // The caret may be elsewhere after a press, where a replacing Backspace would delete other
    // text.
    if (button->pressed) s.alt_pending.reset();
    return true;
  }
  if (auto* focus = std::get_if<ev::WindowFocused>(&e); focus != nullptr && !focus->focused) {
    // Leaving the window abandons the code without typing a character.
    s.alt_digits.clear();
    s.swallow_text = false;
  }
  return true;
}

template <class F>
void for_texts(std::vector<gui::Event>& events, F&& f) {
  for (gui::Event& e : events) {
    std::visit(
        [&](auto& ev) {
          using E = std::decay_t<decltype(ev)>;
          if constexpr (std::is_same_v<E, ev::Paste> || std::is_same_v<E, ev::Text> ||
                        std::is_same_v<E, ev::ImeCommit>) {
            (void)f(ev.text);
          } else if constexpr (std::is_same_v<E, ev::ImePreedit>) {
            // When a cut leaves the preedit cursor's end past the text, the cursor is dropped
            // whole instead of pointing outside it.
            if (f(ev.text) && ev.cursor && ev.cursor->second > ev.text.size()) ev.cursor.reset();
          }
        },
        e);
  }
}

}  // namespace

bool cut_text(std::string& text) {
  // Fewer bytes than the limit cannot hold more characters than it.
  if (text.size() <= TEXT_LIMIT) return false;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0U) == 0x80U) continue;
    if (chars == TEXT_LIMIT) {
      // The position is the first byte of the character past the limit, so what remains is whole
      // UTF-8 characters. A text of exactly the limit's characters is left alone.
      text.resize(i);
      return true;
    }
    ++chars;
  }
  return false;
}

void fold_legacy_pinch(std::vector<gui::Event>& events, std::optional<double> time, const PrepareFacts& facts,
                       RawState& state) {
  if (!facts.root.fold_legacy_pinch || facts.os == Os::MacOs) return;
  // A real zoom event in the batch shows that the platform reports pinches itself. Folding wheels
  // as well would zoom twice, so the whole batch is left alone.
  for (const gui::Event& e : events) {
    if (std::holds_alternative<ev::Zoom>(e)) {
      state.pinch_time.reset();
      return;
    }
  }
  for (gui::Event& e : events) {
    auto* wheel = std::get_if<ev::MouseWheel>(&e);
    if (wheel == nullptr) continue;
    const auto& m = wheel->modifiers;
    if (!m.ctrl || m.alt || m.shift) continue;
    gui::Vec2 d = wheel->delta;
    bool fold = false;
    switch (wheel->unit) {
      case gui::MouseWheelUnit::Page: break;
      case gui::MouseWheelUnit::Point: fold = facts.os == Os::Linux; break;
      case gui::MouseWheelUnit::Line:
        // Fractional lines mark a pinch; whole lines fold only shortly after one. With 0.4 lines
        // at 1.0 s and 1 line at 1.2 s both fold, and the second renews the time; 1 line at 1.6 s
        // stays a wheel. The test must see the delta before the line speed is applied.
        fold = !whole(d.x) || !whole(d.y) ||
               (time && state.pinch_time && *time - *state.pinch_time <= PINCH_WINDOW);
        d = {d.x * facts.line_scroll_speed, d.y * facts.line_scroll_speed};
        break;
    }
    if (!fold) continue;
    // The exponential makes steps multiply: two folds with sums a and b zoom as much as one with a
    // + b, and a zero delta gives factor 1.
    e = ev::Zoom{std::exp(facts.scroll_zoom_speed * (d.x + d.y))};
    if (time) state.pinch_time = time;
  }
}

void scale_wheels(std::vector<gui::Event>& events, const frame::RootInput& root) {
  for (gui::Event& e : events) {
    auto* wheel = std::get_if<ev::MouseWheel>(&e);
    if (wheel == nullptr || wheel->unit == gui::MouseWheelUnit::Page) continue;
    const auto& m = wheel->modifiers;
    // Wheels with Control or Command held keep their delta, as do page wheels above.
    if (m.ctrl || m.mac_cmd || m.command) continue;
    const float scale = wheel->unit == gui::MouseWheelUnit::Line ? root.wheel_line_scale : root.wheel_point_scale;
    // A zero, negative, infinite or NaN scale leaves the wheel unchanged.
    if (!std::isfinite(scale) || scale <= 0.0F) continue;
    wheel->delta = {wheel->delta.x * scale, wheel->delta.y * scale};
  }
}

void alt_codes(std::vector<gui::Event>& events, const PrepareFacts& facts, ClaimTest claimed, RawState& state) {
  // Only Windows has Alt-code entry; elsewhere Alt+digit stays a shortcut.
  if (facts.os != Os::Windows) {
    state.alt_code_ended = false;
    return;
  }
  std::vector<gui::Event> out;
  out.reserve(events.size() + 1);
  bool ended_any = false;
  // Events are rebuilt into a new list, because one event may vanish or bring others with it.
  // alt_code_event adds the extra ones itself, and its result decides whether the event follows
  // them.
  for (gui::Event& e : events) {
    if (alt_code_event(e, facts, claimed, state, out, ended_any)) out.push_back(std::move(e));
  }
  events = std::move(out);
  // Overwritten at each run, so a mark that nobody took lasts no longer than the next batch.
  state.alt_code_ended = ended_any;
}

void cut_texts(std::vector<gui::Event>& events) {
  for_texts(events, [](std::string& text) { return cut_text(text); });
}

void control_click(std::vector<gui::Event>& events, Os os, RawState& state) {
  if (os != Os::MacOs) return;
  for (gui::Event& e : events) {
    auto* b = std::get_if<ev::PointerButton>(&e);
    if (b == nullptr || b->button != gui::PointerButton::Primary) continue;
    if (!b->pressed) {
      // The release follows what its press decided, not the modifiers of the moment. If Control is
      // let go before the button, press and release still both come out as secondary.
      if (state.ctrl_click) b->button = gui::PointerButton::Secondary;
      state.ctrl_click = false;
    } else if (b->modifiers.ctrl && !b->modifiers.alt && !b->modifiers.command) {
      b->button = gui::PointerButton::Secondary;
      state.ctrl_click = true;
    } else {
      state.ctrl_click = false;
    }
  }
}

void prepare(std::vector<gui::Event>& events, std::optional<double> time, const PrepareFacts& facts,
             ClaimTest claimed, RawState& state) {
  // Folding comes before scaling because it tests the wheel's raw delta for whole lines. Cutting
  // comes after the Alt codes, so it also covers the texts they add.
  fold_legacy_pinch(events, time, facts, state);
  scale_wheels(events, facts.root);
  alt_codes(events, facts, claimed, state);
  cut_texts(events);
  control_click(events, facts.os, state);
}

void prepare(const gui::Context& ctx, gui::ViewportId viewport, gui::RawInput& input, const PrepareFacts& facts,
             ClaimTest claimed) {
  // The caller's facts stay untouched: the two speeds from the toolkit's options replace those in
  // a copy.
  PrepareFacts with_options = facts;
  const auto speeds = ctx.read([](const gui::ContextState& s) {
    return std::pair{s.options.input.line_scroll_speed, s.options.input.scroll_zoom_speed};
  });
  with_options.line_scroll_speed = speeds.first;
  with_options.scroll_zoom_speed = speeds.second;
  frame::PerViewport<RawState>::visit(ctx, viewport, [&](RawState& state) noexcept {
    prepare(input.events, input.time, with_options, claimed, state);
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::input
