#pragma once
// The details sheet's system fonts row: whether the family's store files are also in the system's
// fonts folder, why not, and which link the row offers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <tovrin_font_catalog/scan.hpp>

#include "panel/details.hpp"

namespace gui {
class Ui;
}

namespace tovrin_font_manager::panel::app {
class FontsPanel;
}

namespace tovrin_font_manager::panel::details {

struct Do;

struct SystemFonts {
  // The link the row offers: keep the family in Tovrin apps only, make it available to all, or none.
  enum class Link : std::uint8_t { Withdraw, Share, None };
  // How the status reads: plain (muted), good or a warning.
  enum class StatusTone : std::uint8_t { Plain, Good, Warn };

  word_kinds::Label status;
  // The store faces' paths in face order, repeats kept.
  std::vector<std::filesystem::path> paths;
  Link action = Link::None;
  StatusTone tone = StatusTone::Plain;

  // None when no face of the family lies in the font store.
  static std::optional<SystemFonts> read(const app::FontsPanel& panel, const DetailsWords& words, std::string_view family,
                                         const std::vector<tovrin_font_catalog::scan::FaceInfo>& faces);
  // The row's body: the status, then the link when one is offered; a click appends its action.
  void show(gui::Ui& ui, const DetailsWords& words, std::vector<Do>& pending) const;
};

}  // namespace tovrin_font_manager::panel::details
