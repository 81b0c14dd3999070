// Openers: building them from a component's response, and deciding once per frame whether the
// opener holds its popup open.

#include "tovrin_ui_contract/contract/overlay/opener.hpp"

#include <gui/context.hpp>
#include <gui/response.hpp>

#include <utility>
#include <variant>

#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"

namespace tovrin_ui_contract::contract::overlay::opener {

namespace {

// This pass's new press, mapped into the opener's layer space.
struct OpenerPress {
  // Two spaces are kept because two tests need them: at_layer is compared with the opener's rect,
  // which is in layer space, and at_screen is used to ask which area lies under the press.
  gui::Pos2 at_layer{};
  gui::Pos2 at_screen{};
  runtime::pointer::PointerButton button = runtime::pointer::PointerButton::Primary;
};

// A layer without a known transform gets the identity, so its layer and screen coordinates are
// taken as equal.
gui::TSTransform layer_to_screen(const gui::Context& ctx, gui::LayerId layer) {
  return runtime::toolkit::areas::transform_of(ctx, layer).value_or(gui::TSTransform{});
}

// Returns the first press in event order; further presses of the same pass are ignored. Nothing is
// tested against the opener here, so the caller must check that the press lies on it.
std::optional<OpenerPress> press_of_pass(const gui::Context& ctx, gui::LayerId layer) {
  // Only a press that began in this pass: a held button must not open again each frame.
  const auto pass = runtime::pointer::pass_pointer(ctx);
  if (pass->presses_cancelled) return std::nullopt;
  for (const auto& e : pass->events) {
    if (const auto* p = std::get_if<runtime::pointer::PointerEvent::Pressed>(&e.kind)) {
      const gui::Pos2 screen{p->pos.x, p->pos.y};
      // The transform leads from layer to screen, so the inverse is needed here. If layer x maps
      // to 2x + 10, a press at screen x 50 becomes layer x 20.
      return OpenerPress{layer_to_screen(ctx, layer).inverse().apply(screen), screen, p->button};
    }
  }
  return std::nullopt;
}

}  // namespace

ResponseFacts ResponseFacts::of(const gui::Response& response) {
  ResponseFacts f;
  f.layer = response.layer_id();
  f.id = response.id();
  f.rect = response.rect();
  f.enabled = response.enabled();
  f.hovered = response.hovered();
  f.down_on = response.is_pointer_button_down_on();
  f.clicked = response.clicked();
  // A click the toolkit made from a key carries no pointer position.
  f.keyboard_click = f.clicked && !response.interact_pointer_pos();
  return f;
}

// Turns this pass's input into flags on the opener and toggles nothing itself: opener_open later
// reads pressed, hovered and claims and changes the remembered state.
Opener Opener::from_response(const gui::Context& ctx, const ResponseFacts& facts, Trigger trigger) {
  Opener o;
  o.layer = facts.layer;
  o.id = facts.id;
  o.rect = facts.rect;
  o.enabled = facts.enabled;
  o.trigger = trigger;
  if (trigger == Trigger::ContextMenu && facts.enabled) runtime::toolkit::access::offer_context_menu(ctx, facts.id);

  const std::optional<gui::Rect> key_request =
      trigger == Trigger::ContextMenu ? runtime::keys::intents::context_request(ctx, facts.id) : std::nullopt;
  const std::optional<OpenerPress> press = press_of_pass(ctx, facts.layer);
  bool secondary_on = false;
  // The rect test alone would also accept a press on something drawn over the opener, so the layer
  // found under the screen point must be the opener's own as well.
  if (press && press->button == runtime::pointer::PointerButton::Secondary &&
      runtime::overlay::holds(facts.rect, press->at_layer)) {
    const auto under = runtime::toolkit::areas::layer_at(ctx, press->at_screen);
    // Where no area lies the press is on the background, which panels draw on without an area.
    secondary_on = under ? *under == facts.layer : facts.layer.order == gui::Order::Background;
  }
  // A press that began in this pass, on the opener.
  const bool pointer_down = facts.down_on && press.has_value();
  // A click made from a key comes without a press event, so pointer_down misses it and it needs
  // its own way into pressed.
  const bool key_activation = facts.enabled && facts.keyboard_click;

  switch (trigger) {
    case Trigger::Press:
      o.opening = AtOpener{};
      o.pressed = pointer_down || key_activation;
      // A click usually completes on release, in a later pass than its press. Then press is empty
      // and the click is claimed without toggling again. If the pass does hold a new press, it
      // must be the primary button.
      o.claims = facts.clicked && (!press || press->button == runtime::pointer::PointerButton::Primary);
      break;
    case Trigger::PressOrContext:
      o.opening = AtOpener{};
      // A secondary press toggles like any other here, and the popup still opens at the opener,
      // not at the pointer.
      o.pressed = pointer_down || secondary_on || key_activation;
      break;
    case Trigger::ContextMenu:
      // The pointer wins when a secondary press and a key request fall in the same pass. With
      // neither, the opening is still set to AtOpener but pressed is not raised. A primary press
      // does nothing for this trigger.
      if (secondary_on) {
        o.opening = AtPointer{};
        o.pressed = true;
      } else if (key_request) {
        o.opening = AtRect{*key_request};
        o.pressed = true;
      } else {
        o.opening = AtOpener{};
      }
      break;
    // These triggers never raise pressed from input. Hover opens through the dwell in opener_open,
    // which reads the hovered flag set below.
    case Trigger::Silent:
    case Trigger::Hover:
    case Trigger::Handle:
      o.opening = AtOpener{};
      break;
  }
  // The hover dwell runs only while the pointer of this pass is really over the opener.
  if (facts.hovered) {
    const runtime::pointer::PointerFrame frame = runtime::pointer::frame_raw(ctx);
    if (frame.pos) {
      // The pointer comes in screen space while facts.rect is in layer space, so it is mapped back
      // before the test.
      const gui::Pos2 at = layer_to_screen(ctx, facts.layer).inverse().apply(gui::Pos2{frame.pos->x, frame.pos->y});
      o.hovered = runtime::overlay::holds(facts.rect, at);
    }
  }
  return o;
}

// Finds the opener that currently holds the popup open. Without an entry, or when the entry
// matches no opener in the list, the primary and its own opening stand. The result points into
// primary, which must outlive it.
ActiveOpener active_in(const popups::Popups& popups, const Opener& primary, const std::optional<Opening>& remembered) {
  ActiveOpener out{&primary, primary.opening};
  if (const std::optional<Active> entry = popups.active_opener(primary.id)) {
    // The id alone is not enough: one component can be added with two triggers, say Press and
    // ContextMenu, and both openers then share its id.
    auto matches = [&](const Opener& o) { return o.id == entry->id && o.trigger == entry->trigger; };
    if (matches(primary)) {
      out = {&primary, entry->opening};
    } else {
      for (const Opener& o : primary.also) {
        if (matches(o)) {
          out = {&o, entry->opening};
          break;
        }
      }
    }
  }
  // A remembered opening replaces only where the popup opens; the opener chosen above stays.
  if (remembered) out.opening = *remembered;
  return out;
}

ActiveOpener active(const gui::Context& ctx, const Opener& primary, const std::optional<Opening>& remembered) {
  // The callback is noexcept, so an exception thrown inside it ends the program. The returned
  // pointer leads into primary and not into the popups, so it stays valid after the call.
  return popups::with(ctx, [&](popups::Popups& p) noexcept { return active_in(p, primary, remembered); });
}

// opener_open, set_opener_open and opened_from must all use this key, or they would read and write
// different flags.
gui::Id open_key(gui::Id opener) { return opener.with("overlay.opener-open"); }

}  // namespace tovrin_ui_contract::contract::overlay::opener

namespace tovrin_ui_contract::contract::overlay::props {

namespace {
// The first opener added becomes the primary, whose id keys the open flag and the active entry;
// later ones are appended to its also list. Changing the order of calls therefore changes the key.
void add_opener(Overlay& overlay, opener::Opener o) {
  // Copied before o is moved from, since the anchor below still needs it.
  const gui::Rect rect = o.rect;
  if (!overlay.opener) {
    overlay.opener = std::move(o);
  } else {
    overlay.opener->also.push_back(std::move(o));
  }
  // Replaces whatever anchor the overlay had, so the last opener added sets it, and a custom
  // anchor must be chosen after the openers are added.
  if (place_request::Anchored* a = overlay.place.anchored()) a->anchor = place_request::Anchor::rectangle(rect);
}
}  // namespace

Overlay Overlay::opened_by(const gui::Context& ctx, const opener::ResponseFacts& response, opener::Trigger trigger) && {
  add_opener(*this, opener::Opener::from_response(ctx, response, trigger));
  return std::move(*this);
}

Overlay Overlay::opened_by(const gui::Context& ctx, const opener::ResponseFacts& response,
                           opener::Trigger trigger) const& {
  Overlay copy = *this;
  // The move selects the && overload. Calling on the plain copy would pick this const& overload
  // again and recurse without end.
  return std::move(copy).opened_by(ctx, response, trigger);
}

}  // namespace tovrin_ui_contract::contract::overlay::props

namespace tovrin_ui_contract::contract::overlay::container_open {

using opener::Active;
using opener::OpenerOpen;
using opener::Trigger;

namespace {

// One hover opener is used at most: the primary if it has the trigger, else the first match in
// order of adding.
const Opener* hover_opener(const Opener& primary) {
  if (primary.trigger == Trigger::Hover) return &primary;
  for (const Opener& o : primary.also) {
    if (o.trigger == Trigger::Hover) return &o;
  }
  return nullptr;
}

const Opener* pressed_opener(const Opener& primary) {
  if (primary.pressed) return &primary;
  for (const Opener& o : primary.also) {
    if (o.pressed) return &o;
  }
  return nullptr;
}

}  // namespace

// Runs the hover dwell, applies a press or a finished dwell to the kept slot, claims clicks and
// then publishes the active opener. The returned flag includes this pass's changes.
bool opener_open(MemoryStage& stage, const Opener& primary) {
  const gui::Context& ctx = stage.context();
  const std::uint64_t frame_nr = runtime::frame::facts(ctx).frame;

  const Opener* hover = hover_opener(primary);
  bool hover_done = false;
  if (hover != nullptr) {
    // The dwell is stored under the hover opener's id, not the primary's, so it needs a stage of
    // its own, which is written back before the slot is touched.
    MemoryStage own = stage.read_only() ? MemoryStage(ctx, hover->id, hover->id, true)
                                        : MemoryStage::open_after(ctx, hover->id, hover->id);
    hover_done = popups::dwell(ctx, own, hover->id, "dwell", hover->hovered, opener::HOVER_DELAY);
    std::move(own).write_back();
  }

  OpenerOpen& slot = stage.slot<runtime::memory::KEPT, OpenerOpen>(opener::open_key(primary.id));
  if (const Opener* pressed = pressed_opener(primary)) {
    // A second pass of the same frame sees the same press: it must not toggle back.
    if (slot.frame != frame_nr) {
      // A context menu opens and never toggles shut here: a second secondary press elsewhere on
      // the opener keeps it open and moves it to the new opening. The other triggers flip the
      // flag.
      slot.open = pressed->trigger == Trigger::ContextMenu ? true : !slot.open;
      slot.active = Active{pressed->id, pressed->trigger, pressed->opening};
    }
    slot.frame = frame_nr;
    // Claimed in each pass that sees the press, even when the frame check above skipped the
    // toggle.
    runtime::overlay::claim_activation(ctx, pressed->id);
  } else if (hover_done && !slot.open) {
    slot.open = true;
    slot.active = Active{hover->id, hover->trigger, opener::AtOpener{}};
  }

  if (primary.claims) runtime::overlay::claim_activation(ctx, primary.id);
  for (const Opener& o : primary.also) {
    if (o.claims) runtime::overlay::claim_activation(ctx, o.id);
  }

  if (!stage.read_only()) {
    // When closed, an empty value removes the entry, although slot.active may still name the
    // opener that closed it. While open, storing it again renews the frame stamp, without which
    // Popups::at_frame would drop the entry.
    std::optional<Active> holding = slot.open ? slot.active : std::nullopt;
    popups::with(ctx, [&](popups::Popups& p) noexcept { p.set_active_opener(primary.id, std::move(holding)); });
  }
  return slot.open;
}

// Changes the kept flag alone. The active entry in the popups follows at the next opener_open with
// a writable stage.
void set_opener_open(MemoryStage& stage, const Opener& primary, bool open) {
  stage.slot<runtime::memory::KEPT, OpenerOpen>(opener::open_key(primary.id)).open = open;
}

// Looks into memory without a stage and answers false when nothing is kept. The id must be the
// primary's, because the flag is stored under that one.
bool opened_from(const gui::Context& ctx, gui::Id id) {
  using W = runtime::memory::Wrapped<runtime::memory::KEPT, OpenerOpen>;
  const auto kept = runtime::toolkit::memory::peek_clone<W>(ctx, opener::open_key(id));
  return kept && kept->value.open;
}

}  // namespace tovrin_ui_contract::contract::overlay::container_open
