/*
 * Turns files that the operating system drags over or drops on a viewport into a drag session on
 * the shared Board. os_files gathers the lists for the current viewport, then opens, updates or
 * closes the session. It does not deliver a drop itself: os_drop_frame names the root frame in
 * which take_drop accepts it, usually one later so that end_pass can first pick a winner at the
 * drop position. A drop without a known position waits as drop_pending.
 */
#include <gui/context.hpp>

#include <algorithm>
#include <limits>

#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::drag {

namespace {

struct FileLists {
  std::vector<OsFile> hovered;
  std::vector<OsFile> dropped;
};

// A dropped entry: an absolute path is kept as the file; contents are taken only when the toolkit
// delivered them. A relative path would resolve against our own working folder, so it stays a name.
OsFile dropped_file(const gui::DroppedFile& d) {
  OsFile out;
  if (d.path) out.name = toolkit::files::name_of(*d.path);
  if (out.name.empty() && !d.name.empty()) out.name = toolkit::files::name_of(std::filesystem::path(d.name));
  // An absolute path wins over delivered contents. A relative path with contents keeps the bytes;
  // without them just the name remains.
  if (d.path && d.path->is_absolute()) {
    out.path = d.path;
  } else if (d.bytes) {
    out.bytes = d.bytes;
  }
  return out;
}

FileLists toolkit_files(const gui::Context& ctx, gui::ViewportId viewport) {
  std::vector<gui::HoveredFile> hovered;
  std::vector<gui::DroppedFile> dropped;
  toolkit::files::pass_files(ctx, viewport, hovered, dropped);
  FileLists out;
  for (const auto& h : hovered) {
    OsFile f;
    if (h.path) f.name = toolkit::files::name_of(*h.path);
    f.mime = h.mime;
    f.path = h.path;
    out.hovered.push_back(std::move(f));
  }
  for (const auto& d : dropped) out.dropped.push_back(dropped_file(d));
  return out;
}

// Saturates at the maximum, since wrapping to 0 would put the delivery frame in the past.
std::uint64_t next_frame(std::uint64_t f) { return f == std::numeric_limits<std::uint64_t>::max() ? f : f + 1; }

}  // namespace

void os_files(const gui::Context& ctx) {
  const gui::ViewportId v = toolkit::pass::current_viewport(ctx);
  const std::uint64_t f = ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT);
  FileLists lists = toolkit_files(ctx, v);
  bool arriving = false;
  for (auto& file : toolkit::files::take_ready(ctx, v, arriving)) lists.dropped.push_back(std::move(file));

  const auto pos = pointer::with_frame(ctx, std::optional<Point>{}, [](const pointer::PointerFrame& fr) { return fr.pos; });
  const std::optional<Point> os_ptr = os_files_pointer(ctx, v, pos);
  // Steady means the last end of pass chose a whole-window target at this same position, so its
  // winner still holds and a drop can be delivered in this very frame.
  const bool window_steady = frame::PerViewport<Targets>::with(ctx, v, [&](Targets& t) noexcept {
    return t.winner_window && t.os_pointer == os_ptr;
  });
  thread_local std::vector<gui::ViewportId> live;
  toolkit::pass::live_viewports_into(ctx, live);

  // Read before the lambda, which may move the hovered list away.
  const bool hovered_any = !lists.hovered.empty();
  const bool repaint = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    bool ask = false;
    if (!b.session) {
      if (lists.dropped.empty() && lists.hovered.empty()) return false;
      const bool dropped = !lists.dropped.empty();
      Session s;
      s.payload = Payload::of(
          std::make_shared<const OsFiles>(OsFiles{dropped ? std::move(lists.dropped) : std::move(lists.hovered)}));
      s.source = OS_FILES_SOURCE;
      s.source_viewport = v;
      s.carries_os_files = true;
      if (dropped) {
        // Files dropped without a hover open the session in the dropped state.
        if (os_ptr) s.os_drop_frame = next_frame(f);
        s.os_pointer = os_ptr;
        s.drop_pending = !os_ptr;
        ask = true;
      }
      b.session = std::move(s);
      b.last_drop.reset();
      return ask;
    }
    Session& s = *b.session;
    // A running drag that did not come from OS files keeps its payload.
    if (!s.carries_os_files) return false;
    if (!lists.dropped.empty()) {
      if (const auto held = s.payload.as<OsFiles>()) {
        // dropped_file sets no mime type, so it is taken from the held file with the same path.
        for (auto& d : lists.dropped) {
          if (!d.path) continue;
          for (const auto& h : held->files) {
            if (h.path == d.path) {
              d.mime = h.mime;
              break;
            }
          }
        }
      }
      s.payload = Payload::of(std::make_shared<const OsFiles>(OsFiles{std::move(lists.dropped)}));
      s.source_viewport = v;
      s.os_pointer = os_ptr;
      if (window_steady) {
        s.os_drop_frame = f;
      } else if (os_ptr) {
        // The targets have not been ranked at this position yet. With f = 40, end_pass of frame 40
        // picks the winner and take_drop accepts in frame 41.
        s.os_drop_frame = next_frame(f);
        ask = true;
      } else {
        s.drop_pending = true;
      }
      return ask;
    }
    if (s.drop_pending && (os_ptr || window_steady)) {
      s.drop_pending = false;
      s.os_drop_frame = next_frame(f);
      s.os_pointer = os_ptr;
      return true;
    }
    if (hovered_any) {
      s.source_viewport = v;
      // A new hover during the delivery frame must not replace the payload being dropped; end_pass
      // opens the next session from these files.
      if (s.os_drop_frame == f) s.hover_files = std::move(lists.hovered);
      return false;
    }
    const bool source_gone = std::find(live.begin(), live.end(), s.source_viewport) == live.end();
    // With delivery set for frame 41, this keeps the session in frames 40 and 41.
    const bool delivery_ahead = s.os_drop_frame && *s.os_drop_frame >= f;
    if ((s.source_viewport == v || source_gone) && !s.drop_pending && !arriving && !delivery_ahead) b.session.reset();
    return false;
  });
  if (hovered_any || repaint) ctx.request_repaint_of(v);
}

}  // namespace tovrin_ui_contract::runtime::drag
