/*
 * Turns facts about a release, a process check or an unpacked folder into std::expected results
 * that let an installation go on or stop it. The two void checks judge only the values they are
 * given. The folder check reads the disk, and hands back its own argument unless exactly one inner
 * folder stands out.
 */
#include "install.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

namespace tovrin_update::install {
namespace {

constexpr std::string_view SUMS = "SHA256SUMS.txt";

bool published(std::string_view repo, const release::Release& release, const release::Asset& asset) {
  auto expected = release::expected_download_url(repo, release.tag, asset.name);
  // When no expected address can be derived, the empty value counts as not published and is never
  // dereferenced.
  return expected && release::same_download_url(asset.url, *expected);
}

}  // namespace

std::expected<void, Error> check_download_link(const app::App& app, const release::Release& release,
                                               const release::Asset& asset) {
  // A release that names no repo of its own is judged against the app's.
  const std::string_view repo = release.repo.empty() ? std::string_view(app.repo) : std::string_view(release.repo);
  bool ok = published(repo, release, asset);
  if (ok) {
    for (const auto& other : release.assets) {
      if (other.name != SUMS) continue;
      // The first checksum list must have its published address too; a mismatch there refuses the
      // asset even when its own link matched.
      ok = published(repo, release, other);
      break;
    }
  }
  if (ok) return {};
  return std::unexpected(
      Error(ErrorKind::Link, fmt::format("{}'s download link isn't the one its release publishes ({}), so it wasn't "
                                         "downloaded.",
                                         app.name, asset.name)));
}

std::expected<void, Error> not_running(const app::App& app, const std::expected<bool, process::Error>& running) {
  // Not knowing is a refusal of its own kind, so a failed check can't pass as "not running".
  if (!running)
    return std::unexpected(Error(ErrorKind::Unchecked, fmt::format("couldn't check whether {} is running ({}), so "
                                                                   "nothing was changed",
                                                                   app.name, running.error().text)));
  if (*running)
    return std::unexpected(Error(ErrorKind::Running, fmt::format("{} is running. Quit it, then try again.", app.name)));
  return {};
}

std::expected<std::filesystem::path, Error> single_top_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(Error(ErrorKind::Unreadable, ec.message()));
  std::optional<std::filesystem::path> only;
  std::size_t count = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    ++count;
    only = it->path();
    // A second entry settles the answer, so the rest isn't listed.
    if (count > 1) return folder;
  }
  if (count != 1) return folder;
  struct stat st {};
  // A lone file or symbolic link leads to the given folder; only a real directory is descended
  // into.
  if (::lstat(only->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return *only;
  return folder;
}

}  // namespace tovrin_update::install
