#pragma once
// The suite apps the launcher knows without asking anybody.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_platform_names/platform_names.hpp>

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
  // Whether the suite offers the app on that system, as the built-in table says by id (so that a
  // hosted catalog's row of that id keeps it); on a system not known, every app is offered. The
  // window lists, and the back end checks, detects and installs, only the apps offered.
  bool offered_on(std::optional<tovrin_platform_names::Os> os) const;

  // The list in force: the activated hosted catalog's apps, else the built-in table. Whoever goes
  // over all apps goes over this list, in its order.
  static std::span<const TovrinApp> all();
  // The row of an id (exact bytes) in the list in force, or none.
  static const TovrinApp* by_id(std::string_view id);
};

inline constexpr std::string_view LAUNCHER_APP_ID = "palevo-launcher";

// The built-in table of the 20 suite apps, in listing order.
std::span<const TovrinApp> builtin_apps();
// The built-in row of an id (exact bytes), or none.
const TovrinApp* builtin_app(std::string_view id);

// The verified hosted icon of an id, else its built-in icon, else none.
std::optional<std::span<const std::uint8_t>> app_icon_png(std::string_view id);

}  // namespace palevo_launcher_core::catalog
