/*
 * Draws the sliders and the style picker, and turns what the user does with them into edits of the
 * whole value list. `AxisSliders::show` reads the bound list, gives each widget a local copy of
 * its own value, and converts what comes back: a picked style through `with_instance`, a moved
 * slider through `list_event`. Both end in the same `write` step, which writes to the binding and
 * records the event for the caller. The only state kept between frames here is the per-thread
 * cache of words.
 */
#include "axes_sliders_view.hpp"

#include <gui/ui.hpp>

#include <cmath>
#include <memory>

#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_widgets/form/field.hpp>
#include <tovrin_ui_widgets/form/group.hpp>
#include <tovrin_ui_widgets/form/slider_field.hpp>
#include <tovrin_ui_widgets/pickers/select.hpp>

#include "picker.hpp"

namespace tovrin_font_manager::axes::sliders {

using namespace tovrin_ui_contract::widget;

namespace axes_sliders_view {
namespace {

namespace value = tovrin_behavior::value;
namespace contract = tovrin_ui_contract::contract;
using ListEvent = value::EditEvent<AxisValues>;

// Made once per word handle and shared by every group of the thread.
const AxisSlidersWords& words_for(const Env& env) {
  // The words depend on the handle and its generation, so both are part of the cache key;
  // comparing the handle alone would keep old texts after the same handle moved to a new
  // generation.
  struct Cache {
    const tovrin_i18n::words::Words* handle = nullptr;
    std::uint64_t generation = 0;
    std::optional<AxisSlidersWords> words;
  };
  thread_local Cache cache;
  const tovrin_i18n::words::Words* handle = env ? env.inherited().words.get() : nullptr;
  // Without a handle the generation is fixed at 0, so the English words are built once and then
  // reused until a handle appears.
  const std::uint64_t generation = handle ? handle->generation() : 0;
  if (!cache.words || cache.handle != handle || cache.generation != generation) {
    cache.words = handle ? AxisSlidersWords::localized_in(AxisSlidersWords::english(), *handle)
                         : AxisSlidersWords::english();
    cache.handle = handle;
    cache.generation = generation;
  }
  // The reference points into the thread's cache, and a later call on this thread with another
  // handle or generation replaces what it refers to. Use it within the frame and do not store it.
  return *cache.words;
}

// An unnamed axis with a registered tag gets the word's own label rather than text already
// resolved by `label_of`. A font's own name, or an unregistered tag, goes through `label_of` as
// plain text.
Label axis_label(const FontAxis& axis, const AxisSlidersWords& words) {
  static constexpr std::array<std::pair<std::array<char, 4>, Label AxisSlidersWords::*>, 5> REGISTERED{{
      {{'w', 'g', 'h', 't'}, &AxisSlidersWords::weight},
      {{'w', 'd', 't', 'h'}, &AxisSlidersWords::width},
      {{'s', 'l', 'n', 't'}, &AxisSlidersWords::slant},
      {{'i', 't', 'a', 'l'}, &AxisSlidersWords::italic},
      {{'o', 'p', 's', 'z'}, &AxisSlidersWords::optical_size},
  }};
  if (axis.name.empty()) {
    for (const auto& [tag, word] : REGISTERED)
      if (tag == axis.tag) return words.*word;
  }
  return Label::shared(label_of(axis, words));
}

}  // namespace
}  // namespace axes_sliders_view

std::optional<std::size_t> matched_instance(const AxisValues& stored, std::span<const FontAxis> axes,
                                            const std::vector<NamedInstance>& instances,
                                            std::optional<FaceHint> face) {
  for (std::size_t i = 0; i < instances.size(); ++i) {
    const auto& coordinates = instances[i].coordinates;
    // `all_of` is true for an empty list, so without this check an instance with no coordinates
    // would match whatever the values are.
    if (coordinates.empty()) continue;
    const bool all = std::ranges::all_of(coordinates, [&](const auto& pair) {
      const auto axis = std::ranges::find(axes, pair.first, &FontAxis::tag);
      // A coordinate whose tag the font has no axis for rules the instance out, since there is no
      // current value to compare.
      if (axis == axes.end()) return false;
      const double now = value_of(stored, *axis, face);
      // The tolerance absorbs small rounding differences: a current weight of 400.004 matches a
      // coordinate of 400, while 400.01 does not.
      return std::fabs(now - static_cast<double>(pair.second)) <= 0.005;
    });
    if (all) return i;
  }
  return std::nullopt;
}

// Pairs whose tags the instance does not mention stay as they were, and coordinates are stored
// unclamped; `value_of` clamps them when they are read.
AxisValues with_instance(const AxisValues& stored, const NamedInstance& instance) {
  AxisValues out = stored;
  for (const auto& [tag, v] : instance.coordinates) {
    const auto found = std::ranges::find(out, tag, &AxisValues::value_type::first);
    if (found != out.end()) found->second = v;
    else out.emplace_back(tag, v);
  }
  return out;
}

tovrin_behavior::value::EditEvent<AxisValues> list_event(const tovrin_behavior::value::EditEvent<double>& event,
                                                          const AxisValues& current, const FontAxis& axis) {
  using E = tovrin_behavior::value::EditEvent<double>;
  using L = axes_sliders_view::ListEvent;
  using Shared = tovrin_behavior::value::Shared<AxisValues>;
  // Each number becomes a full list. With `current` holding wght 400 and wdth 100, a proposed 650
  // on wght gives wght 650 and wdth 100, clamped to the axis by `with_value`.
  auto list = [&](double n) { return with_value(current, axis, static_cast<float>(n)); };
  // An absent number stays absent, so a missing start or previous value is not mistaken for a real
  // one.
  auto maybe = [&](const std::optional<double>& n) -> std::optional<AxisValues> {
    if (!n) return std::nullopt;
    return list(*n);
  };
  // Each kind of event maps to the same kind over lists, with its gesture, source and reason
  // passed through where it has them, so a drag stays one gesture for whoever receives the list
  // events.
  return std::visit(
      [&](const auto& k) -> L {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, E::Begin>) {
          return {L::Begin{k.gesture, maybe(k.start), k.source}};
        } else if constexpr (std::is_same_v<K, E::Propose>) {
          return {L::Propose{k.gesture, Shared(list(k.value.get()))}};
        } else if constexpr (std::is_same_v<K, E::Commit>) {
          return {L::Commit{k.gesture, Shared(list(k.value.get())), maybe(k.from)}};
        } else if constexpr (std::is_same_v<K, E::Cancel>) {
          // A cancel carries no new value but may name one to go back to; that number is expanded
          // to a list as well, while the mixed and keep cases have nothing to convert.
          L::Restore restore = std::visit(
              [&](const auto& r) -> L::Restore {
                using R = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<R, E::BackTo>) return L::BackTo{list(r.value)};
                else if constexpr (std::is_same_v<R, E::BackToMixed>) return L::BackToMixed{};
                else return L::Keep{};
              },
              k.restore);
          return {L::Cancel{k.gesture, k.reason, std::move(restore)}};
        } else {
          return {L::Set{Shared(list(k.value.get())), maybe(k.from), k.source}};
        }
      },
      event.kind);
}

AxisSlidersShown AxisSliders::show(gui::Ui& ui, tovrin_ui_contract::contract::body::BodyCx& body) const {
  namespace widgets = tovrin_ui_widgets;
  namespace contract = tovrin_ui_contract::contract;
  using axes_sliders_view::ListEvent;
  AxisSlidersShown out;
  const gui::Context& ctx = ui.ctx();
  const auto env = Env::of(ui);
  const AxisSlidersWords& words = axes_sliders_view::words_for(env);
  const bool measuring = body.measuring;
  const gui::Id id = body.id.with("axis_sliders").with(key);
  MemoryStage stage(ctx, id, id, measuring);
  // A measuring pass must not change the bound list, so only the binding write is skipped; the
  // event is still recorded in the result.
  auto write = [&](const ListEvent& e) {
    if (!measuring) {
      auto binding = values.binding();
      binding.write(e, stage, id);
    }
    out.events.push(e);
  };
  // A binding that yields no list reads as an empty one, which lets `value_of` fall back to the
  // face hint or the axis default.
  auto current = [&] { return picker::read_bind(values, id, ctx, stage, measuring).value_or(AxisValues{}); };

  const auto inner = ui.vertical([&](gui::Ui& column) {
    // The group's label names the group; the caller draws any heading above it.
    // The rows share one label column: the style picker's and each slider field's.
    widgets::form::group::FieldGroup rows;
    rows.common_mut().label = label;
    (void)std::move(rows).id(id.with(std::string_view("rows"))).show(column, [&](gui::Ui& group, contract::BodyCx&) {
      if (!instances.empty()) {
        const AxisValues stored = current();
        const auto matched = matched_instance(stored, axes, instances, face);
        // The style picker: one entry per named instance; "Custom" while the values match none.
        using Index = std::optional<std::size_t>;
        std::vector<Entry<Index>> entries;
        entries.reserve(instances.size());
        for (std::size_t i = 0; i < instances.size(); ++i)
          entries.push_back(Entry<Index>::make(instances[i].name, Index(i)));
        // The picker edits this local copy, so a pick shows up as a difference from `matched`.
        Index chosen = matched;
        (void)widgets::form::field::Field(words.style)
            .id(id.with(std::string_view("style_row")))
            .show(group, [&](gui::Ui& row, contract::BodyCx&) {
              widgets::pickers::select::Select<Index> style(Bind<Index>::value(chosen), entries);
              style.placeholder = words.custom;
              (void)std::move(style).id(id.with(std::string_view("style"))).show(row);
            });
        // Only a change to a real entry is written. Picking the style that already matches writes
        // nothing, and an empty choice has no instance to apply.
        if (chosen && *chosen < instances.size() && chosen != matched) {
          static const auto FONT_INSTANCE = std::make_shared<const std::string>("Font instance");
          write(ListEvent{ListEvent::Set{tovrin_behavior::value::Shared<AxisValues>(with_instance(stored, instances[*chosen])),
                                         stored, tovrin_behavior::value::EditSource{FONT_INSTANCE, 0, 0}}});
          out.picked = instances[*chosen];
        }
      }
      for (std::size_t i = 0; i < axes.size(); ++i) {
        const FontAxis& axis = axes[i];
        // Skipped axes still use up their index, so the ids built from `i` below do not shift when
        // the optical size slider is turned on or off.
        if (!has_slider(axis, with_optical_size)) continue;
        // Read again for each row because an edit carries the entire list: a copy taken before an
        // earlier row's write would put that row's old value back.
        const AxisValues list = current();
        // Bound to a copy of the axis's value: its edits reach the list as list events below.
        double now = value_of(list, axis, face);
        widgets::form::slider_field::SliderField row(axes_sliders_view::axis_label(axis, words),
                                                     Bind<double>::value(now), static_cast<double>(axis.min),
                                                     static_cast<double>(axis.max));
        row.step = step_of(axis);
        row.reset = static_cast<double>(reset_of(axis));
        const auto slid = std::move(row).id(id.with(i)).show(group);
        for (const auto& e : slid.response.events) write(list_event(e, list, axis));
      }
    });
  });
  out.response = inner.response;
  return out;
}

}  // namespace tovrin_font_manager::axes::sliders
