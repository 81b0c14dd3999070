/*
 * Declares what is needed to change one app's nightly copy so that a crash part way can be
 * recovered from a journal. Lease::acquire takes the app's lock and gives a Lease; its prepare()
 * gives a Preparation, which points back to that lease and shares its open folders. Staged objects
 * are kept in created_ and the sealed plan in plan_, and Entry has a record type for each, so the
 * same facts can be written as journal lines and read back. Failures travel as Result values, and
 * the Refusal constants supply their fixed sentences.
 */
#pragma once
// One line of a nightly transaction's journal: the record, its compact JSON text, and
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

#include "palevo_launcher_native/manifest/manifest.hpp"
#include "nightly/fs.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::nightly_transaction {

using nightly_fs::Identity;

// Ties a journal to one app and to two particular folders. Equality covers the version and both
// identities as well as the app, so another identity behind the same app name is enough to make
// two headers differ.
struct Header {
  std::uint32_t version = 1;
  std::string app;
  Identity apps;
  Identity stage;

  bool operator==(const Header&) const = default;
};

// Equality covers the path, the identity and the directory flag together: the same path with
// another identity is a different node.
struct Node {
  std::string path;
  Identity id;
  bool directory = false;

  bool operator==(const Node&) const = default;
};

// Either record may be absent, so a plan can lead from no record or to none. Equality is defaulted
// and compares the lists in order; the same nodes listed in another order make two plans unequal.
struct Plan {
  std::optional<manifest::Record> previous;
  std::optional<manifest::Record> next;
  Identity root;
  bool created_root = false;
  std::vector<Node> directories;
  std::vector<Node> new_directories;
  std::vector<Node> old;
  // The underscore is needed because the plain word is a C++ keyword.
  std::vector<Node> new_;
  std::vector<std::string> directory_moves;

  bool operator==(const Plan&) const = default;
};

struct Created {
  Node node;
  bool operator==(const Created&) const = default;
};

// Carries the same payload as Created but is a type of its own, so the variant's alternative alone
// tells the two records apart.
struct Metadata {
  Node node;
  bool operator==(const Metadata&) const = default;
};

// The outcome has three states: none, true and false. Test has_value() and the value separately,
// because an optional holding false still counts as true in a plain condition.
struct Clean {
  std::optional<bool> committed;
  bool operator==(const Clean&) const = default;
};

// The plan is large and rare; it lives on the heap so the common records stay small.
using PlanBox = std::unique_ptr<Plan>;

using Entry = std::variant<Header, Created, Metadata, PlanBox, Clean>;

// Use this rather than the variant's own ==, which for two PlanBox entries compares the pointers:
// equal plans in separate allocations would come out different. The same box makes Entry
// move-only, so entries are passed by reference or moved.
bool same_entry(const Entry& a, const Entry& b);

// The record's line text, without a line end; a record that can't be written is Damaged.
[[nodiscard]] nightly_profile::Result<std::string> encode_entry(const Entry& entry);
// One journal line, with or without its line end; a line that doesn't read is Damaged.
[[nodiscard]] nightly_profile::Result<Entry> decode_entry(std::string_view line);

// ---- the transaction: lease, preparation, recovery ----

using nightly_fs::Dir;
using nightly_fs::File;
using nightly_profile::Adapter;

template <typename T>
using Result = nightly_profile::Result<T>;
using nightly_profile::Error;
using nightly_profile::ErrorKind;
using nightly_profile::Refusal;

// Taken from the manifest's own limit, so the two bounds move together when that one changes.
inline constexpr std::uint64_t MAX_METADATA_BYTES = palevo_launcher_native::manifest::MAX_BYTES;
inline constexpr std::size_t MAX_NODES = 40'000;
inline constexpr std::size_t MAX_NODE_PATH = 4096;

// The stable channel's manifest has the same file name, but validate_namespaces in unix.cpp spells
// it as its own literal; changing this constant does not change that lookup.
inline constexpr std::string_view MANIFEST_FILE = "installed.json";
inline constexpr std::string_view MANIFEST_LOCK = ".nightly-manifest-v1.lock";

// Fixed sentences of the transaction, each with the kind of failure it reports.
inline constexpr Refusal LOCK_BUSY{ErrorKind::Busy, "Another Nightly operation is using this storage. Try again when it finishes: "};
inline constexpr Refusal METADATA_TOO_LARGE{ErrorKind::Damaged, "Nightly metadata exceeds its size limit."};
inline constexpr Refusal JOURNAL_FULL{ErrorKind::Damaged,
    "The bounded Nightly ownership log is full; terminal cleanup space was retained."};
// Ends in "at " so that a location can be added. LOCK_BUSY, MANIFEST_UNREADABLE and
// JOURNAL_INCOMPLETE end in a colon and a space in the same way; used alone, these four sentences
// break off.
inline constexpr Refusal UNRECONCILED{ErrorKind::Changed,
    "The live Nightly journal append could not be reconciled; its preparation and journal were preserved at "};
inline constexpr Refusal NAMESPACE_CHANGED{ErrorKind::Changed,
    "Nightly storage changed identity; recovery was retained without adopting its replacement."};
inline constexpr Refusal MANIFEST_UNREADABLE{ErrorKind::Damaged,
    "The private Nightly manifest is unreadable; it was not treated as empty: "};
inline constexpr Refusal MISSING_MANIFEST_NAME{ErrorKind::Changed, "Missing Nightly manifest name."};
inline constexpr Refusal RECORD_CHANGED_DURING{ErrorKind::Changed,
    "The private Nightly record changed during this operation; recovery was retained."};
inline constexpr Refusal MANIFEST_TOO_LARGE{ErrorKind::Damaged, "The private Nightly manifest is too large."};
inline constexpr Refusal MISSING_PARENT{ErrorKind::Changed, "Missing Nightly parent."};
inline constexpr Refusal MISSING_FILENAME{ErrorKind::Changed, "Missing Nightly filename."};
inline constexpr Refusal PARENT_NOT_DIRECTORY{ErrorKind::Changed, "A Nightly parent is no longer a directory."};
inline constexpr Refusal NO_PROGRAM_FOLDER{ErrorKind::Damaged, "The Nightly record has no program folder."};
// Among these constants the Unsafe kind marks a question of ownership: something is there, but no
// record or log entry claims it. A recorded object that now has another identity is reported as
// Changed instead.
inline constexpr Refusal NOT_OWN_PROGRAM_FOLDER{ErrorKind::Unsafe, "The Nightly record does not own this program folder."};
inline constexpr Refusal PATH_TOO_LONG{ErrorKind::Damaged, "A Nightly journal path is too long."};
inline constexpr Refusal MISSING_PRIVATE_MANIFEST_NAME{ErrorKind::Changed, "Missing private manifest name."};
inline constexpr Refusal MANIFEST_DISAPPEARED{ErrorKind::Changed, "The Nightly manifest disappeared."};

inline constexpr Refusal READ_ONLY{ErrorKind::Damaged, "The preparation is read-only."};
inline constexpr Refusal TOO_MANY_NODES{ErrorKind::Damaged, "The Nightly preparation has too many nodes."};
inline constexpr Refusal MISSING_PLAN{ErrorKind::Changed, "Missing Nightly plan."};
inline constexpr Refusal UNOWNED_PARENT{ErrorKind::Unsafe, "An unowned Nightly parent was preserved."};
inline constexpr Refusal PARENT_CHANGED{ErrorKind::Changed, "A Nightly parent changed identity; it was not adopted."};
inline constexpr Refusal PREPARATION_PARENT_CHANGED{ErrorKind::Changed, "A preparation parent changed identity."};
inline constexpr Refusal RECORD_CHANGED_BEFORE{ErrorKind::Changed,
    "The persisted Nightly record changed before preparing this mutation; no program files were moved."};
inline constexpr Refusal PREFIX_NOT_FOUND{ErrorKind::Damaged, "prefix not found"};
inline constexpr Refusal RECORDED_PARENT_DISAPPEARED{ErrorKind::Changed, "A recorded Nightly parent disappeared."};
inline constexpr Refusal RECORDED_FILE_DISAPPEARED{ErrorKind::Changed, "A recorded Nightly file disappeared."};
inline constexpr Refusal RECORDED_FILE_DIRECTORY{ErrorKind::Changed, "A recorded Nightly file became a directory."};
inline constexpr Refusal UNOWNED_PROGRAM_FOLDER{ErrorKind::Unsafe, "An unowned Nightly program folder was preserved."};
inline constexpr Refusal NO_OWNED_PAYLOAD{ErrorKind::Changed, "A prepared payload has no owned file identity."};
inline constexpr Refusal MISSING_PAYLOAD_PARENT{ErrorKind::Changed, "Missing payload parent."};
inline constexpr Refusal PROGRAM_PARENT_CHANGED{ErrorKind::Changed, "A program parent changed identity."};
inline constexpr Refusal UNOWNED_PROGRAM_PARENT{ErrorKind::Unsafe, "An unowned program parent was preserved."};
inline constexpr Refusal WOULD_OVERWRITE{ErrorKind::Changed, "The Nightly update would overwrite an unrecorded object."};
inline constexpr Refusal MISSING_WRITER{ErrorKind::Changed, "Missing preparation writer."};
inline constexpr Refusal PLAN_INCONSISTENT{ErrorKind::Damaged, "The Nightly plan is inconsistent or excessive."};
inline constexpr Refusal FILES_WITHOUT_RECORD{ErrorKind::Damaged, "A Nightly plan has files without a record."};
inline constexpr Refusal NOT_OWN_PLANNED{ErrorKind::Unsafe, "The Nightly recovery record does not own the planned files."};
inline constexpr Refusal APPIMAGE_LAYOUT{ErrorKind::Mismatch,
    "The nightly AppImage layout must contain only its single private executable."};
inline constexpr Refusal MISSING_STAGING_PARENT{ErrorKind::Changed, "Missing staging parent."};
inline constexpr Refusal UNLOGGED_STAGING_PARENT{ErrorKind::Unsafe, "An unlogged staging parent was preserved."};
inline constexpr Refusal STAGING_PARENT_CHANGED{ErrorKind::Changed,
    "A staging parent changed identity; its replacement was preserved."};
inline constexpr Refusal MISSING_STAGING_FILENAME{ErrorKind::Changed, "Missing staging filename."};
inline constexpr Refusal MISSING_TRANSACTION_PLAN{ErrorKind::Changed, "Missing Nightly transaction plan."};
inline constexpr Refusal HELD_ROOT_CHANGED{ErrorKind::Changed, "The held Nightly root changed identity."};
inline constexpr Refusal ROOT_CHANGED{ErrorKind::Changed,
    "The Nightly program root changed identity; recovery was preserved without touching its replacement."};
inline constexpr Refusal ROOT_DISAPPEARED{ErrorKind::Changed, "The Nightly program root disappeared."};
inline constexpr Refusal SOURCE_CHANGED{ErrorKind::Changed,
    "A Nightly source identity changed before moving; it was left unchanged."};
// Differs from SOURCE_CHANGED in where the object lies afterwards: there it is still at its
// source, here it has already reached the destination.
inline constexpr Refusal MOVED_CHANGED{ErrorKind::Changed,
    "A Nightly file changed while moving; the entry now at its destination was left in place and recovery was "
    "retained."};
inline constexpr Refusal MISSING_COMPLETED_PLAN{ErrorKind::Changed, "Missing completed Nightly plan."};
inline constexpr Refusal FINAL_ROOT_CHANGED{ErrorKind::Changed,
    "The finalized Nightly root changed identity; its replacement was preserved."};
inline constexpr Refusal FINAL_PROGRAM_CHANGED{ErrorKind::Changed,
    "A finalized Nightly program changed identity; the journal was preserved."};

inline constexpr Refusal MISSING_RESERVED_ROOT{ErrorKind::Changed, "Missing reserved Nightly root."};
inline constexpr Refusal MISSING_BACKUP_PARENT{ErrorKind::Changed, "Missing backup parent."};
inline constexpr Refusal MISSING_DIRECTORY_PARENT{ErrorKind::Changed, "Missing prepared directory parent."};
inline constexpr Refusal MISSING_DIRECTORY_IDENTITY{ErrorKind::Changed, "Missing prepared directory identity."};
inline constexpr Refusal MISSING_FILE_PARENT{ErrorKind::Changed, "Missing prepared file parent."};
inline constexpr Refusal MISSING_INSTALLED_ROOT{ErrorKind::Changed, "Missing installed Nightly root."};
inline constexpr Refusal INSTALLED_CHANGED{ErrorKind::Changed, "An installed Nightly file changed before commit."};
inline constexpr Refusal MANIFEST_CHANGED_UNEXPECTEDLY{ErrorKind::Changed,
    "The Nightly manifest changed unexpectedly; recovery was preserved."};
inline constexpr Refusal COMMITTED_PENDING{ErrorKind::Changed, "The new Nightly state is committed; cleanup is pending"};
inline constexpr Refusal ROLLBACK_PENDING{ErrorKind::Changed, "The old Nightly record is retained; recovery is pending"};
inline constexpr Refusal COMMITTED_ROOT_MISSING{ErrorKind::Changed, "The committed Nightly program root is missing."};
inline constexpr Refusal COMMITTED_FILE_CHANGED{ErrorKind::Changed,
    "A committed Nightly file changed identity; cleanup was preserved."};
inline constexpr Refusal ROLLBACK_PARENT{ErrorKind::Changed,
    "An original or arriving Nightly parent prevented rollback; recovery was preserved."};
inline constexpr Refusal ARRIVING_PROGRAM_OBJECT{ErrorKind::Changed,
    "An arriving program object was preserved; rollback files remain in the preparation slot."};
inline constexpr Refusal MISSING_PAYLOAD_RECOVERY_PARENT{ErrorKind::Changed, "Missing payload recovery parent."};
inline constexpr Refusal MISSING_BACKUP_RESTORE_PARENT{ErrorKind::Changed, "Missing Nightly backup parent."};
inline constexpr Refusal ARRIVING_FILE{ErrorKind::Changed,
    "An arriving file prevented restoration; the original backup was preserved."};
inline constexpr Refusal PREPARATION_IDENTITY_CHANGED{ErrorKind::Changed, "The Nightly preparation identity changed."};
inline constexpr Refusal INVALID_METADATA_PATH{ErrorKind::Damaged, "Invalid Nightly metadata cleanup path."};

inline constexpr Refusal UNSEALED_SLOT{ErrorKind::Changed,
    "An unsealed Nightly preparation slot was preserved. Its ownership cannot be reconstructed safely."};
inline constexpr Refusal EMPTY_JOURNAL_NOT_REGULAR{ErrorKind::Damaged,
    "The empty Nightly journal is not a regular file; it was preserved."};
inline constexpr Refusal UNSEALED_SLOT_WITH_CONTENT{ErrorKind::Changed,
    "An unsealed Nightly preparation slot with content was preserved. Its ownership cannot be reconstructed safely."};
inline constexpr Refusal NO_HEADER{ErrorKind::Damaged, "The Nightly journal has no ownership header."};
inline constexpr Refusal OTHER_STORAGE{ErrorKind::Damaged,
    "The Nightly recovery journal belongs to different storage; it was preserved."};
inline constexpr Refusal PREPARATION_REPLACED{ErrorKind::Changed,
    "The Nightly preparation changed identity; its replacement was preserved."};
inline constexpr Refusal JOURNAL_DISAPPEARED{ErrorKind::Changed, "The Nightly journal disappeared."};
inline constexpr Refusal JOURNAL_INCOMPLETE{ErrorKind::Damaged, "The Nightly journal is incomplete; recovery was preserved: "};
inline constexpr Refusal INVALID_PHASE{ErrorKind::Changed, "The Nightly journal has an invalid phase; recovery was preserved."};
inline constexpr Refusal DUPLICATE_ENTRIES{ErrorKind::Damaged,
    "The Nightly ownership log has duplicate or excessive entries."};
inline constexpr Refusal PREPARATION_DISAPPEARED{ErrorKind::Changed,
    "The Nightly preparation disappeared before cleanup completed; recovery was preserved."};
inline constexpr Refusal MANIFEST_CHANGED_AFTER_CLEANUP{ErrorKind::Changed,
    "The Nightly manifest changed after cleanup; the journal was preserved."};
inline constexpr Refusal RECORD_DISAGREES{ErrorKind::Damaged,
    "The private Nightly record disagrees with its journal; no files were changed."};


// These four names are built from the app alone, so a later process can work them out again after
// a crash. A changed format would leave files under the old names unfound.
std::string mutation_lock_name(std::string_view app);
std::string journal_name(std::string_view app);
std::string preparation_name(std::string_view app);
std::string pending_name(std::string_view app);

// Orders slot- and program-relative paths component by component.
struct PathLess {
  // Component order keeps a folder next to its contents: "a", "a/b", "a-b". Plain byte order would
  // put "a-b" between the first two, since '-' sorts before '/'. The is_transparent mark lets the
  // maps be searched with a string_view without building a std::string.
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

// An exclusive `flock` on an open lock file; released when dropped.
class LockGuard {
 public:
  // Only takes over the file and locks nothing itself, so the lock must already be held when a
  // guard is made.
  explicit LockGuard(File file) : file_(std::move(file)) {}
  LockGuard(LockGuard&&) noexcept = default;
  // Not defaulted, because the guard assigned to may hold a lock of its own, which a plain member
  // move would replace without passing through release().
  LockGuard& operator=(LockGuard&&) noexcept;
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
  // Also runs on a guard that was moved from, so release() has to cope with an emptied file.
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

// One app's exclusive right to change its nightly copy; recovers what a crash left before it is
// handed out.
class Lease {
 public:
  static Result<Lease> acquire(const paths::Paths& channel, const Adapter& adapter,
                               const std::optional<std::filesystem::path>& home);
  // With the user's home folder.
  static Result<Lease> acquire(const paths::Paths& channel, const Adapter& adapter);

  // Moving carries the lock and the open folders along, but a Preparation made earlier keeps the
  // address of the old object. Put the lease in its final place before calling prepare().
  Lease(Lease&&) noexcept = default;
  Lease& operator=(Lease&&) noexcept = default;

  // The result points at this lease, so never call it on a temporary: acquire(...)->prepare()
  // would leave a dangling pointer at the end of the statement.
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
  // Hold the mutex while reading or writing the message beside it.
  struct Unreconciled {
    std::mutex mutex;
    std::optional<std::string> message;
  };

  // Private, and it asks for a finished LockGuard, so outside the class and its friend a Lease
  // comes only from acquire, with its guard already made.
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
  // Members are destroyed in reverse order, so the lock goes before storage_ and apps_ close.
  // Moving this member above them would turn that round.
  LockGuard lock_;
  // A mutex can't be moved; keeping it on the heap is what lets Lease have defaulted moves. Const
  // methods may still write through this pointer, and it is null in a lease that was moved from.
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

  // A moved-from preparation still has its lease_ pointer, and its optionals stay engaged around
  // emptied values, so its state says nothing useful. Go on with the new object only.
  Preparation(Preparation&&) noexcept = default;
  Preparation& operator=(Preparation&&) noexcept = default;

  static std::filesystem::path path(const Lease& lease);

  // Staging.
  Result<void> admit_node(std::string_view path) const;
  Result<Dir> directories(std::string_view path);
  // The underscore is needed because the plain word is reserved in C++.
  Result<void> register_(const Node& node);
  // The failure, with what was left behind when the new object could not be taken back.
  static Error registration_failed(const Dir& dir, std::string_view name, const Node& node, Error failure);

  Result<void> seal(const std::optional<manifest::Record>& previous, const std::optional<manifest::Record>& next);
  // Static, so a plan can be checked against a lease before any Preparation holds it.
  static Result<void> validate_plan(const Lease& lease, const Plan& plan);

  // Locations.
  Result<std::optional<std::pair<Dir, std::string>>> stage_location(std::string_view path) const;
  // Unlike stage_location this has no empty result: a folder missing on the way can only be
  // reported as an error.
  Result<std::pair<Dir, std::string>> parent(const Dir& root, std::string_view path) const;
  Result<std::optional<Dir>> root(const std::optional<Dir>& held) const;
  Result<void> check_root() const;
  Result<void> prune_root(bool outcome) const;
  // A name can come to mean another object between a look and a move, which is why the caller
  // passes the identity it expects. SOURCE_CHANGED and MOVED_CHANGED word a mismatch before and
  // after the move.
  static Result<void> move_file(const Dir& from, std::string_view from_name, const Dir& to, std::string_view to_name,
                                const Identity& expected);
  Result<void> verify_clean() const;

  // Applying and ending.
  Result<void> apply(std::optional<Dir>& held, void* context, Checkpoint checkpoint);
  Result<void> verify_installed() const;
  Result<void> finish(const std::optional<Error>& failure, std::optional<Dir> held, bool published);
  // Returns an Error and not a Result: there is no success here, so a caller can pass the value
  // straight on as its own failure.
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
  // Keeps the address of the lease, not a copy. The journal may be none, which leaves a
  // preparation that has nothing to append to.
  Preparation(Dir slot, Identity journal_id, Header header, const Lease& lease, std::optional<File> journal)
      : slot_(std::move(slot)),
        journal_id_(std::move(journal_id)),
        header_(std::move(header)),
        lease_(&lease),
        journal_(std::move(journal)) {}

  // Recovery only: the one object whose creation a crash cut off before it was recorded.
  Result<void> discard_unrecorded();
  // The plan and its two folder indexes have to agree. Replace the plan through this method;
  // assigning plan_ alone would leave the indexes describing the earlier one.
  void set_plan(Plan plan);
  // The pointer is borrowed and can be null, so check it first and don't keep it across a change
  // of plan.
  const Node* planned_directory(std::string_view path, bool* is_new) const;

  Dir slot_;
  Identity journal_id_;
  Header header_;
  // A pointer and not a reference, since a reference member would delete the defaulted move
  // assignment.
  const Lease* lease_;
  // Iterates in PathLess order, so a folder comes before what lies in it. Walking it backwards
  // meets the contents first, the order in which folders can be removed.
  std::map<std::string, Node, PathLess> created_;
  std::optional<Plan> plan_;
  // The plan's folders by path: existing ones and new ones.
  std::map<std::string, Node, PathLess> existing_index_;
  std::map<std::string, Node, PathLess> new_index_;
  std::optional<File> journal_;
  bool cleaned_ = false;
  // Has the same three states as Clean::committed: none is not the same as false.
  std::optional<bool> outcome_;
  bool recovering_ = false;

  friend class Lease;
};

// Steps that write, for tests that stop the process at each of them. A no-op unless the build
// enables the hook.
// The log target of the transaction's steps.
inline constexpr std::string_view LOG_TARGET = "palevo_launcher_native::nightly_transaction";

namespace fault {
using Hook = void (*)(std::string_view step);
// Takes a plain function pointer, so a lambda that captures won't convert; what a hook needs to
// remember must live in static or global storage.
void set_hook(Hook hook);
void point(std::string_view step);
// Concerns the build, while hooked() concerns the moment: a build with the hook enabled can still
// have none set.
bool enabled();
// A hook is set: journal lines are then written in two halves, so a stop can fall between them.
bool hooked();
}  // namespace fault

}  // namespace palevo_launcher_native::nightly_transaction
