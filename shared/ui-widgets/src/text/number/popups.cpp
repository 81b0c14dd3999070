/*
 * Finds which row of a number field's preset list is current, gives the list its texts, and turns
 * activated rows back into a picked number or named choice. All of it speaks of rows by their
 * index in one entries vector, so rows without a preset, such as headings, keep their slot and are
 * skipped rather than removed.
 */
#include "tovrin_ui_widgets/text/number/popups.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin_ui_widgets::text::number::popups {

namespace {

bool matches(const Preset& p, double shown) {
  if (const auto* n = std::get_if<double>(&p.value)) {
    // The tolerance grows with the shown number but has a floor: 2000 accepts a preset within 0.2,
    // while 0.5 accepts one within 0.0001.
    return std::abs(*n - shown) <= std::max(std::abs(shown), 1.0) * 0.0001;
  }
  return p.current;
}

}  // namespace

std::optional<std::size_t> current_preset(const std::vector<PresetEntry>& entries, std::optional<double> shown) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Preset* p = entries[i].preset();
    if (p == nullptr) continue;
    // With no shown number a numeric preset can't match; just a named choice flagged current does.
    if (shown ? matches(*p, *shown) : (std::holds_alternative<NamedChoice>(p->value) && p->current)) return i;
  }
  return std::nullopt;
}

Presets::Presets(const std::vector<PresetEntry>& entries, const tovrin_i18n::words::Words& words) : entries_(entries) {
  texts_.reserve(entries.size());
  for (const PresetEntry& e : entries) {
    if (const auto* h = std::get_if<PresetEntry::Heading>(&e.kind)) {
      texts_.push_back(h->label.text(words));
    } else if (const Preset* p = e.preset()) {
      texts_.push_back(p->label.text(words));
    } else {
      // The empty text keeps texts_ in step with entries_, as text looks up by row index.
      texts_.emplace_back();
    }
  }
}

std::optional<std::size_t> Presets::index_of(const std::size_t& key) const {
  if (key < entries_.size()) return key;
  return std::nullopt;
}

bool Presets::is_section(std::size_t index) const { return index < entries_.size() && entries_[index].preset() == nullptr; }

std::optional<tovrin_behavior::item_source::ItemText> Presets::text(std::size_t index) const {
  if (index >= texts_.size()) return tovrin_behavior::item_source::ItemText::lent({});
  return tovrin_behavior::item_source::ItemText::lent(texts_[index]);
}

std::optional<Picked> first_pick(const std::vector<PresetEntry>& entries, const std::vector<std::size_t>& activated) {
  for (const std::size_t i : activated) {
    if (i >= entries.size()) continue;
    const Preset* p = entries[i].preset();
    if (p == nullptr) continue;
    if (const auto* n = std::get_if<double>(&p->value)) return Picked{*n};
    if (const auto* c = std::get_if<NamedChoice>(&p->value)) return Picked{*c};
  }
  return std::nullopt;
}

}  // namespace tovrin_ui_widgets::text::number::popups
