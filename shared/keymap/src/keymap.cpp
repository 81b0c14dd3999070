#include "tovrin_keymap/keymap.hpp"

#include <algorithm>
#include <array>

#include <tovrin_log/log.hpp>

namespace tovrin_keymap::keymap {

namespace {

using Variant = CommandKind::Variant;

std::vector<Chord> parse_all(std::span<const std::string_view> texts) {
  std::vector<Chord> out;
  for (const auto text : texts) {
    auto chord = Chord::parse(text);
    if (!chord) tovrin_log::fatal("tovrin_keymap::keymap", fmt::format("built-in chord `{}` does not parse", text));
    out.push_back(*chord);
  }
  return out;
}

const std::vector<Chord>& mac_editing() {
  static constexpr std::array<std::string_view, 32> TEXTS = {
      "Cmd+Z",     "Cmd+Shift+Z",   "Cmd+A",          "Cmd+C",           "Cmd+X",          "Cmd+V",
      "Alt+Left",  "Alt+Right",     "Alt+Shift+Left", "Alt+Shift+Right", "Alt+Backspace",  "Alt+Delete",
      "Cmd+Left",  "Cmd+Right",     "Cmd+Shift+Left", "Cmd+Shift+Right", "Cmd+Backspace",  "Cmd+Delete",
      "Cmd+Up",    "Cmd+Down",      "Cmd+Shift+Up",   "Cmd+Shift+Down",  "Ctrl+A",         "Ctrl+E",
      "Ctrl+B",    "Ctrl+F",        "Ctrl+P",         "Ctrl+N",          "Ctrl+H",         "Ctrl+K",
      "Ctrl+U",    "Ctrl+W"};
  static const std::vector<Chord> chords = parse_all(TEXTS);
  return chords;
}

const std::vector<Chord>& other_editing() {
  static constexpr std::array<std::string_view, 22> TEXTS = {
      "Cmd+Z",          "Cmd+Y",           "Cmd+Shift+Z",    "Cmd+A",           "Cmd+C",
      "Cmd+X",          "Cmd+V",           "Cmd+Insert",     "Cmd+Left",        "Cmd+Right",
      "Cmd+Shift+Left", "Cmd+Shift+Right", "Cmd+Backspace",  "Cmd+Delete",      "Cmd+Home",
      "Cmd+End",        "Cmd+Shift+Home",  "Cmd+Shift+End",  "Cmd+Up",          "Cmd+Down",
      "Cmd+Shift+Up",   "Cmd+Shift+Down"};
  static const std::vector<Chord> chords = parse_all(TEXTS);
  return chords;
}

// A hold may only be a letter, a digit or a punctuation key other than the backtick, with Shift at most.
bool hold_allowed(const Chord& chord) {
  if (chord.mods.cmd || chord.mods.ctrl || chord.mods.alt) return false;
  if (chord.key == Key::Backtick) return false;
  return chord::is_letter(chord.key) || chord::is_digit(chord.key) || chord::is_punctuation(chord.key);
}

bool contains(const std::vector<Bound>& list, const Bound& b) { return std::find(list.begin(), list.end(), b) != list.end(); }

}  // namespace

Chord fold(Chord chord, Platform platform) {
  if (platform != Platform::MacOs && chord.mods.ctrl) {
    chord.mods.ctrl = false;
    chord.mods.cmd = true;
  }
  return chord;
}

bool is_text_editing(const Chord& chord, Platform platform) {
  if (platform == Platform::MacOs) {
    const auto& list = mac_editing();
    return std::find(list.begin(), list.end(), chord) != list.end();
  }
  const auto folded = fold(chord, platform);
  const auto& list = other_editing();
  return std::any_of(list.begin(), list.end(), [&](const Chord& c) { return fold(c, platform) == folded; });
}

std::uint32_t IndexKey::packed() const {
  return static_cast<std::uint32_t>(mods.cmd) | static_cast<std::uint32_t>(mods.ctrl) << 1 |
         static_cast<std::uint32_t>(mods.alt) << 2 | static_cast<std::uint32_t>(mods.shift) << 3 |
         static_cast<std::uint32_t>(key) << 4 | static_cast<std::uint32_t>(kind) << 12;
}

Keymap::Keymap(std::vector<CommandDef> definitions, Scopes scopes, Platform platform)
    : scopes_(std::move(scopes)), platform_(platform) {
  for (auto& def : definitions) {
    auto key = def.reference.key_text();
    if (commands_.size() >= COMMAND_LIMIT || key.size() > KEY_TEXT_LIMIT || by_key_.contains(key)) continue;
    std::vector<Bound> pairs;
    for (const auto& b : def.defaults) {
      Bound bound{b.trigger, b.scope.value_or(def.scope)};
      if (contains(pairs, bound)) continue;
      if (pairs.size() >= BINDING_LIMIT) break;
      pairs.push_back(std::move(bound));
    }
    known_.insert(def.scope.name());
    for (const auto& p : pairs) known_.insert(p.scope.name());
    by_key_.emplace(key, commands_.size());
    keys_.push_back(std::move(key));
    current_.push_back(pairs);
    defaults_.push_back(std::move(pairs));
    applied_.emplace_back();
    shown_.emplace_back();
    commands_.push_back(std::move(def));
  }
  rebuild_index();
}

Keymap Keymap::with_reserved(std::vector<Chord> reserved) && {
  reserved_ = std::move(reserved);
  for (auto& pairs : defaults_) {
    std::erase_if(pairs, [&](const Bound& b) { return is_reserved(b.trigger.chord); });
  }
  reload();
  return std::move(*this);
}

bool Keymap::is_reserved(const Chord& chord) const {
  const auto folded = fold(chord, platform_);
  return std::any_of(reserved_.begin(), reserved_.end(), [&](const Chord& r) { return fold(r, platform_) == folded; });
}

void Keymap::set_holds(bool on) {
  if (holds_ == on) return;
  holds_ = on;
  rebuild_index();
}

std::optional<std::size_t> Keymap::find(const CommandRef& reference) const {
  const auto it = by_key_.find(reference.key_text());
  if (it == by_key_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::size_t> Keymap::resolve_key(std::string_view key_text) const {
  if (const auto it = by_key_.find(key_text); it != by_key_.end()) return it->second;
  const auto parsed = CommandRef::parse_key(key_text);
  if (!parsed) return std::nullopt;
  if (const auto it = by_key_.find(parsed->key_text()); it != by_key_.end()) return it->second;
  return std::nullopt;
}

bool Keymap::knows_scope(std::string_view name) const {
  return name == scope::APPLICATION || scopes_.knows(name) || known_.contains(name);
}

template <class Report>
std::vector<Bound> Keymap::take_entry(std::size_t command, const std::vector<std::string>& texts,
                                      Report&& report) const {
  const auto& own = commands_[command].scope;
  std::vector<Bound> taken;
  for (const auto& text : texts) {
    auto parsed = Binding::parse(text);
    if (!parsed) {
      report(Problem::Kind::BadBinding, text, std::optional<BindingError>(std::move(parsed.error())));
      continue;
    }
    const auto& trigger = parsed->trigger;
    if (trigger.kind == TriggerKind::Hold && !hold_allowed(trigger.chord)) {
      report(Problem::Kind::HoldNotAllowed, text, std::nullopt);
      continue;
    }
    if (is_reserved(trigger.chord)) {
      report(Problem::Kind::Reserved, text, std::nullopt);
      continue;
    }
    if (parsed->scope && *parsed->scope != own && !knows_scope(parsed->scope->name())) {
      report(Problem::Kind::UnknownScope, text, std::nullopt);
      continue;
    }
    Bound bound{trigger, parsed->scope.value_or(own)};
    // A repeat loses nothing, so it is dropped quietly.
    if (contains(taken, bound)) continue;
    if (taken.size() >= BINDING_LIMIT) {
      report(Problem::Kind::OverLimit, text, std::nullopt);
      continue;
    }
    taken.push_back(std::move(bound));
  }
  return taken;
}

void Keymap::reload() {
  std::fill(applied_.begin(), applied_.end(), std::nullopt);
  current_ = defaults_;
  loose_keys_ = false;

  std::vector<const std::pair<const std::string, std::vector<std::string>>*> entries;
  entries.reserve(overrides_.map.size());
  for (const auto& entry : overrides_.map) entries.push_back(&entry);
  // Exact key texts first, so an exact key beats a match through the canonical form.
  std::stable_partition(entries.begin(), entries.end(), [&](const auto* e) { return by_key_.contains(e->first); });

  std::vector<bool> reached(commands_.size(), false);
  for (const auto* entry : entries) {
    const auto position = resolve_key(entry->first);
    if (!position) continue;
    if (!by_key_.contains(entry->first)) loose_keys_ = true;
    if (reached[*position]) continue;
    reached[*position] = true;
    auto taken = take_entry(*position, entry->second, [](auto&&...) {});
    // An entry whose every text was refused leaves the defaults; an empty entry unbinds.
    if (entry->second.empty() || !taken.empty()) current_[*position] = std::move(taken);
    applied_[*position] = entry->first;
  }
  rebuild_index();
}

IndexKey Keymap::index_key(const Trigger& trigger) const {
  const auto folded = fold(trigger.chord, platform_);
  return IndexKey{folded.mods, folded.key, trigger.kind};
}

void Keymap::rebuild_index() {
  by_trigger_.clear();
  for (std::size_t c = 0; c < current_.size(); ++c) {
    for (std::size_t b = 0; b < current_[c].size(); ++b) {
      const auto& trigger = current_[c][b].trigger;
      if (trigger.kind == TriggerKind::Hold && !holds_) continue;
      by_trigger_[index_key(trigger).packed()].emplace_back(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(b));
    }
  }

  // A chord that another command takes in that very scope is never shown.
  const auto passes = [&](std::size_t c, const Bound& bound) {
    const std::string& name = bound.scope.name();
    Site site;
    if (name == scope::APPLICATION) {
    } else if (scopes_.is_context(name)) {
      site.active = std::span<const std::string>(&name, 1);
    } else {
      site.panel = name;
    }
    auto key = index_key(bound.trigger);
    key.kind = TriggerKind::Press;
    const auto result = winners(key, site, {}, Filter::all());
    return std::find(result.items.begin(), result.items.end(), c) != result.items.end();
  };
  for (std::size_t c = 0; c < current_.size(); ++c) {
    shown_[c].reset();
    const auto& own = commands_[c].scope;
    for (const bool in_own : {true, false}) {
      for (const auto& bound : current_[c]) {
        if (bound.trigger.kind != TriggerKind::Press || (bound.scope == own) != in_own) continue;
        if (passes(c, bound)) {
          shown_[c] = bound.trigger.chord;
          break;
        }
      }
      if (shown_[c]) break;
    }
  }
  ++generation_;
}

Binding Keymap::to_binding(std::size_t command, const Bound& bound) const {
  Binding b{std::nullopt, bound.trigger};
  if (bound.scope != commands_[command].scope) b.scope = bound.scope;
  return b;
}

std::vector<Binding> Keymap::bindings(const CommandRef& reference) const {
  std::vector<Binding> out;
  const auto position = find(reference);
  if (!position) return out;
  for (const auto& bound : current_[*position]) {
    if (bound.trigger.kind == TriggerKind::Hold && !holds_) continue;
    out.push_back(to_binding(*position, bound));
  }
  return out;
}

bool Keymap::may_share(std::size_t a, std::size_t b) const {
  const auto& ka = commands_[a].kind;
  const auto& kb = commands_[b].kind;
  if (ka.variant != Variant::Grouped || kb.variant != Variant::Grouped) return false;
  return any_group_shares_ || ka.group == kb.group;
}

Lookup<std::size_t> Keymap::winners(const IndexKey& key, const Site& site, std::span<const std::string> further,
                                    Filter filter) const {
  bool gate_open = true;
  if (site.typing) {
    const Chord chord{key.mods, key.key};
    if (is_text_editing(chord, platform_)) {
      gate_open = false;
    } else if (typing_policy_ == typing::TypingPolicy::AnyModifier) {
      gate_open = key.mods.cmd || key.mods.ctrl || key.mods.alt || chord::is_function(key.key);
    } else if (typing_policy_ == typing::TypingPolicy::CommandOrFunction) {
      gate_open = key.mods.cmd || key.mods.ctrl || chord::is_function(key.key);
    } else {
      gate_open = false;
    }
  }

  Lookup<std::size_t> out;
  const auto it = by_trigger_.find(key.packed());
  if (it == by_trigger_.end()) return out;

  struct Candidate {
    std::size_t command;
    Rank rank;
  };
  std::vector<Candidate> candidates;
  Rank best = 255;
  for (const auto& [c, b] : it->second) {
    if (c >= current_.size() || b >= current_[c].size()) continue;
    const auto rank = scopes_.rank_nested(current_[c][b].scope.name(), site, further);
    if (!rank || (!gate_open && *rank != 0)) continue;
    if (!filter(commands_[c].reference, *rank)) continue;
    if (!candidates.empty() && candidates.back().command == c) {
      candidates.back().rank = std::min(candidates.back().rank, *rank);
    } else {
      candidates.push_back({c, *rank});
    }
    best = std::min(best, *rank);
  }
  if (candidates.empty()) return out;

  for (const auto& cand : candidates) {
    if (cand.rank == best) out.items.push_back(cand.command);
  }
  if (out.items.size() == 1) {
    out.kind = LookupKind::One;
    return out;
  }
  const auto& first = commands_[out.items.front()].kind;
  const bool share = std::all_of(out.items.begin(), out.items.end(), [&](std::size_t c) {
    const auto& kind = commands_[c].kind;
    return kind.variant == Variant::Grouped && (any_group_shares_ || kind.group == first.group);
  });
  if (share) {
    out.kind = LookupKind::Many;
  } else {
    out.kind = LookupKind::One;
    out.items.resize(1);
  }
  return out;
}

Lookup<CommandRef> Keymap::lookup_where(const Chord& chord, TriggerKind kind, const Site& site,
                                        std::span<const std::string> further, Filter filter) const {
  const auto found = winners(index_key(Trigger{kind, chord}), site, further, filter);
  Lookup<CommandRef> out{found.kind, {}};
  out.items.reserve(found.items.size());
  for (const auto c : found.items) out.items.push_back(commands_[c].reference);
  return out;
}

std::optional<CommandRef> Keymap::hold_of(const Chord& chord, const Site& site) const {
  const auto found = winners(index_key(Trigger{TriggerKind::Hold, chord}), site, {}, Filter::all());
  if (found.items.empty()) return std::nullopt;
  return commands_[found.items.front()].reference;
}

std::vector<Conflict> Keymap::conflicts_with(const CommandRef& reference) const {
  std::vector<Conflict> out;
  const auto position = find(reference);
  if (!position) return out;
  const auto me = *position;
  for (const auto& ours : current_[me]) {
    if (ours.trigger.kind == TriggerKind::Hold && !holds_) continue;
    const auto key = index_key(ours.trigger);
    const auto it = by_trigger_.find(key.packed());
    if (it == by_trigger_.end()) continue;
    for (const auto& [c, b] : it->second) {
      if (c == me || c >= current_.size() || b >= current_[c].size()) continue;
      if (may_share(me, c)) continue;
      const auto& theirs = current_[c][b];
      const std::string& o = ours.scope.name();
      const std::string& t = theirs.scope.name();
      bool shadowing = false;
      if (o == t) {
        shadowing = false;
      } else if (o == scope::APPLICATION) {
        shadowing = true;
      } else if (scopes_.is_context(o)) {
        shadowing = !scopes_.is_context(t);
      } else if (t == scope::APPLICATION || scopes_.is_context(t)) {
        shadowing = true;
      } else if (scopes_.shares(o, t)) {
        shadowing = false;
      } else if (scopes_.fallback) {
        shadowing = true;
      } else {
        continue;
      }
      out.push_back(Conflict{
          key, shadowing, contains(defaults_[me], ours) && contains(defaults_[c], theirs),
          BoundCommand{commands_[me].reference, to_binding(me, ours)},
          BoundCommand{commands_[c].reference, to_binding(c, theirs)},
      });
    }
  }
  return out;
}

std::vector<Problem> Keymap::problems() const {
  std::vector<Problem> out = overrides_.problems;
  for (const auto& [key, texts] : overrides_.map) {
    const auto position = resolve_key(key);
    if (!position) {
      out.push_back(Problem{Problem::Kind::UnknownCommand, key, {}, std::nullopt});
      continue;
    }
    if (applied_[*position] != key) {
      out.push_back(Problem{Problem::Kind::Superseded, key, {}, std::nullopt});
      continue;
    }
    take_entry(*position, texts, [&](Problem::Kind kind, const std::string& text, std::optional<BindingError> error) {
      out.push_back(Problem{kind, key, text, std::move(error)});
    });
  }
  return out;
}

}  // namespace tovrin_keymap::keymap
