#pragma once
// Running a tab strip through the collection engine: its layout kept across passes, the tabs
// measured ahead of the content step, and the show that turns the engine's response into the
// strip's output. Included by the code that names a key type, which instantiates the engine for it.

#include <gui/ui.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_hash/siphash13.hpp>

#include <tovrin_ui_contract/collection_source.hpp>
#include <tovrin_ui_contract/contract/overlay/popup_handle.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_widgets/menu/split_button.hpp"
#include "tovrin_ui_widgets/tabs/strip/strip.hpp"
#include "tovrin_ui_widgets/tabs/words.hpp"

namespace tovrin_ui_widgets::tabs::strip {

using namespace tovrin_ui_contract::widget;

namespace run_detail {

// A component's size for one measure request, without running its steps or claiming its id.
template <class W>
gui::Vec2 measured(gui::Ui& ui, W w, gui::Id id, contract::run::CallRoom room) {
  return measure_with(std::move(w), [&](contract::Erased& held) { return measure_held(held, ui, id, room); });
}

// What a tab's widths depend on besides its own texts: the theme's tokens (density and text size
// among them), the fonts and the scale. A window's first frame runs before the settings' density
// comes; widths kept from it would cut the captions of every later frame.
inline std::uint64_t look_word(const Env* env) {
  if (env == nullptr || !*env) return 0;
  const auto& in = env->inherited();
  tovrin_hash::siphash13::Hasher h;
  h.write_u64(in.tokens ? in.tokens->key : 0);
  h.write_u32(in.font_facts);
  h.write_u32(std::bit_cast<std::uint32_t>(in.pixels_per_point));
  return h.finish();
}

// The word a tab's measures are kept under: its key's hash, caption and count, told apart by
// whether it is chosen (choosing a tab measures it again while hovering it does not) and by the look.
template <class T>
std::uint64_t measure_word(const T& key, std::string_view caption, std::uint64_t count, bool chosen, std::uint64_t look) {
  const std::uint64_t own = contract::items::key_hash(static_cast<std::uint64_t>(tab_item(key))) ^
                            (chosen ? 0x9E3779B97F4A7C15ULL : 0ULL);
  tovrin_hash::siphash13::Hasher h;
  h.write_u64(own);
  h.write_u64(look);
  h.write(caption);
  if (count != 0) h.write_u64(count);
  return h.finish();
}

template <class T>
gui::Id seen_count_id(gui::Id strip, const T& key) {
  return strip.with(std::string_view("seen_count")).with(contract::items::key_hash(static_cast<std::uint64_t>(tab_item(key))));
}

// The ghosts of the keyed list as the layout reads them; a measuring run only copies the list.
inline std::vector<SeenGhost> seen_ghosts(const gui::Context& ctx, gui::Id id, const Env& env) {
  MemoryStage stage(ctx, id, id, true);
  auto d = motion_driver(stage, id, env);
  const auto list = d.load_keyed<Ghost>();
  std::vector<SeenGhost> seen;
  for (const auto& e : list.entries) seen.push_back({e.key, e.value, e.presence.value});
  return seen;
}

// The rows of a picking menu, in order; answers the index of the described row chosen.
template <class V>
std::optional<std::size_t> pick_rows(gui::Ui& body, std::span<const menu::popup::PickEntry<V>> rows) {
  namespace pick = menu::popup::pick_detail;
  std::optional<std::size_t> picked;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (const auto* d = std::get_if<const menu::popup::ItemDescription<V>*>(&rows[i])) {
      if (*d != nullptr && pick::show_described(body, i, (*d)->label, (*d)->icon, (*d)->enabled, (*d)->on)) picked = i;
    } else if (const auto* label = std::get_if<menu::popup::Label>(&rows[i])) {
      pick::show_label(body, i, *label);
    } else {
      pick::show_divider(body, i);
    }
  }
  return picked;
}

// Where an opener part was sensed this pass; none when it was not.
inline std::optional<gui::Rect> opener_rect(const contract::OverlayCx& o, const tovrin_behavior::part::PartRef& part) {
  for (const auto& [ref, result] : o.parts) {
    if (ref == part) return gui::Rect{{result.rect.min.x, result.rect.min.y}, {result.rect.max.x, result.rect.max.y}};
  }
  return std::nullopt;
}

}  // namespace run_detail

template <TabKey T>
std::shared_ptr<tovrin_behavior::item_layout::ItemLayout> TabStrip<T>::item_layout_after(
    const std::shared_ptr<tovrin_behavior::item_layout::ItemLayout>& last,
    const tovrin_behavior::item_source::ItemSource<T>& source, float width, float /*extent*/,
    std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> /*columns*/) {
  source_seen = &source;
  Fitting f = fitting_from(source, layout_inputs);
  const float view = view_of(width, layout_inputs);
  if (auto kept = std::dynamic_pointer_cast<StripLayout>(last); kept && kept->count() == source.len()) {
    // The report goes with the layout that writes it.
    report = kept->report();
    kept->set_fitting(std::move(f));
    kept->set_view({view, 0.0F});
    pass_layout = std::move(kept);
    return pass_layout;
  }
  pass_layout = std::make_shared<StripLayout>(source.len(), std::move(f), report, layout_inputs.ctx, view,
                                              layout_inputs.height);
  return pass_layout;
}

template <TabKey T>
std::optional<gui::Response> TabStrip<T>::row_output(tab::TabOutput out, const T& key,
                                                     std::vector<StripEvent<T>>& events) const {
  if (out.close_requested) events.push_back(StripEvent<T>{typename StripEvent<T>::Row{key, TabPartEvent{}}});
  // A count that reads otherwise than the one the tab was measured with measures it again: the
  // pass runs again, and the tab's widths are looked for under the count it shows now.
  if (own_id != gui::Id{}) {
    const gui::Context& ctx = out.response.toolkit.ctx();
    const gui::Id seen = run_detail::seen_count_id(own_id, key);
    if (kept_value<SeenCount>(ctx, seen).value_or(SeenCount{}).word != out.count) {
      keep_value(ctx, seen, SeenCount{out.count});
      tie_kept_value<SeenCount>(ctx, seen, own_id);
      ctx.request_discard(gui::StaticText("a tab's count changed"));
    }
  }
  // An assistive click or focus on a tab's node is the strip's to act on: it picks the tab.
  if (own_id != gui::Id{}) {
    redirect_access_node(out.response.toolkit.ctx(), out.response.id().value(), own_id,
                         PartRef{PartKey("item_node"), contract::items::item_word(key)});
  }
  return std::move(out.response.toolkit);
}

template <TabKey T>
void TabStrip<T>::measure_items(const contract::run::MeasuringInputs& inputs, gui::Id id,
                                tovrin_behavior::item_layout::ItemLayout& any, RowFn row_fn) {
  namespace rows = contract::items::rows;
  auto* layout = dynamic_cast<StripLayout*>(&any);
  if (layout == nullptr || inputs.ui == nullptr) return;
  gui::Ui& ui = *inputs.ui;
  const gui::Context& ctx = ui.ctx();
  const std::size_t count = std::min(items.size(), layout->count());
  const float ppp = ctx.pixels_per_point();
  const float tolerance = 0.5F / (ppp > 0.0F ? ppp : 1.0F);
  const std::uint64_t look_now = run_detail::look_word(inputs.env);
  // Each tab's word once per pass, under the count its widths were measured with, in room kept on
  // the thread: a steady pass allocates nothing.
  thread_local std::vector<std::uint64_t> words;
  words.clear();
  const auto word_with = [&](std::size_t i, std::uint64_t counted) {
    return run_detail::measure_word(items[i].first, items[i].second, counted, chosen == items[i].first, look_now);
  };
  for (std::size_t i = 0; i < count; ++i) {
    const auto seen = kept_value<SeenCount>(ctx, run_detail::seen_count_id(id, items[i].first));
    words.push_back(word_with(i, seen ? seen->word : 0));
  }
  const auto word = [&](std::size_t i) { return words[i]; };
  const auto width_id = [&](std::size_t i) { return rows::sub_id(id, "item_width", word(i)); };
  const auto size_id = [&](std::size_t i) { return rows::sub_id(id, "row_size", word(i)); };

  // Ghosts of closing tabs take lanes of their own.
  if (mode == StripMode::WholeFading && is_closing && inputs.env != nullptr) {
    const std::vector<SeenGhost> seen = run_detail::seen_ghosts(ctx, id, *inputs.env);
    if (!seen.empty()) {
      layout_inputs.ghosts = seen;
      layout->set_fitting(fitting_from(*source_seen, layout_inputs));
      layout_inputs.ghosts = {};
    }
  }

  // What earlier passes measured.
  for (std::size_t i = 0; i < count; ++i) {
    if (const auto w = rows::recorded(ctx, id, width_id(i))) layout->set_tab_widths(i, (*w)[0], (*w)[1]);
    if (const auto s = rows::recorded(ctx, id, size_id(i))) layout->set_height(i, (*s)[1]);
  }

  const auto wants = [&](std::size_t i) -> std::pair<bool, bool> {
    const bool widths = !rows::recorded(ctx, id, width_id(i));
    const auto size = rows::recorded(ctx, id, size_id(i));
    return {widths, !size || std::fabs((*size)[0] - layout->shown_width(i)) > tolerance};
  };
  const auto measure_one = [&](std::size_t i) {
    const auto [widths, size] = wants(i);
    const T key = items[i].first;
    contract::cx::item::ItemCx item{i, id.with(std::string_view("key")).with(contract::items::key_hash(
                                           contract::items::item_word(key)))};
    item.last = i + 1 == count;
    std::uint64_t counted = 0;
    const auto once = [&](contract::run::CallRoom room) {
      tab::Tab shown = dress(row_fn(key, item), item);
      counted = tab::count_word(shown.model.count);
      return run_detail::measured(ui, std::move(shown), item.row, room);
    };
    float at = layout->shown_width(i);
    if (widths) {
      const float full = once({contract::run::RoomKind::Ideal, 0.0F, 0.0F}).x;
      // The widths go under the count they were measured with; the tab's run tells when it changes.
      const gui::Id seen = run_detail::seen_count_id(id, key);
      if (counted != kept_value<SeenCount>(ctx, seen).value_or(SeenCount{}).word) {
        keep_value(ctx, seen, SeenCount{counted});
        tie_kept_value<SeenCount>(ctx, seen, id);
        words[i] = word_with(i, counted);
      }
      const float least = once({contract::run::RoomKind::Least, 0.0F, 0.0F}).x;
      // A tab measured before whose width moved: what was laid out with the old one is stale.
      const bool known = layout->least()[i] > 0.0F;
      if (known && (std::fabs(full - layout->widths()[i]) > tolerance || std::fabs(least - layout->least()[i]) > tolerance)) {
        ctx.request_discard(gui::StaticText("a tab's width changed"));
      }
      rows::record_measure(ctx, id, width_id(i), full, least);
      layout->set_tab_widths(i, full, least);
      at = full;
    } else if (!size) {
      return;
    }
    const gui::Vec2 sized = once({contract::run::RoomKind::Width, at, 0.0F});
    rows::record_measure(ctx, id, size_id(i), at, sized.y);
    layout->set_height(i, sized.y);
    // A tab keeps no fit of its own: any old one is let go.
    (void)rows::keep_fit(ctx, id, contract::items::key_hash(contract::items::item_word(key)), false, at);
  };

  // Shown tabs still to measure, each at most twice: a measure may refit and show others.
  std::vector<std::uint8_t> visits;
  std::vector<std::size_t> round;
  for (;;) {
    round.clear();
    for (std::size_t i = 0; i < count; ++i) {
      if (!layout->shown(i) || (!visits.empty() && visits[i] >= 2)) continue;
      const auto [widths, size] = wants(i);
      if (widths || size) round.push_back(i);
    }
    if (round.empty()) break;
    if (visits.empty()) visits.assign(count, 0);
    for (const std::size_t i : round) {
      ++visits[i];
      measure_one(i);
    }
  }
}

template <TabKey T>
TabStripOutput<T> TabStrip<T>::show_items(gui::Ui& ui, const tovrin_behavior::item_source::ItemSource<T>& source,
                                          RowFn row_fn) && {
  const auto env = Env::of(ui);
  const auto& t = *env.inherited().tokens->tokens;
  layout_inputs.end_gap = t.space.gap.inline_;
  layout_inputs.height = t.size.bar.tab;
  layout_inputs.inset = t.space.pad.regular;
  const float line = t.typography.body.line_height;
  layout_inputs.ctx = gui::WeakContext(ui.ctx());
  layout_inputs.end_fits.clear();
  for (const end::StripEnd& e : ends) {
    EndFit f;
    f.full_width = run_detail::measured(ui, e.full_stamp(), gui::Id{}, {}).x;
    f.short_width = run_detail::measured(ui, e.short_stamp(), gui::Id{}, {}).x;
    layout_inputs.end_fits.push_back(f);
  }

  // A middle press on a tab of the closing modes is left to the middle click that closes it.
  collection.middle_click_only = mode == StripMode::Closable || mode == StripMode::Overflow;
  std::optional<TabStrip> after;
  after_run = &after;
  std::optional<TabStrip> slot(std::move(*this));
  StripResponse<T> response = contract::items::show_collection(slot, ui, source, row_fn);
  if (!after) return TabStripOutput<T>{std::move(response)};
  const gui::Rect rect = response.rect();
  const gui::Id id = response.id();
  if (after->wheel_switches && ui.is_enabled()) after->wheel_pass(ui.ctx(), id, rect, line);
  const bool rtl = after->mirrored;
  std::shared_ptr<const StripLayout> layout = after->pass_layout;
  TabStripOutput<T> assembled = std::move(*after).assemble(std::move(response), rect, rtl, id);
  assembled.layout = std::move(layout);
  // The selection's room goes to the next pass's strip.
  if (std::vector<T>& spare = detail::spare_keys<T>(); spare.capacity() == 0) {
    after->selection.keys.clear();
    spare.swap(after->selection.keys);
  }
  return assembled;
}

template <TabKey T>
void TabStrip<T>::wheel_pass(const gui::Context& ctx, gui::Id id, gui::Rect rect, float line) {
  const float step = contract::items::parts::wheel_step_of(collection.wheel_step, line).second;
  // A target without a scroll region, taking the vertical wheel.
  WheelTaker t;
  t.notch = WheelNotch::points(std::isfinite(step) && step > 0.0F ? step : 40.0F);
  t.owner = id;
  t.rect = {{rect.min.x, rect.min.y}, {rect.max.x, rect.max.y}};
  t.vertical = true;
  const std::optional<WheelShare> share = take_wheel(ctx, t);
  if (!share || share->wheel.as_zoom) return;
  const gui::Id carry_id = id.with(std::string_view("wheel_carry"));
  WheelCarry<T> carry = kept_value<WheelCarry<T>>(ctx, carry_id).value_or(WheelCarry<T>{});
  const bool same = carry.tab ? carry.tab == chosen : !chosen;
  std::optional<std::size_t> at;
  if (chosen) {
    for (std::size_t i = 0; i < items.size() && !at; ++i) {
      if (items[i].first == *chosen) at = i;
    }
  }
  if (const auto target = wheel_target(carry.remainder, same, share->wheel.delta.y, step, at, items.size())) {
    wheel_pick = items[*target].first;
  }
  carry.tab = wheel_pick ? wheel_pick : chosen;
  keep_value(ctx, carry_id, carry);
  tie_kept_value<WheelCarry<T>>(ctx, carry_id, id);
}

template <TabKey T>
void TabStrip<T>::fade_pass(MemoryStage& stage, gui::Id id, const Env& env) {
  auto d = motion_driver(stage, id, env);
  Keyed<Ghost> list = d.load_keyed<Ghost>();
  const auto held = report.read();
  const Report& r = *held;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& [key, label] = items[i];
    if (!(*is_closing)(key)) continue;
    Ghost g{label, std::nullopt, i};
    for (const TabPlace& place : r.tabs) {
      if (place.index == i) g.width = place.width;
    }
    d.mark_present(list, static_cast<std::uint64_t>(tab_item(key)), std::move(g));
  }
  d.store_keyed(std::move(list));
  list = d.load_keyed<Ghost>();
  d.exiting(list, [](float, const Ghost&) {});
  fading.clear();
  for (const auto& e : list.entries) {
    const bool current = std::any_of(items.begin(), items.end(), [&](const auto& item) {
      return static_cast<std::uint64_t>(tab_item(item.first)) == e.key;
    });
    if (e.state == KeyedState::Exiting && !current) fading.emplace_back(e.value.label, e.presence.value);
  }
  d.store_keyed(std::move(list));
}

template <TabKey T>
void TabStrip<T>::parts(PartsCx& p, Cx<TabStrip>& cx) {
  using tovrin_behavior::part::PartRef;
  using tovrin_behavior::sense::Sense;
  overflow_rect.reset();
  own_id = cx.id();
  const gui::Rect inner = p.content();
  const bool rtl = p.mirrored();
  // The tabs take the width the strip got before any part is placed from the fit.
  fit_region(inner);
  const auto held = report.read();
  const Report& r = *held;
  const float view = view_of(inner.width(), layout_inputs);  // the width the report's places are in
  // The overflow popup goes first: Alt+Down opens the first popup unless focus sits on another's opener.
  if (const auto span = overflow_span(r, view, mode)) {
    overflow_rect = along(inner, span->first, span->second, rtl);
    (void)p.part(OVERFLOW_PART, *overflow_rect).sense(Sense::CLICK).priority(2).over().command("Alt+Down opens the overflow menu");
    cx.declare_popup({PartRef{OVERFLOW_PART, std::nullopt}, "menu", 0, true, false});
  }
  for (const EndPlace& e : r.ends) {
    if (e.index >= ends.size()) continue;
    const end::StripEnd& control = ends[e.index];
    bool inactive = false;
    if (control.command) {
      const auto found = resolve_command(p.ui().ctx(), cx.env(), *control.command);
      inactive = found != nullptr && !found->enabled;
    }
    const PartRef ref{END_PART, e.index};
    auto b = p.part(ref, along(inner, e.x, e.width, rtl)).sense(Sense::CLICK | Sense::FOCUS).priority(2).over().stop();
    b = std::move(b).inactive(inactive);
    if (e.shortened) (void)std::move(b).tooltip(control.label);
    if (!control.command) cx.declare_popup({ref, "ends", e.index, true, false});
  }
  for (std::size_t g = 0; g < r.ghosts.size(); ++g) {
    if (const auto& at = r.ghosts[g]) (void)p.part(PartRef{GHOST_PART, g}, along(inner, at->first, at->second, rtl));
  }
}

template <TabKey T>
void TabStrip<T>::update(gui::Ui& ui, Cx<TabStrip>& cx) {
  using tovrin_behavior::part::PartRef;
  const gui::Context& ctx = ui.ctx();
  const auto held = report.read();
  const Report& r = *held;
  const gui::Rect inner = cx.content_rect();
  const bool rtl = cx.mirrored();

  // Presses and context requests on the part that is neither tab, overflow control nor end control.
  const auto [from, to] = empty_span(r, view_of(inner.width(), layout_inputs), mode);
  const gui::Rect empty = along(inner, from, to - from, rtl);
  const auto on_empty = [&](gui::Pos2 at) {
    return at.x >= empty.min.x && at.x <= empty.max.x && at.y >= inner.min.y && at.y <= inner.max.y && cx.hovered();
  };
  for_each_press(ctx, [&](const tovrin_behavior::press::PointerEvent::Pressed& press) {
    if (!on_empty({press.pos.x, press.pos.y})) return;
    if (press.button == tovrin_behavior::press::PointerButton::Secondary) empty_menu = true;
    if (press.button == tovrin_behavior::press::PointerButton::Primary && press.clicks >= 2) empty_double_click = true;
  });

  // End controls with a command fire it when activated.
  const Activation& act = cx.activation();
  for (const EndPlace& e : r.ends) {
    if (e.index >= ends.size() || !ends[e.index].command) continue;
    const PartActivation how = cx.part_activated(PartRef{END_PART, e.index});
    if (how == PartActivation::None) continue;
    const std::uint32_t mods = act.kind == Activation::Kind::Keyboard ? act.mods : 0U;
    (void)fire_command(ctx, cx.env(), *ends[e.index].command, how, mods);
    // The key that fired the control does not also activate the current tab.
    if (how == PartActivation::Keyboard) cx.activate(Activation{});
  }

  // Closing tabs fade out as ghosts in their lanes.
  fading.clear();
  if (mode == StripMode::WholeFading && is_closing && cx.memory() != nullptr) fade_pass(*cx.memory(), cx.id(), cx.env());

  if (takes_drops) drop_pass(cx, cx.id(), inner, rtl);
}

template <TabKey T>
void TabStrip<T>::drop_pass(const RunCx& cx, gui::Id id, gui::Rect inner, bool rtl) {
  using Payload = contract::items::drag::ListDrag<T>;
  // Only this strip's own tabs, held by no other viewport's target.
  const auto own = cx.template dragging<Payload>();
  if (!own || own->first->from != id || tovrin_ui_contract::runtime::drag::held_elsewhere(cx.ctx())) return;
  const gui::Pos2 at = own->second;
  if (!(at.x >= inner.min.x && at.x <= inner.max.x && at.y >= inner.min.y && at.y <= inner.max.y)) return;
  const events::DropAt<T> spot = drop_spot(at, inner, rtl);
  // The whole strip is the target, for the drag's operation.
  contract::cx::pointer::DropSpec spec;
  spec.mark = spot.mark;
  const auto took = cx.template drop_target<Payload>(std::move(spec));
  if (!took || !took->operation) return;
  dropped = StripDrop<T>{own->first->keys, spot, *took->operation};
}

template <TabKey T>
std::vector<gui::Id> TabStrip<T>::overlay(const contract::OverlayCx& o, Cx<TabStrip>& cx) {
  namespace split = menu::split_button::detail;
  namespace popups = contract::overlay::popups;
  using tovrin_behavior::part::PartRef;
  std::vector<gui::Id> close;
  if (o.ui == nullptr || o.ctx == nullptr) return close;
  const gui::Id id = cx.id();
  // A menu at rest costs nothing: it is shown while open, or while its layer is still up.
  const auto registered = [&](gui::Id popup) {
    return std::any_of(o.open.begin(), o.open.end(), [&](const auto& e) {
      return e.first == popup && (e.second || popups::popup_layer_open(*o.ctx, popup).has_value());
    });
  };
  const Env& env = o.env != nullptr ? *o.env : cx.env();
  const auto held = report.read();
  const Report& r = *held;
  for (const EndPlace& e : r.ends) {
    if (e.index >= ends.size() || ends[e.index].command) continue;
    const gui::Id popup = popup_id(id, "ends", e.index);
    if (!registered(popup)) continue;
    const end::StripEnd& control = ends[e.index];
    const auto chosen_row = split::show_menu(
        o, id, popup, control.label,
        [&](gui::Ui& body, contract::BodyCx&) { return run_detail::pick_rows<end::EndCommand>(body, control.rows); },
        false, close, run_detail::opener_rect(o, PartRef{END_PART, e.index}));
    if (!chosen_row || *chosen_row >= control.rows.size()) continue;
    if (const auto* d = std::get_if<const menu::popup::ItemDescription<end::EndCommand>*>(&control.rows[*chosen_row]);
        d != nullptr && *d != nullptr && (*d)->value) {
      (void)fire_command(*o.ctx, env, *(*d)->value, Via::Overlay, 0);
    }
    popups::PopupHandle{popup}.close_in(*o.ctx, id);
  }

  if (overflow_rect) {
    const gui::Id popup = popup_id(id, "menu", 0);
    if (registered(popup)) {
      const std::vector<OverflowRow<T>> rows = overflow_rows();
      const auto described = overflow_items<T>(rows, mode != StripMode::Overflow);
      std::vector<menu::popup::PickEntry<T>> entries;
      entries.reserve(described.size());
      for (const auto& d : described) entries.emplace_back(&d);
      const auto title = Label::shared(std::make_shared<const std::string>(cx.label()));
      const auto picked = split::show_menu(
          o, id, popup, title,
          [&](gui::Ui& body, contract::BodyCx&) { return run_detail::pick_rows<T>(body, entries); }, false, close,
          run_detail::opener_rect(o, PartRef{OVERFLOW_PART, std::nullopt}));
      if (picked && *picked < rows.size()) {
        menu_pick = rows[*picked].key;
        popups::PopupHandle{popup}.close_in(*o.ctx, id);
      }
    }
  }
  return close;
}

template <TabKey T>
void TabStrip<T>::paint_over(PaintUi& p, Cx<TabStrip>& cx) {
  using tovrin_behavior::part::PartRef;
  const auto held = report.read();
  const Report& r = *held;
  for (const EndPlace& e : r.ends) {
    if (e.index >= ends.size()) continue;
    const PartRef ref{END_PART, e.index};
    if (e.shortened) {
      stamp_with(p, ref, ends[e.index].short_stamp(), p.ink());
    } else {
      stamp(p, ref, ends[e.index].full_stamp());
    }
  }

  // Each fading ghost with a lane as a tab at its presence's opacity.
  gui::Painter& painter = p.ui().painter_mut();
  for (std::size_t g = 0; g < fading.size() && g < r.ghosts.size(); ++g) {
    if (!r.ghosts[g]) continue;
    const float before = painter.opacity();
    const float presence = fading[g].second;
    if (!std::isnan(presence)) painter.set_opacity(std::clamp(before * std::clamp(presence, 0.0F, 1.0F), 0.0F, 1.0F));
    tab::Tab t(tab::CommonLabel::text(fading[g].first));
    t = std::move(t).mode(mode).look(look);
    stamp(p, PartRef{GHOST_PART, g}, std::move(t));
    painter.set_opacity(before);
  }

  // The chosen tab's underline glides to it from the tab chosen before.
  const TabStripStyle& style = cx.style();
  const gui::Rect inner = cx.content_rect();
  const bool rtl = cx.mirrored();
  if (mode == StripMode::WholeFading && chosen && cx.memory() != nullptr) {
    const TabPlace* place = nullptr;
    for (const TabPlace& t : r.tabs) {
      if (t.index < items.size() && items[t.index].first == *chosen) {
        place = &t;
        break;
      }
    }
    if (place != nullptr) {
      auto d = motion_driver(*cx.memory(), cx.id(), p.env());
      const float start = d.run("underline_start", place->x);
      const float width = d.run("underline_width", place->width);
      const auto [a, b] = underline_span(start, width, style.underline_inset);
      const gui::Rect line = along(inner, a, b - a, rtl);
      const gui::Painter& painter = p.ui().painter();
      if (style.underline_bar) {
        painter.rect_filled({{line.min.x, inner.max.y - style.bar_height}, {line.max.x, inner.max.y}}, gui::CornerRadius{},
                            style.underline_color);
      } else {
        const float y = inner.max.y - style.half_line;
        painter.line_segment({line.min.x, y}, {line.max.x, y}, gui::Stroke{2.0F * style.half_line, style.underline_color});
      }
    }
  }

  if (overflow_rect) {
    namespace icon = tovrin_ui_contract::primitives::icon;
    const auto more = p.env().words().template set<words::StripWords>()->more;
    buttons::icon_button::IconButton b(IconSpec{.source = IconSource{IconSource::Named{"more"}}});
    stamp(p, PartRef{OVERFLOW_PART, std::nullopt},
           std::move(b).label(Label::shared(std::make_shared<const std::string>(more.text(p.env().words())))));
  }
}

template <TabKey T>
void TabStrip<T>::access(Access& a, Cx<TabStrip>& cx) const {
  namespace access = tovrin_ui_contract::runtime::access;
  using tovrin_behavior::part::PartRef;
  const auto& env = cx.env();
  const auto& words = env.words();
  if (overflow_rect) {
    SubNode& n = a.node(PartRef{OVERFLOW_PART, std::nullopt}, Role::Button);
    n.name.kind = access::Name::Text{words.template set<words::StripWords>()->more.text(words)};
  }
  const auto held = report.read();
  const Report& r = *held;
  for (const EndPlace& e : r.ends) {
    if (e.index >= ends.size()) continue;
    SubNode& n = a.node(PartRef{END_PART, e.index}, Role::Button);
    n.name.kind = access::Name::Text{env.text_of(ends[e.index].label)};
    if (!ends[e.index].command) n.has_popup = access::PopupKind::Menu;
  }
}

template <TabKey T>
contract::Response TabStrip<T>::finish(Cx<TabStrip>&& cx) && {
  mirrored = right_to_left(cx.env());
  contract::Response r = std::move(cx).response();
  // The show assembles its output from what the run left in the strip.
  if (after_run != nullptr) after_run->emplace(std::move(*this));
  return r;
}

}  // namespace tovrin_ui_widgets::tabs::strip
