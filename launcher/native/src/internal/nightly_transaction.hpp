#pragma once
// One line of a developer-build transaction's journal: the record, its compact JSON text, and
// the strict reader that recovery uses after a crash.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "palevo_launcher_native/manifest.hpp"
#include "internal/nightly_fs.hpp"
#include "palevo_launcher_native/nightly_profile.hpp"
#include "palevo_launcher_native/paths.hpp"

namespace palevo_launcher_native::nightly_transaction {

using nightly_fs::Identity;

struct Header {
  std::uint32_t version = 1;
  std::string app;
  Identity apps;
  Identity stage;

  bool operator==(const Header&) const = default;
};

struct Node {
  std::string path;
  Identity id;
  bool directory = false;

  bool operator==(const Node&) const = default;
};

struct Plan {
  std::optional<manifest::Record> previous;
  std::optional<manifest::Record> next;
  Identity root;
  bool created_root = false;
  std::vector<Node> directories;
  std::vector<Node> new_directories;
  std::vector<Node> old;
  std::vector<Node> new_;
  std::vector<std::string> directory_moves;

  bool operator==(const Plan&) const = default;
};

struct Created {
  Node node;
  bool operator==(const Created&) const = default;
};

struct Metadata {
  Node node;
  bool operator==(const Metadata&) const = default;
};

struct Clean {
  std::optional<bool> committed;
  bool operator==(const Clean&) const = default;
};

// The plan is large and rare; it lives on the heap so the common records stay small.
using PlanBox = std::unique_ptr<Plan>;

using Entry = std::variant<Header, Created, Metadata, PlanBox, Clean>;

bool same_entry(const Entry& a, const Entry& b);

// The record's line text, without a line end.
[[nodiscard]] std::expected<std::string, std::string> encode_entry(const Entry& entry);
// One journal line, with or without its line end.
[[nodiscard]] std::expected<Entry, std::string> decode_entry(std::string_view line);

// ---- the transaction: lease, preparation, recovery ----

using nightly_fs::Dir;
using nightly_fs::File;
using nightly_profile::Adapter;

template <typename T>
using Result = nightly_profile::Result<T>;
using nightly_profile::Error;
using nightly_profile::ErrorKind;

inline constexpr std::uint64_t MAX_METADATA_BYTES = 16'777'216;
inline constexpr std::size_t MAX_NODES = 40'000;
inline constexpr std::size_t MAX_NODE_PATH = 4096;

inline constexpr std::string_view MANIFEST_FILE = "installed.json";
inline constexpr std::string_view MANIFEST_LOCK = ".nightly-manifest-v1.lock";

// Fixed sentences of the transaction.
inline constexpr std::string_view LOCK_BUSY = "Another Nightly operation is using this storage. Try again when it finishes: ";
inline constexpr std::string_view METADATA_TOO_LARGE = "Nightly metadata exceeds its size limit.";
inline constexpr std::string_view JOURNAL_FULL =
    "The bounded Nightly ownership log is full; terminal cleanup space was retained.";
inline constexpr std::string_view UNRECONCILED =
    "The live Nightly journal append could not be reconciled; its preparation and journal were preserved at ";
inline constexpr std::string_view NAMESPACE_CHANGED =
    "Nightly storage changed identity; recovery was retained without adopting its replacement.";
inline constexpr std::string_view MANIFEST_UNREADABLE =
    "The private Nightly manifest is unreadable; it was not treated as empty: ";
inline constexpr std::string_view MISSING_MANIFEST_NAME = "Missing Nightly manifest name.";
inline constexpr std::string_view RECORD_CHANGED_DURING =
    "The private Nightly record changed during this operation; recovery was retained.";
inline constexpr std::string_view MANIFEST_TOO_LARGE = "The private Nightly manifest is too large.";
inline constexpr std::string_view MISSING_PARENT = "Missing Nightly parent.";
inline constexpr std::string_view MISSING_FILENAME = "Missing Nightly filename.";
inline constexpr std::string_view PARENT_NOT_DIRECTORY = "A Nightly parent is no longer a directory.";
inline constexpr std::string_view NO_PROGRAM_FOLDER = "The Nightly record has no program folder.";
inline constexpr std::string_view NOT_OWN_PROGRAM_FOLDER = "The Nightly record does not own this program folder.";
inline constexpr std::string_view PATH_TOO_LONG = "A Nightly journal path is too long.";
inline constexpr std::string_view MISSING_PRIVATE_MANIFEST_NAME = "Missing private manifest name.";
inline constexpr std::string_view MANIFEST_DISAPPEARED = "The Nightly manifest disappeared.";

inline constexpr std::string_view READ_ONLY = "The preparation is read-only.";
inline constexpr std::string_view TOO_MANY_NODES = "The Nightly preparation has too many nodes.";
inline constexpr std::string_view MISSING_PLAN = "Missing Nightly plan.";
inline constexpr std::string_view UNOWNED_PARENT = "An unowned Nightly parent was preserved.";
inline constexpr std::string_view PARENT_CHANGED = "A Nightly parent changed identity; it was not adopted.";
inline constexpr std::string_view PREPARATION_PARENT_CHANGED = "A preparation parent changed identity.";
inline constexpr std::string_view RECORD_CHANGED_BEFORE =
    "The persisted Nightly record changed before preparing this mutation; no program files were moved.";
inline constexpr std::string_view PREFIX_NOT_FOUND = "prefix not found";
inline constexpr std::string_view RECORDED_PARENT_DISAPPEARED = "A recorded Nightly parent disappeared.";
inline constexpr std::string_view RECORDED_FILE_DISAPPEARED = "A recorded Nightly file disappeared.";
inline constexpr std::string_view RECORDED_FILE_DIRECTORY = "A recorded Nightly file became a directory.";
inline constexpr std::string_view UNOWNED_PROGRAM_FOLDER = "An unowned Nightly program folder was preserved.";
inline constexpr std::string_view NO_OWNED_PAYLOAD = "A prepared payload has no owned file identity.";
inline constexpr std::string_view MISSING_PAYLOAD_PARENT = "Missing payload parent.";
inline constexpr std::string_view PROGRAM_PARENT_CHANGED = "A program parent changed identity.";
inline constexpr std::string_view UNOWNED_PROGRAM_PARENT = "An unowned program parent was preserved.";
inline constexpr std::string_view WOULD_OVERWRITE = "The Nightly update would overwrite an unrecorded object.";
inline constexpr std::string_view MISSING_WRITER = "Missing preparation writer.";
inline constexpr std::string_view PLAN_INCONSISTENT = "The Nightly plan is inconsistent or excessive.";
inline constexpr std::string_view FILES_WITHOUT_RECORD = "A Nightly plan has files without a record.";
inline constexpr std::string_view NOT_OWN_PLANNED = "The Nightly recovery record does not own the planned files.";
inline constexpr std::string_view APPIMAGE_LAYOUT =
    "The nightly AppImage layout must contain only its single private executable.";
inline constexpr std::string_view MISSING_STAGING_PARENT = "Missing staging parent.";
inline constexpr std::string_view UNLOGGED_STAGING_PARENT = "An unlogged staging parent was preserved.";
inline constexpr std::string_view STAGING_PARENT_CHANGED =
    "A staging parent changed identity; its replacement was preserved.";
inline constexpr std::string_view MISSING_STAGING_FILENAME = "Missing staging filename.";
inline constexpr std::string_view MISSING_TRANSACTION_PLAN = "Missing Nightly transaction plan.";
inline constexpr std::string_view HELD_ROOT_CHANGED = "The held Nightly root changed identity.";
inline constexpr std::string_view ROOT_CHANGED =
    "The Nightly program root changed identity; recovery was preserved without touching its replacement.";
inline constexpr std::string_view ROOT_DISAPPEARED = "The Nightly program root disappeared.";
inline constexpr std::string_view SOURCE_CHANGED =
    "A Nightly source identity changed before moving; it was left unchanged.";
inline constexpr std::string_view MOVED_CHANGED =
    "A Nightly file changed while moving; the entry now at its destination was left in place and recovery was "
    "retained.";
inline constexpr std::string_view MISSING_COMPLETED_PLAN = "Missing completed Nightly plan.";
inline constexpr std::string_view FINAL_ROOT_CHANGED =
    "The finalized Nightly root changed identity; its replacement was preserved.";
inline constexpr std::string_view FINAL_PROGRAM_CHANGED =
    "A finalized Nightly program changed identity; the journal was preserved.";

inline constexpr std::string_view MISSING_RESERVED_ROOT = "Missing reserved Nightly root.";
inline constexpr std::string_view MISSING_BACKUP_PARENT = "Missing backup parent.";
inline constexpr std::string_view MISSING_DIRECTORY_PARENT = "Missing prepared directory parent.";
inline constexpr std::string_view MISSING_DIRECTORY_IDENTITY = "Missing prepared directory identity.";
inline constexpr std::string_view MISSING_FILE_PARENT = "Missing prepared file parent.";
inline constexpr std::string_view MISSING_INSTALLED_ROOT = "Missing installed Nightly root.";
inline constexpr std::string_view INSTALLED_CHANGED = "An installed Nightly file changed before commit.";
inline constexpr std::string_view MANIFEST_CHANGED_UNEXPECTEDLY =
    "The Nightly manifest changed unexpectedly; recovery was preserved.";
inline constexpr std::string_view COMMITTED_PENDING = "The new Nightly state is committed; cleanup is pending";
inline constexpr std::string_view ROLLBACK_PENDING = "The old Nightly record is retained; recovery is pending";
inline constexpr std::string_view COMMITTED_ROOT_MISSING = "The committed Nightly program root is missing.";
inline constexpr std::string_view COMMITTED_FILE_CHANGED =
    "A committed Nightly file changed identity; cleanup was preserved.";
inline constexpr std::string_view ROLLBACK_PARENT =
    "An original or arriving Nightly parent prevented rollback; recovery was preserved.";
inline constexpr std::string_view ARRIVING_PROGRAM_OBJECT =
    "An arriving program object was preserved; rollback files remain in the preparation slot.";
inline constexpr std::string_view MISSING_PAYLOAD_RECOVERY_PARENT = "Missing payload recovery parent.";
inline constexpr std::string_view MISSING_BACKUP_RESTORE_PARENT = "Missing Nightly backup parent.";
inline constexpr std::string_view ARRIVING_FILE =
    "An arriving file prevented restoration; the original backup was preserved.";
inline constexpr std::string_view PREPARATION_IDENTITY_CHANGED = "The Nightly preparation identity changed.";
inline constexpr std::string_view INVALID_METADATA_PATH = "Invalid Nightly metadata cleanup path.";

inline constexpr std::string_view UNSEALED_SLOT =
    "An unsealed Nightly preparation slot was preserved. Its ownership cannot be reconstructed safely.";
inline constexpr std::string_view EMPTY_JOURNAL_NOT_REGULAR =
    "The empty Nightly journal is not a regular file; it was preserved.";
inline constexpr std::string_view UNSEALED_SLOT_WITH_CONTENT =
    "An unsealed Nightly preparation slot with content was preserved. Its ownership cannot be reconstructed safely.";
inline constexpr std::string_view NO_HEADER = "The Nightly journal has no ownership header.";
inline constexpr std::string_view OTHER_STORAGE =
    "The Nightly recovery journal belongs to different storage; it was preserved.";
inline constexpr std::string_view PREPARATION_REPLACED =
    "The Nightly preparation changed identity; its replacement was preserved.";
inline constexpr std::string_view JOURNAL_DISAPPEARED = "The Nightly journal disappeared.";
inline constexpr std::string_view JOURNAL_INCOMPLETE = "The Nightly journal is incomplete; recovery was preserved: ";
inline constexpr std::string_view INVALID_PHASE = "The Nightly journal has an invalid phase; recovery was preserved.";
inline constexpr std::string_view DUPLICATE_ENTRIES =
    "The Nightly ownership log has duplicate or excessive entries.";
inline constexpr std::string_view PREPARATION_DISAPPEARED =
    "The Nightly preparation disappeared before cleanup completed; recovery was preserved.";
inline constexpr std::string_view MANIFEST_CHANGED_AFTER_CLEANUP =
    "The Nightly manifest changed after cleanup; the journal was preserved.";
inline constexpr std::string_view RECORD_DISAGREES =
    "The private Nightly record disagrees with its journal; no files were changed.";


std::string mutation_lock_name(std::string_view app);
std::string journal_name(std::string_view app);
std::string preparation_name(std::string_view app);
std::string pending_name(std::string_view app);

// Orders slot- and program-relative paths component by component.
struct PathLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

// An exclusive `flock` on an open lock file; released when dropped.
class LockGuard {
 public:
  explicit LockGuard(File file) : file_(std::move(file)) {}
  LockGuard(LockGuard&&) noexcept = default;
  LockGuard& operator=(LockGuard&&) noexcept;
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
  ~LockGuard();

 private:
  void release();
  File file_;
};

// Never waits: a lock held elsewhere is refused at once.
Result<LockGuard> lock(const Dir& dir, std::string_view name);
// A private metadata file's bytes, bounded; none when absent.
Result<std::optional<std::string>> read(const Dir& dir, std::string_view name);
// The open parent folder of a relative path and its last name; none when a folder on the way is missing.
Result<std::optional<std::pair<Dir, std::string>>> location(const Dir& base, std::string_view relative_path);
// The program folder of a record whose object lies at `relative_path` inside it.
Result<std::filesystem::path> record_root(const std::filesystem::path& record_path, const std::filesystem::path& expected,
                                          std::string_view relative_path);
Result<void> validate_node(std::string_view path);
// The channel's stored manifest, read without a lease.
Result<manifest::Manifest> stored_manifest(const std::filesystem::path& data);

class Preparation;

// One app's exclusive right to change its developer copy; recovers what a crash left before it is
// handed out.
class Lease {
 public:
  static Result<Lease> acquire(const paths::Paths& channel, const Adapter& adapter,
                               const std::optional<std::filesystem::path>& home);
  // With the user's home folder.
  static Result<Lease> acquire(const paths::Paths& channel, const Adapter& adapter);

  Lease(Lease&&) noexcept = default;
  Lease& operator=(Lease&&) noexcept = default;

  Result<Preparation> prepare() const;
  Result<manifest::Manifest> publish(const std::optional<manifest::Record>& expected,
                                     const std::optional<manifest::Record>& next) const;
  Result<manifest::Manifest> manifest() const;
  Result<void> append_entry(const File& journal, const Entry& entry) const;
  Result<void> append_ready() const;
  Result<void> check_namespace() const;
  Result<void> metadata_clear() const;
  Result<manifest::Manifest> read_manifest() const;
  static Result<std::string> manifest_name(const std::filesystem::path& folder);

  const Dir& storage() const { return storage_; }
  const Dir& apps() const { return apps_; }
  const std::filesystem::path& data() const { return data_; }
  const std::filesystem::path& cache() const { return cache_; }
  const Adapter& adapter() const { return adapter_; }
  std::filesystem::path journal_path() const;

 private:
  struct Unreconciled {
    std::mutex mutex;
    std::optional<std::string> message;
  };

  Lease(Dir storage, Dir apps, std::filesystem::path data, std::filesystem::path cache, Adapter adapter, LockGuard lock)
      : storage_(std::move(storage)),
        apps_(std::move(apps)),
        data_(std::move(data)),
        cache_(std::move(cache)),
        adapter_(std::move(adapter)),
        lock_(std::move(lock)),
        unreconciled_(std::make_unique<Unreconciled>()) {}

  // Removes a pending manifest file that a crash left empty before the journal named it.
  Result<void> discard_empty_pending() const;
  Result<void> recover(const std::optional<std::string>& journal) const;
  Result<void> recover_empty(bool journal_present) const;

  Dir storage_;
  Dir apps_;
  std::filesystem::path data_;
  std::filesystem::path cache_;
  Adapter adapter_;
  LockGuard lock_;
  std::unique_ptr<Unreconciled> unreconciled_;

  friend class Preparation;
};

// One open transaction of one app: staging into the preparation slot, the sealed plan, and the
// moves that put the new copy in place or the old one back. It borrows the lease that made it,
// which must stay where it is while the preparation lives.
class Preparation {
 public:
  // Called by apply with a step number; a failure stops apply.
  using Checkpoint = Result<void> (*)(void* context, int step);

  Preparation(Preparation&&) noexcept = default;
  Preparation& operator=(Preparation&&) noexcept = default;

  static std::filesystem::path path(const Lease& lease);

  // Staging.
  Result<void> admit_node(std::string_view path) const;
  Result<Dir> directories(std::string_view path);
  Result<void> register_(const Node& node);
  // The failure, with what was left behind when the new object could not be taken back.
  static Error registration_failed(const Dir& dir, std::string_view name, const Node& node, Error failure);

  Result<void> seal(const std::optional<manifest::Record>& previous, const std::optional<manifest::Record>& next);
  static Result<void> validate_plan(const Lease& lease, const Plan& plan);

  // Locations.
  Result<std::optional<std::pair<Dir, std::string>>> stage_location(std::string_view path) const;
  Result<std::pair<Dir, std::string>> parent(const Dir& root, std::string_view path) const;
  Result<std::optional<Dir>> root(const std::optional<Dir>& held) const;
  Result<void> check_root() const;
  Result<void> prune_root(bool outcome) const;
  static Result<void> move_file(const Dir& from, std::string_view from_name, const Dir& to, std::string_view to_name,
                                const Identity& expected);
  Result<void> verify_clean() const;

  // Applying and ending.
  Result<void> apply(std::optional<Dir>& held, void* context, Checkpoint checkpoint);
  Result<void> verify_installed() const;
  Result<void> finish(const std::optional<Error>& failure, std::optional<Dir> held, bool published);
  Error abort(Error failure);
  Result<void> committed(const std::optional<Dir>& held);
  Result<void> rollback(const std::optional<Dir>& held);
  Result<void> cleanup();
  static Result<void> prune(const Lease& lease, const Dir& root, const std::vector<Node>& nodes,
                            const std::optional<manifest::Record>& keep);

  const std::optional<Plan>& plan() const { return plan_; }
  const std::map<std::string, Node, PathLess>& created() const { return created_; }
  std::optional<bool> outcome() const { return outcome_; }
  bool cleaned() const { return cleaned_; }
  const Header& header() const { return header_; }

 private:
  Preparation(Dir slot, Identity journal_id, Header header, const Lease& lease, std::optional<File> journal)
      : slot_(std::move(slot)),
        journal_id_(std::move(journal_id)),
        header_(std::move(header)),
        lease_(&lease),
        journal_(std::move(journal)) {}

  // Recovery only: the one object whose creation a crash cut off before it was recorded.
  Result<void> discard_unrecorded();
  void set_plan(Plan plan);
  const Node* planned_directory(std::string_view path, bool* is_new) const;

  Dir slot_;
  Identity journal_id_;
  Header header_;
  const Lease* lease_;
  std::map<std::string, Node, PathLess> created_;
  std::optional<Plan> plan_;
  // The plan's folders by path: existing ones and new ones.
  std::map<std::string, Node, PathLess> existing_index_;
  std::map<std::string, Node, PathLess> new_index_;
  std::optional<File> journal_;
  bool cleaned_ = false;
  std::optional<bool> outcome_;
  bool recovering_ = false;

  friend class Lease;
};

// Steps that write, for tests that stop the process at each of them. A no-op unless the build
// enables the hook.
namespace fault {
using Hook = void (*)(std::string_view step);
void set_hook(Hook hook);
void point(std::string_view step);
bool enabled();
// A hook is set: journal lines are then written in two halves, so a stop can fall between them.
bool hooked();
}  // namespace fault

}  // namespace palevo_launcher_native::nightly_transaction
