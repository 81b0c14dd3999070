#include "tovrin_ui_contract/runtime/env/system.hpp"

#include <utility>

#include <tovrin_platform/appearance.hpp>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::env::system {

namespace {

// Raw 1 and 2 to 0 and 1; anything else unknown (2).
std::uint8_t mapped_fact(std::uint8_t raw) { return raw == 1 ? 0 : raw == 2 ? 1 : 2; }

// The watcher's enums in raw terms: light 2, dark 1; normal 1, high or reduced 2.
std::uint8_t raw_scheme(tovrin_platform::appearance::Scheme s) {
  using tovrin_platform::appearance::Scheme;
  return s == Scheme::Dark ? 1 : s == Scheme::Light ? 2 : 0;
}

}  // namespace

SystemAppearance system_appearance(const gui::Context& ctx) {
  const Source src = toolkit::memory::Service<Source>::run(ctx, [](Source& s) noexcept { return s; });
  std::uint8_t dark = mapped_fact(src.dark_raw);
  std::uint8_t contrast = mapped_fact(src.contrast_raw);
  std::uint8_t motion = mapped_fact(src.motion_raw);
  std::uint64_t revision = src.revision;
  if (src.reader) {
    const auto a = src.reader->current();
    const auto pick = [](std::uint8_t own, std::uint8_t reader) { return reader == 2 ? own : reader; };
    dark = pick(dark, mapped_fact(raw_scheme(a.scheme)));
    contrast = pick(contrast, mapped_fact(static_cast<std::uint8_t>(a.contrast)));
    motion = pick(motion, mapped_fact(static_cast<std::uint8_t>(a.motion)));
    revision += src.reader->changes.load(std::memory_order_relaxed);
  }
  SystemAppearance out;
  out.revision = revision;
  out.dark = dark == 0 ? 1 : dark == 1 ? 0 : 2;
  out.contrast = contrast == 2 ? 2 : static_cast<std::uint8_t>(contrast & 1U);
  out.reduce_motion = motion;
  return out;
}

void install_reader(const gui::Context& ctx, std::shared_ptr<const tovrin_platform::appearance::Shared> reader) {
  auto old = toolkit::memory::Service<Source>::run(
      ctx, [&](Source& s) noexcept { return std::exchange(s.reader, std::move(reader)); });
}

void mark_reread(const gui::Context& ctx) {
  toolkit::memory::Service<Source>::run(ctx, [](Source& s) noexcept { ++s.revision; });
}

void note_dark_raw(const gui::Context& ctx, std::uint8_t dark_raw) {
  toolkit::memory::Service<Source>::run(ctx, [&](Source& s) noexcept {
    if (s.dark_raw == dark_raw) return;
    s.dark_raw = dark_raw;
    ++s.revision;
  });
}

}  // namespace tovrin_ui_contract::runtime::env::system
