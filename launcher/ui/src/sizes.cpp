// Download sizes: what an app's newest release weighs per package kind, the kinds' labels, and
// the one size format every view shows.

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <gui/response.hpp>
#include <gui/widgets.hpp>

#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/install_target.hpp"
#include "palevo_launcher_ui/views.hpp"

namespace palevo_launcher_ui {

namespace views {

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t MIB = 1ULL << 20;
  constexpr std::uint64_t GIB = 1ULL << 30;
  const auto u = static_cast<double>(bytes);
  // Fixed precision of the exact double: a tie goes to the even digit.
  if (bytes < MIB) return fmt::format("{:.0f} KB", std::max(u / 1024.0, 1.0));
  if (bytes < GIB) return fmt::format("{:.0f} MB", u / static_cast<double>(MIB));
  return fmt::format("{:.1f} GB", u / static_cast<double>(GIB));
}

std::string_view kind_label(palevo_launcher_core::platform::PackageKind kind) {
  return i18n::translate::t(palevo_launcher_core::platform::label(kind));
}

}  // namespace views

namespace app {

LauncherUi::SizeList LauncherUi::download_sizes(const model::AppEntry& entry) const {
  SizeList out;
  if (installs()) {
    if (const auto size = backend->download_size(entry.app->id)) out.push_back(*size);
    return out;
  }
  const Release* latest = entry.latest_release();
  if (!os || !arch || latest == nullptr) return out;
  const install_target::AssetNames names(*entry.app);
  for (const PackageKind kind : install_target::asset_kinds(*os)) {
    const auto picked = palevo_launcher_core::platform::pick_asset(*latest, names.names(), *os, *arch, {&kind, 1});
    if (picked) out.emplace_back(kind, picked->asset->size);
  }
  return out;
}

std::string LauncherUi::sizes_text(const SizeList& sizes) {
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

const gui::Response& LauncherUi::size_hint(const gui::Response& response, const model::AppEntry& entry) const {
  // Only while the pointer is over it: the back end is asked once a frame at most.
  if (!response.contains_pointer()) return response;
  std::string text = sizes_text(download_sizes(entry));
  if (!text.empty()) gui::on_hover_text(response, std::move(text));
  return response;
}

}  // namespace app

}  // namespace palevo_launcher_ui
