#include "tovrin_keymap/matcher.hpp"

#include <algorithm>

namespace tovrin_keymap::matcher {

namespace {

using chord::Key;
using keymap::LookupKind;

void add(std::vector<Chord>& list, const Chord& chord) {
  if (std::find(list.begin(), list.end(), chord) == list.end()) list.push_back(chord);
}

// Whether a focused text entry keeps this Alt chord for itself.
bool typing_keeps(const Keymap& keymap, const Chord& chord) {
  if (keymap::is_text_editing(keymap::fold(chord, keymap.platform()), keymap.platform())) return true;
  const auto policy = keymap.typing_policy();
  if (policy == keymap::typing::TypingPolicy::AnyModifier) return false;
  if (policy == keymap::typing::TypingPolicy::CommandOrFunction) {
    return !(chord.mods.cmd || chord.mods.ctrl || chord::is_function(chord.key));
  }
  return true;
}

}  // namespace

std::optional<Chords> Chords::of(const Layout& layout, bool exact_delete, const KeyPress& press) {
  auto list = layout.candidates(press);
  if (list.empty()) return std::nullopt;
  Chords out{{}, list.front()};
  if (chord::is_punctuation(out.first.key) && press.mods.shift && !out.first.mods.shift) {
    Chord shifted{press.mods, out.first.key};
    std::erase(list, shifted);
    list.insert(list.begin(), shifted);
  }
  if (!exact_delete) {
    const auto n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (list[i].key == Key::Backspace) add(list, Chord{list[i].mods, Key::Delete});
      if (list[i].key == Key::Delete) add(list, Chord{list[i].mods, Key::Backspace});
    }
  }
  out.list = std::move(list);
  return out;
}

std::optional<Hit> Chords::find(const Keymap& keymap, const Site& site, std::span<const std::string> further,
                                Filter filter, TriggerKind kind) const {
  for (const auto& candidate : list) {
    auto found = keymap.lookup_where(candidate, kind, site, further, filter);
    if (found.kind == LookupKind::None) continue;
    Hit hit{found.items.front(), {}, candidate, kind, candidate == first, false};
    if (found.kind == LookupKind::Many) hit.also = std::move(found.items);
    return hit;
  }
  return std::nullopt;
}

std::optional<Hit> Chords::single(const Keymap& keymap, const Site& site, std::span<const std::string> further,
                                  Filter filter) const {
  if (auto hit = find(keymap, site, further, filter, TriggerKind::Press)) return hit;
  Site plain = site;
  plain.typing = false;
  for (const auto& candidate : list) {
    if (!candidate.mods.alt) continue;
    if (site.typing && typing_keeps(keymap, candidate)) continue;
    Chord without = candidate;
    without.mods.alt = false;
    const auto found = keymap.lookup_where(without, TriggerKind::Press, plain, further, filter);
    if (found.kind != LookupKind::One) continue;
    const auto position = keymap.find(found.items.front());
    if (!position || !keymap.commands()[*position].with_alt) continue;
    return Hit{found.items.front(), {}, candidate, TriggerKind::Press, candidate == first, true};
  }
  return std::nullopt;
}

std::optional<Hit> Matcher::press_where(const Layout& layout, const Keymap& keymap, const PressInput& input,
                                        Filter filter) {
  const auto chords = Chords::of(layout, keymap.exact_delete(), input.press);
  if (!chords) return std::nullopt;
  if (input.repeat) return chords->single(keymap, input.site, input.further, filter);

  std::optional<Hit> twice;
  if (last_ && last_->chord == chords->first && !last_->completed_double && last_->panel == input.site.panel &&
      last_->time <= input.time && input.time - last_->time < DOUBLE_PRESS_SECONDS) {
    twice = chords->find(keymap, input.site, input.further, filter, TriggerKind::Double);
  }
  last_ = Last{input.site.panel ? std::optional<std::string>(*input.site.panel) : std::nullopt, input.time,
               chords->first, twice.has_value()};
  if (twice) return twice;
  return chords->single(keymap, input.site, input.further, filter);
}

std::optional<Hit> Matcher::hold(const Layout& layout, const Keymap& keymap, const KeyPress& press, const Site& site) {
  const auto chords = Chords::of(layout, keymap.exact_delete(), press);
  if (!chords) return std::nullopt;
  for (const auto& candidate : chords->list) {
    if (auto reference = keymap.hold_of(candidate, site)) {
      return Hit{std::move(*reference), {}, candidate, TriggerKind::Hold, candidate == chords->first, false};
    }
  }
  return std::nullopt;
}

}  // namespace tovrin_keymap::matcher
