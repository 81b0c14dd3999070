// The member pipeline's reports: a member's accessibility sub-node and the tip it shows.

#include "tovrin_ui_contract/contract/run/typed.hpp"

#include <utility>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/tooltip.hpp"
#include "tovrin_ui_contract/runtime/access/emit.hpp"

namespace tovrin_ui_contract::contract::run::typed {

namespace {

namespace ra = runtime::access;

// The response's id wins over the one in the facts. With neither present the result is a default
// id, which report_member then uses as both owner and parent.
gui::Id member_owner_id(const CxCore& core) {
  if (core.response) return core.response->id();
  return core.facts != nullptr ? core.facts->id : gui::Id{};
}

ra::Name member_name(const CxCore& core, const MemberFacts::Name& name) {
  ra::Name out;
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        // A value text beats the label: with value text "40 %" and label "Volume" the member is
        // named "40 %". A present but empty value text still wins, since the test is for presence.
        // report_access stores core.value_text before it reports the parts, so names built there
        // see this pass's text.
        if constexpr (std::is_same_v<V, MemberFacts::Own>) {
          std::string own = core.value_text ? *core.value_text
                            : core.facts != nullptr ? std::string(core.facts->label)
                                                    : std::string();
          out.kind = ra::Name::Text{std::move(own)};
        } else if constexpr (std::is_same_v<V, std::string>) {
          out.kind = ra::Name::Text{v};
        } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
          out.kind = ra::Name::Joined{v};
        } else if constexpr (std::is_same_v<V, gui::Id>) {
          out.kind = ra::Name::ByNode{v};
        }
      },
      name);
  return out;
}

}  // namespace

// The bounds are the whole component's rectangle, not the part's. The fallback role applies when
// the member states none.
ra::SubNode member_sub(const CxCore& core, const MemberFacts& member, const tovrin_behavior::part::PartRef& part,
                       ra::Role fallback) {
  ra::SubNode sub;
  sub.part = part;
  sub.role = member.role.value_or(fallback);
  sub.name = member_name(core, member.name);
  sub.states = member.flags;
  sub.bounds = core.rect;
  return sub;
}

gui::Id report_member(const CxCore& core, const MemberFacts& member, const tovrin_behavior::part::PartRef& part,
                      ra::Role fallback) {
  using tovrin_behavior::sense::Sense;
  const gui::Id owner = member_owner_id(core);
  ra::emit::SubReport r;
  r.sub = member_sub(core, member, part, fallback);
  r.enabled = member.enabled;
  // Focus and click need both the sense flag and an enabled member, so a disabled member offers
  // neither, whatever it senses.
  r.focusable = member.enabled && member.sense.contains(Sense::FOCUS);
  r.clickable = member.enabled && member.sense.contains(Sense::CLICK);
  r.bounds = core.rect;
  r.owner = owner;
  r.parent = owner;
  ra::emit::report_sub(core.ctx, r);
  // The node id is derived from owner and part, so the same pair has to be used wherever this node
  // is referred to.
  return ra::part_node(owner, part);
}

std::optional<tooltip::MemberTip> member_tip(const CxCore& core, const MemberFacts& member,
                                             std::span<const tooltip::Member> parts) {
  // Without a response, or while the pointer is elsewhere, there is no tip at all, even if a part
  // is marked hovered.
  if (!core.response || !core.response->hovered()) return std::nullopt;
  for (const tooltip::Member& p : parts) {
    // The first hovered part with a tip wins, in span order. A hovered part without one is passed
    // over, so the member's own tooltip can still show.
    if (p.hovered && p.spec != nullptr) return tooltip::MemberTip{p.target(), *p.spec, p.rect, core.press.captured};
  }
  if (member.tooltip) return tooltip::MemberTip{tooltip::Target{}, *member.tooltip, core.rect, core.press.captured};
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::contract::run::typed
