#pragma once
// Identifiers of widgets, areas and viewports: 64-bit hashes of whatever names them, so that the
// same source gives the same id in every pass and every run.

#include <cstdint>
#include <functional>
#include <string_view>

namespace gui {

namespace hash {
// Stable across runs, platforms and builds: ids reach the storage file.
std::uint64_t bytes(std::string_view data, std::uint64_t seed = 0);
std::uint64_t word(std::uint64_t value, std::uint64_t seed = 0);
}  // namespace hash

class Id {
 public:
  constexpr Id() = default;
  // An id whose value is already a hash (or a fixed constant that callers agree on).
  static constexpr Id from_hash(std::uint64_t value) { return Id(value); }
  static Id make(std::string_view source) { return Id(hash::bytes(source)); }
  static Id make(std::uint64_t source) { return Id(hash::word(source)); }

  // A child id: the same parent and child always give the same id, different children differ.
  Id with(std::string_view child) const { return Id(hash::bytes(child, value_)); }
  Id with(std::uint64_t child) const { return Id(hash::word(child, value_)); }
  Id with(Id child) const { return Id(hash::word(child.value_, value_ ^ 0x9E3779B97F4A7C15ULL)); }

  constexpr std::uint64_t value() const { return value_; }
  friend constexpr bool operator==(Id, Id) = default;
  friend constexpr auto operator<=>(Id, Id) = default;

 private:
  constexpr explicit Id(std::uint64_t v) : value_(v) {}
  std::uint64_t value_ = 0;
};

// A native window (or the one window of a single-window run). The root viewport's id has all bits set.
class ViewportId {
 public:
  static const ViewportId ROOT;

  constexpr ViewportId() = default;
  constexpr explicit ViewportId(Id id) : id_(id) {}
  static constexpr ViewportId from_hash(std::uint64_t value) { return ViewportId(Id::from_hash(value)); }

  constexpr Id id() const { return id_; }
  constexpr std::uint64_t value() const { return id_.value(); }
  friend constexpr bool operator==(ViewportId, ViewportId) = default;
  friend constexpr auto operator<=>(ViewportId, ViewportId) = default;

 private:
  Id id_ = Id::from_hash(~std::uint64_t{0});
};

inline constexpr ViewportId ViewportId::ROOT{};

}  // namespace gui

template <>
struct std::hash<gui::Id> {
  std::size_t operator()(gui::Id id) const noexcept { return static_cast<std::size_t>(id.value()); }
};
template <>
struct std::hash<gui::ViewportId> {
  std::size_t operator()(gui::ViewportId id) const noexcept { return static_cast<std::size_t>(id.value()); }
};
