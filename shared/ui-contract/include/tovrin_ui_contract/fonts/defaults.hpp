#pragma once
// The five faces compiled into the program as raw deflate streams, so that text can be drawn
// before any font file is found, and the default font definitions built from them.

#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"

namespace tovrin_ui_contract::fonts::defaults {

// The unpacked bytes of a raw deflate stream; empty when it does not unpack or unpacks to more
// than 16 MiB.
std::vector<std::uint8_t> inflate(std::span<const std::uint8_t> compressed);

// A face compiled in: unpacked on its first use, once per process, and kept until the program ends.
class Embedded {
 public:
  using Stream = std::span<const std::uint8_t> (*)();
  constexpr Embedded(std::string_view key, float scale, Stream deflated) : key_(key), scale_(scale), deflated_(deflated) {}
  Embedded(const Embedded&) = delete;
  Embedded& operator=(const Embedded&) = delete;

  // The font data key.
  std::string_view key() const { return key_; }
  float scale() const { return scale_; }
  std::span<const std::uint8_t> deflated() const { return deflated_(); }
  // The font file; empty when the stream does not unpack. Threads that reach it first together
  // wait for one unpacking.
  std::span<const std::uint8_t> bytes() const;

 private:
  std::string_view key_;
  float scale_;
  Stream deflated_;
  mutable std::once_flag once_{};
  mutable const std::vector<std::uint8_t>* unpacked_ = nullptr;
};

extern constinit const Embedded INTER_REGULAR;
extern constinit const Embedded INTER_SEMIBOLD;
extern constinit const Embedded HACK;
extern constinit const Embedded UBUNTU_LIGHT;
extern constinit const Embedded TOOLKIT_ICONS;

// The faces in the order the definitions take them.
struct DefaultFaces {
  const Embedded& inter_regular;
  const Embedded& inter_semibold;
  const Embedded& hack;
  const Embedded& ubuntu_light;
  const Embedded& toolkit_icons;
};

// Monospace "Hack", "Ubuntu-Light", "toolkit-icons"; proportional "Inter-Regular", "Ubuntu-Light",
// "toolkit-icons"; named "semibold" "Inter-SemiBold", "Ubuntu-Light", "toolkit-icons". A face that
// does not unpack is logged and left out of the data and every list.
gui::FontDefinitions deflated_default_definitions();
// The same over the given faces.
gui::FontDefinitions definitions_of(const DefaultFaces& faces);

}  // namespace tovrin_ui_contract::fonts::defaults
