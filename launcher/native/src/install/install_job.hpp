#pragma once
// One install from a chosen release to an installed app: the checks before anything is fetched,
// the download queue, the verified download, the platform installer and the record it leaves.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/protocol.hpp"
#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_core/status.hpp"
#include "palevo_launcher_native/install/downloads.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/install/install.hpp"
#include "install/install_nightly.hpp"
#include "palevo_launcher_native/install/install_destination.hpp"
#include "palevo_launcher_native/install/install_request.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"
#include "nightly/nightly.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::nightly_transaction {
class Lease;
}

namespace palevo_launcher_native::install {

using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::protocol::JobPhase;
using palevo_launcher_core::release::Asset;
using palevo_launcher_core::release::Release;
using palevo_launcher_core::status::Installed;

// The nightly channel's side of an install.
struct NightlyChannel {
  paths::Paths paths;  // the channel's folders
  std::optional<std::filesystem::path> home;
  // The signing team every macOS nightly build carries.
  std::string publisher_team = std::string(nightly_profile::MAKER_TEAM);
  nightly_transaction::Lease* lease = nullptr;
  std::function<nightly_profile::Result<void>(const manifest::Record&)> register_record;
  // The completion step; the back end passes complete_nightly_install.
  std::function<nightly_profile::Result<manifest::Record>(const std::filesystem::path&, const NightlyRequest&)> complete;
  // Checked once the download's turn has come, before anything is fetched.
  std::function<nightly_profile::Result<void>()> still_current;
};

// Installs an ordinary release: the manifest record of the installed app, or the sentence the
// window shows.
Result<manifest::Record> install_at(Request request, Job& job);

// Installs a nightly build of the profile's app, in the channel's folders: the profile's checks,
// then the steps of every install, then the channel's completion.
nightly_profile::Result<manifest::Record> install_nightly_build(Request request, Job& job, NightlyChannel& channel,
                                                                const nightly_profile::Adapter& profile);
// The same for a verified nightly build.
nightly_profile::Result<manifest::Record> install_nightly_at(const nightly::VerifiedRelease& build,
                                            const nightly::VerifiedArtifact& artifact,
                                            const std::optional<Installed>& current,
                                            const std::optional<manifest::Record>& entry, Job& job,
                                            NightlyChannel& channel);

struct Downloaded {
  std::filesystem::path path;
  std::string sha256;
};

// Where the asset of that name is downloaded to.
std::filesystem::path download_path(const paths::Paths& paths, std::string_view file_name);

// Fetches the asset into the download folder and checks it against its published digest.
Result<Downloaded> download(const Release& release, const Asset& asset, const http::Http& http,
                            const paths::Paths& paths, const http::Stop& stop, const Reporter& progress);

}  // namespace palevo_launcher_native::install
