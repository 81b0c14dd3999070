#pragma once
// The accessibility report of a component run: whether its `access` hook runs and whether it gets
// a node of its own, folds into an owner's node or only labels its scope; then its parts as
// sub-nodes, accessibility focus and the text of its editor.

#include <gui/id.hpp>

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/run/typed.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"

namespace tovrin_ui_contract::contract::steps::report {

// What the report step gathers for the access report.
struct AccessInputs {
  tovrin_behavior::sense::Sense sense{};
  runtime::access::Live live = runtime::access::Live::None;
  std::pair<bool, bool> scrolls{};       // (vertically, horizontally)
  std::optional<bool> expanded{};        // none: it cannot be opened and closed
  std::optional<runtime::access::SetPosition> position{};
  std::optional<gui::Id> member_of{};  // the roving group this component is a member of
  const cx::PartsStep* parts = nullptr;
  std::optional<std::string> validity{};  // the validity message, translated
};

// The value a folded component leaves under its owner's id for the owner's report in this pass.
struct FoldedValue {
  std::optional<std::string> value_text{};
  gui::Id from{};
  bool present = false;
};

// The facts of the component a collection item belongs to, carried by the environment of the
// item's run (an application value): its id and state flags (which its state step takes), its
// place in its set, its row, the keys of its columns in order, and the toggle columns whose cells
// the collection reports itself.
struct ItemOwner {
  gui::Id component{};
  std::uint32_t states = 0;
  std::optional<runtime::access::SetPosition> position{};
  std::size_t row = 0;
  std::optional<bool> open{};  // an item with children: whether it is open
  std::vector<tovrin_behavior::columns::ColumnKey> columns{};
  std::vector<tovrin_behavior::columns::ColumnKey> toggle_columns{};
};

// Gives each cell and grid cell sub-node its row and its column in the owner's row: its own
// indices first, else the owner's row, and the place of its column key among the owner's columns
// (none when the key is missing), else its part's index.
void place_cells(std::span<runtime::access::SubNode> subs, const ItemOwner& owner);

// The type's accessibility role as the tree knows it; codes past the tree's roles read as unknown.
runtime::access::Role tree_role(runtime::access::Role code);
// Whether the component's `access` hook runs: accessibility is wanted, or the type's variants
// differ from its role in having a node or labelling their scope.
bool runs_hook(const TypeFacts& facts, bool wanted);
// The expanded fact of a component: its own answer, else its shape's open state (2: none).
std::optional<bool> expanded_fact(bool own, Expansion shape);
// Whether a disabled component stays reachable: a tooltip for its disabled state or a command note.
bool disabled_reachable(const run::RunFacts& facts);

void report_access(ErasedPass& pass, const run::RunRecord& run, const AccessInputs& in);
// Every declared sub-node, with the owner the component's node folds into (else its own id).
// Then every member whose part is no declared sub-node, as a sub-node of its own.
void report_parts(const CxCore& core, const run::RunRecord& run, const cx::PartsStep* parts,
                  std::span<const runtime::access::SubNode> subs, std::span<const run::typed::MemberFacts> members,
                  gui::Id owner);
// A member of the same part supplies the sub-node's role, name, flags and enabled state.
void report_sub(const CxCore& core, const run::RunRecord& run, const cx::PartsStep* parts,
                const runtime::access::SubNode& sub, const run::typed::MemberFacts* member, gui::Id owner);

}  // namespace tovrin_ui_contract::contract::steps::report
