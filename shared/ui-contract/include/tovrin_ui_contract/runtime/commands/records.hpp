#pragma once
// The plain values that the command board exchanges with components and the host: command chains,
// readers, command states, fired commands, resolutions and the host application's own catalog.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <absl/container/flat_hash_map.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/command.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_keymap/command.hpp>
#include <tovrin_keymap/keymap/binding.hpp>
#include <tovrin_keymap/keymap/command.hpp>
#include <tovrin_keymap/keymap/typing.hpp>
#include <tovrin_keymap/scope.hpp>

#include "tovrin_ui_contract/runtime/commands/clipboard.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/commands/via.hpp"

namespace tovrin_ui_contract::runtime::commands {

using tovrin_keymap::command::CommandRef;
using tovrin_keymap::keymap::binding::Binding;
using tovrin_keymap::keymap::command::CommandDef;
using tovrin_keymap::keymap::command::CommandKind;
using tovrin_keymap::scope::CommandScope;

// Null stands for no text.
using SharedText = std::shared_ptr<const std::string>;

// Absent texts are equal only to each other; one shared object is equal to itself at once.
bool same_text(const SharedText& a, const SharedText& b);

// A text that lives as long as the program or is owned; compared by content.
class IconName {
 public:
  static IconName borrowed(std::string_view static_text) { return IconName(static_text); }
  static IconName owned(std::string text) { return IconName(std::move(text)); }

  std::string_view view() const {
    if (const auto* s = std::get_if<std::string_view>(&text_)) return *s;
    return std::get<std::string>(text_);
  }
  friend bool operator==(const IconName& a, const IconName& b) { return a.view() == b.view(); }

 private:
  explicit IconName(std::string_view s) : text_(s) {}
  explicit IconName(std::string s) : text_(std::move(s)) {}
  std::variant<std::string_view, std::string> text_;
};

// The command scopes a component sits in, outermost first, each with the widget that opened it.
// Copies share the list; the empty chain holds none.
struct CommandChain {
  using Item = std::pair<CommandScope, gui::Id>;

  std::shared_ptr<const std::vector<Item>> items_shared{};

  std::span<const Item> items() const {
    if (!items_shared) return {};
    return *items_shared;
  }
  std::size_t size() const { return items_shared ? items_shared->size() : 0; }
  bool empty() const { return size() == 0; }

  // A new chain with (scope, id) as its innermost element; this one is unchanged.
  CommandChain pushed(CommandScope scope, gui::Id id) const;

  friend bool operator==(const CommandChain& a, const CommandChain& b);
  template <class H>
  friend H AbslHashValue(H h, const CommandChain& c) {
    for (const auto& [scope, id] : c.items()) h = H::combine(std::move(h), scope.name(), id.value());
    return H::combine(std::move(h), c.size());
  }
};

// Who reads a command; decides the vantage it is resolved from.
struct Reader {
  struct Focus {
    friend bool operator==(Focus, Focus) { return true; }
  };
  struct Component {
    gui::Id id{};
    friend bool operator==(Component, Component) = default;
  };
  struct MenuItem {
    gui::Id id{};
    CommandChain chain{};
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
  };

  std::variant<Focus, Component, CommandChain, MenuItem> form{};

  static Reader focus() { return {}; }
  static Reader component(gui::Id id) { return {Component{id}}; }
  static Reader chain(CommandChain chain) { return {std::move(chain)}; }
  static Reader menu_item(gui::Id id, CommandChain chain) { return {MenuItem{id, std::move(chain)}}; }

  friend bool operator==(const Reader&, const Reader&) = default;
  template <class H>
  friend H AbslHashValue(H h, const Reader& r) {
    h = H::combine(std::move(h), r.form.index());
    if (const auto* c = std::get_if<Component>(&r.form)) return H::combine(std::move(h), c->id.value());
    if (const auto* c = std::get_if<CommandChain>(&r.form)) return H::combine(std::move(h), *c);
    if (const auto* m = std::get_if<MenuItem>(&r.form)) return H::combine(std::move(h), m->id.value(), m->chain);
    return h;
  }
};

// A command's state as its owner publishes it or the host gives it.
struct CommandState {
  tovrin_behavior::command::CommandFlags flags{};
  SharedText title{};
  std::optional<IconName> icon{};
  SharedText hint{};
  bool hint_alone = false;
  bool marked = false;

  friend bool operator==(const CommandState& a, const CommandState& b);
};

// One fired command; moved along, never shared.
struct Fired {
  std::optional<std::uint64_t> press{};  // set only for chords the key step matched
  std::optional<clipboard::ClipContent> clip{};
  CommandRef command{};
  gui::Id target{};  // 0: the command is for the host
  double time = 0.0;
  std::uint32_t mods = 0;
  bool ambiguous = false;
  bool released = false;  // a held command whose key was let go
  Via via = Via::Keyboard;
};

// The answer of one resolution; shared once cached.
struct ResolvedCommand {
  CommandKind kind{};
  CommandRef command{};
  std::optional<IconName> icon{};
  SharedText title{};
  SharedText label{};
  SharedText shortcut{};
  SharedText hint{};
  gui::Id target{};  // 0: the host handles it, or no handler was found
  bool enabled = false;
  bool marked = false;
  bool hint_alone = false;
  bool edit = false;
  bool blocked = false;
  std::optional<tovrin_keymap::chord::Chord> chord{};
  std::optional<bool> checked{};
};

// A command that a component showed this pass, as its report step knew it.
struct ShownFact {
  CommandRef command{};
  gui::LayerId layer{};
  gui::Rect rect{};
  env::label::Label label{};
  bool holder = false;

  friend bool operator==(const ShownFact&, const ShownFact&) = default;
};

// The host application's own commands, handed in with the frame input.
struct AppCatalog {
  using Index = absl::flat_hash_map<std::string, std::size_t>;
  using Defaults = std::vector<std::pair<std::string, std::vector<Binding>>>;

  std::shared_ptr<const std::vector<CommandDef>> defs{};
  std::shared_ptr<const Index> index{};  // key text (the plain id for commands without argument)
  std::shared_ptr<const Defaults> defaults{};
  using TypingPolicy = tovrin_keymap::keymap::typing::TypingPolicy;
  TypingPolicy typing_policy = TypingPolicy::CommandOrFunction;

  // Indexes each definition by its key text; a repeated key text keeps the first.
  static AppCatalog of(std::vector<CommandDef> defs, Defaults defaults, TypingPolicy typing_policy);
};

}  // namespace tovrin_ui_contract::runtime::commands
