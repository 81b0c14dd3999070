/*
 * Caches text layouts between passes, keyed by everything a LayoutQuery compares. A query borrows
 * the run and the look, hashes part of them to find a bucket, and uses matches to settle which
 * entry in it is the right one; key makes the owned copy that an entry stores. TextMemo keeps a
 * running total of estimated sizes, which put uses to decide when to evict. Call bring_up_to_date
 * before get and put in a pass, since both mark entries with the stamp it sets.
 */
#include "tovrin_ui_contract/primitives/text/memo.hpp"

#include <tovrin_hash/siphash13.hpp>

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "runtime/toolkit/text_layout.hpp"

namespace tovrin_ui_contract::primitives::text {

namespace {

bool memo_same_colour(const std::optional<gui::Color32>& a, const std::optional<gui::Color32>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

// Over the limits a run is laid out every time and never stored; the sum stops early.
bool memo_too_large(const TextRun& run) {
  if (run.spans.size() > MEMO_MAX_SPANS) return true;
  std::size_t bytes = 0;
  for (const auto& span : run.spans) {
    bytes += span.text.view().size();
    if (bytes > MEMO_MAX_BYTES) return true;
  }
  return false;
}

// A weighted estimate used for the cache bound, not an exact allocation count. Two spans with 10
// bytes of text and no layout count as 152 + 80 + 10 = 242.
std::uint64_t memo_size(std::size_t spans, std::size_t text_bytes, const TextLayout* layout) {
  std::uint64_t size = 152 + 40 * static_cast<std::uint64_t>(spans) + text_bytes;
  if (layout == nullptr) return size;
  if (const auto& galley = layout->laid_out) {
    for (const auto& row : galley->rows) {
      size += 72 * static_cast<std::uint64_t>(row.glyphs.size()) + 20 * (row.visuals.vertices.size() + row.colored.vertices.size()) +
              4 * (row.visuals.indices.size() + row.colored.indices.size());
    }
    if (galley->job) size += galley->job->text.size() + 152 * static_cast<std::uint64_t>(galley->job->sections.size());
    else size += galley->text.size();
  }
  if (layout->full_text) size += layout->full_text->size();
  return size;
}

template <class Map>
void memo_erase_all(Map& table) {
  // Erasing one by one keeps the table's capacity.
  for (auto it = table.begin(); it != table.end();) table.erase(it++);
}

}  // namespace

// The query keeps pointers to the run and to the look's tokens, so both must outlive it.
LayoutQuery LayoutQuery::of(const TextRun& run, const RunLook& look, float width, float pixels_per_point) {
  return {look.tokens->key, &run, look.tokens, look.ink, width, pixels_per_point, look.stack_facts, look.rtl};
}

// Covers only some of the fields that matches compares. Runs that differ in colour or alignment
// alone share a bucket, so a hash hit must still go through matches. A field added here must be
// compared there too, or equal entries could be missed.
std::uint64_t LayoutQuery::hash() const {
  tovrin_hash::siphash13::Hasher h;
  // Ends each span, so that "ab","c" and "a","bc" hash differently; the byte 0xFF never occurs in
  // UTF-8 text.
  constexpr std::byte END{0xFF};
  for (const auto& span : run->spans) {
    h.write(span.text.view());
    h.write(std::span(&END, 1));
  }
  h.write_u64(runtime::theme::index_of(run->role));
  h.write_u64(fingerprint);
  h.write_u64(rtl ? 1 : 0);
  h.write_u32(std::bit_cast<std::uint32_t>(width));
  h.write_u32(std::bit_cast<std::uint32_t>(pixels_per_point));
  return h.finish();
}

bool LayoutQuery::matches(const CachedText& entry) const {
  const auto& k = entry.key;
  const auto& r = *run;
  if (r.keep_ltr != k.keep_ltr || !(r.extra == k.extra)) return false;
  if (r.spans.size() != k.spans.size()) return false;
  for (std::size_t i = 0; i < r.spans.size(); ++i) {
    if (!r.spans[i].same_style(k.spans[i]) || r.spans[i].text.view() != k.spans[i].text.view()) return false;
  }
  if (r.role != k.role || !memo_same_colour(r.colour, k.colour) || r.overflow != k.overflow ||
      (r.overflow == overflow::MAX_ROWS && r.max_rows != k.max_rows) || r.align != k.align ||
      !memo_same_colour(r.mark_colour, k.mark_colour)) {
    return false;
  }
  if (fingerprint != k.fingerprint) return false;
  const auto& mine = tokens->tokens;
  const auto& theirs = k.tokens.tokens;
  // Shared tokens match by pointer first; the comparison by value runs only for two distinct,
  // non-null sets.
  if (mine != theirs && !(mine && theirs && *mine == *theirs)) return false;
  if (rtl != k.rtl || !(ink == k.ink)) return false;
  if (stack_facts.has_system_ui != k.stack_facts.has_system_ui ||
      stack_facts.has_semibold != k.stack_facts.has_semibold ||
      !(stack_facts.row_height == k.stack_facts.row_height)) {
    return false;
  }
  // Floats are compared by their bits, as in hash: NaN matches the same NaN, while 0.0 and -0.0
  // are different widths.
  return std::bit_cast<std::uint32_t>(width) == std::bit_cast<std::uint32_t>(k.width) &&
         std::bit_cast<std::uint32_t>(pixels_per_point) == std::bit_cast<std::uint32_t>(k.pixels_per_point);
}

LayoutKey LayoutQuery::key() const {
  const auto& r = *run;
  LayoutKey k;
  k.spans.reserve(r.spans.size());
  for (const auto& span : r.spans) {
    Span copy = span;
    // The stored key owns its text, so the entry stays valid after the run's own text is gone.
    copy.text = style::span::SpanText::owned(std::string(span.text.view()));
    k.spans.push_back(std::move(copy));
  }
  k.colour = r.colour;
  k.mark_colour = r.mark_colour;
  k.extra = r.extra;
  k.overflow = r.overflow;
  k.max_rows = r.max_rows;
  k.keep_ltr = r.keep_ltr;
  k.align = r.align;
  k.role = r.role;
  k.stack_facts = stack_facts;
  k.tokens = *tokens;
  k.fingerprint = fingerprint;
  k.ink = ink;
  k.width = width;
  k.pixels_per_point = pixels_per_point;
  k.rtl = rtl;
  return k;
}

// A change of font generation drops every entry and advances the memo's own generation. The ageing
// sweep then runs once per pass, and a repeated call with the same pass returns early.
void TextMemo::bring_up_to_date(std::uint64_t fonts_generation, std::uint64_t pass) {
  if (!fonts || *fonts != fonts_generation) {
    memo_erase_all(table);
    total = 0;
    ++generation;
    fonts = fonts_generation;
  }
  if (stamp == pass) return;
  stamp = pass;
  total = 0;
  for (auto it = table.begin(); it != table.end();) {
    auto& bucket = it->second;
    // An entry stamped later than this pass has age 0; a plain unsigned subtraction would wrap to
    // a huge age and drop it.
    std::erase_if(bucket, [&](const CachedText& e) { return (pass > e.stamp ? pass - e.stamp : 0) >= MEMO_MAX_AGE; });
    for (const auto& e : bucket) total += e.size;
    if (bucket.empty()) table.erase(it++);
    else ++it;
  }
}

// A hit renews the entry's stamp, which keeps it from ageing out. The pointer leads into a
// bucket's vector, so use it before the next put or bring_up_to_date.
CachedText* TextMemo::get(const LayoutQuery& query) {
  const auto found = table.find(query.hash());
  if (found == table.end()) return nullptr;
  for (auto& entry : found->second) {
    if (query.matches(entry)) {
      entry.stamp = stamp;
      return &entry;
    }
  }
  return nullptr;
}

void TextMemo::put(const LayoutQuery& query, std::shared_ptr<const TextLayout> layout, std::optional<float> least) {
  if (memo_too_large(*query.run)) return;
  const std::uint64_t h = query.hash();
  if (const auto found = table.find(h); found != table.end()) {
    for (auto& entry : found->second) {
      if (!query.matches(entry)) continue;
      // A null layout or an empty least leaves the stored value alone, so the two can be filled in
      // by separate calls.
      if (layout) entry.layout = std::move(layout);
      if (least) entry.least = least;
      entry.stamp = stamp;
      const auto size = size_of(entry.key, entry.layout.get());
      total = total - entry.size + size;
      entry.size = size;
      return;
    }
  }
  std::size_t bytes = 0;
  for (const auto& span : query.run->spans) bytes += span.text.view().size();
  const auto size = memo_size(query.run->spans.size(), bytes, layout.get());
  // Makes room before inserting, aiming for MEMO_EVICT_TO with the new entry counted in. An entry
  // of that size or larger clears the table and is still stored.
  if (total + size > MEMO_BOUND) evict_to(size >= MEMO_EVICT_TO ? 0 : MEMO_EVICT_TO - size);
  total += size;
  table[h].push_back(CachedText{query.key(), least, std::move(layout), stamp, size});
}

// Evicts by whole stamps, oldest first. With four entries of 100 stamped 1, 2, 2, 3 and a target
// of 250, the running sum falls to 300, then 200, so the cutoff is 2 and only the entry stamped 3
// stays.
void TextMemo::evict_to(std::uint64_t target) {
  if (total <= target) return;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  for (const auto& [hash, bucket] : table) {
    for (const auto& e : bucket) pairs.emplace_back(e.stamp, e.size);
  }
  if (pairs.empty()) return;
  std::sort(pairs.begin(), pairs.end());
  std::uint64_t running = total;
  // If no earlier stamp frees enough, the cutoff stays at the newest one and everything goes.
  std::uint64_t cutoff = pairs.back().first;
  for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
    running -= std::min(running, pairs[i].second);
    if (running <= target) {
      cutoff = pairs[i].first;
      break;
    }
  }
  total = 0;
  for (auto it = table.begin(); it != table.end();) {
    auto& bucket = it->second;
    std::erase_if(bucket, [&](const CachedText& e) { return e.stamp <= cutoff; });
    for (const auto& e : bucket) total += e.size;
    if (bucket.empty()) table.erase(it++);
    else ++it;
  }
}

std::uint64_t TextMemo::size_of(const LayoutKey& key, const TextLayout* layout) {
  std::size_t bytes = 0;
  for (const auto& span : key.spans) bytes += span.text.view().size();
  return memo_size(key.spans.size(), bytes, layout);
}

}  // namespace tovrin_ui_contract::primitives::text
