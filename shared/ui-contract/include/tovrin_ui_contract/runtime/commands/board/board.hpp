#pragma once
// The command board: the pass-state part that holds, across the passes of one UI context, the
// loaded command sets, the built key map, published and host states, fired commands, held keys and
// every viewport's key chain; with the key scopes a chain of focused widgets is matched in.

#include <gui/id.hpp>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_host/os.hpp>
#include <tovrin_keymap/keymap.hpp>
#include <tovrin_keymap/layout.hpp>
#include <tovrin_keymap/matcher.hpp>

#include "tovrin_ui_contract/runtime/commands/board/keymap.hpp"
#include "tovrin_ui_contract/runtime/commands/board/records.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/commands/registry.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

using tovrin_keymap::keymap::Binding;
using tovrin_keymap::layout::KeyPress;
using tovrin_keymap::layout::Layout;
using tovrin_keymap::matcher::Hit;
using tovrin_keymap::matcher::Matcher;

// Asked, with a command, whether it blocks it.
class CommandGate {
 public:
  virtual ~CommandGate() = default;
  virtual GateAnswer answer(const CommandRef& command) const = 0;
};

// The built key map with the inputs it was built from.
struct KeymapCache {
  std::shared_ptr<const Keymap> keymap{};
  std::shared_ptr<const Overrides> overrides{};
  std::shared_ptr<const EditChords> edit_chords{};
  std::shared_ptr<const WindowShortcuts> window_shortcuts{};
  std::shared_ptr<const Labels> labels{};
  Os os = Os::MacOs;
  bool holds = false;
};

// A command held down by its key.
struct Held {
  CommandRef command{};
  std::optional<gui::Id> target{};
  tovrin_keymap::chord::Key key = tovrin_keymap::chord::Key::A;
};

// A hold trigger that was pressed and waits for its delay.
struct HoldWait {
  Hit hold{};
  std::optional<Hit> tap{};  // fired instead when the wait settles before the delay
  gui::ViewportId viewport{};
  double started = 0.0;
  double delay = 0.0;
  tovrin_keymap::chord::Key key = tovrin_keymap::chord::Key::A;
};

// The focused text editor of a viewport as the key step saw it.
struct ViewEdits {
  bool editor = false;  // a text editor has focus
  tovrin_behavior::intent::EditCommands performs{};
  tovrin_behavior::intent::EditCommands closed{};  // cannot be performed now
  friend bool operator==(const ViewEdits&, const ViewEdits&) = default;
};

// What the key step last saw of one viewport; each counter moves when its part changes.
struct View {
  std::vector<gui::Id> chain{};        // outermost first
  std::vector<gui::Id> modal_chain{};  // from the open modal's root inward
  std::uint64_t owner_changes = 0;
  std::uint64_t chain_changes = 0;
  std::uint64_t edit_changes = 0;
  bool owner_flag = false;
  ViewEdits edits{};
};

// Scope names kept between fills: refilling reuses the strings already made.
class ScopeNames {
 public:
  void clear() { size_ = 0; }
  void push(std::string_view name);
  bool contains(std::string_view name) const;
  std::span<const std::string> names() const { return {items_.data(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  std::vector<std::string> items_{};
  std::size_t size_ = 0;
};

// How a press is looked up: two-chord sequences too, single chords only, or a plain lookup.
enum class QueryMode : std::uint8_t { Sequences, SingleChords, Plain };

// What `KeyScopes::press` hands the matcher.
struct PressQuery {
  Matcher& matcher;
  double time = 0.0;
  QueryMode mode = QueryMode::Sequences;
  tovrin_keymap::keymap::Filter available = tovrin_keymap::keymap::Filter::all();
};

// The scopes one viewport's key presses are looked up in. A key step keeps one and refills it, so
// that building and lookups make no allocation once warm.
struct KeyScopes {
  std::shared_ptr<const Keymap> keymap{};
  ScopeNames chain{};  // innermost first
  // The context names of `chain`, then the scopes opened by held commands: one list, so that a
  // lookup takes both at once.
  ScopeNames active{};
  std::size_t context_count = 0;

  std::span<const std::string> contexts() const { return active.names().first(context_count); }
  std::span<const std::string> held() const { return active.names().subspan(context_count); }

  std::optional<Hit> press(const Layout& layout, const KeyPress& event, bool typing, PressQuery& query) const;
  std::optional<Hit> hold(const Layout& layout, const KeyPress& event, bool typing) const;
  // Whether a press of the chord has a winner that `available` accepts, held scopes included.
  bool runs(const Chord& chord, tovrin_keymap::keymap::Filter available) const;

 private:
  tovrin_keymap::scope::Site site(bool typing) const;
  std::span<const std::string> further() const;
};

struct Board {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::CommandBoard;
  static constexpr std::uint32_t NUMBER_LIMIT = std::numeric_limits<std::uint32_t>::max();

  std::shared_ptr<const registry::Registry> registry = registry::Registry::empty();
  std::optional<AppCatalog> catalog{};
  std::optional<KeymapCache> keymap{};
  std::shared_ptr<const CommandGate> gate{};
  absl::flat_hash_map<std::string, GateAnswer> gate_answers{};
  absl::flat_hash_map<std::string, std::uint32_t> numbers{};
  absl::flat_hash_map<std::pair<std::uint32_t, std::optional<std::string>>, CommandState> host_states{};
  absl::flat_hash_map<StateKey, CommandState> published{};
  absl::flat_hash_map<StateKey, CommandState> published_last{};
  absl::flat_hash_map<StateKey, std::uint64_t> state_generations{};
  std::vector<std::pair<std::uint64_t, StateKey>> revisions{};
  std::vector<Fired> queued{};
  std::vector<Fired> fired{};
  absl::flat_hash_map<gui::ViewportId, Fired> pending_paste{};
  std::vector<Fired> declined{};
  std::vector<Fired> delivered{};
  std::vector<Fired> dimmed{};
  Instances instances{};
  absl::flat_hash_map<gui::ViewportId, std::pair<gui::Id, CommandChain>> focus_chains{};
  absl::flat_hash_map<gui::ViewportId, std::pair<gui::Id, CommandChain>> focus_chains_last{};
  Vantage vantage{};
  absl::flat_hash_map<gui::ViewportId, View> views{};
  Matcher matcher{};
  std::vector<Held> held{};
  std::optional<HoldWait> hold_wait{};
  absl::flat_hash_map<gui::ViewportId, gui::Id> modals{};
  absl::flat_hash_map<gui::ViewportId, gui::Id> default_scopes{};
  absl::flat_hash_set<StateKey> publishers{};
  absl::flat_hash_set<StateKey> publishers_last{};
  absl::flat_hash_set<std::string> warned_ids{};
  absl::flat_hash_set<std::string> reported_ids{};
  absl::flat_hash_map<gui::ViewportId, Shown> shown{};
  // Scope names are static texts.
  absl::flat_hash_map<std::string_view, std::string_view> scope_parents{};

  GateKey gate_key{};
  std::uint64_t generation = 0;
  std::uint64_t focus_revision = 0;
  std::uint64_t state_clock = 0;
  double hold_delay = 0.0;
  std::optional<gui::Id> key_focus{};
  bool paste_on_request = false;
  std::optional<std::array<std::uint64_t, 2>> key_word{};

  // Dense in first-seen order, never changing while the board lives.
  std::uint32_t number(std::string_view id);
  // From the registry, else from the app catalog; valid while the board is borrowed.
  const CommandDef* def(const CommandRef& command) const;
  void bump_state(std::uint32_t number, std::optional<gui::Id> owner);
  // The gate's identity and its answer, asked once per gate and key text.
  std::optional<std::pair<GateKey, GateAnswer>> gate_answer(const CommandRef& command);
  // Whether a pass number is the viewport's current pass or the one before.
  static bool live(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass);
  // Whether scope `inner` lies within scope `outer`.
  bool within(std::string_view inner, std::string_view outer) const;
  // The application scope, or a scope that a held command opens: the host handles its commands.
  static bool to_app(const registry::Registry& registry, std::string_view scope);
  // The scope of the command's definition; the application scope without one.
  std::string_view scope_of(const CommandRef& command) const;
  bool is_app(const CommandRef& command) const { return to_app(*registry, scope_of(command)); }
  // (of the application scope, the registered widget that handles the command) as seen from the
  // focus chains given, in the current viewport.
  std::pair<bool, std::optional<gui::Id>> target_of(
      const gui::Context& ctx, const CommandRef& command,
      std::span<const std::pair<gui::ViewportId, std::vector<gui::Id>>> chains) const;

  // The scopes of a key chain (widget ids, outermost first) into `out`; false, leaving `out` as it
  // was, without a key map.
  bool key_scopes(std::span<const gui::Id> ids, KeyScopes& out) const;

  // Replaces the key map with one built for these inputs: the registry's shared one when there is
  // no catalog, no overrides and no hold switch.
  void rebuild_keymap(Os os, std::shared_ptr<const Overrides> overrides, bool holds);
};

// ---- Operations on the context's board ----

// Hands the board its registry; every cached resolution goes stale.
void install(const gui::Context& ctx, std::shared_ptr<const registry::Registry> registry);
// The command's bindings in the board's key map; empty without one.
std::vector<Binding> bindings(const gui::Context& ctx, const CommandRef& command);
std::shared_ptr<const WindowShortcuts> window_shortcuts(const gui::Context& ctx);
std::shared_ptr<const EditChords> edit_chords(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::commands::board
