#pragma once
// A package format as the back end calls it: its row in the one table of formats, and its own
// steps, each call answering with the step's default where the format has none. Detection,
// starting an app, the hints and the install road call a format only through this; it names the
// road's types without bringing them in. The steps are in src/install/format_*.cpp, the defaults
// beside the list of them (src/install/package_formats.cpp).

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_platform_names/formats.hpp>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/status.hpp"
#include "palevo_launcher_native/install/install_error.hpp"

namespace tovrin_tool_paths {
class ToolPaths;
}

namespace palevo_launcher_native::manifest {
struct Record;
}

namespace palevo_launcher_native::paths {
struct Paths;
}

namespace palevo_launcher_native::install {
struct Request;
struct Job;
}  // namespace palevo_launcher_native::install

namespace palevo_launcher_native::package_formats {

using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::status::Installed;
using palevo_launcher_core::status::Origin;
using tovrin_platform_names::PackageFormat;
using tovrin_platform_names::PackageKind;

// A format's own steps, as its file defines them (install/format_code.hpp).
struct FormatCode;

// A verified download ready for its format's installer.
struct Fetched {
  std::filesystem::path path;
  // The folder the install goes to; none: the format's default place.
  std::optional<std::filesystem::path> folder;
};

// Variables a started app is given, as name and value.
using Environment = std::vector<std::pair<std::string, std::string>>;

class Format {
 public:
  // The format's row; none for the launcher's own record, whose entry names the copy's kind.
  const PackageFormat* facts() const { return facts_; }

  // Whether the app is offered in the format at all; by default it is.
  bool offers(const TovrinApp& app) const;
  // A copy found in the format that its own tools keep updating; by default none is.
  bool held_elsewhere(const TovrinApp& app, const Installed& copy) const;
  // How such a copy is updated instead, unless `override_hints`; by default nothing, and a copy
  // installed outside the launcher is updated or removed the way it was installed.
  std::optional<std::string> hint(const TovrinApp& app, const Installed& copy, bool override_hints,
                                  const std::optional<std::string>& search_path) const;
  // Why an install in the format may not replace the copy found; by default it may.
  std::optional<std::string> refuses(const TovrinApp& app, const Installed& copy) const;
  // The folder an install over the copy found goes to; by default the format's default place.
  std::optional<std::filesystem::path> replacing(const Installed& copy,
                                                 const std::optional<manifest::Record>& entry) const;
  // Where a fresh install into a folder the user chose goes; by default the folder itself, once it
  // takes a test file (a format's own installer checks the folder itself).
  std::expected<std::filesystem::path, install::Error> into_chosen(const TovrinApp& app,
                                                                   const std::filesystem::path& folder) const;
  // What a fresh install to `chosen` (none: the default place) would overwrite; by default nothing.
  std::vector<std::filesystem::path> in_the_way(const TovrinApp& app, const std::optional<std::filesystem::path>& chosen,
                                                const paths::Paths& paths) const;
  // The copy found is the format's own, replaced in place, so it is its own put-back; by default never.
  bool own_copy(const Installed& copy, const std::optional<manifest::Record>& entry) const;
  // Going back from the copy found to an older release is possible; by default never.
  bool goes_back(const install::Request& request, const install::Job& job) const;
  // Puts the verified download in place; by default the format isn't installed on this system.
  std::expected<manifest::Record, install::JobError> install(const install::Request& request, install::Job& job,
                                                             const Fetched& fetched) const;
  // Starts the copy found; by default the bundle or program at its location.
  std::expected<void, install::Error> open(const TovrinApp& app, const Installed& copy,
                                           const std::vector<std::string>& args, const Environment& env,
                                           const tovrin_tool_paths::ToolPaths& tools) const;
  // Takes the copy found away; by default its installer does (the row names it), or, without one
  // named, it was installed outside the launcher.
  std::expected<void, install::Error> remove(const TovrinApp& app, const Installed& copy,
                                             const std::optional<std::filesystem::path>& home) const;

 private:
  friend Format of(PackageKind kind);
  friend Format of_origin(Origin origin);
  Format(const PackageFormat* facts, const FormatCode* code) : facts_(facts), code_(code) {}

  const PackageFormat* facts_;
  const FormatCode* code_;
};

// The format of a kind.
Format of(PackageKind kind);
// The format of a copy found as `origin`; the launcher's own record is taken away as the launcher
// takes away what it installed, whatever its kind.
Format of_origin(Origin origin);

// The kinds whose formats have an installer here, in the table's order.
std::vector<PackageKind> installable_kinds();

}  // namespace palevo_launcher_native::package_formats
