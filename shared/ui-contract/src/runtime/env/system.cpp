/*
 * Merges two sources of the system's appearance: the dark value noted from theme events and the
 * facts of an installed reader. Both live in one service of the context, whose revision rises when
 * the noted value changes or a reread is asked for.
 */
#include "runtime/env/system.hpp"

#include <utility>

#include <tovrin_platform/appearance.hpp>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::env::system {

namespace {

// A watcher's fact: none while it is unknown, else whether it is `yes`.
template <class E>
std::optional<bool> system_fact(E fact, E yes) {
  if (fact == E::Unknown) return std::nullopt;
  return fact == yes;
}

}  // namespace

SystemAppearance system_appearance(const gui::Context& ctx) {
  // The copy holds the reader, so its facts are read after the service call has ended, even if
  // another reader is installed meanwhile.
  const Source src = toolkit::memory::Service<Source>::run(ctx, [](Source& s) noexcept { return s; });
  SystemAppearance out;
  out.revision = src.revision;
  out.dark = src.dark;
  if (src.reader) {
    namespace app = tovrin_platform::appearance;
    const auto a = src.reader->current();
    // The reader's known facts win.
    const auto pick = [](std::optional<bool> own, std::optional<bool> reader) { return reader ? reader : own; };
    out.dark = pick(out.dark, system_fact(a.scheme, app::Scheme::Dark));
    out.contrast = system_fact(a.contrast, app::Contrast::High);
    out.reduce_motion = system_fact(a.motion, app::Motion::Reduced);
    // The sum moves with either source: 3 noted changes and 4 in the reader give 7.
    out.revision += src.reader->changes.load(std::memory_order_relaxed);
  }
  return out;
}

void install_reader(const gui::Context& ctx, std::shared_ptr<const tovrin_platform::appearance::Shared> reader) {
  auto old = toolkit::memory::Service<Source>::run(
      ctx, [&](Source& s) noexcept { return std::exchange(s.reader, std::move(reader)); });
}

void mark_reread(const gui::Context& ctx) {
  toolkit::memory::Service<Source>::run(ctx, [](Source& s) noexcept { ++s.revision; });
}

void note_dark(const gui::Context& ctx, std::optional<bool> dark) {
  toolkit::memory::Service<Source>::run(ctx, [&](Source& s) noexcept {
    // A repeated event with the same value leaves the revision alone, so it does not look like a
    // change.
    if (s.dark == dark) return;
    s.dark = dark;
    ++s.revision;
  });
}

}  // namespace tovrin_ui_contract::runtime::env::system
