#pragma once
// What the details sheet asks the fonts panel to do. The sheet never starts work while it draws:
// its controls append actions, and after the dialog is drawn they are carried out in order.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tovrin_font_catalog/scan.hpp>

#include "tovrin_font_manager/panel/app.hpp"

namespace tovrin_font_manager::panel::details {

struct Do {
  struct Download {
    app::DownloadRequest request;
  };
  struct Remove {
    std::vector<tovrin_font_catalog::scan::FaceInfo> faces;
    bool all = false;  // the whole family goes
  };
  struct SystemFonts {
    bool share = false;  // makes the files available to all apps, else keeps them in the suite apps
    std::vector<std::filesystem::path> paths;
  };
  struct Legal {
    legal::LegalText text = legal::LegalText::Licence;
  };
  std::variant<Download, Remove, SystemFonts, Legal> kind;
};

// The sheet's copy of the family's last failed job.
struct Failed {
  std::string message;
  jobs::Kind kind = jobs::Kind::Install;
  std::optional<app::DownloadRequest> retry;
};

// Carries the actions out on the panel in order and empties the list; `position` is the family's
// place in the index, none for a family known only from installed fonts.
void carry_out(app::FontsPanel& panel, const tovrin_host::Host* host, std::string_view family,
               std::optional<std::size_t> position, std::vector<Do>& pending);

}  // namespace tovrin_font_manager::panel::details
