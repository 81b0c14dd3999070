/*
 * Gives labels their access letters, A to Z or 0 to 9, with no letter handed out twice in one
 * call. assign_with goes over the labels three times: it takes a letter marked with & or else the
 * preferred one, clears repeats, then searches the text of labels still without a letter. All
 * requests are settled before the search, so a requested letter beats a searched one even when its
 * label comes later.
 */
#include "tovrin_keymap/mnemonic.hpp"

#include <array>

#include "text.hpp"

namespace tovrin_keymap::mnemonic {

namespace {

std::vector<char32_t> chars_of(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto d = text::decode(s, i);
    out.push_back(d.ch);
    i += d.size;
  }
  return out;
}

// A to Z map to 0 to 25 and digits to 26 to 35, so '7' gives 33. Pass only letters that
// access_letter returned, since others would index past the table of 36.
std::size_t slot(char letter) {
  return letter >= 'A' && letter <= 'Z' ? static_cast<std::size_t>(letter - 'A') : static_cast<std::size_t>(26 + letter - '0');
}

}  // namespace

// With dotted_i, as in Turkish, the capital of i is not I, so i gives nothing and the dotless ı
// gives I.
std::optional<char> access_letter(char32_t ch, bool dotted_i) {
  if (ch == U'i') return dotted_i ? std::nullopt : std::optional<char>('I');
  if (ch == U'\u0131') return dotted_i ? std::optional<char>('I') : std::nullopt;
  if (ch >= U'a' && ch <= U'z') return static_cast<char>(ch - 32);
  if ((ch >= U'A' && ch <= U'Z') || (ch >= U'0' && ch <= U'9')) return static_cast<char>(ch);
  return std::nullopt;
}

Marked marked_at(std::string_view label, bool dotted_i) {
  Marked out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < label.size();) {
    auto d = text::decode(label, i);
    i += d.size;
    if (d.ch == U'&') {
      // A & at the very end is dropped. Otherwise the next character is shown as it is, so "Save
      // && &Quit" displays "Save & Quit" with Q at position 7.
      if (i >= label.size()) break;
      d = text::decode(label, i);
      i += d.size;
      if (!out.letter) {
        if (const auto letter = access_letter(d.ch, dotted_i)) {
          out.letter = letter;
          out.position = count;
        }
      }
    }
    tovrin_i18n::utf8::append(out.display, d.ch);
    ++count;
  }
  return out;
}

std::vector<Mnemonic> assign_with(std::span<const std::string> labels, std::span<const std::optional<char32_t>> preferred,
                                  bool dotted_i) {
  using P = Mnemonic::Placement;
  std::vector<Mnemonic> out(labels.size());
  std::vector<std::vector<char32_t>> displays(labels.size());

  for (std::size_t n = 0; n < labels.size(); ++n) {
    auto marked = marked_at(labels[n], dotted_i);
    displays[n] = chars_of(marked.display);
    if (marked.letter) {
      out[n] = {*marked.letter, P::At, marked.position};
      continue;
    }
    const auto want = n < preferred.size() && preferred[n] ? access_letter(*preferred[n], dotted_i) : std::nullopt;
    if (!want) continue;
    // Apart stands unless the loop below finds the letter in the label.
    out[n] = {*want, P::Apart, 0};
    for (std::size_t k = 0; k < displays[n].size(); ++k) {
      if (access_letter(displays[n][k], dotted_i) == want) {
        out[n] = {*want, P::At, k};
        break;
      }
    }
  }

  // Earlier items win collisions.
  std::array<bool, 36> used{};
  for (auto& m : out) {
    if (m.placement == P::Unassigned) continue;
    if (used[slot(m.letter)]) {
      m = Mnemonic{};
    } else {
      used[slot(m.letter)] = true;
    }
  }

  for (std::size_t n = 0; n < out.size(); ++n) {
    if (out[n].placement != P::Unassigned) continue;
    const auto& chars = displays[n];
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < chars.size(); ++k) {
      if (text::is_alphanumeric(chars[k]) && (k == 0 || !text::is_alphanumeric(chars[k - 1]))) order.push_back(k);
    }
    // Word starts are tried first, then every character. Trying a word start again is harmless, as
    // a letter refused once is refused again.
    for (std::size_t k = 0; k < chars.size(); ++k) order.push_back(k);
    for (const auto k : order) {
      const auto letter = access_letter(chars[k], dotted_i);
      if (!letter || used[slot(*letter)]) continue;
      used[slot(*letter)] = true;
      out[n] = {*letter, P::At, k};
      break;
    }
  }
  return out;
}

}  // namespace tovrin_keymap::mnemonic
