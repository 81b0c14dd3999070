// One nightly transaction: staging into the preparation slot, the sealed plan, the
// identity-checked moves of apply and rollback, and the clean-up that ends it.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include <fmt/format.h>
#include <tovrin_platform_names/formats.hpp>

#include "nightly/steps.hpp"
#include "nightly/transaction.hpp"
#include "nightly/unix.hpp"
#include "tovrin_log/log.hpp"

namespace palevo_launcher_native::nightly_transaction {

namespace fs = std::filesystem;
using namespace steps;
using manifest::Record;

namespace {

// The part of `path` below `folder`, compared component by component.
Result<std::string> strip(const fs::path& folder, const fs::path& path) {
  // Whole components are compared, so folder /a/b and path /a/b/c/d leave "c/d", while path /a/bc
  // fails with PREFIX_NOT_FOUND. Two equal paths leave an empty string, which seal refuses for a
  // new file.
  auto p = path.begin();
  for (auto q = folder.begin(); q != folder.end(); ++q, ++p) {
    if (q->empty()) continue;
    if (p == path.end() || *p != *q) return failed(PREFIX_NOT_FOUND);
  }
  std::string rest;
  for (; p != path.end(); ++p) {
    if (p->empty()) continue;
    rest = join(rest, p->string());
  }
  return rest;
}

// Works on components rather than characters, so /a/foo is a prefix of /a/foo/x but not of
// /a/foobar. prune relies on this to tell neighbouring folders apart.
bool starts_with(const fs::path& path, const fs::path& prefix) {
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
    if (q->empty()) continue;
    if (p == path.end() || *p != *q) return false;
  }
  return true;
}

// Two absent records count as the same, and an absent one never equals a present one. seal and
// finish depend on this for a first install or a removal, where one side has no record.
bool same_record(const std::optional<Record>& a, const std::optional<Record>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

// An app without a manifest entry gives an empty optional, which is a normal state; only a
// manifest that cannot be had is an error.
Result<std::optional<Record>> current_record(const Lease& lease) {
  auto m = lease.manifest();
  if (!m) return std::unexpected(m.error());
  const auto found = m->apps.find(lease.adapter().id);
  if (found == m->apps.end()) return std::optional<Record>{};
  return std::optional<Record>{found->second};
}

}  // namespace

// finish and abort put this path into their messages, so that whoever reads the error can find
// what was left behind.
fs::path Preparation::path(const Lease& lease) {
  return fs::path(lease.apps().path()) / preparation_name(lease.adapter().id);
}

// The indexes are filled before the plan is moved from, and cleared first so that no folder of an
// earlier plan can still vouch for a path. They hold copies, so pointers given out by
// planned_directory end with the next call.
void Preparation::set_plan(Plan plan) {
  existing_index_.clear();
  new_index_.clear();
  for (const auto& node : plan.directories) existing_index_.emplace(node.path, node);
  for (const auto& node : plan.new_directories) new_index_.emplace(node.path, node);
  plan_ = std::move(plan);
}

// Writes is_new only when the path is found; on nullptr the caller must not read it. The flag lets
// rollback tell a folder that may not have arrived yet from one that had to be there already.
const Node* Preparation::planned_directory(std::string_view path, bool* is_new) const {
  if (auto found = existing_index_.find(path); found != existing_index_.end()) {
    *is_new = false;
    return &found->second;
  }
  if (auto found = new_index_.find(path); found != new_index_.end()) {
    *is_new = true;
    return &found->second;
  }
  return nullptr;
}

// ---- staging ----

Result<void> Preparation::admit_node(std::string_view path) const {
  // These checks run before anything is put on disk or in the journal, so a refused path leaves no
  // trace when directories asks first. With MAX_NODES objects already recorded, the next one is
  // refused.
  if (auto ok = lease_->append_ready(); !ok) return ok;
  // finish and abort close the writer, so nothing more can be staged once a transaction is being
  // ended.
  if (!journal_) return failed(READ_ONLY);
  if (auto ok = nightly_fs::relative(path); !ok) return ok;
  if (path.size() > MAX_NODE_PATH) return failed(PATH_TOO_LONG);
  if (created_.size() >= MAX_NODES) return failed(TOO_MANY_NODES);
  return {};
}

Result<void> Preparation::register_(const Node& node) {
  if (auto ok = admit_node(node.path); !ok) return ok;
  // The journal comes before the map: if the append fails, created_ does not claim an object that
  // a later run could not learn of.
  if (auto ok = lease_->append_entry(*journal_, Entry{Created{node}}); !ok) return ok;
  created_.insert_or_assign(node.path, node);
  return {};
}

// Takes back an object that exists but could not be recorded. If it can be removed and the folder
// synced, the first failure is returned as it was; otherwise its text also gains the path of the
// leftover and the second error.
Error Preparation::registration_failed(const Dir& dir, std::string_view name, const Node& node, Error failure) {
  auto undone = dir.remove(name, node.id, node.directory);
  if (undone) undone = dir.sync();
  if (undone) return failure;
  failure.text = fmt::format("{}; the live-created object was preserved at {}: {}", failure.text,
                             (fs::path(dir.path()) / name).string(), undone.error().text);
  return failure;
}

Result<Dir> Preparation::directories(std::string_view path) {
  if (auto ok = nightly_fs::relative(path); !ok) return std::unexpected(ok.error());
  // Walks down from the slot, opening folders that are recorded and making the others. For
  // "backup/lib/x" with only "backup" recorded, it opens "backup", then creates "backup/lib" and
  // "backup/lib/x", each with its own journal entry, and returns the deepest one.
  Dir dir = slot_;
  std::string so_far;
  for (const auto part : components(path)) {
    so_far = join(so_far, part);
    if (auto found = created_.find(so_far); found != created_.end()) {
      auto child = dir.child(part);
      if (!child) return child;
      auto id = child->id();
      if (!id) return std::unexpected(id.error());
      // A recorded folder must still be the same object. Without this, later files could be staged
      // into a folder that was swapped in under the same name.
      if (!found->second.directory || *id != found->second.id)
        return failed(PREPARATION_PARENT_CHANGED);
      dir = std::move(*child);
      continue;
    }
    if (auto ok = admit_node(so_far); !ok) return std::unexpected(ok.error());
    auto child = dir.mkdir(part);
    if (!child) return child;
    fault::point("staged folder created");
    auto id = child->id();
    if (!id) return std::unexpected(id.error());
    const Node node{so_far, *id, true};
    // The identity is read before recording, because both the journal entry and the removal of an
    // unrecorded folder need it.
    if (auto ok = register_(node); !ok) return std::unexpected(registration_failed(dir, part, node, ok.error()));
    dir = std::move(*child);
  }
  return dir;
}

// ---- seal ----

Result<void> Preparation::seal(const std::optional<Record>& previous, const std::optional<Record>& next) {
  // Builds the plan from the identities found on disk and in created_, and prepares the folders
  // that apply will need. Nothing in the program folder moves here, so a failure up to the end
  // leaves the installed copy as it was.
  const auto& adapter = lease_->adapter();
  auto current = current_record(*lease_);
  if (!current) return std::unexpected(current.error());
  // The caller decided on the basis of `previous`; if the manifest says something else by now, a
  // plan built on that decision would move the wrong files.
  if (!same_record(*current, previous)) return failed(RECORD_CHANGED_BEFORE);

  const fs::path expected = lease_->data() / "apps" / adapter.id;
  Plan plan;
  std::map<std::string, Node, PathLess> existing;
  std::optional<Dir> program;
  if (*current) {
    const auto& record = **current;
    auto folder = lease_->apps().child(adapter.id);
    if (!folder) return std::unexpected(folder.error());
    auto root_id = folder->id();
    if (!root_id) return std::unexpected(root_id.error());
    // The program folder itself is entered under the empty path. The ancestor walk below ends on
    // it, validate_plan lets it through, and prune skips it.
    existing.emplace("", Node{"", *root_id, true});
    auto record_folder = record_root(record.path, expected, adapter.record_executable(record.kind));
    if (!record_folder) return std::unexpected(record_folder.error());
    for (const auto& file : record.files) {
      auto rest = strip(*record_folder, file);
      if (!rest) return std::unexpected(rest.error());
      if (auto ok = nightly_fs::relative(*rest); !ok) return std::unexpected(ok.error());
      // Records each folder above the file once. For "lib/a/b.so" the walk visits "lib/a", then
      // "lib", then the empty path, where it stops; a folder already known from another file is
      // not opened again.
      auto ancestor = split_parent(*rest);
      while (ancestor) {
        const std::string a = ancestor->first;
        if (!existing.contains(a)) {
          auto d = folder->walk(a);
          if (!d) return std::unexpected(d.error());
          auto id = d->id();
          if (!id) return std::unexpected(id.error());
          existing.emplace(a, Node{a, *id, true});
        }
        if (a.empty()) break;
        ancestor = split_parent(a);
      }
      auto where = location(*folder, *rest);
      if (!where) return std::unexpected(where.error());
      if (!*where) return failed(RECORDED_PARENT_DISAPPEARED);
      auto info = (*where)->first.info((*where)->second);
      if (!info) return std::unexpected(info.error());
      if (!*info) return failed(RECORDED_FILE_DISAPPEARED);
      if ((*info)->directory) return failed(RECORDED_FILE_DIRECTORY);
      plan.old.push_back(Node{*rest, (*info)->id, false});
    }
    for (auto& [path, node] : existing) plan.directories.push_back(node);
    plan.root = *root_id;
    plan.created_root = false;
    program = std::move(*folder);
  } else {
    auto there = lease_->apps().info(adapter.id);
    if (!there) return std::unexpected(there.error());
    // With no record, whatever holds the app's name was not put there by a recorded install, so
    // sealing stops instead of adopting it.
    if (*there) return failed(UNOWNED_PROGRAM_FOLDER);
    // A first install gets its program folder in the slot as "root". Its identity becomes
    // plan.root, and apply later moves the folder under the app's name.
    auto root = directories("root");
    if (!root) return std::unexpected(root.error());
    auto id = root->id();
    if (!id) return std::unexpected(id.error());
    plan.root = *id;
    plan.created_root = true;
  }

  // Backup folders have to be made and recorded now, since stage_location refuses a parent that is
  // not in created_. An old file "lib/a.so" needs "backup/lib"; a file at the top needs only
  // "backup", made after the loop.
  for (const auto& node : plan.old) {
    const auto split = split_parent(node.path);
    if (split && !split->first.empty()) {
      if (auto ok = directories(join("backup", split->first)); !ok) return std::unexpected(ok.error());
    }
  }
  if (auto ok = directories("backup"); !ok) return std::unexpected(ok.error());

  if (next) {
    std::map<std::string, const Node*, PathLess> old_by_path;
    for (const auto& node : plan.old) old_by_path.emplace(node.path, &node);
    std::map<std::string, Node, PathLess> new_directories;
    std::set<std::string, PathLess> moves;
    auto record_folder = record_root(next->path, expected, adapter.record_executable(next->kind));
    if (!record_folder) return std::unexpected(record_folder.error());
    for (const auto& file : next->files) {
      auto r = strip(*record_folder, file);
      if (!r) return std::unexpected(r.error());
      // A new file counts only if staging recorded it below "unpacked". Its identity is taken from
      // that record, so an exchange made after staging shows up when apply moves it.
      const auto staged = created_.find(join("unpacked", *r));
      if (r->empty() || staged == created_.end()) return failed(NO_OWNED_PAYLOAD);
      plan.new_.push_back(Node{*r, staged->second.id, false});
      const auto split = split_parent(*r);
      if (!split) return failed(MISSING_PAYLOAD_PARENT);
      // Becomes true at the first folder the program does not have yet; those below travel inside
      // it. If "a" exists and the file is "a/b/d/e.txt", only "a/b" enters the moves, while "a/b"
      // and "a/b/d" are both listed as new directories so that parent can vouch for each.
      bool inside_new = false;
      std::string f;
      for (const auto part : components(split->first)) {
        f = join(f, part);
        // When the root is new, `existing` is empty and this branch is never taken, which matters
        // because `program` is then unset.
        if (const auto known = existing.find(f); known != existing.end()) {
          auto d = program->walk(f);
          if (!d) return std::unexpected(d.error());
          auto id = d->id();
          if (!id) return std::unexpected(id.error());
          if (*id != known->second.id) return failed(PROGRAM_PARENT_CHANGED);
          continue;
        }
        if (!inside_new) {
          // A new root has nothing in it to collide with, and no `program` to look into. Otherwise
          // an object already standing where a new folder must go belongs to no record, and the
          // plan is refused.
          if (!plan.created_root) {
            auto where = location(*program, f);
            if (!where) return std::unexpected(where.error());
            if (*where) {
              auto info = (*where)->first.info((*where)->second);
              if (!info) return std::unexpected(info.error());
              if (*info) return failed(UNOWNED_PROGRAM_PARENT);
            }
          }
          moves.insert(f);
        }
        // New folders are built as a mirror below "directories", so that apply can put a whole
        // subtree in place with one rename of its topmost folder.
        auto d = directories(join("directories", f));
        if (!d) return std::unexpected(d.error());
        auto id = d->id();
        if (!id) return std::unexpected(id.error());
        new_directories.emplace(f, Node{f, *id, true});
        inside_new = true;
      }
      if (!plan.created_root) {
        auto where = location(*program, *r);
        if (!where) return std::unexpected(where.error());
        if (*where) {
          auto info = (*where)->first.info((*where)->second);
          if (!info) return std::unexpected(info.error());
          if (*info) {
            const auto old = old_by_path.find(*r);
            // An occupied destination is acceptable only when it holds the recorded old file with
            // the same identity, since apply moves that one to the backup first. Anything else at
            // that path would be in the way of the move.
            if (old == old_by_path.end() || (*info)->directory || old->second->id != (*info)->id) {
              return failed(WOULD_OVERWRITE);
            }
          }
        }
      }
    }
    for (auto& [path, node] : new_directories) plan.new_directories.push_back(node);
    plan.directory_moves.assign(moves.begin(), moves.end());
  }

  if (previous) plan.previous = previous->clone();
  if (next) plan.next = next->clone();
  // Validation comes before the journal entry, so an inconsistent plan is never recorded. The slot
  // is synced in between, because the recorded plan counts on the staged names being there after a
  // crash.
  if (auto ok = validate_plan(*lease_, plan); !ok) return ok;
  if (auto ok = slot_.sync(); !ok) return ok;
  if (!journal_) return failed(MISSING_WRITER);
  if (auto ok = lease_->append_entry(*journal_, Entry{std::make_unique<Plan>(plan)}); !ok) return ok;
  // The plan in memory is replaced only after the journal holds it; if the append fails, apply
  // finds no new plan to act on.
  set_plan(std::move(plan));
  return {};
}

// Judges counts, paths and records only. Whether the identities still match the disk is left to
// the steps that move or verify the files.
Result<void> Preparation::validate_plan(const Lease& lease, const Plan& plan) {
  const auto total = plan.directories.size() + plan.new_directories.size() + plan.old.size() + plan.new_.size();
  // The limit covers all four lists together. A new root and a previous record exclude each other,
  // and exactly one of them must hold: a first install has the root flag, an update or a removal
  // has the record.
  if (total > MAX_NODES || plan.created_root != !plan.previous) return failed(PLAN_INCONSISTENT);
  for (const auto* list : {&plan.old, &plan.new_, &plan.directories, &plan.new_directories}) {
    for (const auto& node : *list) {
      // Only a directory may have the empty path, which stands for the program folder itself; a
      // file with an empty path goes on to the check below.
      if (node.directory && node.path.empty()) continue;
      if (auto ok = nightly_fs::relative(node.path); !ok) return ok;
      if (node.path.size() > MAX_NODE_PATH) return failed(PATH_TOO_LONG);
    }
  }
  for (const auto& move : plan.directory_moves) {
    if (auto ok = nightly_fs::relative(move); !ok) return ok;
  }

  const auto& adapter = lease.adapter();
  const fs::path expected = lease.data() / "apps" / adapter.id;
  // Applied once to the old record and files and once to the new. An absent record must come with
  // no files, so a first install has an empty `old` and a removal an empty `new_`.
  const auto side = [&](const std::optional<Record>& record, const std::vector<Node>& nodes) -> Result<void> {
    if (!record) {
      if (!nodes.empty()) return failed(FILES_WITHOUT_RECORD);
      return {};
    }
    const bool one_file = tovrin_platform_names::one_program_file(adapter.os, record->kind);
    const auto x = adapter.record_executable(record->kind);
    auto folder = record_root(record->path, expected, x);
    if (!folder) return std::unexpected(folder.error());
    const auto portable = tovrin_platform_names::portable_nightly_kind(adapter.os);
    // The record must be of a one-file or portable kind, need no root rights, and list as many
    // files as the plan has nodes. A record of three files against two nodes fails here, before
    // the names are compared.
    bool owns = (one_file || record->kind == portable) && !record->needs_root && *folder / x == record->path &&
                !record->files.empty() && record->files.size() == nodes.size();
    if (owns) {
      const std::set<fs::path> files(record->files.begin(), record->files.end());
      owns = files.contains(record->path);
      for (const auto& node : nodes) owns = owns && !node.directory && files.contains(*folder / node.path);
    }
    if (!owns) return failed(NOT_OWN_PLANNED);
    std::vector<std::string> paths;
    for (const auto& node : nodes) paths.push_back(node.path);
    if (one_file) {
      // A one-file kind consists of the executable alone, directly in the program folder.
      if (nodes.size() != 1 || nodes.front().path != x)
        return failed(APPIMAGE_LAYOUT);
      return {};
    }
    return nightly_unix::layout(adapter, paths, paths);
  };
  if (auto ok = side(plan.previous, plan.old); !ok) return ok;
  return side(plan.next, plan.new_);
}

// ---- locations ----

Result<std::optional<std::pair<Dir, std::string>>> Preparation::stage_location(std::string_view path) const {
  using Found = std::optional<std::pair<Dir, std::string>>;
  // Gives the opened parent folder and the last name, without checking that the object itself
  // exists. An empty result means a recorded parent is gone from the slot; an unrecorded or
  // exchanged parent is an error. cleanup takes the empty result as nothing left to do, whereas
  // apply fails on it.
  if (auto ok = nightly_fs::relative(path); !ok) return std::unexpected(ok.error());
  const auto split = split_parent(path);
  if (!split) return failed(MISSING_STAGING_PARENT);
  Dir dir = slot_;
  std::string so_far;
  for (const auto part : components(split->first)) {
    so_far = join(so_far, part);
    const auto node = created_.find(so_far);
    if (node == created_.end()) return failed(UNLOGGED_STAGING_PARENT);
    auto info = dir.info(part);
    if (!info) return std::unexpected(info.error());
    if (!*info) return Found{};
    if (!(*info)->directory || (*info)->id != node->second.id) return failed(STAGING_PARENT_CHANGED);
    auto child = dir.child(part);
    if (!child) return std::unexpected(child.error());
    dir = std::move(*child);
  }
  if (!nightly_fs::name(split->second)) return failed(MISSING_STAGING_FILENAME);
  return Found{std::pair{std::move(dir), split->second}};
}

Result<std::pair<Dir, std::string>> Preparation::parent(const Dir& root, std::string_view path) const {
  // Counterpart of stage_location for the program folder: folders are vouched for by the plan
  // instead of created_, and there is no empty result. Here too the last name is not looked up, so
  // callers must check the object themselves.
  if (!plan_) return failed(MISSING_PLAN);
  const auto split = split_parent(path);
  if (!split) return failed(MISSING_PARENT);
  Dir dir = root;
  std::string so_far;
  for (const auto part : components(split->first)) {
    so_far = join(so_far, part);
    bool is_new = false;
    const Node* node = planned_directory(so_far, &is_new);
    if (!node) return failed(UNOWNED_PARENT);
    auto child = dir.child(part);
    if (!child) return std::unexpected(child.error());
    // The identity is read from the opened folder, so the folder that was checked is also the one
    // used for the next step down.
    auto id = child->id();
    if (!id) return std::unexpected(id.error());
    if (*id != node->id) return failed(PARENT_CHANGED);
    dir = std::move(*child);
  }
  if (!nightly_fs::name(split->second)) return failed(MISSING_FILENAME);
  return std::pair{std::move(dir), split->second};
}

Result<std::optional<Dir>> Preparation::root(const std::optional<Dir>& held) const {
  if (!plan_) return failed(MISSING_TRANSACTION_PLAN);
  // A held folder is checked by identity alone and needs no lookup by name. Without one, the app's
  // name is resolved afresh, which also notices that the folder was renamed or replaced.
  if (held) {
    auto id = held->id();
    if (!id) return std::unexpected(id.error());
    if (*id != plan_->root) return failed(HELD_ROOT_CHANGED);
    return std::optional<Dir>{*held};
  }
  const auto& apps = lease_->apps();
  const auto& id = lease_->adapter().id;
  auto info = apps.info(id);
  if (!info) return std::unexpected(info.error());
  if (!*info) {
    // A folder created by this transaction may not have been moved into place yet, so its absence
    // is an empty result. A folder that existed before has no such excuse.
    if (plan_->created_root) return std::optional<Dir>{};
    return failed(ROOT_CHANGED);
  }
  if (!(*info)->directory || (*info)->id != plan_->root) return failed(ROOT_CHANGED);
  auto child = apps.child(id);
  if (!child) return std::unexpected(child.error());
  return std::optional<Dir>{std::move(*child)};
}

Result<void> Preparation::check_root() const {
  if (auto ok = lease_->check_namespace(); !ok) return ok;
  auto r = root(std::nullopt);
  if (!r) return std::unexpected(r.error());
  if (!*r) return failed(ROOT_DISAPPEARED);
  return {};
}

Result<void> Preparation::prune_root(bool outcome) const {
  if (!plan_) return failed(MISSING_PLAN);
  // The program folder goes in two cases: a removal that was committed, and a first install that
  // was rolled back. An update keeps it either way, having both a next record and an older root.
  if ((outcome && !plan_->next) || (!outcome && plan_->created_root)) {
    auto pruned = lease_->apps().prune(lease_->adapter().id, plan_->root);
    if (!pruned) return std::unexpected(pruned.error());
    fault::point("program folder pruned");
  }
  return {};
}

// Moves one object and checks its identity on both sides of the rename. Both names must be single
// valid names, and the two folders must lie on one file system, since rename does not cross them.
Result<void> Preparation::move_file(const Dir& from, std::string_view from_name, const Dir& to, std::string_view to_name,
                                    const Identity& expected) {
  if (auto ok = nightly_fs::name(from_name); !ok) return ok;
  if (auto ok = nightly_fs::name(to_name); !ok) return ok;
  auto source = from.info(from_name);
  if (!source) return std::unexpected(source.error());
  if (!*source || (*source)->id != expected) return failed(SOURCE_CHANGED);
  // The views need not end in a null character, which the system call requires.
  const std::string a(from_name);
  const std::string b(to_name);
  // Never replaces: an occupied destination fails and nothing moves.
  if (::renameat2(from.fd(), a.c_str(), to.fd(), b.c_str(), RENAME_NOREPLACE) != 0) return os_failed(errno);
  fault::point("moved");
  auto arrived = to.info(to_name);
  if (!arrived) return std::unexpected(arrived.error());
  // The rename goes by name, so the source could have been exchanged after the check above;
  // looking at what arrived catches that.
  if (!*arrived || (*arrived)->id != expected) return failed(MOVED_CHANGED);
  // A rename changes two folders, and both are synced before success is reported, so that later
  // steps can build on the move.
  if (auto ok = from.sync(); !ok) return ok;
  return to.sync();
}

Result<void> Preparation::verify_clean() const {
  if (!plan_) return failed(MISSING_COMPLETED_PLAN);
  // An outcome that was never set counts like a rollback: the old files are expected in place.
  const auto& expected = outcome_ == true ? plan_->new_ : plan_->old;
  const auto& apps = lease_->apps();
  auto info = apps.info(lease_->adapter().id);
  if (!info) return std::unexpected(info.error());
  if (!*info) {
    // No program folder is right only when no files are expected, as after a removal or an undone
    // first install.
    if (expected.empty()) return {};
    return failed(FINAL_ROOT_CHANGED);
  }
  if (!(*info)->directory || (*info)->id != plan_->root) return failed(FINAL_ROOT_CHANGED);
  auto root = apps.child(lease_->adapter().id);
  if (!root) return std::unexpected(root.error());
  for (const auto& node : expected) {
    auto where = parent(*root, node.path);
    if (!where) return std::unexpected(where.error());
    auto file = where->first.info(where->second);
    if (!file) return std::unexpected(file.error());
    if (!*file || (*file)->directory || (*file)->id != node.id) return failed(FINAL_PROGRAM_CHANGED);
  }
  return {};
}

// ---- apply and its checks ----

Result<void> Preparation::apply(std::optional<Dir>& held, void* context, Checkpoint checkpoint) {
  // Carries out the plan in a fixed order: root, old files to the backup, new folders, new files.
  // move_file never replaces anything, so the old files must leave before new ones can take the
  // same names. On failure the moves made so far stay as they are, and finish decides how to end.
  if (!plan_) return failed(MISSING_PLAN);
  const auto& apps = lease_->apps();
  const auto& id = lease_->adapter().id;
  if (plan_->created_root) {
    if (auto ok = move_file(slot_, "root", apps, id, plan_->root); !ok) return ok;
  }
  auto found = root(std::nullopt);
  if (!found) return std::unexpected(found.error());
  if (!*found) return failed(MISSING_RESERVED_ROOT);
  // Handed to the caller at once, so that finish can still reach the program folder if a later
  // step fails.
  held = **found;
  const Dir program = **found;
  // The checkpoint gets 1 once the root stands, 5 before each old file, 2 after the old files and
  // 4 before each new one. An error from it stops apply at that point.
  if (auto ok = checkpoint(context, 1); !ok) return ok;

  for (const auto& node : plan_->old) {
    // Repeated before every move, because `program` is an open handle and would go on working
    // after the folder had lost its name.
    if (auto ok = check_root(); !ok) return ok;
    auto from = parent(program, node.path);
    if (!from) return std::unexpected(from.error());
    auto to = stage_location(join("backup", node.path));
    if (!to) return std::unexpected(to.error());
    if (!*to) return failed(MISSING_BACKUP_PARENT);
    if (auto ok = checkpoint(context, 5); !ok) return ok;
    if (auto ok = move_file(from->first, from->second, (*to)->first, (*to)->second, node.id); !ok) return ok;
  }
  if (auto ok = checkpoint(context, 2); !ok) return ok;

  // Only topmost new folders are listed, and their subfolders come along. They must precede the
  // files, as parent opens each folder on the way to a file's destination.
  for (const auto& d : plan_->directory_moves) {
    if (auto ok = check_root(); !ok) return ok;
    auto from = stage_location(join("directories", d));
    if (!from) return std::unexpected(from.error());
    if (!*from) return failed(MISSING_DIRECTORY_PARENT);
    auto to = parent(program, d);
    if (!to) return std::unexpected(to.error());
    const auto node = new_index_.find(d);
    if (node == new_index_.end()) return failed(MISSING_DIRECTORY_IDENTITY);
    if (auto ok = move_file((*from)->first, (*from)->second, to->first, to->second, node->second.id); !ok) return ok;
  }

  for (const auto& node : plan_->new_) {
    if (auto ok = check_root(); !ok) return ok;
    auto from = stage_location(join("unpacked", node.path));
    if (!from) return std::unexpected(from.error());
    if (!*from) return failed(MISSING_FILE_PARENT);
    auto to = parent(program, node.path);
    if (!to) return std::unexpected(to.error());
    if (auto ok = checkpoint(context, 4); !ok) return ok;
    if (auto ok = move_file((*from)->first, (*from)->second, to->first, to->second, node.id); !ok) return ok;
  }
  return check_root();
}

// Looks the folder up by name again instead of using apply's handle, so it confirms what a program
// start would find. After a removal there are no new files to compare, but the root must still
// stand, since it is pruned later.
Result<void> Preparation::verify_installed() const {
  if (auto ok = check_root(); !ok) return ok;
  if (!plan_) return failed(MISSING_PLAN);
  auto found = root(std::nullopt);
  if (!found) return std::unexpected(found.error());
  if (!*found) return failed(MISSING_INSTALLED_ROOT);
  for (const auto& node : plan_->new_) {
    auto where = parent(**found, node.path);
    if (!where) return std::unexpected(where.error());
    auto info = where->first.info(where->second);
    if (!info) return std::unexpected(info.error());
    if (!*info || (*info)->directory || (*info)->id != node.id) return failed(INSTALLED_CHANGED);
  }
  return {};
}

// ---- ending a transaction ----

Result<void> Preparation::finish(const std::optional<Error>& failure, std::optional<Dir> held, bool published) {
  // Closing the writer ends staging; cleanup opens the journal again for its last entry.
  journal_.reset();
  bool commit = published || !failure;
  // A published record settles the matter even if a failure followed. Otherwise the manifest is
  // asked which of the two records it holds, so files and manifest end on the same side.
  if (!commit) {
    auto current = current_record(*lease_);
    if (!current) return std::unexpected(current.error());
    if (!plan_) return failed(MISSING_PLAN);
    const auto& r = *current;
    const auto& previous = plan_->previous;
    const auto& next = plan_->next;
    // If previous and next are equal, the manifest cannot show which state was reached. The test
    // then fails on purpose of the last condition, and the branch for an unchanged previous record
    // chooses rollback.
    if (next && same_record(r, next) && (!previous || !(*previous == *next))) {
      commit = true;
    } else if (!next && !r && previous) {
      commit = true;
    } else if (!previous && !r) {
      commit = false;
    } else if (previous && same_record(r, previous)) {
      commit = false;
    } else {
      // The manifest matches neither side, so no files are touched and the slot remains for a
      // later decision.
      return failed(MANIFEST_CHANGED_UNEXPECTEDLY);
    }
  }
  auto done = commit ? committed(held) : rollback(held);
  // The handle is released before cleanup, which may remove the program folder.
  held.reset();
  if (done) {
    // Has to be set before cleanup, which writes it into the closing journal entry and uses it to
    // decide about the program folder. It stays unset when the commit or rollback itself failed.
    outcome_ = commit;
    done = cleanup();
  }
  if (!done) {
    return nightly_profile::failed(commit ? COMMITTED_PENDING : ROLLBACK_PENDING,
                                   fmt::format(": {}. Recovery files: {}", done.error().text, path(*lease_).string()));
  }
  if (!failure) return {};
  // The caller still receives an error after a commit, but its text says that the new state
  // stands, so it is not mistaken for an undone change.
  if (commit)
    return nightly_profile::failed(failure->kind, fmt::format("The new Nightly state is committed: {}", failure->text));
  return std::unexpected(*failure);
}

// Ends a preparation without moving program files. No outcome is set here, so cleanup does not
// touch the program folder on its account. The given failure always comes back, extended by the
// slot's path if the clean-up failed too.
Error Preparation::abort(Error failure) {
  journal_.reset();
  auto done = cleanup();
  if (done) return failure;
  failure.text =
      fmt::format("{}; preparation was preserved at {}: {}", failure.text, path(*lease_).string(), done.error().text);
  return failure;
}

Result<void> Preparation::committed(const std::optional<Dir>& held) {
  if (!plan_) return failed(MISSING_PLAN);
  auto found = root(held);
  if (!found) return std::unexpected(found.error());
  if (!*found) return failed(COMMITTED_ROOT_MISSING);
  const Dir program = **found;
  // Every new file is confirmed before the first backup is removed, because without the backups
  // there is no way back.
  for (const auto& node : plan_->new_) {
    auto where = parent(program, node.path);
    if (!where) return std::unexpected(where.error());
    auto info = where->first.info(where->second);
    if (!info) return std::unexpected(info.error());
    if (!*info || (*info)->directory || (*info)->id != node.id) return failed(COMMITTED_FILE_CHANGED);
  }
  if (auto ok = lease_->check_namespace(); !ok) return ok;
  // The storage folder is synced before the old files are destroyed, so that a crash cannot bring
  // back a state that still needs them.
  if (auto ok = lease_->storage().sync(); !ok) return ok;
  for (const auto& node : plan_->old) {
    auto backup = stage_location(join("backup", node.path));
    if (!backup) return std::unexpected(backup.error());
    // A backup folder that is already gone points to an earlier, interrupted pass, so the file is
    // skipped and the commit can be repeated.
    if (!*backup) continue;
    if (auto ok = (*backup)->first.remove((*backup)->second, node.id, false); !ok) return ok;
    fault::point("backup removed");
  }
  if (auto ok = prune(*lease_, program, plan_->directories, plan_->next); !ok) return ok;
  return lease_->check_namespace();
}

Result<void> Preparation::rollback(const std::optional<Dir>& held) {
  // Returns new files to "unpacked", restores old ones from "backup", then prunes the new folders.
  // New files go first because they may occupy the names of old ones. Each step looks at what is
  // really there, so it works from any point where apply stopped and can be run again.
  if (!plan_) return failed(MISSING_PLAN);
  auto found = root(held);
  if (!found) return std::unexpected(found.error());
  if (*found) {
    const Dir program = **found;
    std::map<std::string, const Node*, PathLess> old_by_path;
    for (const auto& node : plan_->old) old_by_path.emplace(node.path, &node);

    for (auto it = plan_->new_.rbegin(); it != plan_->new_.rend(); ++it) {
      const auto& node = *it;
      const auto split = split_parent(node.path);
      if (!split) return failed(MISSING_PARENT);
      Dir dir = program;
      std::string so_far;
      bool never_arrived = false;
      for (const auto part : components(split->first)) {
        so_far = join(so_far, part);
        bool is_new = false;
        const Node* folder = planned_directory(so_far, &is_new);
        if (!folder) return failed(UNOWNED_PARENT);
        auto info = dir.info(part);
        if (!info) return std::unexpected(info.error());
        if (!*info) {
          // A missing new folder means apply never got that far, so the file cannot have arrived
          // either. This is why the walk is done here and not through parent, which fails on a
          // missing folder.
          if (is_new) {
            never_arrived = true;
            break;
          }
          return failed(ROLLBACK_PARENT);
        }
        if (!(*info)->directory || (*info)->id != folder->id) return failed(ROLLBACK_PARENT);
        auto child = dir.child(part);
        if (!child) return std::unexpected(child.error());
        auto id = child->id();
        if (!id) return std::unexpected(id.error());
        if (*id != folder->id) return failed(PARENT_CHANGED);
        dir = std::move(*child);
      }
      if (never_arrived) continue;
      if (!nightly_fs::name(split->second)) return failed(MISSING_FILENAME);
      auto info = dir.info(split->second);
      if (!info) return std::unexpected(info.error());
      if (!*info) continue;
      if ((*info)->directory) return failed(ARRIVING_PROGRAM_OBJECT);
      if ((*info)->id == node.id) {
        auto back = stage_location(join("unpacked", node.path));
        if (!back) return std::unexpected(back.error());
        if (!*back) return failed(MISSING_PAYLOAD_RECOVERY_PARENT);
        // The file goes back to its recorded place in the slot, where cleanup finds and removes
        // it.
        if (auto ok = move_file(dir, split->second, (*back)->first, (*back)->second, node.id); !ok) return ok;
        continue;
      }
      // Another object at the path is fine only if it is the old file that was never moved away.
      // An unknown one stops the rollback, which would otherwise have to overwrite it.
      const auto old = old_by_path.find(node.path);
      if (old == old_by_path.end() || old->second->id != (*info)->id)
        return failed(ARRIVING_PROGRAM_OBJECT);
    }

    for (const auto& node : plan_->old) {
      auto where = parent(program, node.path);
      if (!where) return std::unexpected(where.error());
      auto info = where->first.info(where->second);
      if (!info) return std::unexpected(info.error());
      if (!*info) {
        auto backup = stage_location(join("backup", node.path));
        if (!backup) return std::unexpected(backup.error());
        if (!*backup) return failed(MISSING_BACKUP_RESTORE_PARENT);
        if (auto ok = move_file((*backup)->first, (*backup)->second, where->first, where->second, node.id); !ok) return ok;
        continue;
      }
      // The old file is in place, either never moved or restored by an earlier pass.
      if (!(*info)->directory && (*info)->id == node.id) continue;
      return failed(ARRIVING_FILE);
    }
    if (auto ok = prune(*lease_, program, plan_->new_directories, std::nullopt); !ok) return ok;
  }
  if (auto ok = lease_->check_namespace(); !ok) return ok;
  auto info = lease_->apps().info(lease_->adapter().id);
  if (!info) return std::unexpected(info.error());
  // The folder may be absent after a first install that never moved its root. If the name is
  // taken, root checks that it still belongs to the planned folder.
  if (*info) {
    if (auto r = root(std::nullopt); !r) return std::unexpected(r.error());
  }
  return {};
}

Result<void> Preparation::prune(const Lease& lease, const Dir& root, const std::vector<Node>& nodes,
                                const std::optional<Record>& keep) {
  std::vector<const Node*> order;
  for (const auto& node : nodes) {
    if (!node.path.empty()) order.push_back(&node);
  }
  // Deepest folders come first, so "a/b" is gone before "a" is tried.
  std::stable_sort(order.begin(), order.end(),
                   [](const Node* a, const Node* b) { return depth(a->path) > depth(b->path); });
  std::optional<Result<fs::path>> keep_folder;
  if (keep) {
    keep_folder = record_root(keep->path, lease.data() / "apps" / lease.adapter().id,
                              lease.adapter().record_executable(keep->kind));
  }
  for (const Node* node : order) {
    if (keep) {
      // If the kept record's folder cannot be worked out, it is unknown which folders are needed,
      // so every one is left in place.
      if (!*keep_folder) continue;
      const auto folder = **keep_folder / node->path;
      // A folder stays while any kept file lies below it: with "lib/x.so" kept, "lib" stays and
      // "share" may go.
      const bool needed = std::any_of(keep->files.begin(), keep->files.end(),
                                      [&](const fs::path& file) { return starts_with(file, folder); });
      if (needed) continue;
    }
    auto where = location(root, node->path);
    if (!where) return std::unexpected(where.error());
    if (!*where) continue;
    auto pruned = (*where)->first.prune((*where)->second, node->id);
    if (!pruned) return std::unexpected(pruned.error());
    fault::point("folder pruned");
  }
  return {};
}

Result<void> Preparation::discard_unrecorded() {
  // Everything in the slot is recorded by now except what a crash cut off between creating an
  // object and recording it. Exactly one such object is that creation; more are not ours to judge.
  std::vector<std::pair<Dir, std::string>> strays;
  auto scan = [&](const Dir& dir, const std::string& prefix) -> Result<void> {
    auto names = dir.entries();
    if (!names) return std::unexpected(names.error());
    for (const auto& n : *names) {
      // Names are compared with the prefix of their folder, since created_ is keyed by the path
      // from the slot.
      if (!created_.contains(join(prefix, n))) strays.emplace_back(dir, n);
    }
    return {};
  };
  if (auto ok = scan(slot_, ""); !ok) return ok;
  for (const auto& [path, node] : created_) {
    if (!node.directory) continue;
    // stage_location opens and checks the parent of the path it is given, so a made-up last name
    // yields the folder `path` itself. Folders that have moved away or changed are passed over.
    auto where = stage_location(join(path, "x"));
    if (!where || !*where) continue;
    if (auto ok = scan((*where)->first, path); !ok) return ok;
  }
  if (strays.size() != 1) return {};
  const auto& [dir, name] = strays.front();
  struct stat st{};
  if (::fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return os_failed(errno);
  // Only a regular file with a single link is unlinked. Links are not followed, so a symbolic link
  // falls through to the last branch and is left alone.
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
    if (::unlinkat(dir.fd(), name.c_str(), 0) != 0) return os_failed(errno);
  } else if (S_ISDIR(st.st_mode)) {
    // Only an empty folder goes; anything in it was never ours.
    if (::unlinkat(dir.fd(), name.c_str(), AT_REMOVEDIR) != 0) {
      if (errno == ENOTEMPTY || errno == EEXIST) return {};
      return os_failed(errno);
    }
  } else {
    return {};
  }
  tovrin_log::warn(LOG_TARGET, "removed {}, which an interrupted staging step created but never recorded",
                   (fs::path(dir.path()) / name).string());
  return dir.sync();
}

Result<void> Preparation::cleanup() {
  // Removes things in an order that can be resumed: staged objects, pending metadata, program
  // folder, slot, and the journal last, since it is the record a later run needs to continue.
  if (auto ok = lease_->append_ready(); !ok) return ok;
  auto slot_id = slot_.id();
  if (!slot_id) return std::unexpected(slot_id.error());
  if (*slot_id != header_.stage) return failed(PREPARATION_IDENTITY_CHANGED);
  if (recovering_) {
    if (auto ok = discard_unrecorded(); !ok) return ok;
  }

  std::vector<const Node*> order;
  for (const auto& [path, node] : created_) order.push_back(&node);
  // Contents must go before their folder. Deeper paths come first, and at equal depth files
  // precede folders, so "a/b/c" is removed before "a/b" and "a/b" before "a".
  std::stable_sort(order.begin(), order.end(), [](const Node* a, const Node* b) {
    const auto x = depth(a->path);
    const auto y = depth(b->path);
    if (x != y) return x > y;
    return !a->directory && b->directory;
  });
  for (const Node* node : order) {
    auto where = stage_location(node->path);
    if (!where) return std::unexpected(where.error());
    if (!*where) continue;
    if (auto ok = (*where)->first.remove((*where)->second, node->id, node->directory); !ok) return ok;
    fault::point("staged object removed");
  }

  const auto& storage = lease_->storage();
  const auto& app = lease_->adapter().id;
  const auto journal = journal_name(app);
  // Metadata files lie in the storage folder, not in the slot, so the loop over created_ does not
  // reach them; the journal is read again to find them.
  auto bytes = read(storage, journal);
  if (!bytes) return std::unexpected(bytes.error());
  if (*bytes) {
    std::string_view rest = **bytes;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      const auto line = rest.substr(0, end);
      // Without a final newline the remainder becomes empty and the loop ends after that last
      // line, which is still decoded.
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      if (line.empty()) continue;
      auto entry = decode_entry(line);
      if (!entry) return std::unexpected(std::move(entry.error()));
      // Only the app's own pending name is accepted, so a journal entry cannot lead to the removal
      // of another file in the storage folder.
      if (const auto* metadata = std::get_if<Metadata>(&*entry)) {
        if (metadata->node.directory || metadata->node.path != pending_name(app))
          return failed(INVALID_METADATA_PATH);
        if (auto ok = storage.remove(metadata->node.path, metadata->node.id, false); !ok) return ok;
      }
    }
  }
  if (recovering_) {
    if (auto ok = lease_->discard_empty_pending(); !ok) return ok;
  }
  if (auto ok = lease_->metadata_clear(); !ok) return ok;

  // A repeated cleanup must not write a second closing entry. The writer was closed earlier, so
  // the journal is opened again and positioned at its end, where the entry cannot overwrite older
  // ones.
  if (!cleaned_) {
    auto file = storage.update(journal, false);
    if (!file) return std::unexpected(file.error());
    if (::lseek(file->fd(), 0, SEEK_END) < 0) return os_failed(errno);
    if (auto ok = lease_->append_entry(*file, Entry{Clean{outcome_}}); !ok) return ok;
    cleaned_ = true;
  }
  // The program folder is pruned only after the closing entry records the outcome. After abort
  // there is none, and the folder is left as it is.
  if (outcome_) {
    if (auto ok = prune_root(*outcome_); !ok) return ok;
  }

  // From here slot_ is the parent folder, through which the slot can be removed and the removal
  // synced. Staging paths no longer resolve after this, so it must follow every use of them.
  slot_ = lease_->apps();
  if (auto ok = slot_.remove(preparation_name(app), header_.stage, true); !ok) return ok;
  fault::point("preparation slot removed");
  if (auto ok = slot_.sync(); !ok) return ok;
  // The slot's removal has been synced by now, so a crash cannot leave a slot behind without the
  // journal that explains it.
  if (auto ok = storage.remove(journal, journal_id_, false); !ok) return ok;
  fault::point("journal removed");
  return storage.sync();
}

}  // namespace palevo_launcher_native::nightly_transaction
