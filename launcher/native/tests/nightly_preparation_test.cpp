/*
 * Drives Nightly installs, updates and removals in temporary folders and checks the program files,
 * the manifest and the journal after each outcome. A transaction takes a lease, prepares a slot,
 * stages a tree, seals the old and new records into a plan, applies it, publishes the new record
 * and finishes; abort ends it before apply. Finish reads the manifest to choose between keeping
 * the new copy and restoring the old one. A journal left behind lets the next lease resume the
 * work. Installed and Applied bring a channel to a known point so that a test can interfere there.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "nightly_channel.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace nightly_preparation_test {

using namespace nightly_test;
using tovrin_test_support::read_file;

namespace {

// The channel with `tree` installed as `version` through a whole transaction.
struct Installed : Channel {
  // Declared before current on purpose: members are initialised in this order, and current is
  // computed from the tree already moved in here.
  Tree tree;
  Record current;
  explicit Installed(Tree t = build("old", true), std::string version = "1.2.0-nightly.7")
      : tree(std::move(t)), current(record(std::move(version), tree)) {
    // No previous record makes this a first install. The check is an EXPECT because gtest's ASSERT
    // macros cannot be used in a constructor, so a failure is reported but the test body still
    // runs.
    auto ok = change(*this, std::nullopt, tree, current);
    EXPECT_TRUE(ok) << error_of(ok);
  }
};

// Idle means that no journal, no slot and no pending file is left. A finished, aborted or fully
// rolled back transaction has to end here, while one that stopped half way keeps its journal.
void expect_idle(const Channel& c) {
  EXPECT_FALSE(fs::exists(c.journal()));
  EXPECT_FALSE(fs::exists(c.slot()));
  EXPECT_FALSE(fs::exists(c.pending()));
}

TEST(NightlyTransaction, InstallUpdateAndRemoveEndToEnd) {
  Installed c;
  EXPECT_EQ(c.installed(), c.tree);
  EXPECT_EQ(c.manifest_record(), c.current);
  expect_idle(c);

  // The second argument decides whether the tree has files under DOCS. Going from true to false
  // makes the update drop that folder, which is what the pruning check below relies on.
  const auto tree = build("new", false);
  const auto next = c.record("1.2.0-nightly.8", tree);
  auto updated = change(c, c.current, tree, next);
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ(c.installed(), tree);
  EXPECT_FALSE(fs::exists(c.copy / DOCS)) << "emptied old folders are pruned";
  EXPECT_EQ(c.manifest_record(), next);
  expect_idle(c);

  // A removal is a change whose new tree and new record are both absent. The record passed as
  // current must be the one just published, since a stale one is refused at seal.
  auto removed = change(c, next, std::nullopt, std::nullopt);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_FALSE(fs::exists(c.copy)) << "the emptied program folder goes too";
  EXPECT_FALSE(c.manifest_record());
  expect_idle(c);
}

TEST(NightlyTransaction, StagingReusesRecordedFoldersAndRefusesReplacedOnes) {
  Channel c;
  auto lease = c.lease().value();
  auto prep = lease.prepare().value();
  ASSERT_TRUE(prep.directories("unpacked/a/b"));
  // The three entries are unpacked, unpacked/a and unpacked/a/b: each missing level of the path is
  // recorded separately, so that clean-up can recognise it later.
  EXPECT_EQ(prep.created().size(), 3u);
  ASSERT_TRUE(prep.directories("unpacked/a/b"));
  EXPECT_EQ(prep.created().size(), 3u) << "nothing new is recorded";
  const auto journal = read_file(c.journal());

  // The name stays the same but the folder behind it is now another one. A check by path alone
  // would accept it, so the refusal shows that the recorded identity is compared.
  fs::rename(c.slot() / "unpacked/a", c.tmp.path() / "moved");
  fs::create_directory(c.slot() / "unpacked/a");
  EXPECT_EQ(error_of(prep.directories("unpacked/a/c")), nt::PREPARATION_PARENT_CHANGED.text);
  // An unchanged journal shows that the refusal came before anything about the new path was
  // written down.
  EXPECT_EQ(read_file(c.journal()), journal);
  EXPECT_EQ(error_of(prep.admit_node("../x")), palevo_launcher_native::nightly_fs::UNSAFE_PATH.text);
  // At 4097 characters the name is refused for its length, apart from the check for paths that
  // climb out of the slot.
  EXPECT_EQ(error_of(prep.admit_node(std::string(4097, 'x'))), nt::PATH_TOO_LONG.text);
  // The original folder has to return before abort. A rename keeps its identity, so clean-up
  // recognises it again and can empty the slot.
  fs::remove(c.slot() / "unpacked/a");
  fs::rename(c.tmp.path() / "moved", c.slot() / "unpacked/a");
  EXPECT_EQ(prep.abort(refusal("stopped")).text, "stopped");
  expect_idle(c);
}

TEST(NightlyTransaction, SealRefusesWhatItCannotOwn) {
  struct Case {
    std::string name;
    std::function<void(Installed&, Record&)> arrange;
    std::string_view refusal;
  };
  // Each case spoils one thing, in the record, on disk or in both, and names the refusal that seal
  // must give for it. The arrange step gets the fixture and the next record by reference and runs
  // before the lease is taken.
  const std::vector<Case> cases{
      {"record changed", [](Installed& c, Record&) { c.current.version = "1.2.0-nightly.6"; }, nt::RECORD_CHANGED_BEFORE.text},
      {"record outside its folder",
       [](Installed& c, Record& next) { next.files.push_back(c.tmp.path() / "elsewhere"); }, nt::PREFIX_NOT_FOUND.text},
      {"unowned program parent",
       [](Installed& c, Record& next) {
         fs::create_directories(c.copy / B / "Contents/Resources/extra");
         next.files.push_back(c.copy / B / "Contents/Resources/extra/OFL-X.txt");
       },
       nt::UNOWNED_PROGRAM_PARENT.text},
      {"unrecorded file in the way",
       [](Installed& c, Record& next) {
         c.tmp.write(fs::relative(c.copy / DOCS / "OFL-X.txt", c.tmp.path()), "foreign");
         next.files.push_back(c.copy / DOCS / "OFL-X.txt");
       },
       nt::WOULD_OVERWRITE.text},
      {"recorded file vanished", [](Installed& c, Record&) { fs::remove(c.copy / BADGE); }, nt::RECORDED_FILE_DISAPPEARED.text},
      {"payload not staged",
       [](Installed& c, Record& next) { next.files.push_back(c.copy / DOCS / "OFL-Y.txt"); }, nt::NO_OWNED_PAYLOAD.text},
  };
  for (const auto& k : cases) {
    Installed c;
    auto tree = build("new", true);
    tree[DOCS + "/OFL-X.txt"] = "ours";
    auto next = c.record("1.2.0-nightly.8", build("new", true));
    // Copied before arrange runs, because the first case alters c.current in memory only. The
    // manifest on disk must still equal this copy at the end.
    Record expected_current = c.current;
    k.arrange(c, next);
    // These two cases list OFL-X.txt in the next record, so its payload is staged at the matching
    // path. Without that, the missing payload could be what seal objects to, instead of the
    // obstacle in the program folder.
    if (k.name == "unowned program parent" || k.name == "unrecorded file in the way") {
      tree.erase(DOCS + "/OFL-X.txt");
      const auto path = k.name == "unowned program parent" ? B + "/Contents/Resources/extra/OFL-X.txt" : DOCS + "/OFL-X.txt";
      tree[path] = "ours";
    }
    auto lease = c.lease().value();
    auto prep = lease.prepare().value();
    ASSERT_TRUE(stage(prep, tree)) << k.name;
    const auto refused = error_of(prep.seal(c.current, next));
    EXPECT_EQ(refused, k.refusal) << k.name;
    // A refused seal leaves no plan behind, so abort has only the staged files to clear. Getting
    // the same text back from abort means that the clean-up itself added no failure.
    EXPECT_FALSE(prep.plan()) << k.name;
    EXPECT_EQ(prep.abort(refusal(refused)).text, refused) << k.name;
    expect_idle(c);
    EXPECT_EQ(c.manifest_record(), expected_current) << k.name;
  }
  {
    // A first install whose program folder someone else made.
    Channel c;
    // The folder is empty, yet no record claims it, and that is enough for a first install to
    // refuse it.
    fs::create_directories(c.copy);
    auto lease = c.lease().value();
    auto prep = lease.prepare().value();
    ASSERT_TRUE(stage(prep, build("x", false)));
    EXPECT_EQ(error_of(prep.seal(std::nullopt, c.record("1.2.0-nightly.8", build("x", false)))),
              nt::UNOWNED_PROGRAM_FOLDER.text);
  }
}

TEST(NightlyTransaction, PlanShapeForNewFoldersAndRemovals) {
  Installed c(build("old", false));
  const auto tree = build("new", true);
  // One lease serves both blocks below. The first preparation is aborted before the second begins,
  // so the second starts with an empty slot.
  auto lease = c.lease().value();
  {
    auto prep = lease.prepare().value();
    ASSERT_TRUE(stage(prep, tree));
    ASSERT_TRUE(prep.seal(c.current, c.record("1.2.0-nightly.8", tree)));
    const auto& plan = *prep.plan();
    // The old tree has three files and the new one five. The two extra files both lie under DOCS,
    // which the installed copy lacks, so the folder is moved once as a whole instead of file by
    // file.
    EXPECT_EQ(plan.directory_moves, std::vector<std::string>{DOCS}) << "two files, one shallowest new folder";
    ASSERT_EQ(plan.new_directories.size(), 1u);
    EXPECT_EQ(plan.directories.front().path, "") << "the program folder itself";
    EXPECT_EQ(plan.old.size(), 3u);
    EXPECT_EQ(plan.new_.size(), 5u);
    EXPECT_FALSE(plan.created_root);
    const auto journal = read_file(c.journal());
    EXPECT_NE(journal.find("{\"type\":\"Plan\""), std::string::npos);
    // Nothing of the program moved yet.
    EXPECT_EQ(c.installed(), c.tree);
    EXPECT_EQ(prep.abort(refusal("x")).text, "x");
  }
  {
    auto prep = lease.prepare().value();
    // Nothing is staged for a removal: with no next record the plan has no new files or folders.
    ASSERT_TRUE(prep.seal(c.current, std::nullopt));
    const auto& plan = *prep.plan();
    EXPECT_TRUE(plan.new_.empty());
    EXPECT_TRUE(plan.new_directories.empty());
    EXPECT_TRUE(plan.directory_moves.empty());
    EXPECT_EQ(prep.abort(refusal("x")).text, "x");
  }
}

TEST(NightlyTransaction, PlanValidation) {
  Channel c;
  auto lease = c.lease().value();
  const auto tree = build("x", false);
  // Built by hand, with nothing staged or installed, so these checks depend on the plan's own
  // contents. The made-up identities are the same for each file and the plan still passes.
  nt::Plan plan;
  plan.next = c.record("1.2.0-nightly.8", tree);
  plan.created_root = true;
  for (const auto& [path, bytes] : tree) plan.new_.push_back(nt::Node{path, {"1", "2"}, false});
  EXPECT_TRUE(nt::Preparation::validate_plan(lease, plan)) << error_of(nt::Preparation::validate_plan(lease, plan));

  // This plan names a previous record but still claims to create the program folder and lists no
  // old files.
  auto inconsistent = plan;
  inconsistent.previous = plan.next;
  EXPECT_EQ(error_of(nt::Preparation::validate_plan(lease, inconsistent)), nt::PLAN_INCONSISTENT.text);
  auto excessive = plan;
  // Sized to go over the limit by exactly one node. With three files, MAX_NODES - 3 + 1 folders
  // are added, which makes MAX_NODES + 1 in total.
  excessive.new_directories.assign(nt::MAX_NODES - plan.new_.size() + 1, nt::Node{"d", {"1", "3"}, true});
  EXPECT_EQ(error_of(nt::Preparation::validate_plan(lease, excessive)), nt::PLAN_INCONSISTENT.text);
  auto orphan = plan;
  orphan.old.push_back(nt::Node{PROGRAM, {"1", "4"}, false});
  EXPECT_EQ(error_of(nt::Preparation::validate_plan(lease, orphan)), nt::FILES_WITHOUT_RECORD.text);
  auto missing = plan;
  // The record still lists the file whose node is dropped here, so the record and the planned
  // files no longer match one to one.
  missing.new_.pop_back();
  EXPECT_EQ(error_of(nt::Preparation::validate_plan(lease, missing)), nt::NOT_OWN_PLANNED.text);
  auto rooted = plan;
  rooted.next->needs_root = true;
  EXPECT_EQ(error_of(nt::Preparation::validate_plan(lease, rooted)), nt::NOT_OWN_PLANNED.text);

  // A Linux AppImage copy is exactly one private executable.
  Channel linux_channel;
  linux_channel.adapter.os = Os::Linux;
  linux_channel.adapter.arch = Arch::X64;
  auto linux_lease = linux_channel.lease();
  if (linux_lease) {
    nt::Plan appimage;
    appimage.created_root = true;
    Record r;
    r.version = "1.2.0-nightly.8";
    r.kind = PackageKind::AppImage;
    r.path = linux_channel.copy / "lumetto-nightly.AppImage";
    // Both files appear in the record and in the planned nodes, so the two lists agree and the
    // extra file is what breaks the layout rule.
    r.files = {r.path, linux_channel.copy / "second"};
    appimage.next = r;
    appimage.new_ = {nt::Node{"lumetto-nightly.AppImage", {"1", "2"}, false}, nt::Node{"second", {"1", "3"}, false}};
    EXPECT_EQ(error_of(nt::Preparation::validate_plan(*linux_lease, appimage)), nt::APPIMAGE_LAYOUT.text);
  }
}

TEST(NightlyTransaction, MovesNeverReplace) {
  Channel c;
  c.tmp.write("a/file", "a");
  c.tmp.write("b/file", "b");
  auto a = nt::Dir::open((c.tmp.path() / "a").string()).value();
  auto b = nt::Dir::open((c.tmp.path() / "b").string()).value();
  const auto id = a.info("file").value()->id;
  // The destination exists, so the move fails with the system's own message and leaves both files
  // as they were. The moves below depend on that, since they use the same source again.
  const auto refused = error_of(nt::Preparation::move_file(a, "file", b, "file", id));
  EXPECT_NE(refused.find("File exists"), std::string::npos) << refused;
  EXPECT_EQ(read_file(c.tmp.path() / "b/file"), "b");
  // The identity passed here belongs to the file in b, not to the source. The move is refused
  // although the name exists and the destination is free.
  EXPECT_EQ(error_of(nt::Preparation::move_file(a, "file", b, "other", b.info("file").value()->id)), nt::SOURCE_CHANGED.text);
  EXPECT_TRUE(nt::Preparation::move_file(a, "file", b, "other", id));
  EXPECT_EQ(read_file(c.tmp.path() / "b/other"), "a");
}

// Runs a transaction to just after apply, then lets a test interfere before finish.
struct Applied {
  // A reference, so the Installed object must outlive this one. The lease comes before the
  // preparation because that is made from it, and on destruction the preparation goes first and
  // the lease is released after it.
  Installed& c;
  nt::Lease lease;
  nt::Preparation prep;
  std::optional<nt::Dir> held;
  Record next;

  Applied(Installed& channel, const Tree& tree, std::string version = "1.2.0-nightly.8")
      : c(channel), lease(c.lease().value()), prep(lease.prepare().value()), next(c.record(std::move(version), tree)) {
    EXPECT_TRUE(stage(prep, tree));
    EXPECT_TRUE(prep.seal(c.current, next));
    // Apply has changed the program folder, but nothing is published yet, so the manifest still
    // holds the old record. Each test decides from here whether to publish before calling finish.
    auto ok = prep.apply(held, nullptr, no_checkpoint);
    EXPECT_TRUE(ok) << error_of(ok);
  }
};

TEST(NightlyTransaction, FinishDecidesByTheManifest) {
  {
    // The caller failed after publishing: the new state stays.
    Installed c;
    Applied a(c, build("new", false));
    // Publishing is the turning point. Once the manifest holds the next record, a later failure no
    // longer undoes the update, and finish only puts the committed notice in front of the error.
    ASSERT_TRUE(a.lease.publish(c.current, a.next));
    EXPECT_EQ(error_of(a.prep.finish(refusal("late failure"), std::move(a.held), false)),
              "The new Nightly state is committed: late failure");
    EXPECT_EQ(c.installed(), build("new", false));
    expect_idle(c);
  }
  {
    // The caller failed before publishing: the old copy comes back.
    Installed c;
    Applied a(c, build("new", false));
    EXPECT_EQ(error_of(a.prep.finish(refusal("check failed"), std::move(a.held), false)), "check failed");
    EXPECT_EQ(c.installed(), c.tree);
    EXPECT_TRUE(fs::exists(c.copy / DOCS / "LICENSE"));
    expect_idle(c);
  }
  {
    // A first install rolled back leaves no program folder.
    Channel c;
    auto lease = c.lease().value();
    auto prep = lease.prepare().value();
    const auto tree = build("x", true);
    ASSERT_TRUE(stage(prep, tree));
    ASSERT_TRUE(prep.seal(std::nullopt, c.record("1.2.0-nightly.8", tree)));
    std::optional<nt::Dir> held;
    ASSERT_TRUE(prep.apply(held, nullptr, no_checkpoint));
    EXPECT_EQ(c.installed(), tree);
    EXPECT_EQ(error_of(prep.finish(refusal("no"), std::move(held), false)), "no");
    EXPECT_FALSE(fs::exists(c.copy));
    expect_idle(c);
  }
  {
    // Someone else's record: nothing is rolled back or committed.
    Installed c;
    {
      Applied a(c, build("new", false));
      auto foreign = a.next;
      foreign.version = "9.9.9-nightly.1";
      // The published record matches neither the old nor the next one, so finish cannot tell which
      // side to keep. It leaves the program files and the journal in place.
      ASSERT_TRUE(a.lease.publish(c.current, foreign));
      EXPECT_EQ(error_of(a.prep.finish(refusal("x"), std::move(a.held), false)), nt::MANIFEST_CHANGED_UNEXPECTEDLY.text);
    }
    EXPECT_EQ(c.installed(), build("new", false));
    EXPECT_TRUE(fs::exists(c.journal()));
    EXPECT_EQ(error_of(c.lease()), nt::RECORD_DISAGREES.text) << "recovery refuses too";
  }
}

TEST(NightlyTransaction, RollbackStopsAtForeignObjectsAndResumes) {
  {
    Installed c;
    {
      Applied a(c, build("new", false));
      // A new file was replaced by another one of the same name.
      fs::remove(c.copy / BADGE);
      c.tmp.write(fs::relative(c.copy / BADGE, c.tmp.path()), "foreign");
      const auto refused = error_of(a.prep.finish(refusal("x"), std::move(a.held), false));
      EXPECT_TRUE(refused.starts_with(fmt::format("{}: {}", nt::ROLLBACK_PENDING.text, nt::ARRIVING_PROGRAM_OBJECT.text)))
          << refused;
      // The message ends with the slot path, which tells the user where the preserved files are.
      EXPECT_TRUE(refused.ends_with(". Recovery files: " + c.slot().string())) << refused;
    }
    EXPECT_EQ(read_file(c.copy / BADGE), "foreign");
    EXPECT_TRUE(fs::exists(c.journal()));
    // Once the foreign file is moved aside, recovery finishes the roll back from where it stopped.
    fs::remove(c.copy / BADGE);
    // Taking the lease is what runs recovery. By the time it returns, the old tree is back and the
    // journal is gone.
    auto lease = c.lease();
    EXPECT_TRUE(lease) << error_of(lease);
    EXPECT_EQ(c.installed(), c.tree);
    expect_idle(c);
  }
  {
    // An old path taken by a foreign file before the backup could return.
    Installed c;
    Applied a(c, build("new", false));
    c.tmp.write(fs::relative(c.copy / DOCS / "LICENSE", c.tmp.path()), "foreign");
    // Rollback is called directly and held is passed by reference, so the same handle can serve
    // the second attempt below.
    EXPECT_EQ(error_of(a.prep.rollback(a.held)), nt::ARRIVING_FILE.text);
    EXPECT_EQ(read_file(c.copy / DOCS / "LICENSE"), "foreign");
    EXPECT_TRUE(fs::exists(c.slot() / "backup" / DOCS / "LICENSE")) << "the backup is kept";
    // Run again after the obstacle is gone: finished moves are skipped.
    fs::remove(c.copy / DOCS / "LICENSE");
    EXPECT_TRUE(a.prep.rollback(a.held));
    EXPECT_EQ(c.installed(), c.tree);
  }
}

TEST(NightlyTransaction, CleanupStopsAtUnrecordedContentAndCommitRemovesBackups) {
  {
    Channel c;
    auto lease = c.lease().value();
    auto prep = lease.prepare().value();
    ASSERT_TRUE(stage(prep, build("x", false)));
    c.tmp.write(fs::relative(c.slot() / "stray", c.tmp.path()), "x");
    // The stray file was never recorded, so clean-up will not delete it. The text keeps the first
    // refusal, then names the slot and the reason for stopping.
    const auto refused = prep.abort(refusal("seal failed")).text;
    EXPECT_TRUE(refused.starts_with("seal failed; preparation was preserved at " + c.slot().string() + ": ")) << refused;
    EXPECT_TRUE(fs::exists(c.journal())) << "the journal stays";
    EXPECT_TRUE(fs::exists(c.slot() / "stray"));
  }
  {
    Installed c;
    Applied a(c, build("new", false));
    EXPECT_TRUE(fs::exists(c.slot() / "backup" / DOCS / "LICENSE"));
    ASSERT_TRUE(a.lease.publish(c.current, a.next));
    // With no failure to report and the next record published, finish deletes the backup along
    // with the slot.
    ASSERT_TRUE(a.prep.finish(std::nullopt, std::move(a.held), true));
    EXPECT_EQ(c.installed(), build("new", false));
    expect_idle(c);
  }
  {
    // A journal naming another metadata path stops clean-up.
    Channel c;
    auto lease = c.lease().value();
    auto prep = lease.prepare().value();
    // Written behind the preparation's back, so the refusal shows that abort reads the journal
    // from disk. The temporary stream is flushed and closed at the end of this statement, before
    // abort runs.
    std::ofstream(c.journal(), std::ios::app)
        << nt::encode_entry(nt::Entry{nt::Metadata{nt::Node{"installed.json", {"1", "2"}, false}}}).value() << "\n";
    EXPECT_TRUE(prep.abort(refusal("x")).text.ends_with(nt::INVALID_METADATA_PATH.text));
  }
}

TEST(NightlyTransaction, RootAndVerifyInstalled) {
  Channel c;
  auto lease = c.lease().value();
  auto prep = lease.prepare().value();
  const auto tree = build("x", false);
  ASSERT_TRUE(stage(prep, tree));
  // root needs a plan, so it fails before seal. After seal it answers false while the program
  // folder is still to be created, and true once apply has put it there.
  EXPECT_EQ(error_of(prep.root(std::nullopt)), nt::MISSING_TRANSACTION_PLAN.text);
  ASSERT_TRUE(prep.seal(std::nullopt, c.record("1.2.0-nightly.8", tree)));
  EXPECT_FALSE(prep.root(std::nullopt).value()) << "a first install before apply";
  std::optional<nt::Dir> held;
  ASSERT_TRUE(prep.apply(held, nullptr, no_checkpoint));
  EXPECT_TRUE(prep.root(std::nullopt).value());
  EXPECT_TRUE(prep.verify_installed());
  fs::remove(c.copy / PLIST);
  c.tmp.write(fs::relative(c.copy / PLIST, c.tmp.path()), "swapped");
  EXPECT_EQ(error_of(prep.verify_installed()), nt::INSTALLED_CHANGED.text);
}

TEST(NightlyTransaction, CheckpointFailureStopsApply) {
  Installed c;
  auto lease = c.lease().value();
  auto prep = lease.prepare().value();
  const auto tree = build("new", false);
  const auto next = c.record("1.2.0-nightly.8", tree);
  ASSERT_TRUE(stage(prep, tree));
  ASSERT_TRUE(prep.seal(c.current, next));
  std::vector<int> steps;
  // The explicit return type is needed because the two return statements have different types. The
  // context pointer carries the step list, as a lambda without captures can be passed as a plain
  // function pointer.
  auto record = [](void* context, int step) -> nt::Result<void> {
    auto& seen = *static_cast<std::vector<int>*>(context);
    seen.push_back(step);
    if (step == 2) return palevo_launcher_native::nightly_profile::failed(nt::ErrorKind::Cancelled, "stop here");
    return {};
  };
  std::optional<nt::Dir> held;
  EXPECT_EQ(error_of(prep.apply(held, &steps, record)), "stop here");
  // Nothing is reported after step 2, so the checkpoint's failure ends apply at once. As nothing
  // was published, finish then restores the old tree and passes the same error on.
  EXPECT_EQ(steps, (std::vector<int>{1, 5, 5, 5, 5, 5, 2}));
  EXPECT_EQ(prep.finish(refusal("stop here"), std::move(held), false).error().text, "stop here");
  EXPECT_EQ(c.installed(), c.tree);
}

}  // namespace

}  // namespace nightly_preparation_test
