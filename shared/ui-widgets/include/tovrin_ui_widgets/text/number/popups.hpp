#pragma once
// The number field's two popups besides its edit menu: the list of ready values it may pick from
// and the slider that moves its value over a range of its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/item_source.hpp>
#include <tovrin_i18n/words.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_widgets/value_drag/track.hpp"

namespace tovrin_ui_widgets::text::number::popups {

using namespace tovrin_ui_contract::widget;

// A code the caller gives a choice that is not a number ("automatic", "as the paragraph").
struct NamedChoice {
  std::uint32_t code = 0;
  friend bool operator==(NamedChoice, NamedChoice) = default;
};

struct Preset {
  Label label{};
  std::variant<std::monostate, double, NamedChoice> value{};  // stored units
  bool current = false;  // for a named choice: the caller's current one
  std::optional<std::uint8_t> row_flag{};
};

struct PresetHeading {
  Label label{};
};
struct PresetSeparator {};

struct PresetEntry {
  using Heading = PresetHeading;
  using Separator = PresetSeparator;
  std::variant<Heading, Preset, Separator> kind{};

  static PresetEntry heading(Label label) { return {Heading{std::move(label)}}; }
  static PresetEntry item(Preset preset) { return {std::move(preset)}; }
  static PresetEntry separator() { return {Separator{}}; }
  const Preset* preset() const { return std::get_if<Preset>(&kind); }
};

// What a pick of this pass put in the field's output.
using Picked = std::variant<double, NamedChoice>;

// The slider range of the field (stored units) and the scale its popup slider uses.
struct SliderRange {
  double min = 0.0;
  double max = 1.0;
  value_drag::track::SliderScale kind{};
};

// The first item that stands for the shown value: a number within max(|v|, 1) × 0.0001 of it, or a
// choice marked current; without a shown value only a current named choice.
std::optional<std::size_t> current_preset(const std::vector<PresetEntry>& entries, std::optional<double> shown);

// The presets list's items over entry indices: every entry that is not an item is a section.
class Presets final : public tovrin_behavior::item_source::ItemSource<std::size_t> {
 public:
  Presets(const std::vector<PresetEntry>& entries, const tovrin_i18n::words::Words& words);

  std::size_t len() const override { return entries_.size(); }
  std::size_t key(std::size_t index) const override { return index; }
  std::optional<std::size_t> index_of(const std::size_t& key) const override;
  bool is_section(std::size_t index) const override;
  std::optional<tovrin_behavior::item_source::ItemText> text(std::size_t index) const override;
  bool is_empty() const override { return entries_.empty(); }

 private:
  const std::vector<PresetEntry>& entries_;
  std::vector<std::string> texts_;
};

// The value a pick writes: the first activated item with a value; later activations are dropped.
std::optional<Picked> first_pick(const std::vector<PresetEntry>& entries, const std::vector<std::size_t>& activated);

}  // namespace tovrin_ui_widgets::text::number::popups
