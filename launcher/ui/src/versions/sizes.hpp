#pragma once
// Download sizes: what an app's newest release weighs, per package kind, and the sizes as the
// tooltip of the button that would download them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Response;
}

namespace palevo_launcher_ui::versions {

using SizeList = std::vector<std::pair<app::PackageKind, std::uint64_t>>;

// What the back end reports when it installs, else each kind of the newest release here.
SizeList download_sizes(const app::Apps& apps, const app::Reports& reports, const model::AppEntry& entry);
// One line per reported size: "Disk image (.dmg) · 100 MB".
std::string sizes_text(const SizeList& sizes);
// The sizes as the response's tooltip, when there are any.
const gui::Response& size_hint(const app::Apps& apps, const app::Reports& reports, const gui::Response& response,
                               const model::AppEntry& entry);

}  // namespace palevo_launcher_ui::versions
