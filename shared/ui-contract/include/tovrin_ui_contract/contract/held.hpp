#pragma once
// What an owner that holds a component and runs it itself asks before the run (a labelled row, a
// menu's open binding): the id the component takes, and its size measured without running it.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/contract/facts.hpp"
#include "tovrin_ui_contract/contract/props.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract {

// The id a component of `facts` with the id key `key` takes in `ui`; the run then takes it as
// given. `count` uses up the occurrence number an automatic id takes, as the run would; nothing
// is claimed.
gui::Id id_of(const gui::Ui& ui, const props::IdKey& key, const TypeFacts& facts, bool count);

// The size of the held component at `room` in `ui`, measured without running its steps; an id of
// 0 is derived from its props without being claimed or counted.
gui::Vec2 measure_held(Erased& holder, gui::Ui& ui, gui::Id id, run::CallRoom room = {});

}  // namespace tovrin_ui_contract::contract
