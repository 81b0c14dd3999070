/*
 * Runs nt::Lease through its life on a temporary channel: acquiring locks, publishing manifest
 * records, preparing a slot with its journal, and recovering after a crash. Acquiring a lease also
 * performs the recovery, so the recovery tests first leave a slot, journal or pending manifest on
 * disk and then simply ask for a new lease. The earlier lease must be gone by then, or the answer
 * would be the busy refusal; that is why many tests confine it to an inner block. The journal
 * holds one encoded entry per line, starting with a Header that ties it to the app and to the
 * identities of the apps folder and the slot. Where recovery refuses, the tests also check that
 * nothing on disk was changed.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "nightly_channel.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace nightly_lease_test {

using namespace nightly_test;
using tovrin_test_support::read_file;

namespace {

// Counts direct children only; the iterator does not descend and leaves out "." and "..".
std::size_t count_entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The stream closes on return, so the bytes have reached the file before the next lease reads it.
void append(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << bytes;
}

// encode_entry leaves out the line feed. It has to be added, since a last line without one is
// taken for an unfinished append.
std::string line(const nt::Entry& entry) { return nt::encode_entry(entry).value() + "\n"; }

TEST(NightlyLease, AcquireCreatesOnlyFoldersAndLocks) {
  Channel c;
  {
    auto lease = c.lease();
    ASSERT_TRUE(lease) << lease.error();
    EXPECT_EQ(count_entries(c.paths.data / "apps"), 0u);
    EXPECT_TRUE(fs::is_regular_file(c.paths.data / ".nightly-lumetto-mutation-v1.lock"));
    EXPECT_TRUE(fs::is_regular_file(c.paths.data / ".nightly-manifest-v1.lock"));
    EXPECT_EQ(fs::status(c.paths.data / ".nightly-lumetto-mutation-v1.lock").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Acquiring alone starts no journal; prepare does that.
    EXPECT_FALSE(fs::exists(c.journal()));
    // A manifest that was never written reads as an empty one, not as an error.
    auto m = lease->manifest();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->apps.empty());
  }
  EXPECT_TRUE(fs::exists(c.paths.data / ".nightly-lumetto-mutation-v1.lock")) << "lock files stay";
}

TEST(NightlyLease, LockIsExclusiveAcrossLeasesAndProcesses) {
  Channel c;
  auto lease = c.lease();
  ASSERT_TRUE(lease) << lease.error();
  const std::string busy =
      "Another Nightly operation is using this storage. Try again when it finishes: lock acquisition failed because "
      "the operation would block";
  // The refusal holds even inside one process, so the lock belongs to the lease that opened it and
  // not to the process as a whole.
  EXPECT_EQ(error_of(c.lease()), busy);
  EXPECT_EQ(c.lease().error().kind, nt::ErrorKind::Busy);

  // util-linux's flock sees the same lock.
  const auto lock_file = c.paths.data / ".nightly-lumetto-mutation-v1.lock";
  // With -n flock gives up at once with a failing exit status instead of waiting, so std::system
  // returns 0 only when the lock is free.
  const auto peer = fmt::format("flock -n '{}' true", lock_file.string());
  EXPECT_NE(std::system(peer.c_str()), 0);

  // A second process gets the same refusal.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The child reports through the pipe and leaves with _exit, so no destructor runs there: its
  // copies of the lease and of the temporary folder must not release or delete what the parent
  // still uses.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const auto text = error_of(c.lease());
    (void)!::write(fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent's write end has to be closed by now, or the read loop below would never see the end
  // of the pipe.
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(got, busy);

  // Another app is not held up.
  Channel other;
  other.adapter = mac("pixora", "Pixora");
  // The paths are those of c, so both leases share one storage folder and differ only in the app.
  auto lease_b = nt::Lease::acquire(c.paths, other.adapter, c.home);
  EXPECT_TRUE(lease_b) << error_of(lease_b);

  // Assigning an error destroys the Lease held in the expected, and with it the lock. lease_b is
  // still alive but holds the lock of another app, so the peer succeeds.
  lease = palevo_launcher_native::nightly_profile::failed(nt::ErrorKind::Changed, "dropped");
  EXPECT_EQ(std::system(peer.c_str()), 0) << "dropping the lease releases the lock";
}

TEST(NightlyLease, SmallSharedOperations) {
  Channel c;
  fs::create_directories(c.tmp.path() / "base/a");
  c.tmp.write("base/a/file", "x");
  c.tmp.write("base/plain", "x");
  auto base = nt::Dir::open((c.tmp.path() / "base").string()).value();

  // The result is the opened parent folder plus the last name, so a caller can act on the name
  // without resolving the path again.
  auto found = nt::location(base, "a/file").value();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->second, "file");
  EXPECT_EQ(found->first.path(), (c.tmp.path() / "base/a").string());
  // A missing parent gives an empty result, while a file in the place of a parent is an error.
  EXPECT_FALSE(nt::location(base, "missing/deeper/file").value());
  EXPECT_FALSE(fs::exists(c.tmp.path() / "base/missing")) << "nothing is created";
  EXPECT_EQ(error_of(nt::location(base, "plain/file")), nt::PARENT_NOT_DIRECTORY.text);

  const fs::path folder = "/data/apps/lumetto";
  // The relative program path has four parts; taking them off the end of the absolute path must
  // leave exactly the app's folder.
  EXPECT_EQ(nt::record_root(folder / "X.app/Contents/MacOS/X", folder, "X.app/Contents/MacOS/X").value(), folder);
  // "/a" has fewer parts than the four in a/b/c/d, so no folder is left to return.
  EXPECT_EQ(error_of(nt::record_root("/a", folder, "a/b/c/d")), nt::NO_PROGRAM_FOLDER.text);
  EXPECT_EQ(error_of(nt::record_root("/data/apps/other/X", folder, "X")), nt::NOT_OWN_PROGRAM_FOLDER.text);
  // The parent folder is right here, but the file name Y differs from X, so comparing folders
  // alone would not be enough.
  EXPECT_EQ(error_of(nt::record_root(folder / "Y", folder, "X")), nt::NOT_OWN_PROGRAM_FOLDER.text);

  EXPECT_TRUE(nt::validate_node("a/b"));
  EXPECT_EQ(error_of(nt::validate_node(std::string(4097, 'a'))), nt::PATH_TOO_LONG.text);
  EXPECT_EQ(error_of(nt::validate_node("../a")), palevo_launcher_native::nightly_fs::UNSAFE_PATH.text);

  EXPECT_EQ(nt::Lease::manifest_name("/x/y").value(), "installed.json");

  // Bounded reads: exactly the limit passes, one byte more does not.
  {
    // The unnamed stream is destroyed at the end of the statement, so all bytes are written before
    // the read that follows.
    std::ofstream(c.tmp.path() / "base/big", std::ios::binary) << std::string(nt::MAX_METADATA_BYTES, 'x');
    EXPECT_EQ(nt::read(base, "big").value()->size(), nt::MAX_METADATA_BYTES);
    append(c.tmp.path() / "base/big", "x");
    EXPECT_EQ(error_of(nt::read(base, "big")), nt::METADATA_TOO_LARGE.text);
    EXPECT_FALSE(nt::read(base, "absent").value());
  }

  // Only a missing manifest counts as empty. A damaged one, such as the lone "{" below, has to
  // stop the lease, because publishing on top of an assumed empty manifest would lose the records
  // in it.
  EXPECT_TRUE(nt::stored_manifest(c.paths.data).value().apps.empty()) << "no folder, no manifest";
  c.tmp.write("data/pre-release/v1/installed.json", "{");
  EXPECT_TRUE(error_of(nt::stored_manifest(c.paths.data)).starts_with(nt::MANIFEST_UNREADABLE.text));
  EXPECT_TRUE(error_of(c.lease()).starts_with(nt::MANIFEST_UNREADABLE.text)) << "never treated as empty";
}

TEST(NightlyLease, PublishComparesAndReplacesAtomically) {
  Channel c;
  auto lease = c.lease().value();
  const auto one = c.record("1.2.0-nightly.7", build("one", false));
  const auto two = c.record("1.2.0-nightly.8", build("two", false));

  // publish takes the record the caller believes is stored and the one to store. Nothing is stored
  // yet, so expecting one fails.
  EXPECT_EQ(error_of(lease.publish(one, two)), nt::RECORD_CHANGED_DURING.text);
  EXPECT_FALSE(fs::exists(c.paths.data / "installed.json")) << "refused before anything is written";

  // std::nullopt as the expected record means that the app must have none yet.
  auto m = lease.publish(std::nullopt, one);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->apps.at("lumetto"), one);
  EXPECT_EQ(c.manifest_record(), one);
  // The new manifest is prepared under the pending name; once publishing is done, nothing may
  // remain there.
  EXPECT_FALSE(fs::exists(c.pending()));
  EXPECT_FALSE(fs::exists(c.journal())) << "no journal, no entry";
  const auto text = read_file(c.paths.data / "installed.json");
  EXPECT_TRUE(text.starts_with("{\n  \"apps\": {\n    \"lumetto\": {")) << text;

  // The same call that worked before is refused now, because one is stored and the caller expected
  // nothing.
  EXPECT_EQ(error_of(lease.publish(std::nullopt, two)), nt::RECORD_CHANGED_DURING.text);
  // std::nullopt as the new record removes the app's entry.
  ASSERT_TRUE(lease.publish(one, std::nullopt));
  EXPECT_FALSE(c.manifest_record());
}

TEST(NightlyLease, AppendKeepsRoomForTheFinalClean) {
  Channel c;
  auto lease = c.lease().value();
  auto prep = lease.prepare();
  ASSERT_TRUE(prep) << prep.error();
  const auto header_size = fs::file_size(c.journal());
  const nt::Entry created{nt::Created{nt::Node{"unpacked", {"1", "2"}, true}}};
  const auto created_size = line(created).size();
  const auto clean_size = line(nt::Entry{nt::Clean{false}}).size();
  // The sizes below use 45 as a literal, so a change in the encoding of Clean has to stop the test
  // here.
  ASSERT_EQ(clean_size, 45u);

  // Fill the journal up to where one more entry would eat into the reserved room.
  const auto limit = nt::MAX_METADATA_BYTES;
  // After filling, the journal has limit - 45 - created_size + 1 bytes. One more Created would end
  // at limit - 45 + 1, a single byte into the room kept for Clean.
  const auto fill = limit - header_size - 45 - created_size + 1;
  append(c.journal(), std::string(fill - 1, ' ') + "\n");
  // Passing false opens the journal that prepare made and does not create one.
  auto file = lease.storage().update(nt::journal_name("lumetto"), false).value();
  EXPECT_EQ(error_of(lease.append_entry(file, created)), nt::JOURNAL_FULL.text);
  EXPECT_EQ(fs::file_size(c.journal()), header_size + fill) << "nothing is written";
  ::ftruncate(file.fd(), static_cast<off_t>(header_size + fill - 1));
  // With one byte cut off, the same entry ends exactly at limit - 45 and is accepted.
  EXPECT_TRUE(lease.append_entry(file, created));
  EXPECT_EQ(fs::file_size(c.journal()), limit - 45);
  // The final Clean uses the room kept for it, and fills the log exactly.
  EXPECT_TRUE(lease.append_entry(file, nt::Entry{nt::Clean{false}}));
  EXPECT_EQ(fs::file_size(c.journal()), limit);
}

TEST(NightlyLease, PrepareRefusesLeftoversAndStartsCleanly) {
  Channel c;
  {
    auto lease = c.lease().value();
    auto prep = lease.prepare();
    ASSERT_TRUE(prep) << prep.error();
    EXPECT_TRUE(fs::is_directory(c.slot()));
    EXPECT_EQ(fs::status(c.slot()).permissions() & fs::perms::all, fs::perms::owner_all);
    // Right after prepare the header is the only line, so the whole text can be decoded as a
    // single entry.
    const auto journal = read_file(c.journal());
    const auto header = std::get<nt::Header>(nt::decode_entry(journal).value());
    EXPECT_EQ(header.app, "lumetto");
    // The header stores identities, not paths, so recovery can notice a folder that was replaced
    // under the same name.
    EXPECT_EQ(header.apps, lease.apps().id().value());
    EXPECT_EQ(header.stage, prep->header().stage);
    // The slot of the first preparation is still there, and a second one may neither reuse nor
    // clear it.
    EXPECT_EQ(error_of(lease.prepare()),
              fmt::format("An unowned or incomplete Nightly preparation was preserved at {}. No new preparation was "
                          "created.",
                          c.slot().string()));
    // abort removes the slot and the journal and hands back the cause it was given, so a caller
    // can return the result directly.
    const auto stopped = prep->abort(refusal("stop"));
    EXPECT_EQ(stopped.text, "stop");
    EXPECT_EQ(stopped.kind, nt::ErrorKind::Mismatch) << "the cause keeps its kind";
    EXPECT_FALSE(fs::exists(c.slot()));
    EXPECT_FALSE(fs::exists(c.journal()));
  }
}

TEST(NightlyLease, NamespaceAndPendingMetadataAreProved) {
  Channel c;
  {
    auto lease = c.lease().value();
    // The path still leads to a folder called apps, but with a new identity; the lease compares
    // with the one it opened, so each call below fails.
    fs::rename(c.paths.data / "apps", c.tmp.path() / "apps-moved");
    fs::create_directories(c.paths.data / "apps");
    EXPECT_EQ(error_of(lease.check_namespace()), nt::NAMESPACE_CHANGED.text);
    EXPECT_EQ(error_of(lease.manifest()), nt::NAMESPACE_CHANGED.text);
    EXPECT_EQ(error_of(lease.prepare()), nt::NAMESPACE_CHANGED.text);
  }
  // A pending manifest with content that no journal names is never touched.
  c.tmp.write(fs::relative(c.pending(), c.tmp.path()), "{\"apps\":{}}");
  // The lease of the inner block is gone, so this refusal comes from the pending file and not from
  // the lock.
  const auto refused = error_of(c.lease());
  EXPECT_EQ(refused, fmt::format("An unregistered Nightly metadata object was preserved at {}. Recovery remains "
                                 "pending; inspect and move it aside before retrying. It was not adopted or deleted.",
                                 c.pending().string()));
  EXPECT_TRUE(fs::exists(c.pending()));
  fs::remove(c.pending());
  EXPECT_TRUE(c.lease());
}

// ---- recovery ----

struct Leftovers : Channel {
  // Takes the identities from the folders on disk, so a case can alter one field and fail for that
  // reason alone. Both folders must exist, so start has to run first; otherwise value() throws.
  nt::Header header() {
    auto apps = nt::Dir::open((paths.data / "apps").string()).value();
    auto slot = nt::Dir::open(this->slot().string()).value();
    return nt::Header{1, "lumetto", apps.id().value(), slot.id().value()};
  }
  // The temporary lease creates the apps folder and is released within the statement. The slot is
  // then made by hand, which leaves a slot without a journal, the state each case builds on. A
  // failed assertion leaves only this function, not the calling test.
  void start() {
    ASSERT_TRUE(lease());
    fs::create_directory(slot());
  }
};

// Recovery clears a slot without a header only if there is an empty journal and the slot is empty
// too. Without a journal, or with content in the slot, everything stays; an empty journal without
// a slot is simply removed.
TEST(NightlyRecovery, EmptyJournalsAndUnsealedSlots) {
  {
    Leftovers c;
    c.start();
    EXPECT_EQ(error_of(c.lease()), nt::UNSEALED_SLOT.text) << "a slot without a journal";
    EXPECT_TRUE(fs::exists(c.slot()));
  }
  {
    Leftovers c;
    c.start();
    std::ofstream(c.journal()).close();
    EXPECT_TRUE(c.lease()) << "an empty journal and an empty slot";
    EXPECT_FALSE(fs::exists(c.slot()));
    EXPECT_FALSE(fs::exists(c.journal()));
  }
  {
    Leftovers c;
    c.start();
    std::ofstream(c.journal()).close();
    c.tmp.write(fs::relative(c.slot() / "stray", c.tmp.path()), "x");
    EXPECT_EQ(error_of(c.lease()), nt::UNSEALED_SLOT_WITH_CONTENT.text);
    EXPECT_TRUE(fs::exists(c.slot() / "stray"));
    EXPECT_TRUE(fs::exists(c.journal()));
  }
  {
    Leftovers c;
    ASSERT_TRUE(c.lease());
    std::ofstream(c.journal()).close();
    EXPECT_TRUE(c.lease()) << "an empty journal alone";
    EXPECT_FALSE(fs::exists(c.journal()));
  }
}

TEST(NightlyRecovery, RefusesJournalsItCannotProve) {
  struct Case {
    std::string name;
    // Builds the journal text only once the folders exist, since most cases need their real
    // identities for the header.
    std::function<std::string(Leftovers&)> journal;
    std::string_view refusal;
  };
  const std::vector<Case> cases{
      {"another app", [](Leftovers& c) { auto h = c.header(); h.app = "pixora"; return line(nt::Entry{h}); },
       nt::OTHER_STORAGE.text},
      {"replaced apps folder", [](Leftovers& c) { auto h = c.header(); h.apps.node = "1"; return line(nt::Entry{h}); },
       nt::OTHER_STORAGE.text},
      {"replaced slot", [](Leftovers& c) { auto h = c.header(); h.stage.node = "1"; return line(nt::Entry{h}); },
       nt::PREPARATION_REPLACED.text},
      {"no header", [](Leftovers&) { return line(nt::Entry{nt::Clean{}}); }, nt::NO_HEADER.text},
      {"second header", [](Leftovers& c) { return line(nt::Entry{c.header()}) + line(nt::Entry{c.header()}); },
       nt::INVALID_PHASE.text},
      {"committed clean without a plan",
       [](Leftovers& c) { return line(nt::Entry{c.header()}) + line(nt::Entry{nt::Clean{true}}); }, nt::INVALID_PHASE.text},
      {"two cleans",
       [](Leftovers& c) {
         return line(nt::Entry{c.header()}) + line(nt::Entry{nt::Clean{}}) + line(nt::Entry{nt::Clean{}});
       },
       nt::INVALID_PHASE.text},
      {"duplicate created",
       [](Leftovers& c) {
         const nt::Entry e{nt::Created{nt::Node{"unpacked", {"1", "2"}, true}}};
         return line(nt::Entry{c.header()}) + line(e) + line(e);
       },
       nt::DUPLICATE_ENTRIES.text},
      {"metadata elsewhere",
       [](Leftovers& c) {
         // The manifest itself is named here; a Metadata entry may not point at it, or recovery
         // could treat the live installed.json as a leftover.
         return line(nt::Entry{c.header()}) + line(nt::Entry{nt::Metadata{nt::Node{"installed.json", {"1", "2"}, false}}});
       },
       nt::INVALID_METADATA_PATH.text},
      {"garbage in the middle",
       [](Leftovers& c) { return line(nt::Entry{c.header()}) + "{oops}\n" + line(nt::Entry{nt::Clean{}}); },
       nt::JOURNAL_INCOMPLETE.text},
  };
  for (const auto& k : cases) {
    Leftovers c;
    c.start();
    const auto text = k.journal(c);
    append(c.journal(), text);
    const auto refused = error_of(c.lease());
    // Only the start is compared, as a refusal may carry further detail after its fixed text.
    EXPECT_TRUE(refused.starts_with(k.refusal)) << k.name << ": " << refused;
    EXPECT_EQ(read_file(c.journal()), text) << k.name << ": nothing changes";
    EXPECT_TRUE(fs::exists(c.slot())) << k.name;
  }
}

TEST(NightlyRecovery, AbandonedStagingIsCleanedAndReplayedCleanIsNotRepeated) {
  Channel c;
  {
    auto lease = c.lease().value();
    auto prep = lease.prepare().value();
    // The block ends without abort or publish. Dropping the preparation and the lease leaves slot
    // and journal in place, just as a crash would.
    ASSERT_TRUE(stage(prep, build("x", true)));
  }  // a crash: the lease is gone, the journal and slot stay
  ASSERT_TRUE(fs::exists(c.slot() / "unpacked" / PROGRAM));
  ASSERT_TRUE(c.lease());
  EXPECT_FALSE(fs::exists(c.slot()));
  EXPECT_FALSE(fs::exists(c.journal()));

  // A journal that already ends with its Clean entry gets no second one, even when the clean-up
  // after it has to stop (two unrecorded objects are not ours to remove) and runs again later.
  {
    auto lease = c.lease().value();
    auto prep = lease.prepare().value();
    ASSERT_TRUE(stage(prep, build("x", false)));
  }
  // Written by hand as if an earlier recovery had logged its Clean and then stopped before
  // removing everything.
  append(c.journal(), line(nt::Entry{nt::Clean{}}));
  // Two stray objects are needed, since a single unrecorded one would be removed as a cut-off
  // creation.
  c.tmp.write(fs::relative(c.slot() / "stray-1", c.tmp.path()), "a");
  c.tmp.write(fs::relative(c.slot() / "unpacked/stray-2", c.tmp.path()), "b");
  EXPECT_FALSE(c.lease());
  const auto journal = read_file(c.journal());
  // The first and last occurrence are at the same position, so Clean is in the journal just once.
  EXPECT_EQ(journal.find("Clean"), journal.rfind("Clean")) << journal;
  fs::remove(c.slot() / "stray-1");
  fs::remove(c.slot() / "unpacked/stray-2");
  auto again = c.lease();
  EXPECT_TRUE(again) << error_of(again);
  EXPECT_FALSE(fs::exists(c.journal()));
  EXPECT_FALSE(fs::exists(c.slot()));
}

// An object is created before its Created entry is written, so a crash between the two leaves at
// most one object that the journal does not know. Recovery removes that one, shown here with an
// empty file and an empty folder.
TEST(NightlyRecovery, OneUnrecordedObjectOfACutOffCreationIsRemoved) {
  for (const bool folder : {false, true}) {
    Channel c;
    {
      auto lease = c.lease().value();
      auto prep = lease.prepare().value();
      ASSERT_TRUE(stage(prep, build("x", false)));
    }
    if (folder) {
      fs::create_directory(c.slot() / "unpacked" / B / "Contents/Resources/docs");
    } else {
      c.tmp.write(fs::relative(c.slot() / "unpacked" / B / "Contents/Resources/new", c.tmp.path()), "");
    }
    auto lease = c.lease();
    EXPECT_TRUE(lease) << error_of(lease);
    EXPECT_FALSE(fs::exists(c.slot()));
  }
}

TEST(NightlyRecovery, CutOffLastLineIsTruncatedOnlyThere) {
  Channel c;
  {
    auto lease = c.lease().value();
    auto prep = lease.prepare().value();
    ASSERT_TRUE(stage(prep, build("x", false)));
  }
  const auto whole = read_file(c.journal());
  // There is no line feed at the end, which marks the line as cut off. Dropping it loses only an
  // append that never finished; the entries before it still describe the staging.
  append(c.journal(), R"({"type":"Created","value":{"path":"unpacked/x","id":{"dev)");
  ASSERT_TRUE(c.lease()) << "the cut-off append is dropped and the staging cleaned";
  EXPECT_FALSE(fs::exists(c.journal()));
  EXPECT_FALSE(fs::exists(c.slot()));

  // A bad line that ends with its line feed is not an unfinished append.
  {
    auto lease = c.lease().value();
    auto prep = lease.prepare().value();
    ASSERT_TRUE(stage(prep, build("x", false)));
  }
  // This line is complete but has no value, so it counts as damage and the journal must stay byte
  // for byte as it is.
  append(c.journal(), "{\"type\":\"Created\"}\n");
  const auto kept = read_file(c.journal());
  EXPECT_TRUE(error_of(c.lease()).starts_with(nt::JOURNAL_INCOMPLETE.text));
  EXPECT_EQ(read_file(c.journal()), kept);
  (void)whole;
}

TEST(NightlyRecovery, EmptyPendingManifestFromAnInterruptedPublishIsRemoved) {
  Channel c;
  ASSERT_TRUE(c.lease());
  std::ofstream(c.pending()).close();
  ::chmod(c.pending().c_str(), 0600);
  EXPECT_TRUE(c.lease()) << "empty, one link, this app's name";
  EXPECT_FALSE(fs::exists(c.pending()));

  std::ofstream(c.pending()).close();
  // The other name lies outside the storage folder, so within it only the link count of the file,
  // now 2, gives the sharing away.
  fs::create_hard_link(c.pending(), c.tmp.path() / "second-link");
  EXPECT_FALSE(c.lease()) << "a shared file is not ours to remove";
  EXPECT_TRUE(fs::exists(c.pending()));
}

}  // namespace

}  // namespace nightly_lease_test
