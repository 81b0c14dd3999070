#pragma once
// Which items of a too-wide row stay, how wide each is drawn, and which move into an overflow control.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tovrin_behavior::fit {

struct Fitted {
  std::vector<std::pair<std::size_t, float>> showing;  // ascending index, with the width to draw at
  std::vector<std::size_t> hidden;                     // ascending
  float reserve = 0.0F;                                // kept for the overflow control
  friend bool operator==(const Fitted&, const Fitted&) = default;
};

enum class FitKeep : std::uint8_t { Droppable, Kept, Absent };

struct FitItem {
  bool compactable = false;
  float compact_width = 0.0F;
  float width = 0.0F;
  std::int16_t group = 0;
  FitKeep keep = FitKeep::Droppable;
};

struct ItemsFit {
  std::vector<std::size_t> showing;
  std::vector<std::size_t> hidden;
  std::vector<std::size_t> compacted;  // shown in their compact form
  friend bool operator==(const ItemsFit&, const ItemsFit&) = default;
};

// Cuts the widest items of `order` to one common level so that they fit `room`; none drops below
// min(width, least). Out-of-range indices count as width 0.
std::vector<std::pair<std::size_t, float>> squeeze(std::span<const float> widths, std::span<const std::size_t> order,
                                                   float room, float least);
// `keep` must stay; `prefix` keeps a leading run, else any item that still fits.
Fitted fit(std::span<const float> widths, std::size_t keep, bool prefix, float room, float least, float reserve);
// Items are shown whole or not at all; pinned ones are tried first.
Fitted fit_whole(std::span<const float> widths, std::size_t keep, const std::vector<bool>& pinned, float room,
                 float reserve);
// The same into `out`, which keeps its room: a strip refitting every pass allocates nothing.
void fit_whole(std::span<const float> widths, std::size_t keep, const std::vector<bool>& pinned, float room,
               float reserve, Fitted& out);
ItemsFit fit_items(std::span<const FitItem> items, float room, float gap, float group_gap, float overflow);

}  // namespace tovrin_behavior::fit
