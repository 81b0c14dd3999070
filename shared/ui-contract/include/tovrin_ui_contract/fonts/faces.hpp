#pragma once
// The font providers through which the toolkit reaches faces beyond the installed definitions, and
// the two adjustments the font stack applies to faces: the family's regular weight and sitting on
// the baseline.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/fonts/fonts.hpp"

namespace tovrin_ui_contract::fonts::faces {

using Chains = std::map<gui::FontFamily, std::vector<std::string>>;

// The stack's fallback faces by name and each family's fallback chain. As a provider it answers a
// missing character with the first face of the family's chain that covers it.
class FaceList final : public gui::FontProvider {
 public:
  std::map<std::string, gui::FontData, std::less<>> faces{};
  Chains chains{};

  // Stores the data under the name, replacing what was there.
  void insert(std::string_view name, gui::FontData data);
  // The family's chain, else the proportional family's, else none.
  static std::span<const std::string> chain_of(const Chains& chains, const gui::FontFamily& family);
  void set_chain(gui::FontFamily family, std::vector<std::string> chain);

  std::vector<gui::FontInsert> fonts_for_family(const gui::FontFamily& family) override;
  // The first character of the text is the one to cover; the rest, without spaces, controls,
  // format characters and variation selectors, is its context, which a face covering it all wins.
  std::optional<gui::FontInsert> font_for_missing(const gui::FontFamily& family, std::u32string_view text) override;

  friend bool operator==(const FaceList& a, const FaceList& b) { return a.faces == b.faces && a.chains == b.chains; }
};

// The provider stack installation registers: a face list that each installation replaces, and a
// fallback asked when the list has no answer. Answers under a read lock, so a re-installation
// never overlaps a lookup.
class Installed final : public gui::FontProvider {
 public:
  void replace(FaceList list, std::shared_ptr<gui::FontProvider> fallback);
  std::shared_ptr<gui::FontProvider> fallback() const;
  FaceList list() const;

  std::vector<gui::FontInsert> fonts_for_family(const gui::FontFamily& family) override;
  std::optional<gui::FontInsert> font_for_missing(const gui::FontFamily& family, std::u32string_view text) override;

 private:
  mutable std::shared_mutex mutex_;
  FaceList list_{};
  std::shared_ptr<gui::FontProvider> fallback_{};
};

using Weights = std::vector<std::pair<FontRef, std::uint16_t>>;

// Gives the faces of a wrapped provider the regular weight of the family they are added to.
class RegularWeight final : public gui::FontProvider {
 public:
  RegularWeight(Weights weights, std::shared_ptr<gui::FontProvider> provider)
      : weights_(std::move(weights)), provider_(std::move(provider)) {}

  // The value with the family's entry replaced by one at the end.
  static RegularWeight with_weight(RegularWeight value, const FontRef& family, std::uint16_t weight);
  // The weight of the first entry naming the family, 400 when none does.
  static std::uint16_t weight(std::span<const std::pair<FontRef, std::uint16_t>> weights, const gui::FontFamily& family);
  const Weights& weights() const { return weights_; }

  std::vector<gui::FontInsert> fonts_for_family(const gui::FontFamily& family) override;
  std::optional<gui::FontInsert> font_for_missing(const gui::FontFamily& family, std::u32string_view text) override;

 private:
  Weights weights_;
  std::shared_ptr<gui::FontProvider> provider_;
};

// Sets every face of a wrapped provider on the baseline, except emoji, symbol and colour faces.
class OnBaseline final : public gui::FontProvider {
 public:
  explicit OnBaseline(std::shared_ptr<gui::FontProvider> provider) : provider_(std::move(provider)) {}

  std::vector<gui::FontInsert> fonts_for_family(const gui::FontFamily& family) override;
  std::optional<gui::FontInsert> font_for_missing(const gui::FontFamily& family, std::u32string_view text) override;

 private:
  std::shared_ptr<gui::FontProvider> provider_;
};

// Sets a variable face's weight axis for a family weight; true when the data changed. Coordinates
// already holding "wght" are left alone.
bool set_weight(gui::FontData& data, std::uint16_t weight);
// The insert with the on-baseline flag set, unless its name or family name says emoji or symbol or
// the face has colour glyph tables.
gui::FontInsert on_baseline_insert(gui::FontInsert insert);

// The name a face takes at a family weight other than 400: "{} @{}".
std::string weighted_name(std::string_view name, std::uint16_t weight);

}  // namespace tovrin_ui_contract::fonts::faces
