/*
 * Installs font families into the store folder and removes families or single files from it. An
 * install downloads and checks what is missing in a stage folder first, then takes the store lock,
 * applies the files and writes the manifest. A removal does all its work under the lock: it
 * withdraws the fonts, renames them into a stage and writes the manifest, renaming them back if
 * that write fails. Each path re-reads the manifest under the lock before changing it, and rescans
 * the catalogue after letting go.
 */
#include "tovrin_font_store/store.hpp"
#include "transaction.hpp"

#include <tovrin_font_catalog/catalog.hpp>

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace tovrin_font_store::store {
namespace fs = std::filesystem;

namespace {

// Caps a licence that has no record; one with a record is capped at its recorded size.
constexpr std::uint64_t LICENCE_LIMIT = 1'048'576;

// stat follows symbolic links, so a link to a regular file counts. Any error, a missing file
// included, gives false.
bool regular_file(const fs::path& path) {
  struct ::stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string file_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Downloads run without the lock, so a slow network does not block other users of the store. The
// record read first only decides what to fetch; the manifest that gets changed is read again under
// the lock.
Result<InstalledFamily> FontStore::install(const index::Index& index, const index::Family& family,
                                           const std::vector<const index::FontFile*>& files,
                                           const http::Cancel& cancel,
                                           const std::function<void(Progress)>& progress) const {
  const auto installed = installed_family(family.source, family.family);
  const fs::path folder = root / family.dir;
  std::vector<const index::FontFile*> wanted;
  for (const auto* file : files) {
    const std::string name = file_name(file->path);
    // A file is skipped only if its name and digest are recorded and it is still on disk, so a
    // deleted or outdated file is fetched again.
    const bool in_place = installed &&
                          std::any_of(installed->files.begin(), installed->files.end(),
                                      [&](const InstalledFile& f) { return f.name == name && f.sha256 == file->sha256; }) &&
                          regular_file(folder / name);
    if (!in_place) wanted.push_back(file);
  }
  const auto licence_name = family.license_file_name();
  const bool licence_needed = licence_name && !regular_file(folder / std::string(*licence_name));
  // Comes before the network check, so a family that is already complete succeeds with the network
  // off. With nothing to fetch and no record either, the result is not_installed.
  if (wanted.empty() && !licence_needed) {
    reshare(family.source, family.family);
    if (!installed) return std::unexpected(Error::not_installed(family.family));
    return *installed;
  }
  if (!network()) return std::unexpected(Error::network_off());
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return std::unexpected(Error::os("creating the font store folder", ec.value()));
  transaction::clear_stale_stages(root, std::chrono::system_clock::now());
  auto stage = transaction::Stage::make(root);
  if (!stage) return std::unexpected(stage.error());

  std::uint64_t total = 0;
  for (const auto* file : wanted) total += file->size;
  std::uint64_t done = 0;
  transaction::StagedFiles staged;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const index::FontFile& file = *wanted[i];
    const std::string name = file_name(file.path);
    std::vector<std::string> urls = mirror_urls(family.mirrored, "files", file.sha256);
    // The service's addresses stand first in the list; the count tells fetch where they end and
    // the index's own begin.
    const std::size_t service_count = urls.size();
    for (auto& u : index.urls(family, file.path, file.repo, file.ref)) urls.push_back(std::move(u));
    const http::ProgressFn report = [&, i](std::uint64_t n) {
      // Progress runs over all files: with sizes 100 and 300, 50 bytes into the second reports 150
      // of 400.
      if (progress) progress(Progress{std::uint32_t(i), std::uint32_t(wanted.size()), done + n, total});
    };
    auto bytes = fetch(urls, service_count, file.size, name, cancel, report,
                       [&](std::string_view b) { return verify::verify_font(file, b); });
    if (!bytes) return std::unexpected(bytes.error());
    // Adds the size from the index, as total does, so that the sum ends exactly at total.
    done += file.size;
    auto part = stage->write(name, *bytes);
    if (!part) return std::unexpected(part.error());
    staged.emplace_back(name, std::move(*part));
  }
  if (licence_needed) {
    const std::string name(*licence_name);
    std::vector<std::string> urls;
    std::uint64_t limit = LICENCE_LIMIT;
    if (family.license_file) {
      urls = mirror_urls(family.mirrored, "licences", family.license_file->sha256);
      limit = family.license_file->size;
    }
    const std::size_t service_count = urls.size();
    for (auto& u : index.license_urls(family)) urls.push_back(std::move(u));
    const auto record = family.license_file;
    auto bytes = fetch(urls, service_count, limit, name, cancel, {},
                       [record](std::string_view b) -> std::expected<void, verify::VerifyError> {
                         // Without a record there is nothing to compare with, so the limit alone
                         // applies. With one, both size and digest must match.
                         if (!record) return {};
                         if (b.size() != record->size)
                           return std::unexpected(
                               verify::VerifyError{verify::VerifyError::Kind::SizeMismatch, record->size, b.size()});
                         if (verify::sha256_hex(b) != record->sha256)
                           return std::unexpected(verify::VerifyError{verify::VerifyError::Kind::Sha256Mismatch});
                         return {};
                       });
    if (!bytes) return std::unexpected(bytes.error());
    auto part = stage->write(name, *bytes);
    if (!part) return std::unexpected(part.error());
    staged.emplace_back(name, std::move(*part));
  }
  // The last point where a cancel takes effect; from here the change to the store runs to its end.
  if (cancel.is_set()) return std::unexpected(Error::cancelled());

  Result<InstalledFamily> result;
  {
    auto held = lock();
    if (!held) return std::unexpected(held.error());
    Manifest manifest = read_manifest(*held);
    auto commit = transaction::Commit::apply(folder, stage->path(), staged);
    if (!commit) return std::unexpected(commit.error());
    InstalledFamily entry = transaction::merge_entry(manifest, index.sources, family, wanted);
    // The commit is marked done only once the manifest is written, so a failed write leaves it
    // unmarked when it goes out of scope.
    if (auto written = write_manifest(manifest.families); written) {
      commit->mark_done();
      result = std::move(entry);
    } else {
      result = std::unexpected(written.error());
    }
  }
  { auto ended = std::move(*stage); }
  // Runs after the lock is released and the stage has ended, and also when the manifest write
  // failed, since files may have been moved by then.
  if (catalog) catalog->rescan();
  if (result) reshare(family.source, family.family);
  return result;
}

Result<> FontStore::remove_family(std::string_view source, std::string_view family) const {
  Result<> result;
  {
    auto held = lock();
    if (!held) return std::unexpected(held.error());
    Manifest manifest = read_manifest(*held);
    auto it = std::find_if(manifest.families.begin(), manifest.families.end(),
                           [&](const InstalledFamily& f) { return f.is(source, family); });
    if (it == manifest.families.end()) return std::unexpected(Error::not_installed(std::string(family)));
    // Withdrawn before anything on disk or in the manifest changes, so a refusal leaves both as
    // they were.
    if (auto withdrawn = withdraw_for_removal(source, family, std::nullopt); !withdrawn)
      return std::unexpected(withdrawn.error());
    // A copy, because the erase below ends the life of the entry that it points to.
    const InstalledFamily entry = *it;
    manifest.families.erase(it);
    const fs::path folder = root / entry.dir;
    auto stage = transaction::Stage::make(root);
    if (!stage) return std::unexpected(stage.error());
    const fs::path removed = stage->path() / "removed";
    std::error_code ec;
    // If the folder is already gone, only the manifest entry is removed, so a family deleted by
    // hand can still be cleared.
    const bool moved = fs::exists(folder, ec);
    // rename moves the whole folder in one step, but only within one file system, so the stage
    // must share one with the store.
    if (moved && ::rename(folder.c_str(), removed.c_str()) != 0)
      return std::unexpected(Error::os(fmt::format("removing {}", entry.family), errno));
    result = write_manifest(manifest.families);
    // Puts the folder back so that the disk matches the old manifest; result still carries the
    // write error.
    if (!result && moved) ::rename(removed.c_str(), folder.c_str());
  }
  if (catalog) catalog->rescan();
  return result;
}

// Names that the family has no record of are ignored. If none is left, this succeeds without
// changing anything.
Result<> FontStore::remove_files(std::string_view source, std::string_view family,
                                 const std::vector<std::string>& names) const {
  Result<> result;
  {
    auto held = lock();
    if (!held) return std::unexpected(held.error());
    Manifest manifest = read_manifest(*held);
    auto it = std::find_if(manifest.families.begin(), manifest.families.end(),
                           [&](const InstalledFamily& f) { return f.is(source, family); });
    if (it == manifest.families.end()) return std::unexpected(Error::not_installed(std::string(family)));
    std::vector<std::string> targets;
    // Targets come from the records, not from the caller's list, and must be plain file names, as
    // they are joined to folder paths below.
    for (const auto& f : it->files)
      if (safe_file_name(f.name) && std::find(names.begin(), names.end(), f.name) != names.end())
        targets.push_back(f.name);
    if (targets.empty()) return {};
    if (auto withdrawn = withdraw_for_removal(source, family, targets); !withdrawn)
      return std::unexpected(withdrawn.error());
    std::erase_if(it->files, [&](const InstalledFile& f) {
      return std::find(targets.begin(), targets.end(), f.name) != targets.end();
    });
    const fs::path folder = root / it->dir;
    auto stage = transaction::Stage::make(root);
    if (!stage) return std::unexpected(stage.error());
    std::vector<std::pair<fs::path, fs::path>> moves;
    for (const auto& name : targets) moves.emplace_back(folder / name, stage->path() / name);
    // Stored now, because the erase below makes the iterator unusable.
    const bool emptied = it->files.empty();
    if (emptied) {
      // The licence leaves with the last font, unless it is a target already and so in the list.
      if (it->license_file && safe_file_name(*it->license_file) &&
          std::find(targets.begin(), targets.end(), *it->license_file) == targets.end())
        moves.emplace_back(folder / *it->license_file, stage->path() / *it->license_file);
      manifest.families.erase(it);
    }
    // Points into moves, which must not grow from here on. Only renames that succeeded are listed,
    // so undo touches nothing else.
    std::vector<const std::pair<fs::path, fs::path>*> done;
    const auto undo = [&] {
      for (auto m = done.rbegin(); m != done.rend(); ++m) ::rename((*m)->second.c_str(), (*m)->first.c_str());
    };
    for (const auto& move : moves) {
      struct ::stat st {};
      // A file already missing is skipped, so its record can still be removed.
      if (::stat(move.first.c_str(), &st) != 0) continue;
      if (::rename(move.first.c_str(), move.second.c_str()) != 0) {
        // Saved first, because the renames in undo may overwrite errno.
        const int error = errno;
        undo();
        return std::unexpected(Error::os(fmt::format("removing {}", move.first.string()), error));
      }
      done.push_back(&move);
    }
    result = write_manifest(manifest.families);
    // A failed write brings the files back. After a good one, rmdir takes the emptied folder but
    // fails harmlessly if other files are in it, so those stay.
    if (!result) {
      undo();
    } else if (emptied) {
      ::rmdir(folder.c_str());
    }
  }
  if (catalog) catalog->rescan();
  return result;
}

}  // namespace tovrin_font_store::store
