#pragma once
// The rules that turn a family's installed, previewed and index files into the details sheet's
// style lines, and its variable files into the axis sliders' records.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_font_store/index.hpp>

#include "tovrin_font_manager/panel/app.hpp"
#include "panel/details.hpp"
#include "panel/details_rows.hpp"
#include "panel/details_styles.hpp"

namespace tovrin_font_manager::panel::details {

// Borrowed from the sheet record's builder for one frame.
struct FamilyStyles {
  const app::FontsPanel& panel;
  const app::FontsPanelWords& panel_words;
  const DetailsWords& words;
  const tovrin_font_store::index::Index& index;
  const tovrin_font_store::index::Family& family;
  std::string_view sample;
  const std::vector<tovrin_font_catalog::scan::FaceInfo>& installed;
  const std::vector<tovrin_font_catalog::scan::FaceInfo>& store_faces;
  const std::vector<tovrin_font_catalog::scan::FaceInfo>* previewed = nullptr;
  const jobs::Running* job = nullptr;
  // A family only in the system's folders offers no index files.
  bool system_only = false;

  // A face's line: its style name (else "Regular"), held with the preview or installed catalog.
  static rows::StyleLine line(const app::FontsPanel& panel, const app::FontsPanelWords& words, bool preview,
                              const tovrin_font_catalog::scan::FaceInfo& face, rows::Action action);
  // The detail subset the preview service draws for the file, when detail previews are on.
  std::optional<subsets::service::SubsetFont> subset(const tovrin_font_store::index::FontFile& file) const;
  // Every line, in order; the positions of files shown through detail subsets go to `detail_files`.
  std::vector<rows::StyleLine> lines(std::vector<std::size_t>& detail_files) const;
  // The variable files among `detail_files` with at least one shown axis.
  std::vector<FileAxes> file_axes(const std::vector<std::size_t>& detail_files) const;
};

}  // namespace tovrin_font_manager::panel::details
