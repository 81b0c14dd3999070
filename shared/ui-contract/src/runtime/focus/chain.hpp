#pragma once
// The scopes around a focused stop, innermost first, written into the caller's storage: for the
// steps that ask every pass and keep their storage (`scope_chain` gives a fresh list).

#include <gui/id.hpp>

#include <vector>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::focus {

struct StopRec;

// Replaces `out` with the stop's scope chain.
void scope_chain_into(const gui::Context& ctx, const StopRec& stop, std::vector<gui::Id>& out);

}  // namespace tovrin_ui_contract::runtime::focus
