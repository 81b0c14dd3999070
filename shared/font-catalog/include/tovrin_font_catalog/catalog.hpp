#pragma once
// The catalog of installed font faces: the family index, its publication as immutable
// snapshots, the folder scan with its cache, faces added from memory and face bytes.

#include "tovrin_font_catalog/env.hpp"
#include "tovrin_font_catalog/scan.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tovrin_font_catalog::catalog {

using scan::Face;
using scan::FaceInfo;
using scan::Source;

// A file's modification time; compared by seconds and nanoseconds.
struct FileTime {
  std::int64_t sec = 0;
  std::int64_t nsec = 0;
  bool operator==(const FileTime&) const = default;
};
std::optional<FileTime> modified_time(const std::filesystem::path& path);

struct Alias {
  enum class Kind : std::uint8_t { Family, Legacy, Face };
  Kind kind = Kind::Family;
  std::uint32_t face = 0;
  std::string legacy_style;  // Legacy only
  bool operator==(const Alias&) const = default;
};

// The faces a scan found, file by file in the order of the files' paths. Each file's list is the
// one the scan's cache holds: a publication shares the lists rather than copying their faces.
using Scanned = std::vector<std::shared_ptr<const std::vector<Face>>>;

class Index {
 public:
  static Index build(const std::vector<Face>& memory, const std::vector<Face>& scanned);
  static Index build_from_files(const std::vector<Face>& memory, const Scanned& scanned);
  std::optional<std::string_view> family_named(std::string_view key) const;

  std::vector<Face> faces;
  std::shared_ptr<const std::vector<FaceInfo>> infos = std::make_shared<const std::vector<FaceInfo>>();
  std::shared_ptr<const std::vector<std::string>> family_names = std::make_shared<const std::vector<std::string>>();
  std::unordered_map<std::string, std::vector<std::uint32_t>> families;
  std::unordered_map<std::string, std::vector<Alias>> aliases;
  std::unordered_map<std::string, std::uint32_t> postscript;
  std::unordered_map<std::uint32_t, std::vector<FaceInfo>> duplicates;
  std::unordered_map<std::string, std::uint64_t> digests;
};

struct Config {
  bool font_service = true;
};

enum class Change : std::uint8_t { Added = 0, Removed = 1, Changed = 2 };

struct ChangeRecord {
  std::string key;
  std::string name;
  Change change;
};

struct History {
  std::vector<std::pair<std::uint64_t, std::vector<ChangeRecord>>> entries;
  std::uint64_t total = 0;
  std::uint64_t floor = 0;
};

struct FontFileError {
  enum class Kind { Unreadable, Oversized, NotAFont, TooManyFaces, Gone };
  Kind kind;
  std::error_code error;    // Unreadable
  std::uint64_t count = 0;  // Oversized
  std::uint64_t limit = 0;  // Oversized, TooManyFaces
  std::string message() const;
};

struct AddLimits {
  std::uint64_t max_bytes = 67'108'864;
  std::uint64_t max_faces = 20'000;
  std::uint32_t faces_per_data = 512;
};

struct Cached {
  std::shared_ptr<const std::vector<Face>> faces;  // none when null
  std::uint64_t len = 0;
  std::optional<FileTime> modified;
  // A file that is neither a font by name nor a suitcase, remembered so that it is not
  // looked at again while its length and time stay the same.
  bool not_font = false;
  // The file has other names: a change made through one in another folder reaches no watch of
  // this folder, so the file is looked at on every scan.
  bool hard_linked = false;
  std::uint64_t walk = 0;  // the last walk that met it
};

struct WalkEntry {
  static constexpr std::uint32_t NO_FOLDER = UINT32_MAX;
  std::string path;
  Source source;
  bool listed;
  bool watched = false;  // a plain file of a folder that is watched
  bool quiet = false;    // ... whose watch reported nothing since the last walk: its cache entry stands
  std::uint32_t folder = NO_FOLDER;  // a plain file's folder in `Walk::folders`
};

// One look at a path (following links), enough to tell the same folder unchanged at the next look.
struct Look {
  bool exists = false;
  bool folder = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  FileTime modified;
  FileTime changed;
  bool operator==(const Look&) const = default;
  std::optional<FileTime> time() const { return exists ? std::optional(modified) : std::nullopt; }
};
Look look_at(const std::filesystem::path& path);

// A folder as a walk read it, kept for the next walk.
struct Folder {
  struct Entry {
    std::string name;
    bool folder = false;
    bool link = false;
  };
  std::filesystem::path path;
  std::string key;         // the walk's key of the folder, before folding
  bool derived = false;    // the key is its parent's joined with its name: no root and no link
  bool entered = false;    // false: only stamped, as the parent folder of a listed file
  Look look;
  bool readable = false;   // it could be listed
  bool complete = false;   // ... to its end, within the entry limit
  int watch = -1;          // its watch, or -1
  std::uint64_t counted = 0;
  std::shared_ptr<const std::vector<Entry>> entries;  // sorted as the walk takes them
  Source source = Source::System;
  // Its plain files' cache entries, as the scan left them.
  std::vector<std::pair<const std::string, Cached>*> files;
  bool hard_linked = false;  // ... of which one has other names
  // Taken whole from the last walk: its plain files are not walk files, and keep their entries.
  bool whole = false;
};

struct Walk {
  bool fold = false;
  std::vector<std::pair<std::filesystem::path, std::optional<FileTime>>> stamps;
  std::vector<WalkEntry> files;
  std::set<std::string> seen_folders;
  std::unordered_set<std::string> seen_files;
  std::uint64_t entries = 0;
  // What each stamped folder held, in the order of `stamps`.
  std::vector<Folder> folders;
  // Folders of the last walk whose watch reported nothing since, by path: one met again the
  // same is not listed again, and its plain files keep their cache entries without a look.
  std::unordered_map<std::string, Folder>* quiet = nullptr;
  // Watches a folder before it is listed, so that every later change in it is reported; -1 when
  // it cannot be watched.
  std::function<int(const std::filesystem::path&)> watch;
  // Takes quiet folders whole when their files cannot meet a link or listed file of this walk.
  bool whole_folders = false;

  static std::filesystem::path key(bool fold, const std::filesystem::path& path);
  void dir(const std::filesystem::path& folder, Source source, unsigned depth);
  void file(const std::filesystem::path& path, Source source, bool listed);
  // Stamps a folder that is not walked: the parent of a listed file.
  void stamp(const std::filesystem::path& folder);
  // Whether a link or listed file of this walk may be a plain file of a folder taken whole, met in
  // an order that only walking that folder's files tells: the walk is then done again, without.
  bool whole_folder_met() const;

 private:
  // Whether a folder taken whole, and walked to its end, holds `key` as a plain file.
  bool held_whole(const std::string& key) const;
  std::unordered_map<std::string, std::size_t> whole_by_key_;  // folders taken whole, done
  std::vector<std::string> open_keys_;  // keys of links and listed files met before their folder
  void enter(const std::filesystem::path& folder, std::optional<std::string> key, Source source, unsigned depth);
  bool record(std::string key, std::string path, Source source, bool listed, bool watched = false,
              bool quiet = false);
};

std::vector<FaceInfo> read_faces(const std::filesystem::path& path, Source source);

using Bytes = std::shared_ptr<const std::string>;

class Catalog : public std::enable_shared_from_this<Catalog> {
 public:
  // The first scan publishes by the steady clock and gives each file its share of the scanning
  // thread's processor time (scan::TimeShare, which reads both clocks). A test's `clock` tells both,
  // or `steady` the one and `processor` the other.
  explicit Catalog(env::FontEnv env);
  Catalog(env::FontEnv env, scan::Clock clock);
  Catalog(env::FontEnv env, scan::Clock steady, scan::Clock processor);
  ~Catalog();
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  static std::shared_ptr<Catalog> global();
  static std::shared_ptr<Catalog> with_font_service(std::shared_ptr<Catalog> catalog, bool on);

  const env::FontEnv& font_env() const { return env_; }

  // Scanning and publication. The font service's fonts come from its last answer: each scan asks it
  // again (anew with `refresh`), and its answer comes in by a scan of its own, on its thread.
  void scan_now(bool refresh);
  void publish(Index index);
  std::shared_ptr<const Scanned> scanned() const;

  std::expected<std::vector<FaceInfo>, FontFileError> add_bytes(std::string bytes, Source source,
                                                                const AddLimits& limits = {});
  std::expected<std::pair<Bytes, std::uint32_t>, FontFileError> load(const FaceInfo& face);

  // Snapshots and rescans.
  bool ensure();  // true when this call ran the first scan
  std::shared_ptr<const Index> snapshot();
  // The index last published, without a scan or a wait for one: while the first scan runs, what it
  // has found so far.
  std::shared_ptr<const Index> published() const;
  std::vector<FaceInfo> scanned_faces();
  std::size_t rescan();
  bool installed_fonts_changed();
  bool rescan_if_changed();
  static void scan_in_background(const std::shared_ptr<Catalog>& catalog);
  static std::shared_ptr<std::atomic<bool>> watch(const std::shared_ptr<Catalog>& catalog,
                                                  std::chrono::milliseconds interval, std::function<void()> callback);

  std::uint64_t revision() const { return revision_.load(std::memory_order_acquire); }
  bool first_scan_done() const { return first_scan_.load(std::memory_order_acquire); }
  History history() const;

 private:
  struct Added {
    std::vector<Face> faces;
    std::unordered_map<std::uint64_t, Bytes> blobs;
    std::uint64_t next_id = 0;
  };
  struct Slot {
    std::mutex lock;
    std::weak_ptr<const std::string> bytes;
  };
  struct FolderEvents;
  // What the last walk found, under the scan lock.
  struct LastWalk {
    bool whole = false;  // every folder it listed is watched
    std::vector<std::pair<std::filesystem::path, Source>> roots;
    std::vector<std::filesystem::path> listed;
    std::vector<Folder> folders;
    std::vector<std::string> loose;  // its files that no folder's watch covers
  };
  void scan(bool refresh, bool ask_service);
  // With the scan lock held: whether a walk now would find what the last one found, told by the
  // folders' watches and one look at each folder and at each loose file; `stamps` gets the looks.
  bool same_as_last_walk(const std::vector<std::pair<std::filesystem::path, Source>>& roots,
                         const std::vector<std::filesystem::path>& listed,
                         std::vector<std::pair<std::filesystem::path, std::optional<FileTime>>>& stamps);

  const env::FontEnv env_;
  const scan::Clock clock_;        // steady
  const scan::Clock share_clock_;  // the scanning thread's processor time
  mutable std::shared_mutex config_lock_;
  Config config_;
  mutable std::shared_mutex current_lock_;
  std::shared_ptr<const Index> current_;
  std::mutex first_scan_lock_;
  std::atomic<bool> first_scan_{false};
  std::mutex scan_lock_;
  std::unordered_map<std::string, Cached> cache_;
  std::uint64_t walks_ = 0;
  std::unique_ptr<FolderEvents> events_;  // the folders' watches, under the scan lock
  struct Order;
  std::unique_ptr<Order> order_;          // the cache's files in the order of their paths, under the scan lock
  bool listening_ = false;                // to the font service's answers, under the scan lock
  LastWalk last_walk_;
  mutable std::mutex scanned_lock_;
  std::shared_ptr<const Scanned> scanned_;
  std::mutex stamp_lock_;
  std::vector<std::pair<std::filesystem::path, std::optional<FileTime>>> folders_;
  std::atomic<std::uint64_t> revision_{0};
  std::mutex added_lock_;
  Added added_;
  std::mutex file_bytes_lock_;
  std::map<std::filesystem::path, std::shared_ptr<Slot>> file_bytes_;
  std::atomic<bool> background_started_{false};
  mutable std::mutex history_lock_;
  History history_;
};

}  // namespace tovrin_font_catalog::catalog
