/*
 * Turns the caption buttons, resize edges and move areas declared during a pass into regions that
 * can answer what lies at a pixel of the window. note_exclusive gathers the parts, publish_regions
 * builds the regions at the end of the pass, and HitSink keeps a copy behind a mutex together with
 * the scale it was built for. In the other direction, actions queued on the sink are drained by
 * replay_sink and become toolkit events ahead of a pass's own. Regions are in points, while the
 * sink is asked in pixels.
 */
#include "tovrin_ui_contract/runtime/windows/hit.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/journal_shift.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "runtime/toolkit/scale.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"

namespace tovrin_ui_contract::runtime::windows::hit {

namespace {

// Parts of a new pass start empty; regions survive into the pass right after the one that built them.
constexpr auto RENEW_EXCLUSIVE = [](Exclusive& e, bool skipped) noexcept {
  e.parts.clear();
  if (skipped) e.regions.reset();
};

// The identity of a part is key and index; note_exclusive stores the newer reference over an equal
// one.
bool same_part(const PartRef& a, const PartRef& b) { return a.key == b.key && a.index == b.index; }

// A declared part as the pass journal keeps it; the rectangle moves with a shifted repeat.
struct DeclaredPart {
  gui::Id id;
  PartRef part;
  WindowHit hit;
  gui::Rect rect;

  DeclaredPart shifted(const shift::Offset& offset) const {
    return DeclaredPart{id, part, hit, shift::shifted(rect, offset)};
  }
  friend bool operator==(const DeclaredPart&, const DeclaredPart&) = default;
};

// Goes through note_exclusive, so a part repeated while journaling is on is journaled again.
void declare_again(const gui::Context& ctx, const DeclaredPart& d) { note_exclusive(ctx, d.id, d.part, d.hit, d.rect); }

// Scratch kept between passes, so that building regions reuses its storage.
struct PublishScratch {
  std::vector<ExclusivePart> parts;
  std::vector<gui::Rect> widgets;
};
thread_local PublishScratch PUBLISH_SCRATCH;

// Fields that do not apply get a filler: the button of a resize zone and the edge of a caption
// zone say nothing. A Move falls through to the default zone.
tovrin_window::native::Zone zone_of(const WindowHit& hit) {
  using Zone = tovrin_window::native::Zone;
  if (const auto* r = std::get_if<Resize>(&hit)) {
    return Zone{.kind = Zone::Kind::Resize, .edge = static_cast<std::uint8_t>(r->edge), .button = Button::Close};
  }
  if (const auto* c = std::get_if<Caption>(&hit)) return Zone{.kind = Zone::Kind::Caption, .edge = 0, .button = c->button};
  return Zone{};
}

}  // namespace

// The order settles overlaps: a button wins over an edge, and an edge over the caption. A point on
// a close button that reaches into the window's corner is therefore the button.
std::optional<WindowHit> CaptionRegions::hit(gui::Pos2 point) const {
  for (const auto& [button, rect] : buttons) {
    if (rect.contains(point)) return Caption{button};
  }
  for (const auto& [edge, rect] : edges) {
    if (rect.contains(point)) return Resize{edge};
  }
  // holes[i] belongs to captions[i]; the shorter length bounds the walk should the two differ.
  const std::size_t paired = std::min(captions.size(), holes.size());
  for (std::size_t i = 0; i < paired; ++i) {
    if (!captions[i].contains(point)) continue;
    const bool in_hole = std::any_of(holes[i].begin(), holes[i].end(), [&](const gui::Rect& h) { return h.contains(point); });
    // A point in a hole of one caption goes on to the next, which may still claim it.
    if (!in_hole) return Move{};
  }
  return std::nullopt;
}

// Regions, events and actions sit behind shared pointers, each with its own mutex, so copies of a
// sink work on the same state.
HitSink::HitSink(const gui::Context& ctx, gui::ViewportId viewport)
    : published_(std::make_shared<std::pair<std::mutex, std::optional<Published>>>()),
      events_(std::make_shared<std::pair<std::mutex, std::vector<tovrin_window::native::CaptionEvent>>>()),
      actions_(std::make_shared<std::pair<std::mutex, std::vector<Action>>>()),
      ctx_(ctx),
      viewport_(viewport) {}

std::optional<WindowHit> HitSink::answer(float x, float y) const {
  std::lock_guard lock(published_->first);
  const auto& p = published_->second;
  if (!p) return std::nullopt;
  // Pixels become points by the scale published with the regions: pixel 300 at scale 2 is point
  // 150. No published regions and a miss both give nullopt.
  return p->regions.hit({x / p->scale, y / p->scale});
}

// Replaces the regions as a whole under the lock, so a reader never sees half of an update;
// nullopt withdraws them.
void HitSink::publish(std::optional<Published> published) {
  std::lock_guard lock(published_->first);
  published_->second = std::move(published);
}

std::optional<HitSink::Published> HitSink::published() const {
  std::lock_guard lock(published_->first);
  return published_->second;
}

void HitSink::act(Action action) {
  {
    std::lock_guard lock(actions_->first);
    actions_->second.push_back(action);
  }
  // The lock is released before the context is called. If the context is already gone, the action
  // stays queued and no repaint is asked for.
  if (auto live = ctx_.lock()) live->request_repaint_of(viewport_);
}

std::vector<HitSink::Action> HitSink::take_actions() {
  // Emptied in the same locked step that reads it, so an action pushed meanwhile is either in this
  // batch or left for the next.
  std::lock_guard lock(actions_->first);
  return std::exchange(actions_->second, {});
}

std::vector<tovrin_window::native::CaptionEvent> HitSink::take_events() {
  std::lock_guard lock(events_->first);
  return std::exchange(events_->second, {});
}

std::optional<tovrin_window::native::Zone> HitSink::zone_at(tovrin_behavior::geom::Pos2 pixel) const {
  auto hit = answer(pixel.x, pixel.y);
  if (!hit) return std::nullopt;
  return zone_of(*hit);
}

// The event is recorded twice over: raw for take_events, and as an action that replay_sink turns
// into a press or release on the drawn button.
void HitSink::caption(tovrin_window::native::CaptionEvent event) {
  {
    std::lock_guard lock(events_->first);
    events_->second.push_back(event);
  }
  // The drawn caption button takes the platform's press and release as its own.
  act(Action{.action = event.pressed ? Action::Kind::Press : Action::Kind::Release, .region = event.button});
}

void note_exclusive(const gui::Context& ctx, gui::Id id, const PartRef& part, WindowHit hit, gui::Rect rect) {
  // Noted before the part is stored, with the arguments as given, so a repeated pass can declare
  // it again through declare_again.
  if (tovrin_ui_contract::runtime::journal::journaling(ctx)) [[unlikely]] {
    tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const tovrin_ui_contract::runtime::journal::Note<DeclaredPart, &declare_again>>(DeclaredPart{id, part, hit, rect}));
  }
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  const std::uint64_t pass = toolkit::pass::pass_nr(ctx, viewport);
  ExclusiveStore::visit_pass(ctx, viewport, pass, RENEW_EXCLUSIVE, [&](Exclusive& e) noexcept {
    for (auto& p : e.parts) {
      // A part declared again in the same pass is updated where it stands. The last rectangle and
      // hit win, while its place in the list, which decides overlaps within a kind, stays.
      if (p.id == id && same_part(p.part, part)) {
        p.part = part;
        p.rect = rect;
        p.hit = hit;
        return;
      }
    }
    e.parts.push_back(ExclusivePart{id, part, rect, hit});
  });
}

// Has to run after the pass's parts are declared, since it reads the parts of the current pass
// number.
void publish_regions(const gui::Context& ctx, gui::ViewportId viewport) {
  const std::uint64_t pass = toolkit::pass::pass_nr(ctx, viewport);
  auto& scratch = PUBLISH_SCRATCH;
  scratch.parts.clear();
  // The parts are copied out first, so the pointer and area lookups below run outside the visit to
  // the store.
  ExclusiveStore::visit_pass(ctx, viewport, pass, RENEW_EXCLUSIVE, [&](Exclusive& e) noexcept {
    scratch.parts.insert(scratch.parts.end(), e.parts.begin(), e.parts.end());
  });
  std::optional<CaptionRegions> regions;
  if (!scratch.parts.empty()) {
    regions.emplace();
    for (const ExclusivePart& p : scratch.parts) {
      if (const auto* c = std::get_if<Caption>(&p.hit)) {
        regions->buttons.emplace_back(c->button, p.rect);
      } else if (const auto* r = std::get_if<Resize>(&p.hit)) {
        regions->edges.emplace_back(r->edge, p.rect);
      } else {
        // One entry in holes for one in captions, pushed together, keeps the indices paired for
        // CaptionRegions::hit.
        auto& holes = regions->holes.emplace_back();
        regions->captions.push_back(p.rect);
        auto [own, shapes] = pointer::over_part(ctx, viewport, p.id, p.part);
        scratch.widgets.clear();
        toolkit::areas::clickable_above(ctx, viewport, p.id, own, scratch.widgets);
        auto keep = [&](gui::Rect r) {
          // A hole is what the caption and a widget share: for a caption spanning x 0 to 200, a
          // widget from 180 to 220 leaves a hole from 180 to 200. Rectangles that merely touch
          // have no area and are skipped.
          const gui::Rect cut = r.intersect(p.rect);
          if (cut.width() > 0.0F && cut.height() > 0.0F) holes.push_back(cut);
        };
        for (const auto& s : shapes) keep(gui::Rect{{s.min.x, s.min.y}, {s.max.x, s.max.y}});
        for (const auto& w : scratch.widgets) keep(w);
      }
    }
  }
  const bool has_regions = regions.has_value();
  ExclusiveStore::visit_pass(ctx, viewport, pass, RENEW_EXCLUSIVE, [&](Exclusive& e) noexcept {
    // Also clears regions left from the pass before when this one declared no parts.
    if (has_regions || e.regions) e.regions = regions;
  });
  auto sink = with_record(ctx, viewport, [](Record& r) noexcept { return r.hit_sink; });
  if (sink) {
    if (regions) {
      // The scale travels with the regions, so answer divides by the one they were built under.
      // Without regions the sink is emptied, or it would go on answering for parts no longer
      // drawn.
      sink->publish(HitSink::Published{*regions, toolkit::scale::pixels_per_point(ctx)});
    } else {
      sink->publish(std::nullopt);
    }
  }
}

std::optional<CaptionRegions> regions_for(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass) {
  return ExclusiveStore::with_pass(ctx, viewport, pass, RENEW_EXCLUSIVE,
                                   [](Exclusive& e) noexcept { return e.regions; });
}

bool hit_sink_installed(const gui::Context& ctx, gui::ViewportId viewport) {
  return with_record(ctx, viewport, [](Record& r) noexcept { return r.hit_sink != nullptr; });
}

// Presses, releases and moves name a button and land on its centre in regions; double and
// secondary clicks carry a pixel of their own, checked against what was published. An action whose
// button has no region yields nothing.
std::vector<gui::Event> sink_events(std::span<const HitSink::Action> actions, const std::optional<CaptionRegions>& regions,
                                    const std::optional<CaptionRegions>& published, float pixels_per_point) {
  namespace ev = gui::event;
  const auto centre = [&](Button key) -> std::optional<gui::Pos2> {
    if (!regions) return std::nullopt;
    for (const auto& [button, rect] : regions->buttons) {
      // A button from x 100 to 140 and y 0 to 30 is hit at (120, 15).
      if (button == key) return gui::Pos2{(rect.min.x + rect.max.x) * 0.5F, (rect.min.y + rect.max.y) * 0.5F};
    }
    return std::nullopt;
  };
  const auto inside_published = [&](gui::Pos2 p) {
    if (!published) return false;
    const auto in = [&](const gui::Rect& r) { return r.contains(p); };
    return std::any_of(published->buttons.begin(), published->buttons.end(), [&](const auto& b) { return in(b.second); }) ||
           std::any_of(published->edges.begin(), published->edges.end(), [&](const auto& e) { return in(e.second); }) ||
           std::any_of(published->captions.begin(), published->captions.end(), in);
  };
  // The floor keeps the division below from being by zero.
  const float ppp = std::max(pixels_per_point, 1.1920929e-7F);
  const auto button = [](gui::Pos2 at, gui::PointerButton b, bool pressed) {
    return gui::Event{ev::PointerButton{at, b, pressed, gui::Modifiers{}}};
  };
  std::vector<gui::Event> out;
  for (const HitSink::Action& a : actions) {
    using Kind = HitSink::Action::Kind;
    if (a.action > Kind::SecondaryClick) break;
    switch (a.action) {
      case Kind::MoveTo:
        if (auto at = centre(a.region)) out.emplace_back(ev::PointerMoved{*at});
        break;
      case Kind::Gone:
        out.emplace_back(ev::PointerGone{});
        break;
      case Kind::Press:
        if (auto at = centre(a.region)) {
          // The move comes first so that the pointer is already over the button when the press
          // arrives.
          out.emplace_back(ev::PointerMoved{*at});
          out.push_back(button(*at, gui::PointerButton::Primary, true));
        }
        break;
      case Kind::Release:
        if (auto at = centre(a.region)) out.push_back(button(*at, gui::PointerButton::Primary, false));
        break;
      case Kind::ReleaseOutside: {
        // Releasing at negative coordinates keeps the release off the buttons, so a press that
        // began on one does not end as a click there.
        const gui::Pos2 outside{-1.0F, -1.0F};
        out.emplace_back(ev::PointerMoved{outside});
        out.push_back(button(outside, gui::PointerButton::Primary, false));
        out.emplace_back(ev::PointerGone{});
        break;
      }
      case Kind::DoubleClick:
      case Kind::SecondaryClick: {
        const gui::Pos2 at{a.point.x / ppp, a.point.y / ppp};
        // Leaves just this action out; the loop goes on with the next.
        if (!inside_published(at)) break;
        out.emplace_back(ev::PointerMoved{at});
        const auto b = a.action == Kind::DoubleClick ? gui::PointerButton::Primary : gui::PointerButton::Secondary;
        const int clicks = a.action == Kind::DoubleClick ? 2 : 1;
        // A double click becomes press, release, press, release at one point, a secondary click a
        // single pair.
        for (int i = 0; i < clicks; ++i) {
          out.push_back(button(at, b, true));
          out.push_back(button(at, b, false));
        }
        break;
      }
    }
  }
  return out;
}

bool replay_sink(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass, float pixels_per_point,
                 std::vector<gui::Event>& events) {
  auto sink = with_record(ctx, viewport, [](Record& r) noexcept { return r.hit_sink; });
  if (!sink) return false;
  const std::vector<HitSink::Action> actions = sink->take_actions();
  // Without a sink or queued actions, events stays untouched and no repaint is requested.
  if (actions.empty()) return false;
  std::optional<CaptionRegions> shown;
  if (auto p = sink->published()) shown = std::move(p->regions);
  std::vector<gui::Event> built = sink_events(actions, regions_for(ctx, viewport, pass), shown, pixels_per_point);
  // Put in front, so the replayed input is handled before what the pass itself received, with its
  // own order kept.
  events.insert(events.begin(), std::make_move_iterator(built.begin()), std::make_move_iterator(built.end()));
  ctx.request_repaint_of(viewport);
  return true;
}

}  // namespace tovrin_ui_contract::runtime::windows::hit
