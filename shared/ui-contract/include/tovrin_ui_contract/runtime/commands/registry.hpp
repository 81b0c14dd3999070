#pragma once
// Command sets and the command registry. Each UI library declares its keyboard commands as command
// sets: types whose static functions give the set's definitions and per-system data. A library
// enters its sets into the process-wide table through one explicit `register_command_sets()` call
// made before the first install; the registry is loaded once from the table, sorted by type name,
// and shared read-only by every UI context.

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <atomic>
#include <concepts>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_host/os.hpp>
#include <tovrin_keymap/command.hpp>
#include <tovrin_keymap/keymap/binding.hpp>
#include <tovrin_keymap/keymap/command.hpp>

namespace tovrin_ui_contract::runtime::commands::board {
struct BuiltKeymap;
}  // namespace tovrin_ui_contract::runtime::commands::board

namespace tovrin_ui_contract::runtime::commands::registry {

using tovrin_behavior::intent::EditCommand;
using tovrin_host::target::Os;
using tovrin_keymap::command::CommandRef;
using tovrin_keymap::keymap::binding::Binding;
using tovrin_keymap::keymap::binding::BindingError;
using tovrin_keymap::keymap::command::CommandDef;

// The error of a command definition; `to_string` is its display text.
struct CommandDefError {
  enum class Kind : std::uint8_t { BadBinding, BadScope, DuplicateId, NotInAppScope };
  Kind kind = Kind::DuplicateId;
  std::string id;
  std::optional<BindingError> binding{};  // BadBinding only

  std::string to_string() const;
  friend bool operator==(const CommandDefError&, const CommandDefError&) = default;
};

// The per-system and per-command data a set may declare. Ids and scope names are static texts.
struct NoDefault {
  std::string_view id;
  Os os;
};
struct EditOf {
  std::string_view id;
  EditCommand edit;
};
struct HoldScope {
  std::string_view id;
  std::string_view scope;
};
struct PlatformDefault {
  std::string_view id;
  Os os;
  Binding binding;
};
// The registry's own copy, the id owned.
struct PlatformBinding {
  std::string id;
  Os os;
  Binding binding;
};

template <class T>
using Result = std::expected<T, CommandDefError>;

// What a set implements: a full type path and its definitions; `no_default_on`, `edits`, `holds`,
// `platform_defaults`, `CONTEXT_SCOPE` and `from_ref` are optional.
template <class S>
concept CommandSet = requires {
  { S::TYPE_NAME } -> std::convertible_to<std::string_view>;
  { S::defs() } -> std::same_as<Result<std::vector<CommandDef>>>;
};

// The registration record of one set, made for each set type by `ENTRY`.
struct SetEntry {
  std::string_view (*type_name)();
  Result<std::vector<CommandDef>> (*defs)();
  std::span<const NoDefault> (*no_default_on)();
  std::span<const EditOf> (*edits)();
  std::span<const HoldScope> (*holds)();
  Result<std::vector<PlatformDefault>> (*platform_defaults)();
  std::optional<std::string_view> context_scope;
};

template <CommandSet S>
inline constexpr SetEntry ENTRY{
    .type_name = [] { return std::string_view(S::TYPE_NAME); },
    .defs = [] { return S::defs(); },
    .no_default_on = []() -> std::span<const NoDefault> {
      if constexpr (requires { S::no_default_on(); }) {
        return S::no_default_on();
      } else {
        return {};
      }
    },
    .edits = []() -> std::span<const EditOf> {
      if constexpr (requires { S::edits(); }) {
        return S::edits();
      } else {
        return {};
      }
    },
    .holds = []() -> std::span<const HoldScope> {
      if constexpr (requires { S::holds(); }) {
        return S::holds();
      } else {
        return {};
      }
    },
    .platform_defaults = []() -> Result<std::vector<PlatformDefault>> {
      if constexpr (requires { S::platform_defaults(); }) {
        return S::platform_defaults();
      } else {
        return std::vector<PlatformDefault>{};
      }
    },
    .context_scope = []() -> std::optional<std::string_view> {
      if constexpr (requires { S::CONTEXT_SCOPE; }) {
        return std::string_view(S::CONTEXT_SCOPE);
      } else {
        return std::nullopt;
      }
    }(),
};

// ---- The process-wide registration table ----

struct Node {
  const SetEntry* entry = nullptr;
  Node* next = nullptr;
  std::atomic<bool> linked{false};
};

// Pushes the node onto the table's head unless it is there already.
void link(Node& node);

// Enters set S into the table; entering it again changes nothing.
template <CommandSet S>
void enter() {
  static Node node{&ENTRY<S>};
  link(node);
}

// The table's entries sorted by type name, byte by byte, stably.
std::vector<const SetEntry*> sets();

// ---- Definition builders ----

// How the command board routes a command (the definition's board byte).
enum class Routing : std::uint8_t {
  Focused = 0,    // to the focused component's scopes
  Canvas = 1,     // the panel class: the canvas under the pointer or focus
  Global = 2,     // the quit class: wherever focus is
  TextFirst = 3,  // an edit command: to a focused text editor first
};

// A definition's kind as a set's table writes it: a plain action unless said otherwise; a group
// names the choice (radio) or hold group the command belongs to.
struct DefKind {
  using Variant = tovrin_keymap::keymap::command::CommandKind::Variant;
  Variant variant = Variant::Action;
  std::optional<std::string_view> group{};  // Grouped and Choice only
};

// One definition as a set's table writes it.
struct DefSpec {
  std::string_view id;
  std::string_view label;
  std::string_view scope;
  std::optional<std::string_view> icon{};
  std::initializer_list<std::string_view> bindings{};
  Routing routing = Routing::Focused;
  DefKind kind{};
  std::initializer_list<std::string_view> aliases{};
};

// A plain command without argument; fails on a scope the key map refuses or a default binding
// that does not parse.
Result<CommandDef> build_def(const DefSpec& spec);
// The definitions in order; the first failing builder ends the list with its error.
Result<std::vector<CommandDef>> build_defs(std::initializer_list<DefSpec> specs);

// ---- The registry ----

class Registry {
 public:
  Registry();
  Registry(Registry&&) noexcept;
  Registry& operator=(Registry&&) noexcept;
  ~Registry();

  // From the given entries, sorted by type name first; the first error ends the loading.
  static Result<Registry> load(std::span<const SetEntry* const> entries);
  // From every registered set.
  static Result<Registry> load_selected();
  // The registry of `LOADED` slot 0 (false) or 1 (true), loaded the first time; a failed loading
  // leaves the slot empty, so a later call loads again.
  static Result<std::shared_ptr<const Registry>> shared(bool slot);
  // A registry of no sets, shared, for boards not installed yet.
  static const std::shared_ptr<const Registry>& empty();

  // The definition with this id; the argument of a definition plays no part.
  const CommandDef* get(std::string_view id) const;

  // The key map built from this registry alone for one system, if one was kept.
  std::optional<board::BuiltKeymap> kept_keymap(Os os) const;
  // Keeps a key map built from this registry alone, unless one is kept already; answers the kept one.
  board::BuiltKeymap keep_keymap(Os os, board::BuiltKeymap built) const;

  std::vector<CommandDef> defs;
  absl::flat_hash_map<std::string, std::size_t> index;
  absl::flat_hash_set<std::pair<std::string_view, Os>> no_default;
  absl::flat_hash_map<std::string_view, EditCommand> edits;
  std::vector<PlatformBinding> platform_defaults;
  absl::flat_hash_map<std::string_view, std::string_view> holds;
  absl::flat_hash_set<std::string_view> context_scopes;

 private:
  struct Keymaps;
  std::unique_ptr<Keymaps> keymaps_;
};

}  // namespace tovrin_ui_contract::runtime::commands::registry
