// The install of a developer build, stage by stage: the build selected when the job was asked for,
// verified again against its published descriptor (the fetch stage's downloads; a failure is
// published against the selected build), its verified install plan, then the install inside the
// app's crash-safe transaction, committed only while the selection still stands.

#include "developer_channel/install.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include <palevo_launcher_core/version.hpp>
#include <tovrin_platform_names/formats.hpp>

#include "developer_channel/fetch.hpp"
#include "developer_channel/jobs.hpp"
#include "developer_channel/publish.hpp"
#include "developer_channel/view.hpp"
#include "install/install_job.hpp"
#include "install/install_nightly.hpp"
#include "nightly/lookup.hpp"

namespace palevo_launcher_native::backend::developer_channel {

namespace nt = nightly_transaction;
using NightlyKind = nightly_profile::ErrorKind;

nightly_profile::Result<NightlyVerifiedPlan> nightly_verified_install_plan(const TovrinApp& app,
                                                                           const NightlyServices& services,
                                                                           const paths::Paths& channel, Os os,
                                                                           Arch arch,
                                                                           nightly::VerifiedRelease release) {
  // Both options are copied out in one locked read, so they belong to the same moment, and the
  // lock is free again before the records and the disk are consulted.
  const auto [enabled, preferred_kinds] = services.lookup.read([](const NightlyView& view) {
    return std::pair{view.enabled, view.preferred_kinds};
  });
  if (!enabled)
    return nightly_profile::failed(NightlyKind::Unavailable, "Developer build installs and updates are off.");
  auto adapter = nightly_adapter(app, os, arch);
  if (!adapter) return std::unexpected(adapter.error());
  if (auto valid = adapter->validate_profile(channel, nightly_home()); !valid) return std::unexpected(valid.error());
  // The adapter the release was verified for must equal the one worked out here for this app,
  // system and architecture; the profile check above ran on the latter, so it says nothing about
  // any other.
  if (!(release.adapter == *adapter))
    return nightly_profile::failed(NightlyKind::Mismatch,
                                   "The verified nightly belongs to a different profile adapter.");
  // The version is optional in the release, and the update comparison further down dereferences
  // it, so a release without one has to end here.
  if (!release.release.version)
    return nightly_profile::failed(NightlyKind::Mismatch, "The verified nightly has no exact version.");

  // No record leaves `owned` empty and the plan becomes a first install. A record that can't be
  // confirmed as owned is an error instead, so an unconfirmed copy is never mistaken for an absent
  // one.
  const std::optional<manifest::Record> record = services.apps.records.record(app.id);
  std::optional<Installed> owned;
  if (record) {
    auto found = nightly::owned_installation(app, *record, channel, os, arch, nightly_home());
    if (!found) return nightly_profile::failed(NightlyKind::Unsafe, std::move(found.error().text));
    owned = std::move(*found);
  }

  std::vector<PackageKind> listed;
  for (const auto& artifact : release.artifacts) listed.push_back(artifact.kind);
  const SystemKinds system = services.apps.system_kinds();
  // The package kind is chosen anew from what the verified release lists, weighed with the
  // preferences, the copy already owned and what the system takes. No kind at all and a kind
  // missing from the list both end as `end()`, so the one test below covers the two.
  const auto kind = nightly::select_kind(listed, adapter->os, preferred_kinds, owned, record,
                                         nightly::SystemKinds{system.kinds, system.arch_packages});
  const auto chosen = kind ? std::find_if(release.artifacts.begin(), release.artifacts.end(),
                                          [&](const auto& a) { return a.kind == *kind; })
                           : release.artifacts.end();
  if (chosen == release.artifacts.end())
    return nightly_profile::failed(NightlyKind::Unavailable,
                                   "No compatible nightly package format is available for this system.");
  // The plan carries the chosen artifact beside the whole release, which is moved into it at the
  // end, so the artifact is cloned rather than referred to.
  nightly::VerifiedArtifact artifact = chosen->clone();
  if (auto valid = nightly_profile::validate_download(channel, artifact.asset); !valid)
    return std::unexpected(valid.error());

  // A first install needs its program folder's path to be free, which matters only for formats
  // that have such a folder. `lstat` doesn't follow links, so even a dangling symbolic link at
  // that path counts as taken and is left alone.
  if (!owned) {
    if (tovrin_platform_names::format_of(artifact.kind).program_folder) {
      const std::filesystem::path folder = channel.data / "apps" / std::string(app.id);
      struct stat st {};
      if (::lstat(folder.c_str(), &st) == 0)
        return nightly_profile::failed(
            NightlyKind::Unsafe,
            std::string(
                "The private program folder already exists without an owned nightly record; it was left unchanged."));
      // Only ENOENT proves the path free. Another error, such as EACCES on a parent folder, leaves
      // the question open, so the plan fails with the system's own message.
      if (errno != ENOENT)
        return nightly_profile::failed(NightlyKind::System, std::error_code(errno, std::generic_category()).message());
    }
  } else if (!owned->version || !palevo_launcher_core::version::is_update(*release.release.version, *owned->version)) {
    // Reached when the owned copy's version is unknown or the release isn't newer. With 1.4.0
    // owned, a release of 1.4.0 or 1.3.9 is refused and 1.4.1 goes on to the plan.
    return nightly_profile::failed(
        NightlyKind::Unavailable,
        std::string("The retained nightly is already at this version or newer; manual downgrades are not available."));
  }
  return NightlyVerifiedPlan{std::move(release), std::move(artifact), std::move(owned), std::move(record)};
}

// Selection, verification and commit are separated by slow network work, so the selection is
// tested again after each wait. The lease is taken before the manifest is read and stays held
// until the function returns, which keeps the record the plan starts from and the one finally
// published under the same lease.
JobOutcome run_nightly_install_job(Job& job, const NightlyServices& s, const std::optional<NightlySelection>& asked) {
  const AppServices& services = s.apps;
  const Settings& settings = services.settings;
  const TovrinApp& app = *job.app;
  const Os os = settings.platform.os;
  const Arch arch = settings.platform.arch;
  const paths::Paths& channel = settings.paths;
  if (!std::holds_alternative<work::Install>(job.work.value))
    return job_failed(std::string("Nightly cannot use Stable replacement or shared installer-batch permission."));
  const http::Http* client = s.client();
  if (!client || !settings.code_host) return job_failed(std::string("Secure connections are not available."));
  if (!asked) return job_failed(std::string("No current catalog candidate was selected. Refresh before installing."));
  const NightlySelection selection = *asked;
  auto adapter = nightly_adapter(app, os, arch);
  if (!adapter) return job_failed(adapter.error().text);
  auto lease = nt::Lease::acquire(channel, *adapter, nightly_home());
  if (!lease) return job_failed(lease.error().text);
  // The plan takes the app's record from the install records, not from the manifest, so they must
  // be brought up to date under the lease first.
  if (auto read = refresh_nightly_manifest(s, *lease); !read) return job_failed(read.error().text);
  // Taken once and compared again at commit. If it is 7 here and nightly builds are switched off
  // and on during the download, the lookups have been invalidated since, and `current(7)` is false
  // although the option is on again.
  const std::uint64_t generation = s.lookup.read([](const NightlyView& view) { return view.lookup.invalidations; });

  const std::shared_ptr<Stop> stop = job.stop;
  // Works out the present selection afresh and compares it whole: release, asset, lookup
  // generation and package kind. No selection at all counts as a change.
  auto same_selection = [&] {
    auto fresh = selected_nightly(app, s.lookup, services, os, arch);
    return fresh && *fresh == selection;
  };
  // A requested stop makes this false as well, so a caller that must tell a stop from a changed
  // selection has to ask `stop` separately.
  auto still_shown = [&] { return stop->state() == Stop::State::Running && same_selection(); };
  if (!still_shown())
    return job_failed(
        std::string("The selected Developer Build changed or is no longer current. Refresh before installing."));
  if (auto valid = adapter->validate_profile(channel, nightly_home()); !valid) return job_failed(valid.error().text);
  if (auto valid = nightly_profile::validate_download(channel, selection.asset); !valid)
    return job_failed(valid.error().text);

  const auto began = std::chrono::steady_clock::now();
  // The budget counts whole seconds since `began` on the steady clock, so a change of the wall
  // clock doesn't lengthen or shorten it; 59.9 seconds count as 59. It also carries `still_shown`,
  // which lets the verification see that its result is no longer wanted.
  const nightly_lookup::Budget budget{[began] {
                                        const auto spent = std::chrono::steady_clock::now() - began;
                                        return std::max<std::int64_t>(
                                            0, std::chrono::duration_cast<std::chrono::seconds>(spent).count());
                                      },
                                      still_shown};
  auto verified = nightly_lookup::verify_selected(app, os, arch, selection.release,
                                                  nightly_fetch(*settings.code_host, settings.clock), budget);
  if (!verified) {
    const nightly_lookup::LookupFailure& failure = verified.error();
    // The stop is asked about first because it also turns `still_shown` false: a verification that
    // failed on that account must end as a stopped job, not as a failed build.
    if (auto stopped = stop->check(); !stopped) return std::unexpected(stopped_job(stopped.error()));
    if (!failure.not_started) {
      // The job's select is its selection: the verification's failure concerns that build.
      const AppView verified_app{&app, nightly_lookup::key(app, os, arch)};
      // The failure is published with the selection and generation it was found for. When
      // publishing refuses it, the job reports a stop or a changed selection instead of the
      // verification's message.
      NightlySelected failed{NightlySelected::Step::Publish, &verified_app,
                             NightlyResult{nightly_lookup::outcome::Failed{failure.retry_at, failure.message},
                                           generation, false, selection, stop->state()}};
      if (!publish_nightly_result(std::move(failed), s)) {
        if (auto stopped = stop->check(); !stopped) return std::unexpected(stopped_job(stopped.error()));
        return job_failed(std::string(
            "The selected Developer Build changed during verification; its obsolete response was discarded."));
      }
    }
    return job_failed(fmt::format(
        "Could not verify the selected Developer Build: {}. Refresh before installing; retained copies were left "
        "unchanged.",
        failure.message));
  }
  // The verification may have taken long, so the selection is confirmed once more before any
  // package is planned or downloaded.
  if (!still_shown())
    return job_failed(std::string("The selected Developer Build changed during verification; nothing was downloaded."));
  auto plan = nightly_verified_install_plan(app, s, channel, os, arch, std::move(*verified));
  if (!plan) return job_failed(plan.error().text);
  const auto& chosen = plan->artifact.asset;
  // The plan chose its package from the verified release, while the selection came from the
  // catalog. Name, address, digest, size and kind must all agree: a preference changed meanwhile
  // could yield another kind, and a single differing byte in the size is enough to refuse.
  if (chosen.name != selection.asset.name || chosen.url != selection.asset.url ||
      chosen.sha256 != selection.asset.sha256 || chosen.size != selection.asset.size ||
      plan->artifact.kind != selection.kind)
    return job_failed(
        std::string("The verified package differs from the selected catalog package. Refresh before installing."));

  bool committed = false;
  const nightly_unix::Tools tools = nightly_tools(settings);
  install::NightlyChannel nightly;
  nightly.paths = channel;
  nightly.home = nightly_home();
  nightly.lease = &*lease;
  // The request arrives const, so a copy is given the tools. This closure owns its `tools`, while
  // the two below refer to this function's locals and must not outlive the call.
  nightly.complete = [tools](const std::filesystem::path& archive, const install::NightlyRequest& request) {
    install::NightlyRequest checked = request;
    checked.tools = tools;
    return install::complete_nightly_install(archive, checked);
  };
  // Tests the selection alone; the stop reaches the installer separately, through
  // `installing.stop`.
  nightly.still_current = [&]() -> nightly_profile::Result<void> {
    if (same_selection()) return {};
    return nightly_profile::failed(
        NightlyKind::Changed,
        "The selected Developer Build changed or is no longer current. Refresh before installing.");
  };
  // Ownership of the new record is confirmed before the lookup's lock is taken, and the install
  // records are replaced after it is released, so the lock covers just the generation test and the
  // publication. `committed` is set only once the publication has succeeded.
  nightly.register_record = [&](const manifest::Record& next) -> nightly_profile::Result<void> {
    if (auto owned = nightly::owned_installation(app, next, channel, os, arch, nightly_home()); !owned)
      return nightly_profile::failed(NightlyKind::Unsafe, std::move(owned.error().text));
    // Committing under the lookup's lock: turning nightly builds off waits for it, or wins.
    auto published = s.lookup.read([&](const NightlyView& view) -> nightly_profile::Result<manifest::Manifest> {
      if (!view.current(generation))
        return nightly_profile::failed(NightlyKind::Unavailable,
                                       "Developer builds were turned off; the pending install was not committed.");
      return lease->publish(plan->record, next);
    });
    if (!published) return std::unexpected(std::move(published.error()));
    committed = true;
    store_nightly_manifest(s.jobs, services.records, std::move(*published));
    return {};
  };

  install::Job installing;
  installing.http = client;
  installing.paths = channel;
  installing.stop = stop.get();
  installing.is_running = settings.actions.is_running;
  installing.progress = progress_throttle(s.events, settings, std::string(app.id));
  // Moving the place out leaves the job's optional engaged with a moved-from value; the reset
  // empties it, so that the installer alone holds the place in the queue.
  if (job.place) installing.queue.emplace(std::move(*job.place));
  job.place.reset();
  auto result =
      install::install_nightly_at(plan->release, plan->artifact, plan->owned, plan->record, installing, nightly);
  // The manifest is read back before the result is looked at, so the install records follow it
  // after a failed install too.
  if (auto read = refresh_nightly_manifest(s, *lease); !read) return job_failed(read.error().text);
  if (!result) return job_failed(result.error().text);
  // Success from the installer isn't enough: without a published record the copy would not be
  // known as owned, so the job fails.
  if (!committed) return job_failed(std::string("The nightly transaction did not commit its private record."));
  return installed_text(app, plan->owned ? Change::Updated : Change::Installed, plan->release.release);
}

}  // namespace palevo_launcher_native::backend::developer_channel
