#include "tovrin_font_catalog/catalog.hpp"

#include "path_order.hpp"
#include "suitcase.hpp"
#include "system.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

namespace tovrin_font_catalog::scan {

std::chrono::steady_clock::time_point thread_time() {
  timespec used{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(used.tv_sec) +
                                               std::chrono::nanoseconds(used.tv_nsec));
}

}  // namespace tovrin_font_catalog::scan

namespace tovrin_font_catalog::catalog {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t MAX_WALK_ENTRIES = 200'000;
constexpr unsigned MAX_WALK_DEPTH = 12;
constexpr std::uint64_t MAX_LOAD = 536'870'912;
constexpr std::size_t MAX_HISTORY_ENTRIES = 64;
// A first scan that takes longer lists what it has found so far this often, so that a slow file
// holds back only its own faces.
constexpr std::chrono::milliseconds PUBLISH_EVERY{250};
constexpr std::uint64_t MAX_HISTORY_RECORDS = 4096;

FileTime time_of(const struct stat& st) { return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec}; }

std::string key_text(bool fold, std::string_view p) { return fold ? env::fold_case(p) : std::string(p); }

// File systems that report every change made to a folder's entries to the folder's watch. Others
// (network and user-space ones) may change behind it, so their folders are looked at in full.
bool reports_changes(const fs::path& folder) {
  struct statfs sf {};
  if (::statfs(folder.c_str(), &sf) != 0) return false;
  switch (static_cast<unsigned long>(sf.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case SQUASHFS_MAGIC:
    case 0x2FC12FC1:  // ZFS
      return true;
    default:
      return false;
  }
}

// Linux keeps thread names to 15 bytes.
void name_thread(std::string_view name) {
  std::string kept(name.substr(0, 15));
  pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace

namespace catalog_detail {

std::shared_ptr<const std::vector<Face>> shared(std::vector<Face> faces) {
  if (faces.empty()) return nullptr;
  return std::make_shared<const std::vector<Face>>(std::move(faces));
}

// A file met from another root than before lists its faces as from there. Lists published before
// share the cache's list, so it is copied when it changes.
void set_source(Cached& cached, Source source) {
  if (!cached.faces ||
      std::all_of(cached.faces->begin(), cached.faces->end(), [&](const Face& f) { return f.info.source == source; }))
    return;
  auto faces = std::make_shared<std::vector<Face>>(*cached.faces);
  for (auto& f : *faces) f.info.source = source;
  cached.faces = std::move(faces);
}

}  // namespace catalog_detail

std::optional<FileTime> modified_time(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return time_of(st);
}

Look look_at(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, S_ISDIR(st.st_mode), std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), time_of(st),
          {st.st_ctim.tv_sec, st.st_ctim.tv_nsec}};
}

std::string FontFileError::message() const {
  switch (kind) {
    case Kind::Unreadable:
      return "the font file can't be read: " + error.message();
    case Kind::Oversized:
      return "the font file is " + std::to_string(count) + " bytes, more than the " + std::to_string(limit) + " allowed";
    case Kind::NotAFont:
      return "not a font file, or a damaged one";
    case Kind::TooManyFaces:
      return "more than " + std::to_string(limit) + " added font faces";
    case Kind::Gone:
      return "the font is no longer available";
  }
  return {};
}

// ---- walk

fs::path Walk::key(bool fold, const fs::path& path) {
  std::error_code ec;
  fs::path canon = fs::canonical(path, ec);
  const fs::path& p = ec ? path : canon;
  return fold ? fs::path(env::fold_case(p.native())) : p;
}

bool Walk::record(std::string key, std::string path, Source source, bool listed, bool watched, bool quiet_file) {
  if (!seen_files.insert(std::move(key)).second) return false;
  files.push_back({std::move(path), source, listed, watched, quiet_file});
  return true;
}

void Walk::file(const fs::path& path, Source source, bool listed) {
  std::string k = key(fold, path).native();
  if (whole_folders) {
    // A folder taken whole before holds it: its plain file was met first and stays.
    if (held_whole(k)) return;
    open_keys_.push_back(k);
  }
  record(std::move(k), path.native(), source, listed);
}

bool Walk::held_whole(const std::string& k) const {
  const auto slash = k.rfind('/');
  if (slash == std::string::npos) return false;
  const auto it = whole_by_key_.find(slash == 0 ? std::string("/") : k.substr(0, slash));
  if (it == whole_by_key_.end()) return false;
  const std::string_view name = std::string_view(k).substr(slash + 1);
  const auto& entries = *folders[it->second].entries;
  const auto e = std::lower_bound(entries.begin(), entries.end(), name,
                                  [](const Folder::Entry& a, std::string_view n) { return a.name < n; });
  return e != entries.end() && e->name == name && !e->folder && !e->link;
}

bool Walk::whole_folder_met() const {
  return std::any_of(open_keys_.begin(), open_keys_.end(), [&](const std::string& k) { return held_whole(k); });
}

void Walk::stamp(const fs::path& folder) {
  Folder f;
  f.path = folder;
  f.look = look_at(folder);
  stamps.emplace_back(folder, f.look.time());
  folders.push_back(std::move(f));
}

void Walk::dir(const fs::path& folder, Source source, unsigned depth) { enter(folder, std::nullopt, source, depth); }

void Walk::enter(const fs::path& folder, std::optional<std::string> known_key, Source source, unsigned depth) {
  Folder f;
  f.derived = known_key.has_value();
  f.key = known_key ? std::move(*known_key) : key(false, folder).native();
  if (!seen_folders.insert(key_text(fold, f.key)).second) return;
  f.path = folder;
  f.entered = true;
  f.look = look_at(folder);
  stamps.emplace_back(folder, f.look.time());
  // Kept in the order entered; filled once its subfolders are walked.
  const std::size_t at = folders.size();
  folders.emplace_back();

  bool same = false;
  if (quiet) {
    if (auto it = quiet->find(folder.native()); it != quiet->end()) {
      Folder& old = it->second;
      same = old.complete && old.key == f.key && old.look == f.look && entries + old.counted <= MAX_WALK_ENTRIES;
      if (same) {
        f.readable = f.complete = true;
        f.watch = old.watch;
        f.counted = old.counted;
        f.entries = old.entries;
        entries += f.counted;
        // Whole when every plain file has its cache entry, none has a name in another folder, and
        // the files keep their kind of source.
        const auto plain = std::count_if(f.entries->begin(), f.entries->end(),
                                         [](const Folder::Entry& e) { return !e.folder && !e.link; });
        f.whole = whole_folders && !fold && std::size_t(plain) == old.files.size() && !old.hard_linked &&
                  old.source == source;
        if (f.whole) f.files = old.files;
      }
    }
  }
  if (!same) {
    if (watch && f.look.folder) f.watch = watch(folder);
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    f.readable = !ec;
    f.complete = f.readable;
    std::vector<Folder::Entry> listing;
    for (; f.readable && it != end; it.increment(ec)) {
      if (ec || ++entries > MAX_WALK_ENTRIES) {
        f.complete = false;
        break;
      }
      ++f.counted;
      // The listing's own entry types, so that only links cost a look of their own.
      std::error_code tec;
      const bool link = it->is_symlink(tec);
      bool is_folder = false;
      if (!tec) {
        if (link) {
          struct stat st {};
          is_folder = ::stat(it->path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        } else {
          is_folder = it->is_directory(tec) && !tec;
        }
      }
      listing.push_back({it->path().filename().native(), is_folder, link && !tec});
    }
    // Entries of one folder differ only in their last component.
    std::sort(listing.begin(), listing.end(), [](const Folder::Entry& a, const Folder::Entry& b) {
      return std::tie(a.name, a.folder) < std::tie(b.name, b.folder);
    });
    f.entries = std::make_shared<const std::vector<Folder::Entry>>(std::move(listing));
  }
  f.source = source;

  // A plain entry's canonical path is its folder's joined with its name.
  const std::string prefix = f.key.ends_with('/') ? f.key : f.key + "/";
  const std::string& here = folder.native();
  const std::string here_prefix = here.ends_with('/') ? here : here + "/";
  const auto entries_held = f.entries;  // f moves into `folders` below
  for (const auto& e : *entries_held) {
    if (!e.folder) {
      if (f.whole && !e.link) continue;
      std::string inside = here_prefix + e.name;
      if (e.link) {
        file(inside, source, false);
      } else {
        if (record(key_text(fold, prefix + e.name), std::move(inside), source, false, f.watch >= 0, same))
          files.back().folder = std::uint32_t(at);
      }
    } else if (depth < MAX_WALK_DEPTH) {
      enter(folder / e.name, e.link ? std::nullopt : std::optional(prefix + e.name), source, depth + 1);
    }
  }
  if (f.whole) whole_by_key_.emplace(f.key, at);
  folders[at] = std::move(f);
}

std::vector<FaceInfo> read_faces(const fs::path& path, Source source) {
  std::vector<FaceInfo> out;
  for (auto& f : scan::file_faces(path, source)) out.push_back(std::move(f.info));
  return out;
}

// ---- catalog record

std::shared_ptr<Catalog> Catalog::global() {
  static const std::shared_ptr<Catalog> instance = std::make_shared<Catalog>(env::FontEnv::from_process());
  return instance;
}

std::shared_ptr<Catalog> Catalog::with_font_service(std::shared_ptr<Catalog> catalog, bool on) {
  std::unique_lock lock(catalog->config_lock_);
  catalog->config_.font_service = on;
  lock.unlock();
  return catalog;
}

std::shared_ptr<const Scanned> Catalog::scanned() const {
  std::lock_guard lock(scanned_lock_);
  return scanned_;
}

History Catalog::history() const {
  std::lock_guard lock(history_lock_);
  return history_;
}

void Catalog::publish(Index index) {
  std::lock_guard hist(history_lock_);
  auto next = std::make_shared<const Index>(std::move(index));
  std::shared_ptr<const Index> previous;
  {
    std::unique_lock lock(current_lock_);
    previous = std::exchange(current_, next);
  }
  const std::uint64_t rev = revision_.fetch_add(1, std::memory_order_acq_rel) + 1;

  auto named = [](const Index& idx, const std::string& key) {
    auto n = idx.family_named(key);
    return n ? std::string(*n) : key;
  };
  std::vector<ChangeRecord> changes;
  for (const auto& [key, digest] : next->digests) {
    auto old = previous->digests.find(key);
    if (old == previous->digests.end())
      changes.push_back({key, named(*next, key), Change::Added});
    else if (old->second != digest)
      changes.push_back({key, named(*next, key), Change::Changed});
  }
  for (const auto& [key, digest] : previous->digests)
    if (!next->digests.contains(key)) changes.push_back({key, named(*previous, key), Change::Removed});

  if (changes.empty()) return;
  if (changes.size() > MAX_HISTORY_RECORDS) {
    history_.entries.clear();
    history_.total = 0;
    history_.floor = rev;
    return;
  }
  history_.total += changes.size();
  history_.entries.emplace_back(rev, std::move(changes));
  while (history_.entries.size() > MAX_HISTORY_ENTRIES || history_.total > MAX_HISTORY_RECORDS) {
    history_.total -= history_.entries.front().second.size();
    history_.floor = history_.entries.front().first;
    history_.entries.erase(history_.entries.begin());
  }
}

// ---- scan

// One watch per folder the walk lists, each set before the listing: a folder whose watch reports
// nothing until the next scan still holds the same entries, with the same lengths, times and bytes.
struct Catalog::FolderEvents {
  static constexpr std::uint32_t EVENTS = IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                          IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

  FolderEvents() : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~FolderEvents() {
    if (fd >= 0) ::close(fd);
  }
  FolderEvents(const FolderEvents&) = delete;
  FolderEvents& operator=(const FolderEvents&) = delete;

  bool usable() const { return fd >= 0; }

  int add(const fs::path& folder) {
    if (fd < 0 || !reports_changes(folder)) return -1;
    const int wd = ::inotify_add_watch(fd, folder.c_str(), EVENTS);
    if (wd >= 0) active.insert(wd);
    return wd;
  }

  // Takes what the watches reported since the last call.
  void drain() {
    noisy.clear();
    overflowed = false;
    if (fd < 0) return;
    alignas(inotify_event) char buf[16384];
    while (true) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->mask & IN_Q_OVERFLOW)
          overflowed = true;
        else
          noisy.insert(e->wd);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

  bool quiet(int wd) const { return wd >= 0 && !overflowed && !noisy.contains(wd); }

  // Ends the watches that no folder of the last walk holds.
  void keep(const std::vector<Folder>& folders) {
    std::unordered_set<int> held;
    for (const auto& f : folders)
      if (f.watch >= 0) held.insert(f.watch);
    for (const int wd : active)
      if (!held.contains(wd)) ::inotify_rm_watch(fd, wd);
    active = std::move(held);
  }

  const int fd;
  std::unordered_set<int> active;
  std::unordered_set<int> noisy;
  bool overflowed = false;
};

// The cache's files in the order of their paths, kept as files come and go: a first scan lists what
// it has found at each publication, and sorting twenty thousand paths each time cost more than
// taking their lists.
struct Catalog::Order {
  using File = std::pair<PathOrder, const Cached*>;
  std::vector<File> sorted;
  std::vector<File> added;  // not among them yet

  static bool before(const File& a, const File& b) { return a.first < b.first; }
  void add(const std::pair<const std::string, Cached>& file) {
    added.emplace_back(PathOrder(file.first), &file.second);
  }
  // Before their cache entries are erased.
  template <class Gone>
  void forget(const Gone& gone) {
    for (auto* files : {&sorted, &added}) std::erase_if(*files, [&](const File& f) { return gone(*f.second); });
  }
  const std::vector<File>& files() {
    if (!added.empty()) {
      std::sort(added.begin(), added.end(), before);
      const auto middle = std::ptrdiff_t(sorted.size());
      sorted.insert(sorted.end(), added.begin(), added.end());
      std::inplace_merge(sorted.begin(), sorted.begin() + middle, sorted.end(), before);
      added.clear();
    }
    return sorted;
  }
};

// Defined where FolderEvents and Order are complete: a constructor names the destructor of every
// member it builds, the watches' pointer among them.
Catalog::Catalog(env::FontEnv env) : Catalog(std::move(env), &std::chrono::steady_clock::now, &scan::thread_time) {}

Catalog::Catalog(env::FontEnv env, scan::Clock clock) : Catalog(std::move(env), clock, clock) {}

Catalog::Catalog(env::FontEnv env, scan::Clock steady, scan::Clock processor)
    : env_(std::move(env)),
      clock_(std::move(steady)),
      share_clock_(std::move(processor)),
      current_(std::make_shared<const Index>()),
      order_(std::make_unique<Order>()),
      scanned_(std::make_shared<const Scanned>()) {}

Catalog::~Catalog() = default;

bool Catalog::same_as_last_walk(const std::vector<std::pair<fs::path, Source>>& roots,
                                const std::vector<fs::path>& listed,
                                std::vector<std::pair<fs::path, std::optional<FileTime>>>& stamps) {
  const LastWalk& last = last_walk_;
  if (!last.whole || roots != last.roots || listed != last.listed) return false;
  stamps.reserve(last.folders.size());
  for (const auto& f : last.folders) {
    const Look now = look_at(f.path);
    stamps.emplace_back(f.path, now.time());
    if (!f.entered) continue;
    if (now != f.look || (f.readable && !events_->quiet(f.watch))) return false;
    // A root's or a linked folder's canonical path changes with any link above it.
    if (!f.derived && Walk::key(false, f.path).native() != f.key) return false;
  }
  for (const auto& path : last.loose) {
    struct stat st {};
    const bool there = ::stat(path.c_str(), &st) == 0;
    const auto it = cache_.find(path);
    if (there != (it != cache_.end())) return false;
    if (there && (S_ISDIR(st.st_mode) || it->second.len != std::uint64_t(st.st_size) ||
                  it->second.modified != time_of(st) || it->second.hard_linked != (st.st_nlink > 1)))
      return false;
  }
  return true;
}

void Catalog::scan_now(bool refresh) { scan(refresh, true); }

void Catalog::scan(bool refresh, bool ask_service) {
  std::unique_lock scan_lock(scan_lock_);
  bool font_service;
  {
    std::shared_lock lock(config_lock_);
    font_service = config_.font_service;
  }
  std::vector<std::pair<fs::path, Source>> roots;
  for (auto& d : env::font_dirs(env_)) roots.emplace_back(std::move(d), Source::System);
  if (auto store = env::font_store_dir(env_)) roots.emplace_back(std::move(*store), Source::Store);

  // The walk publishes with what the font service last answered; its next answer comes in by a
  // scan of its own.
  std::vector<fs::path> listed;
  if (font_service) {
    if (!listening_) {
      listening_ = true;
      system::listen_to_service([weak = weak_from_this()] {
        const auto catalog = weak.lock();
        if (!catalog) return false;
        try {
          catalog->scan(false, false);
        } catch (const std::bad_alloc&) {
          // What was published stands until the next scan.
        }
        return true;
      });
    }
    if (auto files = system::service_files()) listed = *files;
    if (ask_service) system::ask_service(refresh);
  }

  if (!events_) events_ = std::make_unique<FolderEvents>();
  events_->drain();
  {
    std::vector<std::pair<fs::path, std::optional<FileTime>>> stamps;
    if (same_as_last_walk(roots, listed, stamps)) {
      scan_lock.unlock();
      std::lock_guard lock(stamp_lock_);
      folders_ = std::move(stamps);
      return;
    }
  }

  // Folders whose watch stayed quiet are not listed again, and their files not looked at.
  std::unordered_map<std::string, Folder> quiet;
  for (auto& f : last_walk_.folders)
    if (f.entered && events_->quiet(f.watch)) quiet.emplace(f.path.native(), std::move(f));
  auto walk_all = [&](bool whole_folders) {
    Walk walk;
    walk.fold = env_.platform == env::Platform::Windows;
    walk.quiet = &quiet;
    walk.watch = [this](const fs::path& folder) { return events_->add(folder); };
    walk.whole_folders = whole_folders;
    for (const auto& [root, source] : roots) walk.dir(root, source, 0);
    std::set<fs::path> parents;
    for (const auto& path : listed) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        walk.dir(path, Source::System, 0);
        continue;
      }
      if (path.has_parent_path() && parents.insert(path.parent_path()).second) walk.stamp(path.parent_path());
      walk.file(path, Source::System, true);
    }
    return walk;
  };
  Walk walk = walk_all(true);
  if (walk.whole_folder_met()) walk = walk_all(false);

  // The cache is brought up to date in place: what this walk meets is marked, the rest dropped after.
  const std::uint64_t walk_number = ++walks_;
  // Entries this walk meets; the cache holds no others when their count is its size.
  std::size_t met = 0;
  for (const auto& folder : walk.folders)
    if (folder.whole) met += folder.files.size();
  auto meet = [&](std::pair<const std::string, Cached>& file, const WalkEntry& entry) {
    if (file.second.walk != walk_number) ++met;
    file.second.walk = walk_number;
    if (entry.folder == WalkEntry::NO_FOLDER) return;
    Folder& folder = walk.folders[entry.folder];
    folder.files.push_back(&file);
    folder.hard_linked = folder.hard_linked || file.second.hard_linked;
  };
  bool changed = false;
  std::vector<std::string> loose;
  // The faces the cache holds, in the order of their paths.
  const auto cached_faces = [&] {
    const auto& ordered = order_->files();
    auto files = std::make_shared<Scanned>();
    files->reserve(ordered.size());
    for (const auto& [path, cached] : ordered)
      if (cached->faces) files->push_back(cached->faces);
    return std::shared_ptr<const Scanned>(std::move(files));
  };
  const bool first = revision_.load(std::memory_order_acquire) == 0;
  auto published_at = clock_();
  bool unpublished = false;  // files were read since the last of these publications
  // What the walk found so far, before the files still to be read.
  const auto publish_so_far = [&] {
    auto faces = cached_faces();
    {
      std::lock_guard lock(scanned_lock_);
      scanned_ = faces;
    }
    std::lock_guard lock(added_lock_);
    publish(Index::build_from_files(added_.faces, *faces));
    published_at = clock_();
    unpublished = false;
  };
  const auto due = [&] { return first && unpublished && clock_() - published_at >= PUBLISH_EVERY; };
  // Files of the first scan whose share of time ran out, read again once the others are listed.
  // Their cache entries stay as they were until then.
  struct Deferred {
    std::pair<const std::string, Cached>* file;
    Source source;
    std::uint64_t len;
    FileTime time;
  };
  std::vector<Deferred> deferred;
  for (const auto& entry : walk.files) {
    if (due()) publish_so_far();
    auto it = cache_.find(entry.path);
    if (entry.quiet && it != cache_.end() && !it->second.hard_linked) {
      // Its folder's watch reported nothing since the file was last looked at.
      catalog_detail::set_source(it->second, entry.source);
      meet(*it, entry);
      continue;
    }
    struct stat st {};
    if (::stat(entry.path.c_str(), &st) != 0) {
      if (!entry.watched) loose.push_back(entry.path);
      continue;
    }
    const std::uint64_t len = std::uint64_t(st.st_size);
    const auto time = time_of(st);
    const bool known = it != cache_.end();
    if (!known) {
      it = cache_.try_emplace(entry.path).first;
      order_->add(*it);
    }
    Cached& cached = it->second;
    cached.hard_linked = st.st_nlink > 1;
    if (!entry.watched || cached.hard_linked) loose.push_back(entry.path);
    if (!known || cached.len != len || cached.modified != time) {
      // A FIFO or device named like a font would hold its reader. What is not a font is remembered,
      // so that it counts as changed neither now nor on the next scan.
      const bool font = S_ISREG(st.st_mode) && (entry.listed || scan::is_font_file(entry.path) ||
                                                (st.st_size == 0 && suitcase::fork_len(entry.path) != 0));
      std::vector<Face> faces;
      if (font && first) {
        scan::TimeShare share(clock_, share_clock_, scan::FileWork::TIME);
        auto read = scan::file_faces(entry.path, entry.source, share);
        if (read.deferred) {
          deferred.push_back({&*it, entry.source, len, time});
          meet(*it, entry);
          continue;
        }
        faces = std::move(read.faces);
      } else if (font) {
        faces = scan::file_faces(entry.path, entry.source);
      }
      changed = changed || font;
      unpublished = unpublished || font;
      cached.len = len;
      cached.modified = time;
      cached.not_font = !font;
      cached.faces = catalog_detail::shared(std::move(faces));
    }
    catalog_detail::set_source(cached, entry.source);
    meet(*it, entry);
  }
  if (!deferred.empty()) {
    // The files read within their share are listed before the others are read in full.
    if (unpublished) publish_so_far();
    for (const auto& file : deferred) {
      if (due()) publish_so_far();
      Cached& cached = file.file->second;
      cached.faces = catalog_detail::shared(scan::file_faces(file.file->first, file.source));
      cached.len = file.len;
      cached.modified = file.time;
      cached.not_font = false;
      changed = unpublished = true;
    }
  }

  // What the walk did not meet is gone, or cannot be looked at now.
  bool vanished = false;
  if (met != cache_.size()) {
    for (const auto& folder : walk.folders)
      if (folder.whole)
        for (auto* file : folder.files) file->second.walk = walk_number;
    order_->forget([&](const Cached& c) { return c.walk != walk_number; });
    std::erase_if(cache_, [&](const auto& e) {
      if (e.second.walk == walk_number) return false;
      vanished = vanished || !e.second.not_font;
      return true;
    });
  }
  const bool publishing = changed || vanished || first;
  if (publishing) {
    auto faces = cached_faces();
    std::lock_guard lock(scanned_lock_);
    scanned_ = std::move(faces);
  }
  events_->keep(walk.folders);
  last_walk_.whole = events_->usable() && std::all_of(walk.folders.begin(), walk.folders.end(), [](const Folder& f) {
    return !f.entered || !f.readable || f.watch >= 0;
  });
  last_walk_.roots = std::move(roots);
  last_walk_.listed = std::move(listed);
  last_walk_.folders = std::move(walk.folders);
  last_walk_.loose = std::move(loose);
  scan_lock.unlock();

  {
    std::lock_guard lock(stamp_lock_);
    folders_ = std::move(walk.stamps);
  }

  if (publishing) {
    std::lock_guard lock(added_lock_);
    publish(Index::build_from_files(added_.faces, *scanned()));
  }
}

std::expected<std::vector<FaceInfo>, FontFileError> Catalog::add_bytes(std::string bytes, Source source,
                                                                       const AddLimits& limits) {
  if (bytes.size() > limits.max_bytes)
    return std::unexpected(FontFileError{FontFileError::Kind::Oversized, {}, bytes.size(), limits.max_bytes});
  auto faces = scan::data_faces(bytes, limits.faces_per_data, std::nullopt, source);
  if (faces.empty()) return std::unexpected(FontFileError{FontFileError::Kind::NotAFont});
  std::lock_guard lock(added_lock_);
  if (added_.faces.size() + faces.size() > limits.max_faces)
    return std::unexpected(FontFileError{FontFileError::Kind::TooManyFaces, {}, 0, limits.max_faces});
  const std::uint64_t id = added_.next_id++;
  added_.blobs.emplace(id, std::make_shared<const std::string>(std::move(bytes)));
  std::vector<FaceInfo> result;
  result.reserve(faces.size());
  for (auto& f : faces) {
    f.info.memory_id = id;
    result.push_back(f.info);
    added_.faces.push_back(std::move(f));
  }
  publish(Index::build_from_files(added_.faces, *scanned()));
  return result;
}

// ---- face bytes

std::expected<std::pair<Bytes, std::uint32_t>, FontFileError> Catalog::load(const FaceInfo& face) {
  using Kind = FontFileError::Kind;
  if (face.memory_id) {
    std::lock_guard lock(added_lock_);
    auto it = added_.blobs.find(*face.memory_id);
    if (it == added_.blobs.end()) return std::unexpected(FontFileError{Kind::Gone});
    return std::pair{it->second, face.index};
  }
  if (!face.path) return std::unexpected(FontFileError{Kind::Gone});
  const fs::path& path = *face.path;
  {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && suitcase::fork_len(path) != 0) {
      auto fonts = suitcase::read_fonts(path);
      if (face.index >= fonts.size()) return std::unexpected(FontFileError{Kind::NotAFont});
      return std::pair{std::make_shared<const std::string>(std::move(fonts[face.index])), std::uint32_t(0)};
    }
  }
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(file_bytes_lock_);
    for (auto it = file_bytes_.begin(); it != file_bytes_.end();) {
      bool drop = false;
      if (it->second.use_count() == 1) {
        std::unique_lock slot_lock(it->second->lock, std::try_to_lock);
        drop = slot_lock.owns_lock() && it->second->bytes.expired();
      }
      it = drop ? file_bytes_.erase(it) : std::next(it);
    }
    auto& entry = file_bytes_[path];
    if (!entry) entry = std::make_shared<Slot>();
    slot = entry;
  }
  std::lock_guard slot_lock(slot->lock);
  if (auto live = slot->bytes.lock()) return std::pair{Bytes(live), face.index};
  // Opened before it is looked at: a FIFO put in the font's place since the scan is never waited on.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(FontFileError{Kind::Unreadable, std::error_code(errno, std::generic_category())});
  struct stat st {};
  if (const bool stated = ::fstat(fd, &st) == 0; !stated || !S_ISREG(st.st_mode)) {
    const int err = stated ? EINVAL : errno;
    ::close(fd);
    return std::unexpected(FontFileError{Kind::Unreadable, std::error_code(err, std::generic_category())});
  }
  if (std::uint64_t(st.st_size) > MAX_LOAD) {
    ::close(fd);
    return std::unexpected(FontFileError{Kind::Oversized, {}, std::uint64_t(st.st_size), MAX_LOAD});
  }
  std::string bytes;
  bytes.resize(std::size_t(st.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (bytes.size() > MAX_LOAD) break;
      bytes.resize(std::min<std::uint64_t>(bytes.size() * 2, MAX_LOAD + 1));
    }
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return std::unexpected(FontFileError{Kind::Unreadable, std::error_code(err, std::generic_category())});
    }
    if (n == 0) break;
    done += std::size_t(n);
  }
  ::close(fd);
  bytes.resize(done);
  if (done > MAX_LOAD) return std::unexpected(FontFileError{Kind::Oversized, {}, done, MAX_LOAD});
  auto block = std::make_shared<const std::string>(std::move(bytes));
  slot->bytes = block;
  return std::pair{Bytes(block), face.index};
}

// ---- snapshots, rescans and background scans

bool Catalog::ensure() {
  if (first_scan_.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(first_scan_lock_);
  if (first_scan_.load(std::memory_order_acquire)) return false;
  scan_now(false);
  first_scan_.store(true, std::memory_order_release);
  return true;
}

std::shared_ptr<const Index> Catalog::snapshot() {
  try {
    ensure();
  } catch (const std::bad_alloc&) {
    // The first scan is tried again by the next caller; until then the snapshot is what was published.
  }
  std::shared_lock lock(current_lock_);
  return current_;
}

std::shared_ptr<const Index> Catalog::published() const {
  std::shared_lock lock(current_lock_);
  return current_;
}

std::vector<FaceInfo> Catalog::scanned_faces() {
  ensure();
  auto files = scanned();
  std::vector<FaceInfo> out;
  for (const auto& file : *files)
    for (const auto& f : *file) out.push_back(f.info);
  return out;
}

std::size_t Catalog::rescan() {
  if (!ensure()) scan_now(true);
  std::shared_lock lock(current_lock_);
  return current_->faces.size();
}

bool Catalog::installed_fonts_changed() {
  if (!first_scan_.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(stamp_lock_);
  for (const auto& [folder, stamped] : folders_)
    if (modified_time(folder) != stamped) return true;
  return false;
}

bool Catalog::rescan_if_changed() {
  if (!installed_fonts_changed()) return false;
  rescan();
  return true;
}

void Catalog::scan_in_background(const std::shared_ptr<Catalog>& catalog) {
  if (catalog->first_scan_done()) return;
  if (catalog->background_started_.exchange(true)) return;
  try {
    std::thread([catalog] {
      name_thread("font-catalog-scan");
      try {
        catalog->ensure();
      } catch (...) {
      }
      if (!catalog->first_scan_done()) catalog->background_started_.store(false);
    }).detach();
  } catch (...) {
    catalog->background_started_.store(false);
  }
}

std::shared_ptr<std::atomic<bool>> Catalog::watch(const std::shared_ptr<Catalog>& catalog,
                                                  std::chrono::milliseconds interval, std::function<void()> callback) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<Catalog> weak = catalog;
  std::thread([weak, stop, interval, callback = std::move(callback), seen = catalog->revision()]() mutable {
    name_thread("font-catalog-watch");
    for (;;) {
      std::this_thread::sleep_for(interval);
      if (stop->load()) return;
      auto strong = weak.lock();
      if (!strong) return;
      bool rescanned = false;
      if (strong->installed_fonts_changed()) {
        try {
          strong->rescan();
        } catch (const std::bad_alloc&) {
          // Nothing new is published, and the watch goes on.
          continue;
        }
        rescanned = true;
      }
      // A scan of another thread's, such as the one the font service's answer brings, counts too.
      const std::uint64_t now = strong->revision();
      if ((rescanned || now != seen) && callback) callback();
      seen = now;
    }
  }).detach();
  return stop;
}

}  // namespace tovrin_font_catalog::catalog
