#pragma once
// Building the key map a board matches chords against, from the registry of linked command sets,
// the host's app catalog, the user's overrides and the system's reserved shortcuts; with the
// tables derived from it: the window shortcuts, the chords of a focused text editor's commands,
// and the display text of every shown chord.

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_host/os.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_keymap/keymap.hpp>

#include "tovrin_ui_contract/runtime/commands/library.hpp"

namespace tovrin_ui_contract::runtime::commands {
struct AppCatalog;
namespace registry {
class Registry;
}  // namespace registry
}  // namespace tovrin_ui_contract::runtime::commands

namespace tovrin_ui_contract::runtime::commands::board {

using tovrin_behavior::intent::EditCommand;
using tovrin_host::target::Os;
using tovrin_keymap::chord::Chord;
using tovrin_keymap::keymap::Keymap;
using tovrin_keymap::keymap::Overrides;

struct ChordHash {
  std::size_t operator()(const Chord& c) const noexcept;
};

using EditChords = std::vector<std::pair<EditCommand, Chord>>;
using WindowShortcuts = std::vector<std::pair<library::WindowShortcut, Chord>>;
using Labels = absl::flat_hash_map<Chord, std::shared_ptr<const std::string>, ChordHash>;

// A built key map with its tables; copying copies four references.
struct BuiltKeymap {
  std::shared_ptr<const Keymap> keymap{};
  std::shared_ptr<const EditChords> edit_chords{};
  std::shared_ptr<const WindowShortcuts> window_shortcuts{};
  std::shared_ptr<const Labels> labels{};
};

tovrin_keymap::keymap::Platform platform_of(Os os);

// Never fails: problems of the overrides are the key map's, and an override naming no command is
// logged once per build.
BuiltKeymap build_keymap(const registry::Registry& registry, const AppCatalog* catalog, Os os,
                         const std::shared_ptr<const Overrides>& overrides, bool holds);

// One key map from a definition list.
Keymap keymap_of(std::vector<tovrin_keymap::keymap::CommandDef> defs, tovrin_keymap::keymap::Scopes scopes, Os os,
                 const Overrides* overrides, std::optional<tovrin_keymap::keymap::typing::TypingPolicy> typing_policy,
                 bool holds);

// The key map of the registry alone for one system: built once, kept by the registry and shared.
BuiltKeymap registry_keymap(const registry::Registry& registry, Os os);

// The key under which a command's per-argument state is kept; none without an argument.
std::optional<std::string> params_key(const tovrin_keymap::command::CommandRef& command);

}  // namespace tovrin_ui_contract::runtime::commands::board
