// A container that is off its parent's flow and closed is never run: its id is still claimed, so two
// closed popups with one id are reported, and its caller gets an inert response.
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <variant>

#include "tovrin_ui_contract/contract/body/adapter.hpp"
#include "tovrin_ui_contract/runtime/memory/open_state.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/overlay/host.hpp"
#include "tovrin_ui_contract/contract/overlay/opener.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "contract/steps/finish.hpp"
#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "runtime/memory/sub.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::contract::body {

namespace open_state = runtime::memory::open_state;

namespace {

using M = mount::Mount;

// The open state as the popups record, the openers or the open slot give it; an undecided slot
// takes the container's setting.
bool us_open(const gui::Context& ctx, gui::Id id, const container::ContainerProps& p, runtime::memory::MemoryStage& stage) {
  if (const auto layer = overlay::popups::popup_layer_open(ctx, id)) return *layer;
  if (const auto* o = p.overlay(); o != nullptr && o->opener) return overlay::container_open::opener_open(stage, *o->opener);
  std::optional<runtime::memory::SaveKey> key;
  if (p.open_key) key = runtime::memory::SaveKey::owned(*p.open_key);
  open_state::OpenState& slot = open_state::open_slot(stage, id, key ? &*key : nullptr);
  if (slot == open_state::OpenState::undecided()) {
    const bool initially = p.open ? p.open->initially : true;
    if (!stage.read_only()) slot = initially ? open_state::OpenState::open() : open_state::OpenState::closed();
    return initially;
  }
  return slot == open_state::OpenState::open();
}

}  // namespace

std::optional<gui::Response> unshown(gui::Ui& ui, const container::ContainerProps& p, const props::Common& common,
                                     const TypeFacts& facts) {
  // 1. In the flow: run it.
  const auto& k = p.mount.kind;
  if (std::holds_alternative<M::Inline>(k) || std::holds_alternative<M::InPane>(k) ||
      std::holds_alternative<M::WindowContent>(k)) {
    return std::nullopt;
  }
  const gui::Context& ctx = ui.ctx();
  const bool sizing = ui.is_sizing_pass();

  // 2-3. The id, neither claimed nor counted, and the inert response.
  const gui::Id id = steps::id::id(ui, common.id, false, false, facts, facts.type_name);
  gui::Response inert = steps::finish::inert_response(ui, id);

  // 4-5. A pending close or a running animation runs it; else the open state decides.
  if (runtime::overlay::peek_close(ctx, id)) return std::nullopt;
  const auto tween = runtime::toolkit::memory::peek_clone<runtime::motion::Tween<float>>(
      ctx, runtime::memory::sub(id, {"anim", "open"}));
  if (tween && !(tween->value == tween->to && !(tween->value > 0.0F))) return std::nullopt;
  const gui::Id owner = p.memory_owner != 0 ? gui::Id::from_hash(p.memory_owner) : id;
  runtime::memory::MemoryStage stage(ctx, id, owner, sizing);
  if (us_open(ctx, id, p, stage)) return std::nullopt;
  // An open slot decided now is kept.
  if (!sizing) std::move(stage).write_back();

  // 6. The id counts and is claimed; the overlay host forgets the closed layer.
  // With an owner of its own the owner keeps the memory; else a closed body ends what it kept while
  // shown at once rather than when the registry evicts it.
  const gui::Id counted = steps::id::id(ui, common.id, false, true, facts, facts.type_name);
  if (!sizing) {
    steps::id::claim_id(ui, counted, facts.type_name);
    if (p.memory_owner != 0) {
      overlay::host::forget_layer(ctx, counted, owner);
    } else if (runtime::memory::owner_pass(ctx, counted)) {
      overlay::host::forget_layer(ctx, counted, counted);
      (void)runtime::memory::end_shown(ctx, counted);
    }
  }
  return inert;
}

}  // namespace tovrin_ui_contract::contract::body
