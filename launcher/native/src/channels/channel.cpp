// The commands both channels answer alike, and the dispatch to each command's handler.

#include "channels/channel.hpp"
#include "backend/plan.hpp"

#include <fmt/format.h>

#include <palevo_launcher_core/details.hpp>
#include <tovrin_log/log.hpp>

#include "palevo_launcher_native/host/pins.hpp"
#include "documents/screenshots.hpp"

namespace palevo_launcher_native::backend {

namespace {

// Runs on a worker and emits one Screenshot event per shot, in the order of the app's details,
// whether the picture came from disk, from a download or not at all. A picture that fails doesn't
// stop the ones after it.
void fetch_pictures(const JobServices& s, PictureFetches& fetches,
                    const palevo_launcher_core::details::AppDetails* details) {
  const Settings& settings = s.apps.settings;
  const std::string app(details->id);
  // Ends the fetch that the FetchScreenshots handler began, on every way out of the function, an
  // exception included. Without it the app would stay marked as being fetched.
  struct PicturesBusy {
    PictureFetches& fetches;
    std::string app;
    ~PicturesBusy() {
      fetches.end(app);
    }
  } busy{fetches, app};
  for (const auto& shot : details->shots) {
    const std::filesystem::path path = settings.paths.screenshot(app, shot.key);
    std::expected<std::vector<std::uint8_t>, std::string> result;
    // The saved copy comes before the client test, so pictures already on disk still show when
    // there is no HTTPS client.
    if (auto saved = screenshots::saved_copy(path)) {
      result = std::vector<std::uint8_t>(saved->begin(), saved->end());
    } else if (!s.client()) {
      result = std::unexpected(std::string(screenshots::NO_HTTPS));
    } else {
      // With app "a" and key "b" the primary address ends in /v1/a/b.jpg; the fallback differs
      // only in its base.
      const std::string primary = fmt::format("{}/{}/{}/{}.jpg", settings.screenshot_primary, "v1", app, shot.key);
      const std::string fallback = fmt::format("{}/{}/{}/{}.jpg", settings.screenshot_fallback, "v1", app, shot.key);
      auto outcome = screenshots::download_with_fallback(*s.client(), primary, fallback, path);
      if (auto* ok = std::get_if<screenshots::Saved>(&outcome))
        result = std::vector<std::uint8_t>(ok->bytes.begin(), ok->bytes.end());
      else if (auto* refused = std::get_if<screenshots::Refused>(&outcome))
        result = std::unexpected(refused->message);
      else
        result = std::unexpected(std::get<screenshots::Failed>(outcome).message);
    }
    if (!result)
      tovrin_log::warn("palevo_launcher_native::screenshots", "picture {}/{} unavailable: {}", app, shot.key,
                       result.error());
    s.emit(protocol::events::Screenshot{std::move(result), app, std::string(shot.key)});
  }
}

void replan_all(const JobServices& s) {
  for (const TovrinApp* app : checked_apps(s.apps.settings.platform.os))
    report_partial(*app, s.apps, s.jobs, s.events);
}

// Only these four fields count. A new download limit alone, for example, is applied but starts no
// fresh check.
bool options_differ(const BackendOptions& a, const BackendOptions& b) {
  return a.prereleases != b.prereleases || a.versions != b.versions || a.launcher_version != b.launcher_version ||
         a.nightly_enabled != b.nightly_enabled;
}

}  // namespace

std::string_view reveal_label(Os os) {
  switch (os) {
    case Os::Windows: return "Show in Explorer";
    case Os::MacOs: return "Show in Finder";
    default: return "Show in Files";
  }
}

Channel::Channel(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

// The command's own type picks the overload, and the virtual ones lead on to the channel. A
// command type with no matching overload doesn't compile.
void Channel::handle(Command command) {
  std::visit([this](const auto& c) { on(c); }, command);
}

void Channel::on(const cmd::Install& c) { start(c.app, Work{work::Install{}}); }
void Channel::on(const cmd::InstallReplacing& c) { start(c.app, Work{work::Replace{c.path}}); }
void Channel::on(const cmd::InstallVersion& c) { start(c.app, Work{work::Version{c.tag, c.fallback}}); }
void Channel::on(const cmd::Uninstall& c) { start(c.app, Work{work::Uninstall{}}); }

void Channel::on(const cmd::Pause& c) {
  Shared& s = *shared_;
  s.jobs.pause(c.app);
}

void Channel::on(const cmd::Cancel& c) {
  Shared& s = *shared_;
  std::uint64_t revision = 0;
  // cancel hands back the app's revision, which cancel_idle can use to tell whether a job has
  // touched the app since.
  const bool found = s.jobs.cancel(c.app, revision);
  if (!found) cancel_idle(c.app, revision);
}

void Channel::on(const cmd::FetchScreenshots& c) {
  Shared& s = *shared_;
  const auto* details = palevo_launcher_core::details::AppDetails::by_id(c.app);
  if (!details) return;
  // Begun only once the details are known, because from here on just the worker's guard ends it. A
  // second request during a fetch is dropped.
  if (!s.screenshots.begin(details->id)) return;
  // Both are leases on the back end: it lives until the fetch ends.
  s.spawn([services = job_lease(shared_), fetches = std::shared_ptr<PictureFetches>(shared_, &s.screenshots), details] {
    fetch_pictures(*services, *fetches, details);
  });
}

void Channel::on(const cmd::Configure& c) {
  Shared& s = *shared_;
  BackendOptions adjusted = normalised(c.options);
  // The old options are compared with the normalised ones, so a choice the channel doesn't keep
  // can't count as a change.
  const BackendOptions before = s.options.replace(adjusted);
  const bool changed = options_differ(before, adjusted);
  // Must come before the replan and the check below, which work from what the channel sets up
  // here.
  options_changed(before, adjusted);
  s.invalidate_all_download_sizes();
  // A failed write is only logged and the new options stay in force; a sync that had nothing to
  // write logs nothing. Back ends from make_nightly_context have no pins and pass over this.
  if (s.settings.pins) {
    auto synced = pins::sync(*s.settings.pins, adjusted.versions);
    if (!synced)
      tovrin_log::warn(LOG_TARGET, "couldn't write the version choices: {}", synced.error().message());
    else if (*synced)
      tovrin_log::info(LOG_TARGET, "version choices written to {}", s.settings.pins->string());
  }
  s.spawn([services = job_lease(shared_)] { replan_all(*services); });
  if (changed) check(recheck_is_manual());
}

}  // namespace palevo_launcher_native::backend
