#pragma once
// A run past the leaf's steps: the run's own calls, its parts, the placement and shows of a leaf,
// a container's body context, hosted pieces, values and their edits, commands, ids and memo keys.

#include "tovrin_ui_contract/contract/held.hpp"
#include "tovrin_ui_contract/contract/memo.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/leaf.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"

namespace tovrin_ui_contract::widget {

namespace role = contract::role;
using contract::BodyCx;  // what a container's hooks get
using contract::BoxedPiece;
using contract::HostedPiece;  // content a component hosts and paints
using contract::Motion;
using contract::OutputOf;
using contract::PartActivation;
using contract::Placement;
using contract::RunCx;
using contract::show_leaf;
using contract::show_leaf_in_flow;
using contract::cx::PartKey;
using contract::cx::PartRef;
using contract::cx::PartResult;
using contract::cx::PartsCx;
using contract::cx::PartState;
using contract::cx::measure::MeasureBase;
using runtime::commands::ResolvedCommand;  // what `RunCx::command()` gives; complete in widget_source.hpp
// The id a component takes and its size, for an owner that needs them before the run; the id of a
// component's popup, as every shower and closer derives it; the roving group its members move in.
using contract::id_of;
using contract::measure_held;
using contract::steps::update::popup_id;
using contract::steps::update::roving_group_id;
// What a component's memoised run is keyed by.
using contract::memo::MemoKey;
using runtime::commands::Via;  // how a fired command was set off

// ---- Values ----
namespace values = contract::values;
using values::EditEvent;
using values::Entry;
using values::Item;

}  // namespace tovrin_ui_contract::widget
