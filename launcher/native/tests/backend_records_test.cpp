#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <palevo_launcher_core/protocol.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "backend/install_records.hpp"

namespace {

namespace manifest = palevo_launcher_native::manifest;
using palevo_launcher_native::backend::InstallRecords;

manifest::Record record(std::string version) {
  manifest::Record r;
  r.version = std::move(version);
  r.path = "/Applications/Lumetto.app";
  return r;
}

// What a later start of the launcher reads back.
manifest::Manifest reread(const InstallRecords& records) {
  InstallRecords fresh(records.file());
  fresh.load();
  return fresh.copy();
}

// Each change is on disk as soon as it is made, so a crash right after an install or an uninstall
// loses no record.
TEST(InstallRecords, EveryChangeIsSaved) {
  tovrin_test_support::TempDir dir;
  InstallRecords records(dir / "installed.json");
  records.load();
  EXPECT_TRUE(records.copy().apps.empty());

  records.remember_put_back("lumetto", {"v1.2.0", "1.2.0", "C:/lumetto.msi"});
  EXPECT_EQ(reread(records).releases.at("lumetto").version, "1.2.0");
  EXPECT_EQ(records.put_back("lumetto")->tag, "v1.2.0");

  // An install's result replaces the kept release with the app's record.
  records.settle_install("lumetto", record("1.3.0"));
  auto saved = reread(records);
  EXPECT_EQ(saved.apps.at("lumetto"), record("1.3.0"));
  EXPECT_FALSE(saved.releases.contains("lumetto"));
  EXPECT_EQ(records.record("lumetto"), record("1.3.0"));

  // An install that leaves no record of its own forgets the old one.
  records.settle_install("lumetto", std::nullopt);
  EXPECT_FALSE(reread(records).apps.contains("lumetto"));

  records.settle_install("lumetto", record("1.3.0"));
  records.remember_put_back("lumetto", {"v1.2.0", "1.2.0", "C:/lumetto.msi"});
  records.forget("lumetto");
  saved = reread(records);
  EXPECT_TRUE(saved.apps.empty());
  EXPECT_TRUE(saved.releases.empty());
  EXPECT_FALSE(records.has_record("lumetto"));
}

// Records read before a job changed them don't overwrite what the job wrote.
TEST(InstallRecords, ReplaceUnlessChangedKeepsAJobsRecord) {
  tovrin_test_support::TempDir dir;
  InstallRecords records(dir / "installed.json");
  const manifest::Manifest read = records.copy();
  manifest::Manifest stored;
  stored.apps["nodric"] = record("2.0.0");

  records.settle_install("lumetto", record("1.3.0"));
  records.replace_unless_changed(read, stored);
  EXPECT_TRUE(records.has_record("lumetto"));
  EXPECT_FALSE(records.has_record("nodric"));

  records.replace_unless_changed(records.copy(), stored);
  EXPECT_FALSE(records.has_record("lumetto"));
  EXPECT_TRUE(records.has_record("nodric"));
}

// A damaged file that could not be kept aside (every name for it taken) is never written over in the
// run that read it: its text would be nowhere. The changes of the run are still held and answered.
TEST(InstallRecords, ADamagedFileLeftInPlaceIsNotSavedOver) {
  tovrin_test_support::TempDir dir;
  const std::string damaged = R"({"apps": {"lumetto": {"version": "1.2.0"}}})";
  const auto file = dir.write("installed.json", damaged);
  for (int n = 1; n <= 99; ++n) {
    std::filesystem::create_directory(
        dir / (n == 1 ? std::string("installed.json.damaged") : "installed.json.damaged." + std::to_string(n)));
  }
  InstallRecords records(file);
  records.load();
  records.settle_install("lumetto", record("1.3.0"));
  records.remember_put_back("nodric", {"v2.0.0", "2.0.0", "nodric.dmg"});
  EXPECT_EQ(records.record("lumetto"), record("1.3.0"));
  EXPECT_EQ(tovrin_test_support::read_file(file), damaged);
  // Records read elsewhere (the nightly channel's) take the place of these, and the file stays.
  manifest::Manifest stored;
  stored.apps["nodric"] = record("2.0.0");
  records.replace(stored);
  records.settle_install("lumetto", record("1.4.0"));
  EXPECT_TRUE(records.has_record("nodric"));
  EXPECT_EQ(tovrin_test_support::read_file(file), damaged);
}

// While the damaged file can't be kept aside no change is made, and each job's ask reads the file
// again: once the user makes room, mends it or removes it, the records are what a later start reads,
// and the changes after that are saved.
TEST(InstallRecords, AChangeWaitsUntilTheDamagedFileIsOutOfTheWay) {
  const std::string damaged = R"({"apps": {"lumetto": {"version": "1.2.0", "kind": "Dmg", "path": )"
                              R"("/Applications/Lumetto.app", "installed_at": 0}, "bad": {"version": 1}}})";
  const std::string mended = R"({"apps": {"nodric": {"version": "2.0.0", "kind": "Dmg", "path": "/N.app", )"
                             R"("installed_at": 0}}})";
  const auto aside = [](int n) {
    return n == 1 ? std::string("installed.json.damaged") : "installed.json.damaged." + std::to_string(n);
  };
  using Dir = tovrin_test_support::TempDir;
  const struct {
    std::string name;
    std::function<void(const Dir&)> user;
    std::vector<std::string> held;  // the apps recorded once the file is out of the way
    bool kept_aside;                // the damaged text now lies at the freed name
  } cases[] = {
      {"a kept copy is cleared", [&](const Dir& dir) { std::filesystem::remove(dir / aside(42)); }, {"lumetto"}, true},
      {"the file is mended", [&](const Dir& dir) { dir.write("installed.json", mended); }, {"nodric"}, false},
      {"the file is removed", [](const Dir& dir) { std::filesystem::remove(dir / "installed.json"); }, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dir dir;
    const auto file = dir.write("installed.json", damaged);
    for (int n = 1; n <= 99; ++n) dir.write(aside(n), std::to_string(n));
    InstallRecords records(file);
    records.load();
    ASSERT_TRUE(records.blocked());
    EXPECT_EQ(records.before_change(), InstallRecords::Saving::Blocked);
    EXPECT_EQ(records.before_change(), InstallRecords::Saving::Blocked);
    EXPECT_EQ(tovrin_test_support::read_file(file), damaged);
    EXPECT_TRUE(records.has_record("lumetto")) << "what still reads is answered";

    c.user(dir);
    EXPECT_EQ(records.before_change(), InstallRecords::Saving::Freed);
    EXPECT_FALSE(records.blocked());
    EXPECT_EQ(records.before_change(), InstallRecords::Saving::Ready);
    std::vector<std::string> held;
    for (const auto& [app, r] : records.copy().apps) held.push_back(app);
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(tovrin_test_support::read_file(dir / aside(42)), c.kept_aside ? damaged : "42");
    EXPECT_EQ(reread(records), records.copy());

    records.settle_install("sonvel", record("3.0.0"));
    EXPECT_EQ(reread(records), records.copy());
    EXPECT_TRUE(reread(records).apps.contains("sonvel"));
  }
}

// The window is told why the damaged file stays where it is: with every name to keep it aside under
// taken, that clearing an older copy makes room; with what still reads of it too large to save in its
// place, no word of room, which would not help.
TEST(InstallRecords, TheProblemToldSaysWhyTheDamagedFileStays) {
  namespace protocol = palevo_launcher_core::protocol;
  const std::string prefix =
      R"({"apps": {"lumetto": {"version": "1.2.0", "kind": "Dmg", "installed_at": 0, "path": "/)";
  const std::string suffix = R"("}, "bad": {"version": 1}}})";
  // Under the limit as it stands; past it once written out with its indents and every field.
  std::string long_path = prefix + std::string(manifest::MAX_BYTES - 1 - prefix.size() - suffix.size(), 'p') + suffix;
  const struct {
    const char* name;
    std::string text;
    int taken;  // names to keep it aside under that are taken
    std::string (*told)(std::string_view);
  } cases[] = {
      {"every name to keep it aside under is taken", R"({"apps": {"lumetto": {"version": 1}}})", 99,
       protocol::install_record_damaged},
      {"what still reads of it is too large to save", std::move(long_path), 0, protocol::install_record_too_large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_test_support::TempDir dir;
    const auto file = dir.write("installed.json", c.text);
    for (int n = 1; n <= c.taken; ++n)
      dir.write(n == 1 ? std::string("installed.json.damaged") : "installed.json.damaged." + std::to_string(n), "");
    InstallRecords records(file);
    records.load();
    ASSERT_TRUE(records.blocked());
    EXPECT_EQ(records.problem(), c.told(file.string()));
  }
}

}  // namespace
