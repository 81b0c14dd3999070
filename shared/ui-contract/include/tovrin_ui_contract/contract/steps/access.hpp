#pragma once
// The accessibility report of a component run: whether its `access` hook runs and whether it gets
// a node of its own, folds into an owner's node or only labels its scope; then its parts as
// sub-nodes, accessibility focus and the text of its editor.

#include <gui/id.hpp>

#include <optional>
#include <span>
#include <string>

#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"

namespace tovrin_ui_contract::contract::steps::report {

// What the report step gathers for the access report.
struct AccessInputs {
  tovrin_behavior::sense::Sense sense{};
  bool expanded = false;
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

// The type's accessibility role as the tree knows it; codes past the tree's roles read as unknown.
runtime::access::Role tree_role(std::uint8_t code);
// Whether the component's `access` hook runs: accessibility is wanted, or the type's variants
// differ from its role in having a node or labelling their scope.
bool runs_hook(const TypeFacts& facts, bool wanted);
// Whether a disabled component stays reachable: a tooltip for its disabled state or a command note.
bool disabled_reachable(const run::RunFacts& facts);

void report_access(ErasedPass& pass, const run::RunRecord& run, const AccessInputs& in);
// Every declared sub-node, with the owner the component's node folds into (else its own id).
void report_parts(const CxCore& core, const run::RunRecord& run, const cx::PartsStep* parts,
                  std::span<const runtime::access::SubNode> subs, gui::Id owner);
void report_sub(const CxCore& core, const run::RunRecord& run, const cx::PartsStep* parts,
                const runtime::access::SubNode& sub, gui::Id owner);

}  // namespace tovrin_ui_contract::contract::steps::report
