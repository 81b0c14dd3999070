#pragma once
// The key map: every command definition with the bindings in force for it (defaults without the
// platform's reserved chords, replaced per command by the user's overrides), an index from
// trigger to bindings, the chord each command shows, and the lookups made against it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovrin_keymap/chord.hpp"
#include "tovrin_keymap/command.hpp"
#include "tovrin_keymap/keymap/binding.hpp"
#include "tovrin_keymap/keymap/command.hpp"
#include "tovrin_keymap/keymap/typing.hpp"
#include "tovrin_keymap/scope.hpp"

namespace tovrin_keymap::keymap {

using binding::Binding;
using binding::BindingError;
using chord::Chord;
using chord::Key;
using chord::Mods;
using chord::Trigger;
using chord::TriggerKind;
using command::CommandDef;
using command::CommandKind;
using scope::Rank;
using scope::Scope;
using scope::Scopes;
using scope::Site;
using tovrin_keymap::command::CommandRef;

enum class Platform : std::uint8_t { MacOs = 0, Windows = 1, Linux = 2, Other = 3 };

// Off macOS `ctrl` counts as `cmd` wherever chords are compared.
Chord fold(Chord chord, Platform platform);
// The chords a focused text entry keeps for itself on that platform (the chord folded off macOS).
bool is_text_editing(const Chord& chord, Platform platform);

// A trigger as the index keys it: the folded chord and the trigger kind.
struct IndexKey {
  Mods mods;
  Key key = Key::A;
  TriggerKind kind = TriggerKind::Press;

  bool operator==(const IndexKey&) const = default;
  std::uint32_t packed() const;
};

// A binding with its scope filled in.
struct Bound {
  Trigger trigger;
  Scope scope = Scope::application();
  bool operator==(const Bound&) const = default;
};

struct Problem {
  enum class Kind : std::uint8_t {
    BadBinding,      // a binding text does not parse (`error`)
    UnknownCommand,  // no command answers to the entry's key text
    Reserved,        // the chord is one the platform keeps
    UnknownScope,    // the scope is neither the command's nor known
    Superseded,      // another entry for the same command was applied instead
    HoldNotAllowed,  // only letters, digits and punctuation other than the backtick, with Shift at most, can be held
    OverLimit,       // the entry already gave the command its 16 bindings
  };
  Kind kind = Kind::UnknownCommand;
  std::string key;   // the override's key text as written
  std::string text;  // the binding text, where one is concerned
  std::optional<BindingError> error;

  bool operator==(const Problem&) const = default;
};

// The user's bindings, prepared by the owner.
struct Overrides {
  std::vector<Problem> problems;  // recorded when they were read; reported first
  std::map<std::string, std::vector<std::string>> map;  // command key text to binding texts
};

enum class LookupKind : std::uint8_t { None, One, Many };

template <class T>
struct Lookup {
  LookupKind kind = LookupKind::None;
  std::vector<T> items;  // one for One, all in command order for Many

  bool operator==(const Lookup&) const = default;
};

struct BoundCommand {
  CommandRef reference;
  Binding binding;  // scope absent when it is the command's own
  bool operator==(const BoundCommand&) const = default;
};

struct Conflict {
  IndexKey trigger;
  bool shadowing = false;  // different nearness: one binding only shadows the other
  bool both_default = false;
  BoundCommand ours;
  BoundCommand theirs;
};

// A caller's predicate on (reference, rank) that a binding must pass to take part in a lookup.
// Borrows the callable: keep it alive for the call.
class Filter {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Filter>)
  Filter(const F& f)  // implicit, so lambdas pass straight in
      : object_(&f), call_([](const void* o, const CommandRef& r, Rank rank) {
          return static_cast<bool>((*static_cast<const F*>(o))(r, rank));
        }) {}

  static Filter all() { return Filter(); }
  bool operator()(const CommandRef& r, Rank rank) const { return call_ == nullptr || call_(object_, r, rank); }

 private:
  Filter() = default;
  const void* object_ = nullptr;
  bool (*call_)(const void*, const CommandRef&, Rank) = nullptr;
};

class Keymap {
 public:
  static constexpr std::size_t COMMAND_LIMIT = 4096;
  static constexpr std::size_t KEY_TEXT_LIMIT = 256;
  static constexpr std::size_t BINDING_LIMIT = 16;

  // Definitions over the limits or repeating an earlier key text are dropped.
  Keymap(std::vector<CommandDef> definitions, Scopes scopes, Platform platform);

  Keymap with_reserved(std::vector<Chord> reserved) &&;
  void reload();
  void rebuild_index();

  // Switches and overrides set by the owner.
  void set_overrides(Overrides overrides) { overrides_ = std::move(overrides); }
  void set_holds(bool on);  // rebuilds the index when it changes
  void set_exact_delete(bool on) { exact_delete_ = on; }
  void set_any_group_shares(bool on) { any_group_shares_ = on; }
  void set_typing_policy(typing::TypingPolicy policy) { typing_policy_ = policy; }

  std::optional<std::size_t> find(const CommandRef& reference) const;
  std::optional<std::size_t> resolve_key(std::string_view key_text) const;
  bool knows_scope(std::string_view name) const;
  std::vector<Binding> bindings(const CommandRef& reference) const;

  Lookup<std::size_t> winners(const IndexKey& key, const Site& site, std::span<const std::string> further,
                              Filter filter) const;
  Lookup<CommandRef> lookup_where(const Chord& chord, TriggerKind kind, const Site& site,
                                  std::span<const std::string> further, Filter filter) const;
  std::optional<CommandRef> hold_of(const Chord& chord, const Site& site) const;
  std::vector<Conflict> conflicts_with(const CommandRef& reference) const;
  std::vector<Problem> problems() const;

  IndexKey index_key(const Trigger& trigger) const;

  const std::vector<CommandDef>& commands() const { return commands_; }
  const std::vector<std::string>& keys() const { return keys_; }
  const std::vector<std::vector<Bound>>& defaults() const { return defaults_; }
  const std::vector<std::vector<Bound>>& current() const { return current_; }
  const std::vector<std::optional<Chord>>& shown() const { return shown_; }
  const std::vector<std::optional<std::string>>& applied() const { return applied_; }
  const Scopes& scopes() const { return scopes_; }
  const std::vector<Chord>& reserved() const { return reserved_; }
  const Overrides& overrides() const { return overrides_; }
  std::uint64_t generation() const { return generation_; }
  bool loose_keys() const { return loose_keys_; }
  bool exact_delete() const { return exact_delete_; }
  bool any_group_shares() const { return any_group_shares_; }
  bool holds() const { return holds_; }
  Platform platform() const { return platform_; }
  typing::TypingPolicy typing_policy() const { return typing_policy_; }

 private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

  bool is_reserved(const Chord& chord) const;
  bool may_share(std::size_t a, std::size_t b) const;
  Binding to_binding(std::size_t command, const Bound& bound) const;
  // Parses one override entry for a command; `report` hears every text that is dropped and lost.
  template <class Report>
  std::vector<Bound> take_entry(std::size_t command, const std::vector<std::string>& texts, Report&& report) const;

  std::vector<CommandDef> commands_;
  std::vector<std::string> keys_;
  std::vector<std::vector<Bound>> defaults_;
  std::vector<std::vector<Bound>> current_;
  std::vector<std::optional<Chord>> shown_;
  std::vector<std::optional<std::string>> applied_;
  Scopes scopes_;
  std::vector<Chord> reserved_;
  Overrides overrides_;
  std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> by_key_;
  std::unordered_map<std::uint32_t, Pairs> by_trigger_;
  std::set<std::string, std::less<>> known_;
  std::uint64_t generation_ = 0;
  bool loose_keys_ = false;
  bool exact_delete_ = false;
  bool any_group_shares_ = false;
  bool holds_ = false;
  Platform platform_;
  typing::TypingPolicy typing_policy_ = typing::TypingPolicy::CommandOrFunction;
};

}  // namespace tovrin_keymap::keymap
