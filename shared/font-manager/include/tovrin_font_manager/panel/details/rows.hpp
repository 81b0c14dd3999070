#pragma once
// One line of the details sheet's style list and what its row's button does.

#include <optional>
#include <string>
#include <variant>

#include <tovrin_font_catalog/scan.hpp>

#include "tovrin_font_manager/axes.hpp"
#include "tovrin_font_manager/panel/specimen.hpp"

namespace tovrin_font_manager::panel::details::rows {

struct Action {
  struct None {};
  struct Install {
    std::string path;  // the index file's
  };
  struct Remove {
    tovrin_font_catalog::scan::FaceInfo face;
  };
  struct Working {
    std::optional<float> progress;  // 0 to 1; none while it cannot be told
  };
  std::variant<None, Install, Remove, Working> kind{};
};

struct StyleLine {
  std::string label;
  // The coordinates the sample is drawn at; empty for a static style.
  axes::AxisValues axis_values;
  std::optional<specimen::HeldFace> face;
  Action action;
  // The line whose values follow the axis sliders.
  bool adjustable = false;
};

}  // namespace tovrin_font_manager::panel::details::rows
