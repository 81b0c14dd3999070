// The transaction lease of the nightly channel: locks, the journal file, the private manifest,
// and the recovery that finishes what a crash left before a lease is handed out.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "nightly/steps.hpp"
#include "nightly/transaction.hpp"
#include "nightly/unix.hpp"
#include "tovrin_log/log.hpp"

namespace palevo_launcher_native::nightly_transaction {

namespace fs = std::filesystem;

namespace fault {

#ifdef PALEVO_NIGHTLY_FAULT_POINTS
namespace {
// Atomic so that a hook can be set on one thread while point() reads it on another.
std::atomic<Hook> current_hook{nullptr};
}
void set_hook(Hook hook) { current_hook.store(hook); }
void point(std::string_view step) {
  // The hook is loaded once into a local, so a concurrent set_hook(nullptr) cannot turn it null
  // between the test and the call.
  if (const auto hook = current_hook.load()) hook(step);
}
bool enabled() { return true; }
bool hooked() { return current_hook.load() != nullptr; }
#else
void set_hook(Hook) {}
void point(std::string_view) {}
bool enabled() { return false; }
bool hooked() { return false; }
#endif

}  // namespace fault

namespace {

// The compact `Clean` line with committed false, and its line feed: room every other entry keeps.
constexpr std::uint64_t CLEAN_RESERVE = 45;

// Stops at the largest uint64 instead of wrapping. append_entry relies on this: a wrapped sum
// would look small and pass its size limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

namespace steps {

// Retries when a signal interrupts the flush and reports any other errno. Callers treat bytes as
// durable only after this returns success.
Result<void> full_sync(int fd) {
  // Linux has no F_FULLFSYNC; fsync is its strongest flush.
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return os_failed(errno);
  }
  return {};
}

// Loops because write() may accept only part of the buffer. On an error an unknown prefix may
// already be in the file, so a caller that needs all or nothing has to undo it, as append_entry
// does.
Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failed(errno);
    }
    // A zero-byte write makes no progress, so it is reported instead of being retried forever.
    if (n == 0) return failed(ErrorKind::System, "failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Splits on '/' and drops empty pieces, so "/a//b/" gives "a" and "b", and "" or "/" gives
// nothing. The views point into the argument and must not outlive it.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) out.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// An empty side adds no slash, which lets split_parent build a path up from an empty parent.
std::string join(std::string_view base, std::string_view rest) {
  if (base.empty()) return std::string(rest);
  if (rest.empty()) return std::string(base);
  std::string out(base);
  out += '/';
  out += rest;
  return out;
}

// "x/y/z" gives the pair "x/y" and "z", while a bare "z" gives an empty parent. A path without
// components gives nullopt. A leading slash is lost, so the parent is relative.
std::optional<std::pair<std::string, std::string>> split_parent(std::string_view path) {
  const auto parts = components(path);
  if (parts.empty()) return std::nullopt;
  std::string parent;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent = join(parent, parts[i]);
  return std::pair{parent, std::string(parts.back())};
}

std::size_t depth(std::string_view path) { return components(path).size(); }

}  // namespace steps

using namespace steps;

// Orders by component and not by byte, which keeps a folder next to its contents. As plain text
// "a-b" sorts before "a/b" because '-' is below '/', but here "a" is compared with "a-b" first, so
// "a/b" comes first. Paths that differ only in extra slashes compare as equal.
bool PathLess::operator()(std::string_view a, std::string_view b) const {
  const auto x = components(a);
  const auto y = components(b);
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

std::string mutation_lock_name(std::string_view app) { return fmt::format(".nightly-{}-mutation-v1.lock", app); }
std::string journal_name(std::string_view app) { return fmt::format(".nightly-{}-journal-v1.jsonl", app); }
std::string preparation_name(std::string_view app) { return fmt::format(".nightly-{}-preparation-v1", app); }
std::string pending_name(std::string_view app) { return fmt::format(".nightly-{}-manifest-v1.pending", app); }

// ---- locks ----

LockGuard& LockGuard::operator=(LockGuard&& other) noexcept {
  // The lock already held is given up before the other one is taken over. Without the self check,
  // assigning a guard to itself would drop its own lock.
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
  }
  return *this;
}

LockGuard::~LockGuard() { release(); }

// Can be called repeatedly, since a guard without an open file returns at once. A failed unlock is
// only logged, because the destructor has nobody to report it to.
void LockGuard::release() {
  if (!file_.is_open()) return;
  if (::flock(file_.fd(), LOCK_UN) != 0) {
    tovrin_log::warn(LOG_TARGET, "couldn't release the private Nightly lock: {}", os_text(errno));
  }
  file_ = File();
}

// Opens the lock file, creating it when needed, and takes an exclusive flock without waiting. A
// lock held elsewhere therefore fails at once, and the caller decides whether to try again. Busy
// and I/O failures share LOCK_BUSY and differ only in their text.
Result<LockGuard> lock(const Dir& dir, std::string_view name) {
  auto file = dir.update(name, true);
  if (!file) return std::unexpected(file.error());
  while (::flock(file->fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool busy = errno == EWOULDBLOCK;
    return nightly_profile::failed(LOCK_BUSY, busy ? "lock acquisition failed because the operation would block"
                                                   : "lock acquisition failed due to I/O error");
  }
  return LockGuard(std::move(*file));
}

// ---- small shared operations ----

Result<std::optional<std::string>> read(const Dir& dir, std::string_view name) {
  // An absent file is an empty optional and not an error, so callers can tell "no journal yet"
  // from "could not read".
  auto found = dir.info(name);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::optional<std::string>{};
  auto file = dir.file(name, false);
  if (!file) return std::unexpected(file.error());
  std::string bytes;
  char buffer[65536];
  while (bytes.size() <= MAX_METADATA_BYTES) {
    // Reads up to one byte past the limit. A file of exactly MAX_METADATA_BYTES passes, and one
    // extra byte is enough to prove that a file is too large without reading the rest.
    const auto want = std::min<std::uint64_t>(sizeof buffer, MAX_METADATA_BYTES + 1 - bytes.size());
    const auto n = ::read(file->fd(), buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failed(errno);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (bytes.size() > MAX_METADATA_BYTES) return failed(METADATA_TOO_LARGE);
  return std::optional<std::string>{std::move(bytes)};
}

// Walks from base one folder at a time and returns the opened parent with the last name. A missing
// parent gives an empty optional, while a parent that is not a folder is an error. The last name
// itself is not looked up, so it may or may not exist.
Result<std::optional<std::pair<Dir, std::string>>> location(const Dir& base, std::string_view relative_path) {
  if (auto ok = nightly_fs::relative(relative_path); !ok) return std::unexpected(ok.error());
  const auto split = split_parent(relative_path);
  if (!split) return failed(MISSING_PARENT);
  if (!nightly_fs::name(split->second)) return failed(MISSING_FILENAME);
  Dir dir = base;
  for (const auto part : components(split->first)) {
    auto found = dir.info(part);
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::optional<std::pair<Dir, std::string>>{};
    if (!(*found)->directory) return failed(PARENT_NOT_DIRECTORY);
    auto child = dir.child(part);
    if (!child) return std::unexpected(child.error());
    dir = std::move(*child);
  }
  return std::optional<std::pair<Dir, std::string>>{std::pair{std::move(dir), split->second}};
}

// Strips relative_path off the end of record_path. With /opt/x/bin/run and bin/run, n is 2 and the
// first three parts (/, opt, x) give /opt/x.
Result<fs::path> record_root(const fs::path& record_path, const fs::path& expected, std::string_view relative_path) {
  const fs::path rel(relative_path);
  const auto n = static_cast<std::size_t>(std::distance(rel.begin(), rel.end()));
  std::vector<fs::path> parts(record_path.begin(), record_path.end());
  if (parts.size() < n) return failed(NO_PROGRAM_FOLDER);
  fs::path folder;
  for (std::size_t i = 0; i + n < parts.size(); ++i) folder /= parts[i];
  // The count alone proves nothing about the names, so the folder is joined with the relative path
  // again and must reproduce the record. It must also be the folder the caller expected.
  if (folder / rel != record_path || folder != expected) return failed(NOT_OWN_PROGRAM_FOLDER);
  return folder;
}

Result<void> validate_node(std::string_view path) {
  if (auto ok = nightly_fs::relative(path); !ok) return ok;
  if (path.size() > MAX_NODE_PATH) return failed(PATH_TOO_LONG);
  return {};
}

// Reads the manifest without a lease and without MANIFEST_LOCK. A missing file, or a missing data
// folder, counts as an empty manifest.
Result<manifest::Manifest> stored_manifest(const fs::path& data) {
  const auto file = data / MANIFEST_FILE;
  struct stat st{};
  if (::lstat(file.c_str(), &st) != 0) {
    if (errno == ENOENT) return manifest::Manifest{};
    return os_failed(errno);
  }
  auto dir = Dir::open(data.string());
  if (!dir) return std::unexpected(dir.error());
  const auto name = file.filename().string();
  if (!nightly_fs::name(name)) return failed(MISSING_PRIVATE_MANIFEST_NAME);
  auto bytes = read(*dir, name);
  if (!bytes) return std::unexpected(bytes.error());
  // The file existed at the lstat above, so its absence now is a change in progress. It is
  // reported, since an empty manifest here would wrongly say that nothing is installed.
  if (!*bytes) return failed(MANIFEST_DISAPPEARED);
  auto parsed = manifest::parse(**bytes);
  if (!parsed)
    return nightly_profile::failed(MANIFEST_UNREADABLE, parsed.error().message());
  return std::move(*parsed);
}

// ---- the lease ----

Result<Lease> Lease::acquire(const paths::Paths& channel, const Adapter& adapter) {
  return acquire(channel, adapter, nightly_unix::home_folder());
}

Result<Lease> Lease::acquire(const paths::Paths& channel, const Adapter& adapter, const std::optional<fs::path>& home) {
  // The profile is checked before the first folder is created, so a refused channel leaves nothing
  // on disk.
  if (auto ok = adapter.validate_profile(channel, home); !ok) return std::unexpected(ok.error());
  auto storage = Dir::ensure(channel.data.string());
  if (!storage) return std::unexpected(storage.error());
  auto apps = Dir::ensure((channel.data / "apps").string());
  if (!apps) return std::unexpected(apps.error());
  // The mutation lock comes before the journal is read. Recovery then works on a journal that no
  // other holder of this app's lock is still writing. The guard moves into the lease, which keeps
  // the lock from here on.
  auto guard = lock(*storage, mutation_lock_name(adapter.id));
  if (!guard) return std::unexpected(guard.error());
  Lease lease(std::move(*storage), std::move(*apps), channel.data, channel.cache, adapter, std::move(*guard));
  // The manifest itself is not used here. Reading it stops an unreadable manifest or a replaced
  // folder before recovery changes anything.
  if (auto m = lease.manifest(); !m) return std::unexpected(m.error());
  auto journal = read(lease.storage_, journal_name(adapter.id));
  if (!journal) return std::unexpected(journal.error());
  if (auto ok = lease.recover(*journal); !ok) return std::unexpected(ok.error());
  return lease;
}

fs::path Lease::journal_path() const { return data_ / journal_name(adapter_.id); }

Result<std::string> Lease::manifest_name(const fs::path& folder) {
  const auto joined = folder / MANIFEST_FILE;
  const auto name = joined.filename().string();
  if (name.empty() || !nightly_fs::name(name)) return failed(MISSING_MANIFEST_NAME);
  return name;
}

// Refuses further work once append_entry has failed to take back a partial line, because a new
// entry after that remnant would be glued to it. prepare and publish ask this first, before they
// touch the disk.
Result<void> Lease::append_ready() const {
  std::lock_guard guard(unreconciled_->mutex);
  if (unreconciled_->message) {
    return nightly_profile::failed(UNRECONCILED,
                                   fmt::format("{}: {}", journal_path().string(), *unreconciled_->message));
  }
  return {};
}

// Adds one line and flushes it. On failure the file is cut back to its old length and the first
// error is returned, so callers see either a whole entry or none. If cutting back fails too, the
// message is kept and append_ready refuses from then on.
Result<void> Lease::append_entry(const File& journal, const Entry& entry) const {
  if (auto ok = append_ready(); !ok) return ok;
  auto encoded = encode_entry(entry);
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  std::string line = std::move(*encoded);
  line += '\n';
  // With the reserve, a 200-byte line is accepted only if 245 bytes are still free. Clean needs no
  // reserve because it is the entry that the room is kept for.
  const std::uint64_t reserve = std::holds_alternative<Clean>(entry) ? 0 : CLEAN_RESERVE;
  // publish appends through a separately opened file, so the offset of this descriptor may not be
  // at the end. The position found here is also the length to restore on failure.
  const auto end = ::lseek(journal.fd(), 0, SEEK_END);
  if (end < 0) return os_failed(errno);
  const auto old_end = static_cast<std::uint64_t>(end);
  if (saturating_add(saturating_add(old_end, line.size()), reserve) > MAX_METADATA_BYTES)
    return failed(JOURNAL_FULL);

  // Tests stop the process between the two halves to leave a cut-off line behind.
  const std::size_t cut = fault::hooked() ? line.size() / 2 : line.size();
  auto written = write_all(journal.fd(), std::string_view(line).substr(0, cut));
  if (written && cut < line.size()) {
    fault::point("journal append half-written");
    written = write_all(journal.fd(), std::string_view(line).substr(cut));
  }
  if (written) written = full_sync(journal.fd());
  if (written) {
    fault::point("journal appended");
    return {};
  }

  auto restore = [&]() -> Result<void> {
    while (::ftruncate(journal.fd(), static_cast<off_t>(old_end)) != 0) {
      if (errno != EINTR) return os_failed(errno);
    }
    // ftruncate does not move the offset, which may now lie past the end. A write from there would
    // leave a gap of zero bytes.
    if (::lseek(journal.fd(), static_cast<off_t>(old_end), SEEK_SET) < 0) return os_failed(errno);
    // The shortened length is flushed as well, so a crash cannot bring the partial line back.
    return full_sync(journal.fd());
  };
  if (auto restored = restore(); !restored) {
    auto message =
        fmt::format("{}; owned append prefix could not be restored: {}", written.error().text, restored.error().text);
    std::lock_guard guard(unreconciled_->mutex);
    unreconciled_->message = message;
    return nightly_profile::failed(ErrorKind::Changed, std::move(message));
  }
  return std::unexpected(written.error());
}

// The lease works through folders it opened earlier, and those stay valid even if someone renames
// or replaces them. Opening both paths afresh and comparing identities shows whether the held
// folders are still the ones found at those paths.
Result<void> Lease::check_namespace() const {
  auto compare = [](const fs::path& path, const Dir& held) -> Result<void> {
    auto fresh = Dir::open(path.string());
    if (!fresh) return std::unexpected(fresh.error());
    auto a = fresh->id();
    if (!a) return std::unexpected(a.error());
    auto b = held.id();
    if (!b) return std::unexpected(b.error());
    if (*a != *b) return failed(NAMESPACE_CHANGED);
    return {};
  };
  if (auto ok = compare(data_, storage_); !ok) return ok;
  return compare(data_ / "apps", apps_);
}

// Succeeds only when the pending name is free. Whatever is found there is reported with its path
// and left untouched, since nothing shows who owns it.
Result<void> Lease::metadata_clear() const {
  const auto name = pending_name(adapter_.id);
  const auto path = (data_ / name).string();
  auto found = storage_.info(name);
  if (!found)
    return nightly_profile::failed(
        found.error().kind,
        fmt::format("Nightly metadata at {} could not be inspected and was preserved: {}", path, found.error().text));
  if (!*found) return {};
  return nightly_profile::failed(ErrorKind::Changed,
                                 fmt::format("An unregistered Nightly metadata object was preserved at {}. Recovery "
                                             "remains pending; inspect and move it aside "
                                             "before retrying. It was not adopted or deleted.",
                                             path));
}

Result<void> Lease::discard_empty_pending() const {
  const auto name = pending_name(adapter_.id);
  struct stat st{};
  // The link itself is examined and not its target, so a symlink fails the regular-file test below
  // and stays. An entry that cannot be examined is left alone too.
  if (::fstatat(storage_.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  // Only a file that never received a byte: the publish that made it never wrote a manifest.
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size != 0) return {};
  if (::unlinkat(storage_.fd(), name.c_str(), 0) != 0) return os_failed(errno);
  tovrin_log::warn(LOG_TARGET, "removed the empty pending manifest {} that an interrupted publish left", name);
  return storage_.sync();
}

// Takes no lock itself; manifest() and publish take MANIFEST_LOCK first. publish must not go
// through manifest(), because a second flock on another open of the same file is refused as busy
// even within one process.
Result<manifest::Manifest> Lease::read_manifest() const {
  auto bytes = read(storage_, MANIFEST_FILE);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return manifest::Manifest{};
  auto parsed = manifest::parse(**bytes);
  if (!parsed)
    return nightly_profile::failed(MANIFEST_UNREADABLE, parsed.error().message());
  return std::move(*parsed);
}

Result<manifest::Manifest> Lease::manifest() const {
  auto guard = lock(storage_, MANIFEST_LOCK);
  if (!guard) return std::unexpected(guard.error());
  if (auto ok = check_namespace(); !ok) return std::unexpected(ok.error());
  return read_manifest();
}

// Creates the journal, then the preparation slot, then writes a header that ties the two together
// by identity. Failures are rolled back in reverse order, and an object is removed only under the
// identity recorded when this call made it.
Result<Preparation> Lease::prepare() const {
  if (auto ok = append_ready(); !ok) return std::unexpected(ok.error());
  if (auto ok = check_namespace(); !ok) return std::unexpected(ok.error());
  const auto slot_name = preparation_name(adapter_.id);
  const auto journal = journal_name(adapter_.id);
  auto slot_found = apps_.info(slot_name);
  if (!slot_found) return std::unexpected(slot_found.error());
  auto journal_found = storage_.info(journal);
  if (!journal_found) return std::unexpected(journal_found.error());
  // Either leftover blocks a new preparation. Reusing one would mix this run with work whose owner
  // is unknown.
  if (*slot_found || *journal_found) {
    return nightly_profile::failed(
        ErrorKind::Changed,
        fmt::format("An unowned or incomplete Nightly preparation was preserved at {}. No new preparation was created.",
                    (fs::path(apps_.path()) / slot_name).string()));
  }

  auto file = storage_.file(journal, true);
  if (!file) return std::unexpected(file.error());
  auto journal_id = Dir::file_id(*file);
  if (!journal_id) return std::unexpected(journal_id.error());
  fault::point("journal created");
  auto slot = apps_.mkdir(slot_name);
  if (!slot) {
    *file = File();
    // The identity is passed along so that a different file which took the name in the meantime is
    // not the one removed.
    if (auto removed = storage_.remove(journal, *journal_id, false); !removed) return std::unexpected(removed.error());
    return std::unexpected(slot.error());
  }
  fault::point("preparation slot created");

  auto header = [&]() -> Result<Header> {
    auto apps_id = apps_.id();
    if (!apps_id) return std::unexpected(apps_id.error());
    auto stage = slot->id();
    if (!stage) return std::unexpected(stage.error());
    return Header{1, adapter_.id, *apps_id, *stage};
  }();
  auto written = [&]() -> Result<void> {
    if (!header) return std::unexpected(header.error());
    if (auto ok = append_entry(*file, Entry{*header}); !ok) return ok;
    // Flushing the journal does not make new names durable. Syncing apps_ covers the slot's entry,
    // and syncing storage_ covers the journal's.
    if (auto ok = apps_.sync(); !ok) return ok;
    return storage_.sync();
  }();
  if (!written) {
    *file = File();
    if (header) {
      // The slot goes before the journal. If it cannot be removed, the early return keeps the
      // journal, so the header that may describe the slot is not lost.
      if (auto removed = apps_.remove(slot_name, header->stage, true); !removed) return std::unexpected(removed.error());
    } else if (auto stage = slot->id(); stage) {
      if (auto removed = apps_.remove(slot_name, *stage, true); !removed) return std::unexpected(removed.error());
    }
    if (auto removed = storage_.remove(journal, *journal_id, false); !removed) return std::unexpected(removed.error());
    return std::unexpected(written.error());
  }
  return Preparation(std::move(*slot), *journal_id, std::move(*header), *this, std::move(*file));
}

// Replaces one app's record only if it still equals expected. An empty expected means the app must
// not be listed, and an empty next removes it. Other apps' records are carried over from the
// manifest read under the lock.
Result<manifest::Manifest> Lease::publish(const std::optional<manifest::Record>& expected,
                                          const std::optional<manifest::Record>& next) const {
  if (auto ok = append_ready(); !ok) return std::unexpected(ok.error());
  auto guard = lock(storage_, MANIFEST_LOCK);
  if (!guard) return std::unexpected(guard.error());
  if (auto ok = check_namespace(); !ok) return std::unexpected(ok.error());
  auto current = read_manifest();
  if (!current) return std::unexpected(current.error());

  const auto found = current->apps.find(adapter_.id);
  // With no stored record this is true only if the caller expected none. With one, the caller must
  // have expected exactly that record.
  const bool same = found == current->apps.end() ? !expected : expected && found->second == *expected;
  if (!same) return failed(RECORD_CHANGED_DURING);
  if (next) {
    current->apps.insert_or_assign(adapter_.id, next->clone());
  } else {
    current->apps.erase(adapter_.id);
  }
  auto bytes = manifest::to_indented(*current);
  if (!bytes) return nightly_profile::failed(ErrorKind::Damaged, std::move(bytes.error().text));
  // read() refuses anything larger, so a bigger manifest could be written but never loaded again.
  if (bytes->size() > MAX_METADATA_BYTES) return failed(MANIFEST_TOO_LARGE);

  const auto pending = pending_name(adapter_.id);
  auto file = storage_.file(pending, true);
  if (!file) return std::unexpected(file.error());
  // Taken while the file is open, so that both the journal entry and the cleanup below name this
  // object and not merely its path.
  auto pending_id = Dir::file_id(*file);
  if (!pending_id) return std::unexpected(pending_id.error());
  fault::point("pending manifest created");

  auto written = [&]() -> Result<void> {
    const auto journal = journal_name(adapter_.id);
    auto present = storage_.info(journal);
    if (!present) return std::unexpected(present.error());
    // When a journal exists, the pending file is registered there before it gets its first byte. A
    // crash before that leaves an empty file, which discard_empty_pending may delete; a file with
    // content is never deleted on its name alone there.
    if (*present) {
      auto log = storage_.update(journal, false);
      if (!log) return std::unexpected(log.error());
      if (auto ok = append_entry(*log, Entry{Metadata{Node{pending, *pending_id, false}}}); !ok) return ok;
    }
    if (auto ok = write_all(file->fd(), *bytes); !ok) return ok;
    // The content must be on disk before the name changes. Otherwise a crash could leave the
    // manifest name pointing at incomplete data.
    if (auto ok = full_sync(file->fd()); !ok) return ok;
    *file = File();
    fault::point("pending manifest written");
    if (auto ok = storage_.replace(pending, MANIFEST_FILE); !ok) return ok;
    fault::point("manifest replaced");
    // Makes the changed name itself durable. An error from here arrives after the replacement, so
    // a failed publish does not prove that the old manifest is still in place.
    return storage_.sync();
  }();
  if (!written) {
    *file = File();
    (void)storage_.remove(pending, *pending_id, false);
    return std::unexpected(written.error());
  }
  return std::move(*current);
}

}  // namespace palevo_launcher_native::nightly_transaction
