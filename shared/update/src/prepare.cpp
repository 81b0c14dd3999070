/*
 * Carries a self-update from a chosen release to a scheduled restart. The asset is checked against
 * the install and the release before any download. The file is then fetched into the cache with
 * its expected SHA-256, the caller is asked once more, and the running copy is replaced. A small
 * record beside the downloads names the file and its size, which lets a later attempt resume the
 * download or clear it away. From the moment the release is marked as installed, the result passes
 * through one place that can take the mark back.
 */
#include "tovrin_update/self_update/prepare.hpp"

#include <unistd.h>

#include <charconv>
#include <limits>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include "text.hpp"
#include "install.hpp"
#include "tovrin_update/install/dmg.hpp"
#include "standalone.hpp"

namespace tovrin_update::self_update {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view PREPARE_TARGET = "tovrin_update::self_update::replace";
constexpr std::string_view SUMS = "SHA256SUMS.txt";
constexpr std::string_view MARKER = "/releases/download/";

using Fail = std::unexpected<Error>;
// Short form for the many early returns; it converts to whichever expected type the caller
// returns.
Fail fail(ErrorKind kind, std::string sentence) { return Fail(Error(kind, std::move(sentence))); }

// Text that isn't a version at all counts as different.
bool same_in_every_part(std::string_view text, const version::Version& v) {
  auto read = version::parse(text);
  return read && *read == v;
}

// Undoes the escaping of a plus sign in a URL, so "1.4.0%2B2" becomes "1.4.0+2"; other escapes
// stay as they are.
std::string replace_plus(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i, 3) == "%2B") {
      out += '+';
      i += 3;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Accepts one leading plus, then digits to the very end: "+12" gives 12, while "12x", "-5", an
// empty text and a number beyond 64 bits give none.
std::optional<std::uint64_t> record_size(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string_view strip_cr(std::string_view s) {
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

// Clearing up is best effort: a file that is missing or can't be removed is no reason to fail the
// update.
void remove_prepared_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// For a local build only major, minor and patch count. A local build of 1.4.0 is therefore not
// offered release 1.4.0, but it is offered 1.4.1.
bool newer(const version::Version& release, const version::Version& running) {
  if (version::is_local_build(running)) {
    return std::tie(release.major, release.minor, release.patch) >
           std::tie(running.major, running.minor, running.patch);
  }
  return release > running;
}

// Keeps a download of the same file and size for resuming; throws any other away.
void settle_old_download(const paths::Paths& paths, const release::Asset& asset) {
  // The record holds the name on the first line and the size on the second, as
  // prepare_update_with_options writes it. This has to run before the new record replaces the old
  // one, or the name of the leftover would be lost.
  auto text = helper::read_record(paths.cache / DOWNLOAD_RECORD);
  if (!text) return;
  std::string_view rest = *text;
  auto cut = rest.find('\n');
  const auto name = strip_cr(rest.substr(0, cut));
  // Stays empty when the second line is missing or no number; the file then can't be matched and
  // is thrown away.
  std::optional<std::uint64_t> size;
  if (cut != std::string_view::npos) {
    rest.remove_prefix(cut + 1);
    size = record_size(strip_cr(rest.substr(0, rest.find('\n'))));
  }
  if (name == asset.name && size && *size == asset.size) return;
  // The name comes from a file on disk, so it has to pass this check before it is joined to a path
  // that gets deleted.
  if (!release::valid_file_name(name)) return;
  const auto file = paths.cache / "downloads" / std::string(name);
  if (size)
    http::discard(file, *size);
  else
    remove_prepared_quietly(file);
}

// Finds the SHA-256 the download must have. A checksum on the asset itself wins; otherwise the
// release's SHA256SUMS.txt is fetched and searched for the asset's name. No checksum means an
// error, so nothing is downloaded without one.
std::expected<std::string, Error> digest(const app::App&, const release::Release& release,
                                         const release::Asset& asset, const http::Http& http) {
  if (asset.sha256) return *asset.sha256;
  // Shared by the three ways of finding nothing: no sums file, no text in it, or no line for this
  // asset. A failed fetch gets its own sentence, because trying again may help there.
  const auto none = fmt::format(
      "the release publishes no checksum for {}, so it can't be verified and wasn't installed. Try again later, or "
      "report it on GitHub.",
      asset.name);
  const release::Asset* sums = nullptr;
  for (const auto& a : release.assets)
    if (a.name == SUMS) {
      sums = &a;
      break;
    }
  if (!sums) return fail(ErrorKind::Checksum, none);
  auto text = http.get_text(sums->url);
  if (!text)
    return fail(ErrorKind::Checksum,
                fmt::format("couldn't fetch the release's checksums ({}). Try again", text.error().text));
  if (!*text) return fail(ErrorKind::Checksum, none);
  for (const auto& [sha, name] : release::parse_sha256sums(**text))
    if (name == asset.name) return sha;
  return fail(ErrorKind::Checksum, none);
}

// The checks of steps before anything is downloaded.
std::expected<const release::Asset*, Error> choose(const app::App& app, const Install& install,
                                                   const release::Release& release, platform::Os os,
                                                   platform::Arch arch, std::optional<std::string_view> built_in) {
  // The comparison needs both versions. When the caller passes no built-in version, the release
  // has none, or the running one can't be told, the step is skipped.
  if (built_in && release.version) {
    if (auto running = detect::current_version(app, *built_in); running && !newer(*release.version, *running))
      return fail(ErrorKind::NotNewer, fmt::format("{} {} is not newer than currently running version {}", app.name,
                                                   release.version->to_string(), running->to_string()));
  }
  // Only the package kind that this install can be replaced with is looked for, so a release
  // offering just other kinds ends in NoAsset.
  const auto kind = package_kind(install);
  const std::string_view ids[] = {app.id};
  const std::array<platform::PackageKind, 1> kinds{kind};
  auto picked = platform::pick_asset(release, ids, os, arch, kinds);
  if (!picked)
    return fail(ErrorKind::NoAsset, fmt::format("{} {} has no {} for {}", app.name, release.version_label(),
                                                platform::label(kind), platform::display_platform(os, arch)));
  const auto* asset = picked->asset;
  const auto mismatch = fmt::format("{}'s download does not match the advertised version {}.", app.name,
                                    release.version_label());
  // Compares the version in the file name with the one the release claims, so a file of another
  // version attached by mistake isn't installed. Former ids are passed too, so a name under an
  // earlier id can be read.
  if (release.version) {
    std::vector<std::string_view> names{app.id};
    names.insert(names.end(), app.former_ids.begin(), app.former_ids.end());
    if (auto parsed = platform::parse_asset_name(asset->name, names);
        parsed && !same_in_every_part(parsed->version, *release.version))
      return fail(ErrorKind::Mismatch, mismatch);
  }
  // For ".../releases/download/v1.4.0%2B2/foo.dmg" the tag becomes "v1.4.0+2" and the file
  // "foo.dmg". The tag must equal the release's tag or parse to the same version, and the file
  // must equal the asset's name. A URL without this marker goes straight to the link check below.
  if (auto at = asset->url.find(MARKER); at != std::string::npos) {
    std::string_view rest = std::string_view(asset->url).substr(at + MARKER.size());
    const auto slash = rest.find('/');
    const auto tag = replace_plus(rest.substr(0, slash));
    std::string file;
    // Without a slash after the tag, file stays empty and only the tag is compared.
    if (slash != std::string_view::npos) {
      auto after = rest.substr(slash + 1);
      file = replace_plus(after.substr(0, after.find('/')));
    }
    const bool tag_ok =
        !tag.empty() && (tag == release.tag || (release.version && same_in_every_part(tag, *release.version)));
    if (!tag_ok) return fail(ErrorKind::Mismatch, mismatch);
    if (!file.empty() && file != asset->name)
      return fail(ErrorKind::Mismatch,
                  fmt::format("{}'s download URL filename does not match selected asset {}.", app.name, asset->name));
  }
  if (auto linked = install::check_download_link(app, release, *asset); !linked)
    return fail(ErrorKind::Link, std::move(linked.error().text));
  // Points into release.assets, so the release has to stay alive while the result is used.
  return asset;
}

}  // namespace

std::string_view expected_team() { return TOVRIN_UPDATE_TEAM_ID; }

// The order is part of the contract: choose, settle the old download, write the new record, find
// the checksum, download, ask ready, mark, replace, schedule the restart. Errors up to and
// including ready return directly; later ones go through the lambda below.
Scheduled prepare_update_with_options(const app::App& app, const Install& install, const release::Release& release,
                                      platform::Os os, platform::Arch arch, const http::Http& http,
                                      const paths::Paths& paths, const std::shared_ptr<http::Stop>& stop,
                                      const Progress& progress, const Ready& ready,
                                      std::optional<std::string_view> built_in_version,
                                      const tovrin_tool_paths::ToolPaths& tools) {
  auto chosen = choose(app, install, release, os, arch, built_in_version);
  if (!chosen) return Fail(std::move(chosen.error()));
  const auto& asset = **chosen;

  // Comes after choose, so a release that is turned down leaves an earlier download alone.
  settle_old_download(paths, asset);
  const auto record = paths.cache / DOWNLOAD_RECORD;
  bool recorded = true;
  // Written before the download starts, so that one cut short can still be recognised next time.
  // Failing to write it doesn't stop the update; it only means the file isn't kept if the install
  // step fails.
  if (auto written = paths::write_atomic(record, fmt::format("{}\n{}\n", asset.name, asset.size)); !written) {
    tovrin_log::warn(PREPARE_TARGET, "couldn't record the self-update download: {}", written.error().text);
    recorded = false;
  }
  // The name is about to become part of a path in the cache.
  if (!release::valid_file_name(asset.name))
    return fail(ErrorKind::FileName, "the release has an unexpected file name");

  auto sha = digest(app, release, asset, http);
  if (!sha) return Fail(std::move(sha.error()));
  const auto file = paths.cache / "downloads" / asset.name;
  // Waiting is reported apart from progress, with the same two numbers, so the display can say
  // that a retry is pending.
  auto downloaded = http.download(asset.url, file, asset.size, *sha, stop, [&](const http::Transfer& t) {
    if (t.phase == http::Transfer::Phase::Waiting)
      progress(protocol::WaitingToRetry{t.done, t.total});
    else
      progress(protocol::Downloading{t.done, t.total});
  });
  // The file and its record stay in the cache on this return and the next, for a later attempt to
  // pick up.
  if (!downloaded) return fail(ErrorKind::Download, std::move(downloaded.error().text));
  progress(protocol::Verifying{});
  // The last point where the caller can refuse; the installed copy hasn't been touched yet.
  if (auto agreed = ready(); !agreed) return fail(ErrorKind::Refused, std::move(agreed.error().text));
  progress(protocol::Installing{});

  // Set ahead of the replacement. From here on a return must go through unmark_unless_scheduled,
  // or the mark could outlive a failed update.
  replace::mark_installed(paths.data, release);
  // The restart helper is given this process's id, since the new copy is to start after this one
  // has exited.
  const auto pid = static_cast<std::int64_t>(::getpid());

  // Wrapping the steps in a lambda makes each return inside it, the unsupported case included, end
  // at the same unmarking call below.
  auto replaced = [&]() -> Scheduled {
    // Holds the command that starts the new copy, or the reason there is none. The empty error is
    // only a starting value: each branch below assigns a result or returns.
    std::expected<std::vector<std::string>, Error> command = Fail(Error());
    if (const auto* mac = std::get_if<MacApp>(&install)) {
      const install::macos::Request request{.app = {.id = app.id, .names = {app.name}, .identifiers = {app.bundle_id()}},
                                            .image = file,
                                            .cache = paths.cache,
                                            .target = mac->bundle,
                                            .folder = mac->bundle.parent_path(),
                                            .replace_approved = std::nullopt,
                                            .team = std::string(expected_team()),
                                            .version = release.version};
      // Success gives the path of the installed bundle, which becomes the argument of the open
      // tool. An Open error keeps its kind because the clean-up below depends on it; the others
      // become Install.
      auto bundle = install::macos::install_dmg(request, install::macos::Reporter{stop, progress},
                                                install::macos::Tools{.paths = tools});
      // The system's opener on a Mac, the stand-in's elsewhere: the desktop's own `open` knows
      // no app bundles.
      if (bundle)
        command = std::vector<std::string>{tools.path(tovrin_tool_paths::Tool::Open).string(), *bundle};
      else
        command = fail(bundle.error().kind == install::macos::ErrorKind::Open ? ErrorKind::Open : ErrorKind::Install,
                       std::move(bundle.error().text));
    } else if (const auto* standalone = std::get_if<Standalone>(&install)) {
      // A standalone copy is replaced where it stands, so the same path is used to start it again.
      auto done = replace::replace_standalone(app, paths.cache, file, standalone->executable);
      if (done) command = std::vector<std::string>{standalone->executable.string()};
      else command = fail(ErrorKind::Install, std::move(done.error().text));
    } else {
      return fail(ErrorKind::Unsupported,
                  fmt::format("this copy of {} can't update itself; download the new version instead", app.name));
    }
    // A recorded download is kept for the next attempt, unless its disk image wouldn't open.
    const bool keep = recorded && !command && command.error().kind != ErrorKind::Open;
    // After a successful install both go as well, as the image has done its work. The record goes
    // with the file, or the next run would look for a download that no longer exists.
    if (!keep) {
      remove_prepared_quietly(file);
      remove_prepared_quietly(record);
    }
    if (!command) return Fail(std::move(command.error()));
    // Runs after the clean-up, so a restart that can't be scheduled doesn't keep the download.
    return relaunch::relaunch_after_exit(app.id, pid, *command);
  }();

  auto outcome = replace::unmark_unless_scheduled(std::move(replaced), paths.data);
  // Only a scheduled restart is recorded as done, and this comes after the mark has been settled.
  if (outcome) helper::record_done(paths.data, release.version_label());
  return outcome;
}

}  // namespace tovrin_update::self_update
