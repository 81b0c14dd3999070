#include "tovrin_ui_contract/runtime/journal.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::runtime::journal {

namespace {

// Runs `f` on the innermost open frame, when a pass of the context runs on this thread.
template <class F>
void on_innermost(const gui::Context& ctx, F&& f) {
  if (!frame::has_running(ctx)) return;
  pass_state::with<Recorder>(ctx, [&](Recorder& r) noexcept {
    if (!r.opens.empty()) f(r.opens.back());
  });
}

void append_id(const gui::Context& ctx, std::vector<gui::Id> Facts::*list, gui::Id widget) {
  on_innermost(ctx, [&](Open& o) noexcept { (o.facts.*list).push_back(widget); });
}

}  // namespace

bool detail::recording(const gui::Context& ctx) {
  return pass_state::with<Recorder>(ctx, [](Recorder& r) noexcept { return !r.opens.empty(); });
}

bool detail::journaling(const gui::Context& ctx) {
  const bool open_and_going =
      pass_state::with<Recorder>(ctx, [](Recorder& r) noexcept { return !r.opens.empty() && !r.stopped; });
  return open_and_going && measure::effect(ctx);
}

void journal(const gui::Context& ctx, Entry note) {
  pass_state::with<Recorder>(ctx, [&](Recorder& r) noexcept { r.entries.push_back(std::move(note)); });
}

void journal_distinct(const gui::Context& ctx, Entry note) {
  pass_state::with<Recorder>(ctx, [&](Recorder& r) noexcept {
    const std::size_t start = r.opens.empty() ? 0 : std::min(r.opens.back().start, r.entries.size());
    const auto since = r.entries.begin() + static_cast<std::ptrdiff_t>(start);
    if (std::any_of(since, r.entries.end(), [&](const Entry& e) { return e->same(*note); })) return;
    r.entries.push_back(std::move(note));
  });
}

void detail::note_input(const gui::Context& ctx, inputs::Kind kind) {
  const auto bit = static_cast<unsigned>(kind);
  on_innermost(ctx, [&](Open& o) noexcept { o.inputs = static_cast<std::uint16_t>(o.inputs | (1U << bit)); });
}

void detail::note_discard(const gui::Context& ctx) {
  on_innermost(ctx, [](Open& o) noexcept { o.discarded = true; });
}

void detail::note_unsettled(const gui::Context& ctx) {
  on_innermost(ctx, [](Open& o) noexcept { o.unsettled = true; });
}

void detail::block(const gui::Context& ctx) {
  on_innermost(ctx, [](Open& o) noexcept { o.blocked = true; });
}

void detail::note_node_owner(const gui::Context& ctx, gui::Id widget) { append_id(ctx, &Facts::node_owners, widget); }
void detail::note_layout_keep(const gui::Context& ctx, gui::Id widget) { append_id(ctx, &Facts::layout_keeps, widget); }
void detail::note_owner(const gui::Context& ctx, gui::Id widget) { append_id(ctx, &Facts::owners, widget); }
void detail::note_instance(const gui::Context& ctx, gui::Id widget) { append_id(ctx, &Facts::instances, widget); }
void detail::note_layer(const gui::Context& ctx, gui::Id widget) { append_id(ctx, &Facts::layers, widget); }

void detail::note_overlay(const gui::Context& ctx, gui::LayerId layer, gui::Id widget, std::uint8_t code) {
  on_innermost(ctx, [&](Open& o) noexcept { o.facts.overlays.emplace_back(layer, widget, code); });
}

void detail::note_wake(const gui::Context& ctx, double time) {
  on_innermost(ctx, [&](Open& o) noexcept {
    if (std::isnan(time)) return;
    o.facts.wake = o.facts.wake ? std::min(*o.facts.wake, time) : time;
  });
}

void detail::note_read(const gui::Context& ctx, const reads::BindKey& key) {
  on_innermost(ctx, [&](Open& o) noexcept {
    if (o.skip_places && std::holds_alternative<reads::key::Place>(key)) return;
    auto& seen = o.facts.reads;
    if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
  });
}

}  // namespace tovrin_ui_contract::runtime::journal
