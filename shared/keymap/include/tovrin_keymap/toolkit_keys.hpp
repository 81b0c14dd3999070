#pragma once
// Key-map keys and the GUI toolkit's keys, by one fixed table read both ways. The ISO key beside
// left Shift has no toolkit key; the toolkit's Copy, Cut, Paste and Alt keys have no key-map key.

#include <gui/keys.hpp>

#include <array>
#include <optional>
#include <utility>

#include "tovrin_keymap/chord.hpp"

namespace tovrin_keymap::chord {

namespace toolkit_keys_detail {

using G = gui::Key;
using K = Key;

inline constexpr std::array<std::pair<K, G>, 105> TABLE{{
    {K::A, G::A}, {K::B, G::B}, {K::C, G::C}, {K::D, G::D}, {K::E, G::E}, {K::F, G::F}, {K::G, G::G},
    {K::H, G::H}, {K::I, G::I}, {K::J, G::J}, {K::K, G::K}, {K::L, G::L}, {K::M, G::M}, {K::N, G::N},
    {K::O, G::O}, {K::P, G::P}, {K::Q, G::Q}, {K::R, G::R}, {K::S, G::S}, {K::T, G::T}, {K::U, G::U},
    {K::V, G::V}, {K::W, G::W}, {K::X, G::X}, {K::Y, G::Y}, {K::Z, G::Z},
    {K::Num0, G::Num0}, {K::Num1, G::Num1}, {K::Num2, G::Num2}, {K::Num3, G::Num3}, {K::Num4, G::Num4},
    {K::Num5, G::Num5}, {K::Num6, G::Num6}, {K::Num7, G::Num7}, {K::Num8, G::Num8}, {K::Num9, G::Num9},
    {K::F1, G::F1}, {K::F2, G::F2}, {K::F3, G::F3}, {K::F4, G::F4}, {K::F5, G::F5}, {K::F6, G::F6},
    {K::F7, G::F7}, {K::F8, G::F8}, {K::F9, G::F9}, {K::F10, G::F10}, {K::F11, G::F11}, {K::F12, G::F12},
    {K::F13, G::F13}, {K::F14, G::F14}, {K::F15, G::F15}, {K::F16, G::F16}, {K::F17, G::F17},
    {K::F18, G::F18}, {K::F19, G::F19}, {K::F20, G::F20}, {K::F21, G::F21}, {K::F22, G::F22},
    {K::F23, G::F23}, {K::F24, G::F24}, {K::F25, G::F25}, {K::F26, G::F26}, {K::F27, G::F27},
    {K::F28, G::F28}, {K::F29, G::F29}, {K::F30, G::F30}, {K::F31, G::F31}, {K::F32, G::F32},
    {K::F33, G::F33}, {K::F34, G::F34}, {K::F35, G::F35},
    {K::Escape, G::Escape}, {K::Tab, G::Tab}, {K::Backspace, G::Backspace}, {K::Enter, G::Enter},
    {K::Space, G::Space}, {K::Insert, G::Insert}, {K::Delete, G::Delete}, {K::Home, G::Home},
    {K::End, G::End}, {K::PageUp, G::PageUp}, {K::PageDown, G::PageDown}, {K::Menu, G::Menu},
    {K::Up, G::ArrowUp}, {K::Down, G::ArrowDown}, {K::Left, G::ArrowLeft}, {K::Right, G::ArrowRight},
    {K::Minus, G::Minus}, {K::Equals, G::Equals}, {K::Plus, G::Plus}, {K::OpenBracket, G::OpenBracket},
    {K::CloseBracket, G::CloseBracket}, {K::Backslash, G::Backslash}, {K::Semicolon, G::Semicolon},
    {K::Quote, G::Quote}, {K::Backtick, G::Backtick}, {K::Comma, G::Comma}, {K::Period, G::Period},
    {K::Slash, G::Slash}, {K::Colon, G::Colon}, {K::Pipe, G::Pipe}, {K::Questionmark, G::Questionmark},
    {K::Exclamationmark, G::Exclamationmark}, {K::OpenCurlyBracket, G::OpenCurlyBracket},
    {K::CloseCurlyBracket, G::CloseCurlyBracket},
}};

// Both directions indexed by key number, built from the one table.
struct Maps {
  std::array<std::optional<G>, KEY_COUNT> to{};
  std::array<std::optional<K>, gui::KEY_COUNT> from{};
};

consteval Maps make_maps() {
  Maps m;
  for (const auto& [k, g] : TABLE) {
    // A key listed twice would make the two directions disagree; it stops the build.
    if (m.to[static_cast<std::size_t>(k)] || m.from[static_cast<std::size_t>(g)]) throw "key listed twice";
    m.to[static_cast<std::size_t>(k)] = g;
    m.from[static_cast<std::size_t>(g)] = k;
  }
  return m;
}

inline constexpr Maps MAPS = make_maps();

}  // namespace toolkit_keys_detail

// The toolkit's key for a key-map key; none for IntlBackslash.
constexpr std::optional<gui::Key> to_toolkit(Key key) {
  const auto at = static_cast<std::size_t>(key);
  return at < KEY_COUNT ? toolkit_keys_detail::MAPS.to[at] : std::nullopt;
}

// The key-map key of a toolkit key; none for the clipboard keys and the Alt keys.
constexpr std::optional<Key> from_toolkit(gui::Key key) {
  const auto at = static_cast<std::size_t>(key);
  return at < gui::KEY_COUNT ? toolkit_keys_detail::MAPS.from[at] : std::nullopt;
}

}  // namespace tovrin_keymap::chord
