#include <gtest/gtest.h>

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

}  // namespace
