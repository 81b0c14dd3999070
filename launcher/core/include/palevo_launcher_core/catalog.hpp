#pragma once
// The suite apps the launcher knows without asking anybody.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace palevo_launcher_core::catalog {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// One suite app. Texts and lists are views of data that lives as long as the process.
struct TovrinApp {
  std::string_view id;
  std::string_view name;
  std::string_view tagline;
  Rgb color;
  Rgb ink_light;
  Rgb ink_dark;
  std::string_view repo;
  std::optional<std::string_view> alt_repo;
  std::span<const std::string_view> former_ids;
  std::span<const std::string_view> former_names;
  std::span<const std::string_view> former_bundles;
  bool community = false;
  std::string_view publisher;
  std::optional<std::string_view> msi_publisher;
  std::optional<std::string_view> bundle;
  std::optional<std::string_view> site;
  std::optional<std::string_view> mac_team;
  std::optional<std::string_view> mac_bundle_name;

  // `bundle`, else "ai.brevant." + id.
  std::string bundle_id() const;
  // The names the app's macOS bundle may carry: bundle name, display name, former names; no repeats.
  std::vector<std::string_view> mac_bundle_names() const;
};

inline constexpr std::string_view LAUNCHER_APP_ID = "palevo-launcher";

// The built-in table of the 20 suite apps, in listing order.
std::span<const TovrinApp> builtin_apps();
// The built-in row of an id (exact bytes), or none.
const TovrinApp* builtin_app(std::string_view id);

}  // namespace palevo_launcher_core::catalog
