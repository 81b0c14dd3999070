/*
 * Finds a face for text the toolkit cannot draw yet, and adjusts the weight and vertical placement
 * of the faces that providers hand out. FaceList searches its faces in the order of a family's
 * chain, and Installed shares one such list, plus a fallback provider, between threads behind a
 * reader-writer lock. RegularWeight and OnBaseline each wrap another provider, pass requests on to
 * it and alter the inserts that come back. Faces are parsed from their bytes at each check, and
 * one that cannot be parsed covers nothing.
 */
#include "tovrin_ui_contract/fonts/faces.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "fonts/reader.hpp"

namespace tovrin_ui_contract::fonts::faces {

namespace {

// Whitespace, controls, format and invisible characters and variation selectors: no face needs to
// draw them for the text around them to read.
bool invisible_in_context(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xA0 || c == 0xAD || c == 0x34F || c == 0x61C ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
         (c >= 0x205F && c <= 0x206F) || c == 0x3000 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
         (c >= 0xE0100 && c <= 0xE01EF);
}

// An empty context leaves only the first character to decide, which is how font_for_missing()
// makes its second, looser search.
bool covers_all(const gui::FontData& data, char32_t first, std::u32string_view context) {
  if (!data.bytes) return false;
  const auto face = reader::Face::open(data.bytes->span(), data.index);
  if (!face || !face->covers(first)) return false;
  return std::all_of(context.begin(), context.end(), [&](char32_t c) { return face->covers(c); });
}

bool says_emoji_or_symbol(std::string_view text) {
  std::string lower(text);
  // Taking unsigned char matters: std::tolower is undefined for negative values, which bytes of a
  // non-ASCII name can be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("emoji") != std::string::npos || lower.find("symbol") != std::string::npos;
}

// Applies the family weight to an insert: its data takes the weight, and its name the weight too
// when the data changed at a weight other than 400.
void weigh(gui::FontInsert& insert, std::uint16_t weight) {
  // The new name keeps the weighted data apart from the same face at its plain weight, so "Inter"
  // at 600 becomes "Inter @600". A face that could not take the weight keeps its name, since its
  // data is unchanged.
  if (set_weight(insert.data, weight) && weight != 400) insert.name = weighted_name(insert.name, weight);
}

}  // namespace

std::string weighted_name(std::string_view name, std::uint16_t weight) { return fmt::format("{} @{}", name, weight); }

// ---- FaceList ----

void FaceList::insert(std::string_view name, gui::FontData data) {
  if (auto it = faces.find(name); it != faces.end()) it->second = std::move(data);
  else faces.emplace(std::string(name), std::move(data));
}

// The span points into chains, so it lasts only until that entry is changed. A family with no
// entry uses the proportional chain, but a family set to an empty chain stays empty.
std::span<const std::string> FaceList::chain_of(const Chains& chains, const gui::FontFamily& family) {
  if (auto it = chains.find(family); it != chains.end()) return it->second;
  if (auto it = chains.find(gui::FontFamily::proportional()); it != chains.end()) return it->second;
  return {};
}

void FaceList::set_chain(gui::FontFamily family, std::vector<std::string> chain) {
  chains.insert_or_assign(std::move(family), std::move(chain));
}

// Faces are offered only on demand, through font_for_missing().
std::vector<gui::FontInsert> FaceList::fonts_for_family(const gui::FontFamily& /*family*/) { return {}; }

// The first character is the one that must be drawn; the rest is context that the chosen face
// should cover too, so that a word is not split between faces.
std::optional<gui::FontInsert> FaceList::font_for_missing(const gui::FontFamily& family, std::u32string_view text) {
  if (text.empty()) return std::nullopt;
  const char32_t first = text.front();
  std::u32string context;
  // Characters that draw nothing are left out, or a space or joiner absent from a face would rule
  // it out.
  for (char32_t c : text.substr(1)) {
    if (!invisible_in_context(c)) context.push_back(c);
  }
  const auto chain = chain_of(chains, family);
  auto found = [&](std::u32string_view ctx) -> const std::string* {
    for (const auto& name : chain) {
      auto it = faces.find(name);
      if (it != faces.end() && covers_all(it->second, first, ctx)) return &name;
    }
    return nullptr;
  };
  // A face covering the whole context wins even over an earlier one in the chain. For "ab" with
  // the chain X (only a), Y (a and b), Y is taken; if no face had b, the second search would
  // settle for X.
  const std::string* name = context.empty() ? nullptr : found(context);
  if (name == nullptr) name = found({});
  if (name == nullptr) return std::nullopt;
  // Lowest priority puts the face behind those the family already has, so text that already draws
  // keeps its look.
  return gui::FontInsert{*name, faces.find(*name)->second, {{family, gui::FontPriority::Lowest}}};
}

// ---- Installed ----

void Installed::replace(FaceList list, std::shared_ptr<gui::FontProvider> fallback) {
  {
    std::unique_lock lock(mutex_);
    std::swap(list_, list);
    // After the swaps the parameters hold the old list and provider, which are destroyed on
    // return, so readers do not wait while large font data is freed.
    std::swap(fallback_, fallback);
  }
  // The old contents are dropped here, with the lock released.
}

std::shared_ptr<gui::FontProvider> Installed::fallback() const {
  // The returned pointer keeps the provider alive even if replace() swaps it out right afterwards.
  std::shared_lock lock(mutex_);
  return fallback_;
}

FaceList Installed::list() const {
  std::shared_lock lock(mutex_);
  return list_;
}

std::vector<gui::FontInsert> Installed::fonts_for_family(const gui::FontFamily& /*family*/) { return {}; }

std::optional<gui::FontInsert> Installed::font_for_missing(const gui::FontFamily& family, std::u32string_view text) {
  // The shared lock is held during the fallback's search as well, so a fallback provider must not
  // call replace() on this object from there.
  std::shared_lock lock(mutex_);
  if (auto found = list_.font_for_missing(family, text)) return found;
  if (fallback_) return fallback_->font_for_missing(family, text);
  return std::nullopt;
}

// ---- RegularWeight ----

RegularWeight RegularWeight::with_weight(RegularWeight value, const FontRef& family, std::uint16_t weight) {
  // weight() returns the first match, so an older entry for the same family has to go or it would
  // hide the new one.
  std::erase_if(value.weights_, [&](const auto& entry) { return entry.first == family; });
  value.weights_.emplace_back(family, weight);
  return value;
}

std::uint16_t RegularWeight::weight(std::span<const std::pair<FontRef, std::uint16_t>> weights,
                                    const gui::FontFamily& family) {
  for (const auto& [ref, w] : weights) {
    if (ref.names(family)) return w;
  }
  // 400 is the regular weight, used for families without a setting.
  return 400;
}

std::vector<gui::FontInsert> RegularWeight::fonts_for_family(const gui::FontFamily& family) {
  const std::uint16_t w = weight(weights_, family);
  auto inserts = provider_->fonts_for_family(family);
  for (auto& insert : inserts) weigh(insert, w);
  return inserts;
}

std::optional<gui::FontInsert> RegularWeight::font_for_missing(const gui::FontFamily& family, std::u32string_view text) {
  auto insert = provider_->font_for_missing(family, text);
  if (insert) weigh(*insert, weight(weights_, family));
  return insert;
}

// ---- OnBaseline ----

std::vector<gui::FontInsert> OnBaseline::fonts_for_family(const gui::FontFamily& family) {
  auto inserts = provider_->fonts_for_family(family);
  for (auto& insert : inserts) insert = on_baseline_insert(std::move(insert));
  return inserts;
}

std::optional<gui::FontInsert> OnBaseline::font_for_missing(const gui::FontFamily& family, std::u32string_view text) {
  auto insert = provider_->font_for_missing(family, text);
  if (insert) insert = on_baseline_insert(std::move(*insert));
  return insert;
}

// ---- Adjustments ----

bool set_weight(gui::FontData& data, std::uint16_t weight) {
  // Only the tag is used; the 0.0 is discarded.
  const auto wght = gui::FontVariation::make("wght", 0.0F).tag;
  if (std::any_of(data.variations.begin(), data.variations.end(), [&](const auto& v) { return v.tag == wght; }))
    return false;
  if (!data.bytes) return false;
  const auto face = reader::Face::open(data.bytes->span(), data.index);
  if (!face) return false;
  const auto v = reader::weight_coordinate(*face, weight);
  if (!v) return false;
  data.variations.push_back(gui::FontVariation{wght, *v});
  return true;
}

// Sets on_baseline for text faces and leaves emoji, symbol and colour faces as they came. The
// insert's name is checked first because that needs no parsing; a face that cannot be opened
// counts as text.
gui::FontInsert on_baseline_insert(gui::FontInsert insert) {
  if (says_emoji_or_symbol(insert.name)) return insert;
  const auto face = insert.data.bytes ? reader::Face::open(insert.data.bytes->span(), insert.data.index) : std::nullopt;
  if (!face) {
    insert.data.tweak.on_baseline = true;
    return insert;
  }
  // Any of these tables marks a face with colour glyphs. The space in "SVG " belongs to the tag,
  // as tags are four bytes long.
  for (const auto t : {reader::tag("COLR"), reader::tag("CBDT"), reader::tag("sbix"), reader::tag("SVG ")}) {
    if (face->table_size(t)) return insert;
  }
  // The insert's name may be an arbitrary key, so the family name stored in the font gets the same
  // test.
  if (const auto family = face->family_name(); family && says_emoji_or_symbol(*family)) return insert;
  insert.data.tweak.on_baseline = true;
  return insert;
}

}  // namespace tovrin_ui_contract::fonts::faces
