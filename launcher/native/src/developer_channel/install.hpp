#pragma once
// The install driver: a developer build selected when the job was asked for, verified again, then
// installed inside the app's crash-safe transaction.

#include <optional>

#include "backend/jobs.hpp"
#include "developer_channel/state.hpp"
#include "nightly/nightly.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"

namespace palevo_launcher_native::backend::developer_channel {

struct NightlyVerifiedPlan {
  nightly::VerifiedRelease release;
  nightly::VerifiedArtifact artifact;
  std::optional<Installed> owned;
  std::optional<manifest::Record> record;
};

[[nodiscard]] nightly_profile::Result<NightlyVerifiedPlan> nightly_verified_install_plan(
    const TovrinApp& app, const NightlyServices& services, const paths::Paths& channel, Os os, Arch arch,
    nightly::VerifiedRelease release);

// The install job's body, over the channel's services and the build chosen when the job was asked
// for; gives the sentence the job ends with.
[[nodiscard]] JobOutcome run_nightly_install_job(Job& job, const NightlyServices& services,
                                                 const std::optional<NightlySelection>& asked);

}  // namespace palevo_launcher_native::backend::developer_channel
