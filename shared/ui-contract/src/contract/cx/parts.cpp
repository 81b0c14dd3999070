/*
 * Holds the working state of a component's parts: declaring them, recycling the buffers they are
 * collected in, and turning their results into visual state and focus answers. PartsCx fills a
 * PartsStep, whose declarations and extras run in parallel by index. Part results and a focus
 * cache live in CxCore, where the state functions look them up by the same part key and index used
 * when declaring.
 */
#include "tovrin_ui_contract/contract/cx/parts.hpp"

#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/items/rows.hpp"
#include "tovrin_ui_contract/contract/steps/text.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/focus/state.hpp"

namespace tovrin_ui_contract::contract::cx {

namespace {
// Few records are in use at once: one per run depth between the sense and report steps.
constexpr std::size_t KEPT_PARTS_STEPS = 16;
// One pool per thread, so taking and returning steps needs no lock.
thread_local std::vector<PartsStep> PARTS_STEP_POOL;

// Static storage lets callers hold this by reference in place of a missing result.
const PartResult& rest_result() {
  static const PartResult REST{};
  return REST;
}

gui::Id core_component(const CxCore& core) {
  if (core.facts != nullptr) return core.facts->id;
  return core.response ? core.response->id() : gui::Id{};
}

}  // namespace

// The cache is refreshed when the global focus write count has moved on. The count is read before
// the facts, so a focus write in between leaves an older stamp and the next call reads again. The
// returned reference is to the cache in core, which a later refresh overwrites.
const FocusCache& focus_facts(CxCore& core) {
  const std::uint64_t writes = runtime::focus::WRITES.load();
  if (core.focus.stamp == writes) return core.focus;
  const runtime::focus::FocusFacts f = runtime::focus::facts(core.ctx, core_component(core));
  FocusCache fresh;
  fresh.focused = f.focused;
  fresh.visible = f.visible;
  fresh.stamp = writes;
  // A focused part counts only when it was declared (has a result) in this pass.
  if (f.part && core.part_results.contains(*f.part)) fresh.part = f.part;
  core.focus = fresh;
  return core.focus;
}

PartsStep recycled_parts_step() {
  if (PARTS_STEP_POOL.empty()) return {};
  PartsStep out = std::move(PARTS_STEP_POOL.back());
  PARTS_STEP_POOL.pop_back();
  return out;
}

void TextStepFree::operator()(TextStep* step) const { delete step; }

// A step with no declaration storage and no text step has nothing worth keeping and is dropped, as
// is one that arrives at a full pool. The others must be emptied here, because
// recycled_parts_step() hands them out as they are.
void recycle(PartsStep&& step) {
  if ((step.decls.decls.capacity() == 0 && !step.text_step) || PARTS_STEP_POOL.size() >= KEPT_PARTS_STEPS) return;
  // The text step is reset but stays allocated, so a recycled step can have one although no text
  // was requested in it.
  if (step.text_step) *step.text_step = {};
  step.focused = false;
  step.decls.clear();
  step.selection.clear();
  step.focus_ids.clear();
  step.focus_group.reset();
  step.scroll_bars.clear();
  step.editor_outcome.reset();
  PARTS_STEP_POOL.push_back(std::move(step));
}

// False means "not known to be equal". Labels held in different forms compare unequal even with
// the same words: a static "Save" and a shared "Save" give false. Word labels compare by id.
bool same_tooltip(const TooltipSpec& a, const TooltipSpec& b) {
  const auto same_label = [](const props::Label& x, const props::Label& y) {
    if (x.empty() || y.empty()) return x.empty() == y.empty();
    if (x.static_text() && y.static_text()) return *x.static_text() == *y.static_text();
    if (x.shared_text() && y.shared_text()) return **x.shared_text() == **y.shared_text();
    if (x.word_key() && y.word_key()) return x.word_key()->id == y.word_key()->id;
    return false;
  };
  return same_label(a.main, b.main) && same_label(a.disabled, b.disabled) && a.at_pointer == b.at_pointer &&
         a.instant == b.instant;
}

// Both lists must grow together, since readers such as lacks_keyboard_path() use one index for
// both. Treat the returned references as valid only until the next push.
std::pair<PartDecl&, PartExtras&> Decls::push(PartDecl decl) {
  decls.push_back(std::move(decl));
  extras.emplace_back();
  return {decls.back(), extras.back()};
}

PartBuilder PartBuilder::tooltip(props::Label text) && {
  TooltipSpec spec;
  spec.main = std::move(text);
  extras_->tooltip = std::move(spec);
  return *this;
}

// Every part starts out sensing hover; the builder can then ask for more, as scroll_bar() does. In
// a disabled ui the builder gets a null painter.
PartBuilder PartsCx::part(const PartRef& ref, gui::Rect rect) {
  PartDecl d;
  d.key = ref.key;
  d.index = ref.index;
  d.shape = tovrin_behavior::hit::HitShape{
      tovrin_behavior::hit::HitShape::Rect{{{rect.min.x, rect.min.y}, {rect.max.x, rect.max.y}}}};
  d.sense = Sense::HOVER;
  // A row's cell carries the flags the row published for it.
  if (ref.key == PartKey("cell") && ref.index) {
    d.flags = Flags{items::rows::cell_flags(ui_->ctx(), facts_.id, *ref.index)};
  }
  auto [decl, extras] = step_->decls.push(std::move(d));
  gui::Painter* painter = ui_->is_enabled() ? &ui_->painter_mut() : nullptr;
  return PartBuilder(decl, extras, painter, *this);
}

// The track is keyed by the bare name and the thumb by the same name with index 0.
// scroll_bar_state() looks up exactly these two keys, so they must change together.
void PartsCx::scroll_bar(const ScrollBarDecl& bar) {
  (void)part(bar.name, bar.track).sense(Sense::CLICK);
  (void)part(PartRef{bar.name, 0}, bar.thumb).sense(Sense::DRAG);
  step_->scroll_bars.push_back(bar);
}

// A part without a result is treated as resting. The lit argument can add a hover look from
// elsewhere but cannot remove one the result already has.
PartState part_state_lit(CxCore& core, const PartRef& part, bool lit) {
  const auto found = core.part_results.find(part);
  const PartResult& r = found != core.part_results.end() ? found->second : rest_result();
  const bool is_lit = lit || r.lit;
  PartState s;
  s.flags = r.flags.bits;
  const FocusCache& focus = focus_facts(core);
  if (focus.focused && focus.part && *focus.part == part) {
    s.flags |= STATE_FOCUSED;
    if (focus.visible) s.flags |= STATE_FOCUS_VISIBLE;
  }
  const bool pressed = r.press.phase != tovrin_ui_contract::runtime::sensing::Phase::None || r.held;
  const bool enabled = core.facts == nullptr || core.facts->enabled;
  // An inactive part is disabled in any case. A disabled component disables its parts unless it is
  // veiled; then the mode keeps its default value, while hover and press are still set below.
  if (r.inactive || (!enabled && !core.veiled)) {
    s.mode = tovrin_theme::stateful::State::Disabled;
  } else if (enabled) {
    s.mode = pressed ? tovrin_theme::stateful::State::Pressed : is_lit ? tovrin_theme::stateful::State::Hovered : tovrin_theme::stateful::State::Rest;
  }
  s.hover = is_lit ? 1.0F : 0.0F;
  s.press = pressed ? 1.0F : 0.0F;
  s.on = (s.flags & (STATE_SELECTED | STATE_CHECKED | STATE_MIXED)) != 0 ? 1.0F : 0.0F;
  return s;
}

// Hovering, pressing or holding the track also lights the thumb, whose state is the one returned.
PartState scroll_bar_state(CxCore& core, PartKey bar) {
  bool lit = false;
  if (const auto t = core.part_results.find(PartRef{bar, std::nullopt}); t != core.part_results.end()) {
    const PartResult& track = t->second;
    const bool pressed = track.press.phase != tovrin_ui_contract::runtime::sensing::Phase::None;
    lit = pressed || track.lit || track.held;
  }
  return part_state_lit(core, PartRef{bar, 0}, lit);
}

std::shared_ptr<const std::string> label_arc(const CxCore& core) {
  return std::make_shared<const std::string>(core.facts != nullptr ? core.facts->label : std::string_view{});
}

gui::Id parts_group(const gui::Context& ctx, gui::Id component, std::optional<gui::Id> enclosing) {
  // The group the update step registers for the component: its parts step in the same one.
  const gui::Id derived = steps::update::focus_group_id(component);
  if (!enclosing) return derived;
  const bool nested = runtime::focus::with_state(ctx, [&](runtime::focus::State& s) noexcept {
    auto names = [&](const runtime::focus::GroupMap& groups) -> std::optional<bool> {
      const auto g = groups.find(derived);
      if (g == groups.end()) return std::nullopt;
      return g->second.parent == *enclosing;
    };
    // This pass's groups decide if the derived group is already registered. Otherwise the last
    // groups are asked, and a group unknown to both counts as not nested, which selects the
    // enclosing one.
    if (auto now = names(s.groups)) return *now;
    return names(s.last_groups).value_or(false);
  });
  return nested ? derived : *enclosing;
}

// True for a part that takes clicks or drags but is not a focus stop, has no command, and names no
// proxy that is a stop. Proxies match by name alone, so a stop at any index under that name is
// enough. The index i must be in range.
bool lacks_keyboard_path(const Decls& decls, std::size_t i) {
  const PartDecl& d = decls.decls[i];
  const PartExtras& e = decls.extras[i];
  if (!d.sense.intersects(Sense::CLICK | Sense::DRAG) || e.stop || e.command) return false;
  if (!e.proxy) return true;
  const std::string_view proxy = e.proxy->name;
  for (std::size_t j = 0; j < decls.size(); ++j) {
    const std::string_view name = decls.decls[j].key.name;
    // Length first: most names differ there.
    if (name.size() == proxy.size() && name == proxy && decls.extras[j].stop) return false;
  }
  return true;
}

TextStep& PartsCx::text_step() {
  if (!step_->text_step) step_->text_step.reset(new TextStep);
  return *step_->text_step;
}

void PartsCx::text(TextJob job, gui::Rect at) {
  // The whole text step is cleared first, so the last of text() and editor() wins and neither
  // leaves fields from the other behind.
  TextStep& s = text_step();
  s = {};
  s.text = std::move(job);
  s.at = at;
}

void PartsCx::editor(const EditorRequest& request) {
  TextStep& s = text_step();
  s = {};
  s.editor = request;
}

}  // namespace tovrin_ui_contract::contract::cx
