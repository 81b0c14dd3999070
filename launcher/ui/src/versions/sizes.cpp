// Download sizes: what an app's newest release weighs per package kind, and the sizes as one text.

#include <algorithm>
#include <string>

#include <gui/response.hpp>
#include <gui/widgets.hpp>

#include "models/install_target.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "versions/sizes.hpp"
#include "models/views.hpp"

namespace palevo_launcher_ui::versions {

using app::PackageKind;
using app::Release;

SizeList download_sizes(const app::Apps& apps, const app::Reports& reports, const model::AppEntry& entry) {
  SizeList out;
  if (apps.installs()) {
    if (const auto size = reports.backend.download_size(entry.app->id)) out.push_back(*size);
    return out;
  }
  const Release* latest = entry.latest_release();
  if (!apps.os || !apps.arch || latest == nullptr) return out;
  const install_target::AssetNames names(*entry.app);
  for (const PackageKind kind : install_target::asset_kinds(*apps.os)) {
    const auto picked =
        palevo_launcher_core::platform::pick_asset(*latest, names.names(), *apps.os, *apps.arch, {&kind, 1});
    if (picked) out.emplace_back(kind, picked->asset->size);
  }
  return out;
}

std::string sizes_text(const SizeList& sizes) {
  std::string out;
  for (const auto& [kind, bytes] : sizes) {
    if (bytes == 0) continue;
    if (!out.empty()) out += '\n';
    out += views::kind_label(kind);
    out += " · ";
    out += views::size_text(bytes);
  }
  return out;
}

const gui::Response& size_hint(const app::Apps& apps, const app::Reports& reports, const gui::Response& response,
                               const model::AppEntry& entry) {
  // Only while the pointer is over it: the back end is asked once a frame at most.
  if (!response.contains_pointer()) return response;
  std::string text = sizes_text(download_sizes(apps, reports, entry));
  if (!text.empty()) gui::on_hover_text(response, std::move(text));
  return response;
}

}  // namespace palevo_launcher_ui::versions
