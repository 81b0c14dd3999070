/*
 * Copies an installed family's fonts from the store into the operating system's font folder and
 * takes them out again, with a ledger recording which files there belong to the store. Sharing has
 * two halves under the store's lock: a plan is built and checked in memory, and the ledger and
 * font files are written only once that plan has no conflicts. New copies are entered as Adding
 * before their bytes are written and become Active afterwards, so an interrupted run leaves a
 * record for the next one to settle. Withdrawal works from the same ledger. Refreshing the folder
 * and rescanning the catalogue come last.
 */
#include "tovrin_font_store/index.hpp"
#include "tovrin_font_store/ledger.hpp"
#include "tovrin_font_store/store.hpp"

#include "store_files.hpp"

#include <tovrin_atomic/io.hpp>
#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <set>

namespace tovrin_font_store::store {
namespace fs = std::filesystem;
using namespace os_fonts;
using service::Conflict;

namespace {

using Identity = std::pair<dev_t, ino_t>;

// Device and inode together name a file whatever path leads to it. stat follows symbolic links, so
// a link and its target compare equal; a path that can't be examined gives nullopt.
std::optional<Identity> identity(const fs::path& path) {
  struct ::stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity(st.st_dev, st.st_ino);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Compares component by component rather than as one string: "a/b" sorts before "a-b" here,
// because "a" is shorter than "a-b", while a plain string comparison would put "a-b" first, '-'
// being lower than '/'.
bool path_less(const fs::path& a, const fs::path& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](const fs::path& x, const fs::path& y) { return x.native() < y.native(); });
}

Error rejected(std::string name) {
  return Error::rejected(std::move(name), verify::VerifyError{verify::VerifyError::Kind::Sha256Mismatch});
}

// Streams the store file into the part file, synchronises it, checks it and publishes it.
Result<> copy_one(const OsFontFolder& folder, const Planned& copy, const std::optional<std::string>& expected) {
  // Prefixes the errors built here, so a failure names both the font and its destination.
  const std::string context = fmt::format("copying {} to {}", copy.name, copy.target.string());
  std::error_code ec;
  fs::create_directories(copy.target.parent_path(), ec);
  if (ec) return std::unexpected(Error::os(context, ec.value()));
  // Tested after the directories are made, so the check covers the complete parent path that the
  // copy will use.
  if (!folder.no_links(copy.target))
    return std::unexpected(Error::io(
        context, tovrin_atomic::IoError::with_kind(tovrin_atomic::ErrorKind::Other, "a symbolic link is in the way")));
  const fs::path part = aside(copy.target, "part");

  // Every failure inside the block below leaves through here, so no half-written part file stays
  // behind. The error number arrives by value, which means errno has been read before unlink can
  // change it.
  const auto failed = [&](int error) {
    ::unlink(part.c_str());
    return std::unexpected(Error::os(context, error));
  };
  {
    auto in = tovrin_atomic::open_regular(copy.store_path, tovrin_atomic::Links::Refuse);
    // An error without a system number would otherwise be reported as code 0, which reads as
    // success, so EINVAL stands in.
    if (!in) return failed(in.error().os_error != 0 ? in.error().os_error : EINVAL);
    // Made here and now: whatever stands at the name is removed, never written through.
    auto created = tovrin_atomic::create_temporary(part, 0666);
    if (!created) return failed(created.error().os_error);
    tovrin_atomic::File out = std::move(*created);
    std::array<char, 8192> buffer;
    for (;;) {
      const ssize_t n = ::read(in->fd(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failed(errno);
      if (n == 0) break;
      // write may accept less than it was given. If 5000 of 8192 bytes go out, the next round
      // sends the remaining 3192 from offset 5000.
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(out.fd(), buffer.data() + done, std::size_t(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return failed(errno);
        done += w;
      }
    }
    // Must succeed before the file is published, or a crash could leave the final name pointing at
    // data that never reached the disk.
    while (::fsync(out.fd()) != 0)
      if (errno != EINTR) return failed(errno);
  }
  // The part file is read back after the block has closed both files. share hashed the store file
  // while planning, so this also catches a file that changed between the plan and the copy.
  if (file_sha256(part) != copy.sha256) {
    ::unlink(part.c_str());
    return std::unexpected(rejected(copy.name));
  }
  // expected is the hash the target had when the plan was made, or nullopt if nothing stood there.
  auto published = publish(part, copy, expected);
  if (!published) ::unlink(part.c_str());
  return published;
}

// The pointer refers into the vector, so it is good only until families are added, erased or
// sorted; callers look the family up again after such a change.
LedgerFamily* find_family(std::vector<LedgerFamily>& families, std::string_view source, std::string_view family) {
  auto it = std::find_if(families.begin(), families.end(), [&](const LedgerFamily& f) { return f.is(source, family); });
  return it == families.end() ? nullptr : &*it;
}

}  // namespace

// Climbs from each path's parent and removes directories until one can't be removed. With root /f
// and path /f/x/y/a.ttf it tries /f/x/y, then /f/x, and stops at /f, which is kept.
void os_fonts::prune_dirs(const fs::path& root, const std::vector<fs::path>& paths) {
  for (const auto& path : paths) {
    if (!path.has_parent_path()) continue;
    for (fs::path dir = path.parent_path();; dir = dir.parent_path()) {
      if (same_path(dir, root)) break;
      // Root must be a leading run of whole components, so /fonts2 doesn't count as inside /fonts.
      // This also ends the climb for a path that was never below root.
      auto [r, d] = std::mismatch(root.begin(), root.end(), dir.begin(), dir.end());
      if (r != root.end()) break;
      // rmdir refuses a directory that still has entries, so folders holding other files survive
      // and the climb ends there.
      if (::rmdir(dir.c_str()) != 0) break;
    }
  }
}

// Returns the paths of the family's copies. Fonts the system already has are recorded but not
// returned.
Result<std::vector<fs::path>> FontStore::share(std::string_view source, std::string_view family_name) const {
  if (const auto* reason = std::get_if<std::string>(&os_folder)) return std::unexpected(Error::message_text(*reason));
  const OsFontFolder& folder = std::get<OsFontFolder>(os_folder);
  // Taken before the ledger is read and kept until its final write, because the whole ledger is
  // rewritten from this one reading.
  auto held = lock();
  if (!held) return std::unexpected(held.error());
  auto read = read_ledger(root);
  if (!read) return std::unexpected(read.error());
  Ledger ledger = std::move(*read);
  ledger.settle(folder);

  const auto family = installed_family(source, family_name);
  if (!family) return std::unexpected(Error::not_installed(std::string(family_name)));

  std::vector<Planned> plan;
  for (const auto& file : family->files) {
    Planned p;
    p.name = file.name;
    p.store_path = root / family->dir / file.name;
    // A store file that no longer matches its recorded hash ends the share while the plan is still
    // only in memory.
    if (file_sha256(p.store_path) != file.sha256) return std::unexpected(rejected(file.name));
    p.sha256 = file.sha256;
    for (const auto& face : tovrin_font_catalog::catalog::read_faces(p.store_path, tovrin_font_catalog::scan::Source::Store))
      if (face.postscript_name) p.postscript.push_back(*face.postscript_name);
    // Names read from the font and names recorded at installation are merged, so a clash with
    // either is noticed. Removing duplicates respects case here; case is folded only when names
    // are compared.
    p.postscript.insert(p.postscript.end(), file.postscript.begin(), file.postscript.end());
    std::sort(p.postscript.begin(), p.postscript.end());
    p.postscript.erase(std::unique(p.postscript.begin(), p.postscript.end()), p.postscript.end());
    p.target = folder.path_for(family->dir, file.name);
    plan.push_back(std::move(p));
  }

  // Copied by value, since the family's ledger record is erased and rebuilt further down while the
  // old entries are still needed.
  std::vector<LedgerFile> earlier;
  if (const auto* f = find_family(ledger.families, source, family_name)) earlier = f->files;
  std::vector<LedgerFile> others;
  for (const auto& f : ledger.families)
    if (!f.is(source, family_name))
      for (const auto& e : f.files)
        if (e.mechanism == Mechanism::Copy) others.push_back(e);

  // Files whose presence is no conflict: ledger copies that still have their recorded content, and
  // whatever stands at the planned targets, which the target loop judges separately. A copy that
  // has been edited since isn't included and so counts as foreign.
  std::set<Identity> own;
  for (const auto& f : ledger.families)
    for (const auto& e : f.files)
      if (e.mechanism == Mechanism::Copy && file_sha256(e.path) == e.sha256)
        if (auto id = identity(e.path)) own.insert(*id);
  for (const auto& p : plan)
    if (auto id = identity(p.target)) own.insert(*id);

  std::vector<tovrin_font_catalog::scan::FaceInfo> faces;
  // The long-lived catalogue is brought up to date first; without one, a temporary catalogue is
  // built from the process's environment.
  if (catalog) {
    catalog->rescan_if_changed();
    faces = catalog->scanned_faces();
  } else {
    tovrin_font_catalog::catalog::Catalog fresh(tovrin_font_catalog::env::FontEnv::from_process());
    faces = fresh.scanned_faces();
  }

  // Several files can carry one name, and one file can appear twice under a key when its names
  // differ only in case. The repeated conflicts this may give are removed after sorting.
  std::map<std::string, std::vector<const Planned*>> names;
  for (const auto& p : plan)
    for (const auto& n : p.postscript) names[ascii_lower(n)].push_back(&p);

  std::vector<Conflict> conflicts;
  std::map<std::string, fs::path> present;
  // What is known about one font file on disk, kept per path so that a collection with many faces
  // is examined and hashed once.
  struct Facts {
    std::optional<Identity> id;
    std::optional<std::string> sha;
  };
  std::map<fs::path, Facts> facts;
  for (const auto& face : faces) {
    if (face.source == tovrin_font_catalog::scan::Source::Store || !face.postscript_name || !face.path) continue;
    auto hit = names.find(ascii_lower(*face.postscript_name));
    if (hit == names.end()) continue;
    auto [it, fresh] = facts.try_emplace(*face.path);
    if (fresh) it->second = Facts{identity(*face.path), file_sha256(*face.path)};
    if (it->second.id && own.contains(*it->second.id)) continue;
    for (const Planned* p : hit->second) {
      // The same name with other bytes is a conflict, while the same bytes mean the font is
      // already present. A missing hash equals no string, so an unreadable file falls on the
      // conflict side.
      if (it->second.sha != p->sha256) {
        conflicts.push_back(Conflict{*face.path, *face.postscript_name});
      } else {
        present[p->name] = *face.path;
      }
    }
  }
  // Names are also compared with the copies recorded for other families, whether or not the
  // catalogue listed those files.
  for (const auto& p : plan)
    for (const auto& other : others)
      for (const auto& n : p.postscript)
        if (std::any_of(other.postscript.begin(), other.postscript.end(),
                        [&](const std::string& o) { return ascii_lower(o) == ascii_lower(n); }))
          conflicts.push_back(Conflict{other.path, n});

  std::vector<LedgerFile> entries;
  std::vector<std::pair<const Planned*, std::optional<std::string>>> copies;
  for (const auto& p : plan) {
    LedgerFile entry{p.name, {}, p.sha256, p.postscript, Mechanism::Copy, State::Active, std::nullopt, std::nullopt};
    const auto found = std::find_if(earlier.begin(), earlier.end(), [&](const LedgerFile& e) {
      return e.mechanism == Mechanism::Copy && same_path(e.path, p.target);
    });
    const LedgerFile* before = found == earlier.end() ? nullptr : &*found;
    // An identical font elsewhere makes a copy unnecessary, but only if the ledger has no copy of
    // ours at this target. An existing copy stays a copy.
    if (!before) {
      if (auto pr = present.find(p.name); pr != present.end()) {
        entry.mechanism = Mechanism::Present;
        entry.path = pr->second;
        entries.push_back(std::move(entry));
        continue;
      }
    }
    entry.path = p.target;
    const auto hash = file_sha256(p.target);
    const bool taken = std::any_of(others.begin(), others.end(), [&](const LedgerFile& o) {
      return same_path(o.path, p.target);
    });
    // Another family's recorded copy at the same path is a conflict even when its bytes match,
    // because one file can't belong to two families.
    if (!folder.no_links(p.target) || taken) {
      conflicts.push_back(Conflict{p.target, std::nullopt});
      continue;
    }
    // Suppose the plan has hash B and the ledger recorded A. A target holding B is already done,
    // one holding A is our old copy and gets replaced, and one holding C was changed by someone
    // else and is a conflict.
    if (hash) {
      if (*hash == p.sha256) {
        entries.push_back(std::move(entry));
        continue;
      }
      if (!before || *hash != before->sha256) {
        conflicts.push_back(Conflict{p.target, std::nullopt});
        continue;
      }
      copies.emplace_back(&p, *hash);
    } else if (exists_here(p.target)) {
      // Something stands at the target that gave no hash, so it can't be shown to be ours and is
      // left alone.
      conflicts.push_back(Conflict{p.target, std::nullopt});
      continue;
    } else {
      copies.emplace_back(&p, std::nullopt);
    }
    entry.state = State::Adding;
    // Keeps the old hash in the ledger beside the new one while the replacement is under way,
    // since the target may hold either until the copy is published.
    if (before) entry.replacing = before->sha256;
    entries.push_back(std::move(entry));
  }

  // All conflicts are gathered before this point, so the caller gets the full list at once and
  // nothing has been copied.
  if (!conflicts.empty()) {
    // Conflicts about a target path, which have no name, come first; the rest go by name and then
    // path. Sorting brings duplicates together, which unique needs in order to find them.
    std::stable_sort(conflicts.begin(), conflicts.end(), [](const Conflict& a, const Conflict& b) {
      if (a.name.has_value() != b.name.has_value()) return !a.name.has_value();
      if (a.name && *a.name != *b.name) return *a.name < *b.name;
      return path_less(a.path, b.path);
    });
    conflicts.erase(std::unique(conflicts.begin(), conflicts.end(),
                                [](const Conflict& a, const Conflict& b) {
                                  return a.name == b.name && same_path(a.path, b.path);
                                }),
                    conflicts.end());
    return std::unexpected(Error::not_copied(std::move(conflicts)));
  }

  // Copies from an earlier share that the new plan no longer uses. They stay in the ledger until
  // they have been dealt with, so a failure in between doesn't lose track of them.
  std::vector<LedgerFile> stale;
  for (const auto& e : earlier)
    if (e.mechanism == Mechanism::Copy &&
        std::none_of(entries.begin(), entries.end(), [&](const LedgerFile& n) { return same_path(n.path, e.path); }))
      stale.push_back(e);
  std::vector<LedgerFile> files = entries;
  files.insert(files.end(), stale.begin(), stale.end());
  std::erase_if(ledger.families, [&](const LedgerFamily& f) { return f.is(source, family_name); });
  ledger.families.push_back(LedgerFamily{family->family, family->source, family->dir, std::move(files)});
  std::erase_if(ledger.families, [](const LedgerFamily& f) { return f.files.empty(); });
  std::stable_sort(ledger.families.begin(), ledger.families.end(), [](const LedgerFamily& a, const LedgerFamily& b) {
    return std::pair(index::lowercase(a.family), a.source) < std::pair(index::lowercase(b.family), b.source);
  });
  if (auto written = write_ledger(ledger.families); !written) return std::unexpected(written.error());

  for (const auto& [copy, expected] : copies) {
    // The first failure stops the run. Settling and saving the ledger again accounts for the
    // copies already made, and the caller gets the copy's error even if that save fails.
    if (auto copied = copy_one(folder, *copy, expected); !copied) {
      ledger.settle(folder);
      (void)write_ledger(ledger.families);
      return std::unexpected(copied.error());
    }
  }

  // The outcome is held back until the end: the copies are on disk by now, so the ledger has to be
  // completed whether or not registration worked.
  auto registered = register_all(ledger.families, source, family_name, stale);
  if (auto* f = find_family(ledger.families, source, family_name)) {
    for (auto& e : f->files) {
      e.state = State::Active;
      e.replacing.reset();
    }
    std::vector<LedgerFile> kept;
    for (auto& e : f->files) {
      const bool is_stale =
          std::any_of(stale.begin(), stale.end(), [&](const LedgerFile& s) { return same_path(s.path, e.path); });
      // Tests whether the call succeeded, not what it answered. A stale file leaves the ledger
      // both when it was deleted and when it was left in place; only an error keeps its entry.
      if (is_stale && remove_if_unchanged(folder, f->dir, e)) continue;
      kept.push_back(std::move(e));
    }
    f->files = std::move(kept);
  }
  std::erase_if(ledger.families, [](const LedgerFamily& f) { return f.files.empty(); });
  if (auto written = write_ledger(ledger.families); !written) return std::unexpected(written.error());
  std::vector<fs::path> stale_paths;
  for (const auto& s : stale) stale_paths.push_back(s.path);
  prune_dirs(folder.path, stale_paths);

  std::vector<fs::path> result;
  if (const auto* f = find_family(ledger.families, source, family_name))
    for (const auto& e : f->files)
      if (e.mechanism == Mechanism::Copy) result.push_back(e.path);
  { auto released = std::move(*held); }
  // Runs after the lock has been released, so other users of the store don't wait for it.
  folder.refresh(client_.start());
  if (catalog) catalog->rescan();
  if (!registered) return std::unexpected(registered.error());
  return result;
}

// Brings the shared copies up to date for a family that is already in the ledger; one that was
// never shared stays unshared. The result of share is dropped, so a failure here isn't reported.
void FontStore::reshare(std::string_view source, std::string_view family) const {
  if (for_app) return;
  const auto ledger = cached_ledger();
  if (!ledger) return;
  if (std::none_of(ledger->families.begin(), ledger->families.end(),
                   [&](const LedgerFamily& f) { return f.is(source, family); }))
    return;
  (void)share(source, family);
}

namespace {

// Without a list, every name counts as listed; an empty list matches none.
bool listed(const std::optional<std::vector<std::string>>& only, const std::string& name) {
  return !only || std::find(only->begin(), only->end(), name) != only->end();
}

}  // namespace

// Takes no lock itself. Returns the copies that were left in place instead of deleted; an `only`
// list limits the work to those store files, and the other entries are kept as they are.
Result<std::vector<fs::path>> FontStore::unshare_locked(const OsFontFolder& folder, std::string_view source,
                                                        std::string_view family,
                                                        const std::optional<std::vector<std::string>>& only) const {
  auto read = read_ledger(root);
  if (!read) return std::unexpected(read.error());
  Ledger ledger = std::move(*read);
  ledger.settle(folder);
  std::vector<fs::path> gone, left;
  std::optional<Error> failure;
  if (auto* f = find_family(ledger.families, source, family)) {
    std::vector<LedgerFile> kept;
    for (auto& e : f->files) {
      if (!listed(only, e.store_file)) {
        kept.push_back(std::move(e));
        continue;
      }
      // The font was on the system without our copying it, so just the record goes and the file
      // stays.
      if (e.mechanism == Mechanism::Present) continue;
      auto removed = remove_if_unchanged(folder, f->dir, e);
      if (!removed) {
        // The first error is kept for the caller while the loop carries on, so one stubborn file
        // doesn't hold up the others. Its entry stays in the ledger for another attempt.
        if (!failure) failure = std::move(removed.error());
        kept.push_back(std::move(e));
      } else {
        (*removed ? gone : left).push_back(e.path);
      }
    }
    f->files = std::move(kept);
  }
  std::erase_if(ledger.families, [](const LedgerFamily& f) { return f.files.empty(); });
  // Written before the failure is returned, because some files may already be gone and the ledger
  // has to say so.
  if (auto written = write_ledger(ledger.families); !written) return std::unexpected(written.error());
  prune_dirs(folder.path, gone);
  if (failure) return std::unexpected(std::move(*failure));
  return left;
}

Result<std::vector<fs::path>> FontStore::withdraw(std::string_view source, std::string_view family) const {
  if (for_app) return std::unexpected(Error::user_only());
  if (const auto* reason = std::get_if<std::string>(&os_folder)) return std::unexpected(Error::message_text(*reason));
  const OsFontFolder& folder = std::get<OsFontFolder>(os_folder);
  Result<std::vector<fs::path>> left;
  {
    // The inner block ends the lock's life before the refresh and rescan below.
    auto held = lock();
    if (!held) return std::unexpected(held.error());
    left = unshare_locked(folder, source, family, std::nullopt);
  }
  if (!left) return left;
  folder.refresh(client_.start());
  if (catalog) catalog->rescan();
  return left;
}

// Clears the shared copies of files that are about to leave the store. Having nothing shared is
// success, so it can be called without checking first.
Result<> FontStore::withdraw_for_removal(std::string_view source, std::string_view family,
                                         const std::optional<std::vector<std::string>>& only) const {
  auto read = read_ledger(root);
  if (!read) return std::unexpected(read.error());
  const auto* f = find_family(read->families, source, family);
  if (!f || f->files.empty()) return {};
  if (only && std::none_of(f->files.begin(), f->files.end(),
                           [&](const LedgerFile& e) { return listed(only, e.store_file); }))
    return {};
  // Only real copies block the removal for an app's store; entries for fonts that were already
  // present don't.
  if (for_app && std::any_of(f->files.begin(), f->files.end(), [&](const LedgerFile& e) {
        return e.mechanism == Mechanism::Copy && listed(only, e.store_file);
      }))
    return std::unexpected(Error::user_only());
  const auto* folder = std::get_if<OsFontFolder>(&os_folder);
  if (!folder) return {};
  auto left = unshare_locked(*folder, source, family, only);
  if (!left) return std::unexpected(left.error());
  folder->refresh(client_.start());
  return {};
}

}  // namespace tovrin_font_store::store
