#pragma once
// What the collection engine's member pipeline reports for each member of a shared host: the
// member's accessibility sub-node and the tooltip it shows.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_behavior/part.hpp>
#include <tovrin_behavior/sense.hpp>

#include "tovrin_ui_contract/contract/cx/decls.hpp"
#include "tovrin_ui_contract/contract/run/member.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"

namespace tovrin_ui_contract::contract {
struct CxCore;
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::tooltip {
struct Member;
struct MemberTip;
}  // namespace tovrin_ui_contract::contract::tooltip

namespace tovrin_ui_contract::contract::run::typed {

// The member's sub-node in the component's node: reported, and its id answered.
gui::Id report_member(const CxCore& core, const MemberFacts& member, const tovrin_behavior::part::PartRef& part,
                      runtime::access::Role fallback);
// The member's sub-node as `report_member` reports it, not yet handed to the emitter.
runtime::access::SubNode member_sub(const CxCore& core, const MemberFacts& member,
                                    const tovrin_behavior::part::PartRef& part, runtime::access::Role fallback);
// The tip a hovered member shows: that of its part under the pointer when that part has one, else
// its own; none when the component is not hovered.
std::optional<tooltip::MemberTip> member_tip(const CxCore& core, const MemberFacts& member,
                                             std::span<const tooltip::Member> parts);

}  // namespace tovrin_ui_contract::contract::run::typed
