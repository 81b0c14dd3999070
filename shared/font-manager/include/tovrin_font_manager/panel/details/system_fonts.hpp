#pragma once
// The details sheet's system fonts row: whether the family's store files are also in the system's
// fonts folder, why not, and which link the row offers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <tovrin_font_catalog/scan.hpp>

#include "tovrin_font_manager/panel/details.hpp"

namespace gui {
class Ui;
}

namespace tovrin_font_manager::panel::app {
class FontsPanel;
}

namespace tovrin_font_manager::panel::details {

struct Do;

struct SystemFonts {
  static constexpr std::uint8_t WITHDRAW = 0;
  static constexpr std::uint8_t SHARE = 1;
  static constexpr std::uint8_t NO_LINK = 2;
  static constexpr std::uint8_t GOOD = 3;
  static constexpr std::uint8_t WARN = 4;
  static constexpr std::uint8_t NO_TONE = 255;

  word_kinds::Label status;
  // The store faces' paths in face order, repeats kept.
  std::vector<std::filesystem::path> paths;
  std::uint8_t action = NO_LINK;
  std::uint8_t tone = NO_TONE;

  // None when no face of the family lies in the font store.
  static std::optional<SystemFonts> read(const app::FontsPanel& panel, const DetailsWords& words, std::string_view family,
                                         const std::vector<tovrin_font_catalog::scan::FaceInfo>& faces);
  // The row's body: the status, then the link when one is offered; a click appends its action.
  void show(gui::Ui& ui, const DetailsWords& words, std::vector<Do>& pending) const;
};

}  // namespace tovrin_font_manager::panel::details
