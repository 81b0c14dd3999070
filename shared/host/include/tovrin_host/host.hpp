#pragma once
// The host services record: what the surrounding application offers the UI framework and its
// panels. A host never changes once built; the application replaces its shared host instead, and
// holders notice by the generation.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <toml++/toml.h>
#include <tovrin_i18n/i18n.hpp>

#include "tovrin_host/files.hpp"
#include "tovrin_host/services.hpp"

namespace tovrin_host {

// Carried through unchanged; the launcher leaves it absent.
using PlainValue = std::array<std::uintptr_t, 2>;

struct Host {
  std::string app_id;
  std::string app_name;
  std::string app_version;
  std::shared_ptr<SectionStore> sections;
  std::shared_ptr<Commands> commands;
  std::shared_ptr<Jobs> jobs;
  std::shared_ptr<Files> files;
  std::optional<PlainValue> extra;
  std::shared_ptr<const tovrin_i18n::I18n> i18n;
  tovrin_i18n::Lang lang = 0;
  std::uint64_t generation = 0;

  // Shares every service, with another language and a new generation.
  Host with_lang(tovrin_i18n::Lang language) const;

  // A section type S names its key (S::KEY), has a default, and converts to and from a TOML table
  // (S::to_toml, S::from_toml). An unreadable stored table reads as the default and stays stored.
  template <class S>
  S setting() const {
    auto table = sections->read(S::KEY);
    if (!table) return S{};
    auto section = S::from_toml(*table);
    if (!section) return S{};
    return std::move(*section);
  }
  // A section that cannot be put as a table is not stored.
  template <class S>
  void set_setting(const S& section) const {
    auto table = section.to_toml();
    if (!table) return;
    sections->write(S::KEY, std::move(*table));
  }
};

struct HostBuilder {
  std::optional<tovrin_i18n::Lang> lang;
  std::string app_id;
  std::string app_name;
  std::string app_version;
  std::optional<PlainValue> extra;
  std::shared_ptr<const tovrin_i18n::I18n> i18n;
  std::shared_ptr<SectionStore> sections;
  std::shared_ptr<Commands> commands;
  std::shared_ptr<Jobs> jobs;
  std::shared_ptr<Files> files;

  Host build() &&;
};

// The next host generation; the first is 1.
std::uint64_t next_generation();

namespace target {

// What the UI runtime receives with a frame's input for a window; compared to notice changed input.
struct WindowInfo {
  float inner_width = 0.0F;
  float inner_height = 0.0F;
  float pixels_per_point = 0.0F;
  float zoom = 0.0F;
  std::uint8_t focused = 0;
  std::uint8_t minimized = 0;
  std::uint8_t maximized = 0;
  std::uint8_t fullscreen = 0;
  // Numeric comparison: NaN never equals, 0.0 equals -0.0.
  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

}  // namespace target

}  // namespace tovrin_host
