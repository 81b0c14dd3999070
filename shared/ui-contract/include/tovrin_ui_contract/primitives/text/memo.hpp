#pragma once
// The text memo: per toolkit context, the layouts and least widths of recently used runs, keyed by
// everything that can change them. Entries unused for 60 passes go, a font change empties it, and
// its estimated size stays under 32 MiB by dropping whole passes, oldest first.

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovrin_ui_contract/primitives/text/run.hpp"

namespace tovrin_ui_contract::primitives::text {

inline constexpr std::size_t MEMO_MAX_SPANS = 1024;
inline constexpr std::size_t MEMO_MAX_BYTES = 16384;
inline constexpr std::uint64_t MEMO_BOUND = 32ULL << 20;
inline constexpr std::uint64_t MEMO_EVICT_TO = 24ULL << 20;
inline constexpr std::uint64_t MEMO_MAX_AGE = 60;

// The owned copy of a query: span texts copied, the tokens held by their shared records.
struct LayoutKey {
  std::vector<Span> spans{};
  std::optional<gui::Color32> colour{};
  std::optional<gui::Color32> mark_colour{};
  float extra = 0.0F;
  Overflow overflow = Overflow::SingleLine;
  std::uint8_t max_rows = 0;
  bool keep_ltr = false;
  Align align = Align::Start;
  TextRole role = TextRole::Caption;
  StackFacts stack_facts{};
  UiTokens tokens{};
  std::uint64_t fingerprint = 0;
  gui::Color32 ink{};
  float width = 0.0F;
  float pixels_per_point = 0.0F;
  bool rtl = false;
};

struct CachedText {
  LayoutKey key{};
  std::optional<float> least{};
  std::shared_ptr<const TextLayout> layout{};
  std::uint64_t stamp = 0;  // pass of the last lookup or store that touched it
  std::uint64_t size = 0;   // estimated bytes
};

// A lookup, borrowing the run and the tokens.
struct LayoutQuery {
  std::uint64_t fingerprint = 0;
  const TextRun* run = nullptr;
  const UiTokens* tokens = nullptr;
  gui::Color32 ink{};
  float width = 0.0F;
  float pixels_per_point = 0.0F;
  StackFacts stack_facts{};
  bool rtl = false;

  static LayoutQuery of(const TextRun& run, const RunLook& look, float width, float pixels_per_point);
  // SipHash-1-3 over the span texts, role, fingerprint, direction, width and pixels per point; the
  // rest is left to `matches`.
  std::uint64_t hash() const;
  bool matches(const CachedText& entry) const;
  LayoutKey key() const;
};

struct TextMemo {
  absl::flat_hash_map<std::uint64_t, std::vector<CachedText>> table{};
  std::uint64_t total = 0;
  std::uint64_t stamp = 0;
  std::uint64_t generation = 0;
  std::optional<std::uint64_t> fonts{};  // the toolkit fonts' generation last seen

  // Empties the memo when the fonts changed (counting a generation), and in a new pass drops the
  // entries aged MEMO_MAX_AGE passes or more.
  void bring_up_to_date(std::uint64_t fonts_generation, std::uint64_t pass);
  // The matching entry, stamped; it may hold only a least width.
  CachedText* get(const LayoutQuery& query);
  // Stores nothing for a run of more than MEMO_MAX_SPANS spans or MEMO_MAX_BYTES bytes.
  void put(const LayoutQuery& query, std::shared_ptr<const TextLayout> layout, std::optional<float> least);
  void evict_to(std::uint64_t target);

  // The estimated bytes of an entry.
  static std::uint64_t size_of(const LayoutKey& key, const TextLayout* layout);
};

}  // namespace tovrin_ui_contract::primitives::text
