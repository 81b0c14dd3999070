#include "tovrin_ui_widgets/menu/popup.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <array>
#include <utility>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/kept_open.hpp"
#include "tovrin_ui_contract/contract/overlay/popup_handle.hpp"
#include "tovrin_ui_contract/widget_source.hpp"
#include "display/divider.hpp"
#include "menu/item.hpp"
#include "menu/words.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::menu::popup::Menu);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::menu::popup::CompanionLayer);

namespace tovrin_ui_widgets::menu::popup {

using namespace tovrin_ui_contract::widget;

namespace menu_popup_local {

using tovrin_behavior::intent::Intent;
using tovrin_behavior::intent::NavMove;

// The level lives as long as the menu keeps its id; every run of the pass (measuring sweeps too)
// finds the same one.
level::LevelMemory level_memory(const gui::Context& ctx, gui::Id menu) {
  const gui::Id key = menu.with("menu-level");
  if (auto kept = kept_value<level::LevelMemory>(ctx, key)) return *kept;
  level::LevelMemory fresh;
  keep_value(ctx, key, fresh);
  return fresh;
}

container::ContainerProps menu_base() {
  container::ContainerProps p;
  p.layout = container::BodyLayout{container::BodyLayout::Column{}};
  p.spacing = container::GAP_NONE;
  p.least_extent = container::LeastExtent{};
  container::Scroll strips;
  strips.bars = container::Bars::Strips;
  p.scroll = strips;
  p.settles = true;
  p.roving = container::Words7{};
  return p;
}

// The enabled settled items, in order.
template <class F>
void each_enabled(const level::LevelState& s, F&& f) {
  for (const level::SettledEntry& e : s.settled) {
    if (e.enabled) f(e);
  }
}

// No setting of the environment switches access letters off yet: they are always assigned.
bool letters_shown_in(const Env& /*env*/) { return true; }

}  // namespace menu_popup_local
using namespace menu_popup_local;

// ---- Settings ----

overlay::props::Overlay menu_overlay() {
  overlay::props::Overlay o;
  o.focus.initial = Initial::FirstPreferred;
  o.focus.trap = true;
  o.focus.returns_focus = true;
  o.focus.entry_enter = true;
  o.focus.escape_mode = EscapeMode::Eager;  // eager
  o.focus.role = ScopeRole::Menu;
  o.dismiss.on_pick = true;
  o.dismiss.on_opener_gone = true;
  o.dismiss.on_commands = true;
  // A press outside closes it and acts on what it lands on, drawn live beside it.
  o.dismiss.outside = overlay::props::Outside::Close;
  if (auto* a = o.place.anchored()) a->anchor = Anchor::opener_rect();
  o.scroll = true;
  o.reports = true;
  o.rank = overlay::props::Rank::popup();
  o.kind = overlay::props::OwnerClass::Menu;
  return o;
}

overlay::props::Overlay companion_overlay() {
  overlay::props::Overlay o;
  o.dismiss.on_opener_gone = true;
  o.dismiss.on_commands = true;
  o.dismiss.outside = overlay::props::Outside::Note;
  if (auto* a = o.place.anchored()) a->anchor = Anchor::parent();
  o.reports = true;
  o.report_kind = gui::access::HasPopup::Dialog;
  o.rank = overlay::props::Rank::window();
  return o;
}

container::ContainerProps popup_menu_props() {
  container::ContainerProps p = menu_base();
  p.mount = container::Mount::layer(menu_overlay());
  p.pad = 2;
  return p;
}

container::ContainerProps inline_menu_props() { return menu_base(); }

container::ContainerProps companion_props() {
  container::ContainerProps p;
  p.mount = container::Mount::layer(companion_overlay());
  p.layout = container::BodyLayout{container::BodyLayout::Column{}};
  p.spacing = container::GAP_ROW;
  p.pad = 2;
  return p;
}

// ---- Builders ----

Menu Menu::make(Label title) {
  Menu m;
  m.common_mut().label = std::move(title);
  return m;
}

Menu Menu::inline_menu(Label title) {
  Menu m = make(std::move(title));
  m.props = inline_menu_props();
  return m;
}

namespace {
overlay::props::Overlay* overlay_mount(container::ContainerProps& p) {
  if (auto* o = std::get_if<container::Mount::Overlay>(&p.mount.kind)) return &o->overlay;
  p.mount = container::Mount::layer(menu_overlay());
  return &std::get<container::Mount::Overlay>(p.mount.kind).overlay;
}
}  // namespace

Menu Menu::opened_by(const gui::Response& response, Trigger trigger) && {
  if (opener == gui::Id{}) opener = response.id();
  overlay::props::Overlay* o = overlay_mount(props);
  *o = std::move(*o).opened_by(response.ctx(), overlay::opener::ResponseFacts::of(response), trigger);
  return std::move(*this);
}

Menu Menu::anchor(Anchor at) && {
  overlay::props::Overlay* o = overlay_mount(props);
  if (o->opener) {
    overlay::opener::Opener& latest = o->opener->also.empty() ? *o->opener : o->opener->also.back();
    latest.anchor = std::move(at);
  }
  return std::move(*this);
}

Menu Menu::open(Bind<bool> binding) && {
  open_binding = std::move(binding);
  return std::move(*this);
}

// ---- The caller's open binding ----

std::optional<bool> Menu::bind_before(gui::Ui& ui) const {
  if (!open_binding || std::holds_alternative<contract::values::bind::Kept>(open_binding->source)) return std::nullopt;
  const auto* o = props.overlay();
  const BindMut<bool> b = open_binding->binding();
  const bool* v = b.peek();
  const bool wanted = v != nullptr && *v;
  // Inline, the host's popup decides whether the menu runs; the binding only learns that the menu
  // closed itself.
  if (o == nullptr) return wanted;
  const gui::Context& ctx = ui.ctx();
  const gui::Id id = id_of(ui, common().id, FACTS, false);
  // A request queued for the layer this pass decides instead.
  if (overlay::popups::popup_layer_open(ctx, id)) return std::nullopt;
  if (o->opener) {
    MemoryStage stage = MemoryStage::open_after(ctx, id, id);
    overlay::container_open::set_opener_open(stage, *o->opener, wanted);
    std::move(stage).write_back();
  } else {
    using container::OpenState;
    container::with_open_state(ui, id, std::nullopt, [&](OpenState& s) { s = wanted ? OpenState::open() : OpenState::closed(); });
  }
  return wanted;
}

void Menu::bind_after(gui::Ui& ui, Bind<bool>& binding, bool was, gui::Id opener,
                      const std::optional<MenuOutput>& out) {
  // Only a layer that was open and closed in this run writes back.
  if (!was) return;
  const bool closed = (out && out->closed) ||
                      (opener != gui::Id{} && !overlay::container_open::opened_from(ui.ctx(), opener));
  if (!closed) return;
  BindMut<bool> b = binding.binding();
  EditEvent<bool> e;
  e.kind = EditEvent<bool>::Set{contract::values::Shared<bool>(false), true, {}};
  (void)b.apply(e);
  repaint_soon(ui.ctx());
}

// ---- Steps ----

Styled<MenuStyle> Menu::style(const MenuStyleKey&, const StyleCx& cx) {
  MenuStyle s;
  s.edge_pad = cx.tokens().space.pad.control;
  return {s, false};
}

std::optional<EscapeMode> Menu::escape_dismissal() const {
  // Only a menu whose caller holds its open state closes itself on Escape; a new menu's own focus
  // setting is off, so its layer host handles Escape.
  if (!open_binding) return std::nullopt;
  return escape_mode;
}

void Menu::content_env(BodyCx& b, AppValues& values) {
  if (b.env == nullptr || !*b.env) return;
  const std::optional<gui::Context> held = b.env->inherited().context.lock();
  if (!held) return;
  const gui::Context& ctx = *held;
  const level::LevelMemory memory = level_memory(ctx, b.id);
  const std::optional<gui::Pos2> pointer = ctx.input([](const gui::InputState& i) { return i.pointer.hover_pos(); });
  const bool keyboard = keyboard_in_menu(ctx);
  const float edge = b.env->inherited().tokens->tokens->space.pad.control;
  {
    level::Locked s(*memory.shared);
    s->item_inset = edge;
    s->keyboard_in_menu = keyboard;
    s->folding = level::folding_of(letters_shown_in(*b.env), false);
    s->nested = nested;
    s->shows_values = values_menu;
    const level::PointerAt now{pointer.has_value(), pointer ? pointer->x : 0.0F, pointer ? pointer->y : 0.0F};
    if (!(now == s->pointer.latest)) {
      s->pointer.previous = s->pointer.latest;
      s->pointer.latest = now;
    }
  }
  values.set(level::MenuLevel(memory.shared, pass_number(ctx)));
  values.set(container::InMenu{true});
}

void Menu::update(gui::Ui& /*ui*/, Cx<Menu>& cx) {
  const gui::Context& ctx = cx.ctx();
  const gui::Id id = cx.id();
  const level::LevelMemory memory = level_memory(ctx, id);
  const std::uint64_t now = pass_number(ctx);
  bool repaint = false;
  std::optional<bool> taken_step;
  bool close = false;
  {
    level::Locked s(*memory.shared);
    // 1. A menu that missed a pass forgets what was pending.
    if (s->pass != 0 && s->pass + 1 < now) {
      s->entries.clear();
      s->settled.clear();
      s->mnemonic_target = 0;
      s->chosen = false;
      s->pending_flag.reset();
    }
    // 2. Navigation keys, one after another.
    for (auto& [intent, taken] : cx.intents().items) {
      if (taken) continue;
      const auto* move = std::get_if<Intent::Move>(&intent.kind);
      if (move == nullptr) continue;
      taken = true;
      const level::ItemKey to = s->moved(move->move);
      if (to == 0) continue;
      s->active = to;
      repaint = true;
    }
    // 3. An activation of the menu itself picks the highlighted item, else the first.
    if (cx.activation().kind == Activation::Kind::Keyboard) {
      level::ItemKey target = 0;
      level::ItemKey first = 0;
      each_enabled(*s, [&](const level::SettledEntry& e) {
        if (first == 0) first = e.key;
        if (e.key == s->active) target = e.key;
      });
      if (target == 0) target = first;
      if (target != 0) {
        cx.keep_menus_open();
        s->mnemonic_target = target;
        repaint = true;
      }
    }
    // 4. A moving pointer highlights what it is over; a resting one leaves the keyboard's choice.
    const gui::Vec2 delta = ctx.input([](const gui::InputState& i) { return i.pointer.delta(); });
    if (delta.x != 0.0F || delta.y != 0.0F) {
      for (const level::SettledEntry& e : s->settled) {
        if (!e.enabled || !pointer_hovers(ctx, gui::Id::from_hash(e.key))) continue;
        if (s->active != e.key) repaint = true;
        s->active = e.key;
        break;
      }
    }
    // 5. The roving group has no current member while nothing is highlighted and the keyboard is
    // elsewhere.
    if (props.roving) {
      constexpr std::uint64_t NO_CURRENT = 8;
      const bool none = !s->keyboard_in_menu && s->active == 0;
      props.roving->w[5] = none ? (props.roving->w[5] | NO_CURRENT) : (props.roving->w[5] & ~NO_CURRENT);
    }
    // 7. An item of a nested menu asked to close.
    close = std::exchange(s->chosen, false);
    // 8. A root menu hands its side step to its owner.
    if (!nested) taken_step = std::exchange(s->pending_flag, std::nullopt);
  }
  if (close) {
    const auto* o = props.overlay();
    if (opener != gui::Id{} && !open_binding && o != nullptr && o->opener && cx.memory() != nullptr) {
      overlay::container_open::set_opener_open(*cx.memory(), *o->opener, false);
      claim_activation(ctx, opener);
      repaint = true;
    } else {
      close_now = true;
    }
  }
  if (!nested) side_step = taken_step;

  // 9. Access letters: the bare key of each enabled item's letter picks it.
  std::array<std::pair<tovrin_keymap::chord::Key, level::ItemKey>, 64> letters{};
  std::size_t count = 0;
  {
    level::Locked s(*memory.shared);
    for (const level::SettledEntry& e : s->settled) {
      if (!e.enabled || !e.letter.has_letter() || count == letters.size()) continue;
      const auto key = tovrin_keymap::chord::key_from_char(static_cast<char32_t>(e.letter.letter));
      if (!key) continue;
      letters[count++] = {*key, e.key};
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const tovrin_keymap::chord::Chord chord{tovrin_keymap::chord::Mods{}, letters[i].first};
    if (take_captured(ctx, id, chord)) {
      level::Locked s(*memory.shared);
      s->mnemonic_target = letters[i].second;
      repaint = true;
    }
  }
  if (repaint) repaint_soon(ctx);
}

void Menu::access(Access& a, Cx<Menu>& cx) const {
  // Only while an activation has an item to pick: a menu of disabled items offers nothing.
  const level::LevelMemory memory = level_memory(cx.ctx(), cx.id());
  level::Locked s(*memory.shared);
  each_enabled(*s, [&](const level::SettledEntry&) { a.clickable = true; });
}

void Menu::end(gui::Ui& ui, BodyCx& b) {
  if (companion == nullptr || !*companion || b.measuring || b.env == nullptr) return;
  // The run translates the word in the layer's environment.
  Label title = Label::key(words::MenuWords::key_at(2), "Menu bar");
  CompanionLayer layer;
  layer.common_mut().label = std::move(title);
  layer.common_mut().id = contract::props::SaltId{CompanionLayer::SALT};
  std::optional<CompanionLayer> slot(std::move(layer));
  const CompanionFn& body = *companion;
  (void)contract::show_container(slot, ui, [&](gui::Ui& in, BodyCx& bc) { body(in, bc); });
}

MenuOutput Menu::finish(Cx<Menu>&& cx) && {
  const gui::Context& ctx = cx.ctx();
  const level::LevelMemory memory = level_memory(ctx, cx.id());
  memory.handle().settle(pass_number(ctx));
  MenuOutput out{std::move(cx).response().toolkit, std::nullopt, side_step};
  if (close_reason) {
    out.closed = close_reason;
  } else if (close_now) {
    out.closed = CloseReason::Cascade;
  }
  return out;
}

// ---- The companion layer ----

void CompanionLayer::content_env(BodyCx&, AppValues& values) {
  values.set(InBar{true});
}

gui::Response CompanionLayer::finish(Cx<CompanionLayer>&& cx) && { return std::move(cx).response().toolkit; }

// ---- Pick bodies ----

namespace pick_detail {

bool show_described(gui::Ui& ui, std::size_t at, const Label& label, const std::optional<IconSpec>& icon,
                    std::optional<bool> enabled, std::optional<bool> on) {
  item::MenuItem m(label);
  m.icon = icon;
  m.current = on;
  std::optional<item::MenuItem> slot(std::move(m).salt(at + 1));
  if (enabled.value_or(true)) return show_leaf_in_flow(slot, ui).activated;
  // A disabled entry runs in a disabled scope of its own.
  Env env = Env::of(ui);
  env.local_mut().enabled = false;
  return Env::run_in(ui, env, [&](gui::Ui& in) { return show_leaf_in_flow(slot, in).activated; });
}

void show_label(gui::Ui& ui, std::size_t at, const Label& label) {
  std::optional<item::MenuItem> slot(item::MenuItem(label).salt(at + 1));
  (void)show_leaf_in_flow(slot, ui);
}

void show_divider(gui::Ui& ui, std::size_t at) {
  std::optional<display::divider::Divider> slot(display::divider::Divider{}.salt(at + 1));
  (void)show_leaf_in_flow(slot, ui);
}

}  // namespace pick_detail

}  // namespace tovrin_ui_widgets::menu::popup
