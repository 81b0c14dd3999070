/*
 * Exercises the path rules, identities and directory handles of nightly_fs. The first tests work
 * on text alone: which paths and names pass, and how an identity is written and read back. The
 * others open a temporary folder with Dir::open or Dir::ensure and call the handle with names
 * below it. Objects are told apart by Identity, a device and node pair, so the removal test first
 * collects ids through info and hands them back later. Refusals are mostly compared by their exact
 * text, and the disk is then checked for side effects.
 */
#include "nightly/fs.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tovrin_json/json.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace nightly_fs_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native::nightly_fs;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

namespace {

// Success yields "(ok)", so an unexpected success shows up as a readable text mismatch instead of
// an access to an error that does not exist.
std::string error_of(const auto& result) { return result ? std::string("(ok)") : result.error().text; }

TEST(NightlyFsNames, RelativePathsAndChildNames) {
  EXPECT_TRUE(relative("a/b"));
  EXPECT_TRUE(relative("a.b/c"));
  for (std::string_view bad : {"", "/a", "a/", "a//b", "./a", "a/./b", "a/../b", "..", "a.", "a ", "a:b", "a\\b",
                               "\\a"}) {
    EXPECT_EQ(error_of(relative(bad)), UNSAFE_PATH.text) << bad;
  }
  // The length is given because a plain literal would end at the NUL byte and arrive as just "a".
  EXPECT_EQ(error_of(relative(std::string_view("a\0b", 3))), UNSAFE_PATH.text);
  // The byte 0xff never occurs in valid UTF-8, and such text gets a refusal of its own, distinct
  // from UNSAFE_PATH.
  EXPECT_EQ(error_of(relative("a\xff")), NOT_TEXTUAL.text);

  EXPECT_TRUE(name("journal.jsonl"));
  EXPECT_EQ(error_of(name("a/b")), NOT_ONE_NAME.text);
  // The general path rules win over the one-name rule: the trailing slash makes "a/" unsafe before
  // it can count as more than one name.
  EXPECT_EQ(error_of(name("a/")), UNSAFE_PATH.text);
}

TEST(NightlyFsIdentity, JsonFormReadsStrictly) {
  // 18446744073709551615 is the largest unsigned 64-bit value. A JSON number read as a double
  // could not hold it exactly; quoted text can.
  const Identity id = unix_identity(0, 18446744073709551615ull);
  EXPECT_EQ(identity_to_text(id), R"({"device":"0","node":"18446744073709551615"})");
  // The full device number survives: a 64-bit Linux device is not folded into 32 bits.
  EXPECT_EQ(unix_identity(0x1'0000'0005ull, 7).device, "4294967301");

  // Repeated members are refused while parsing, so identity_from_json only gets a tree in which
  // each member occurs once.
  auto read = [](std::string_view text) -> Result<Identity> {
    auto value = tovrin_json::parse(text, {.allow_duplicate_members = false, .max_depth = 128});
    if (!value) return palevo_launcher_native::nightly_profile::failed(ErrorKind::Damaged, value.error().to_string());
    return identity_from_json(*value);
  };
  // Member order does not matter, and the device may be negative.
  EXPECT_EQ(read(R"({"node":"2","device":"-1"})").value(), (Identity{"-1", "2"}));
  EXPECT_EQ(read(R"(["5","6"])").value(), (Identity{"5", "6"}));
  // In turn: an extra member, a missing one, a number where text is required, a third array
  // element, a repeated member and a bare string.
  for (std::string_view bad : {R"({"device":"1","node":"2","x":"3"})", R"({"device":"1"})",
                               R"({"device":1,"node":"2"})", R"(["1","2","3"])", R"({"device":"1","device":"1","node":"2"})",
                               R"("1")"}) {
    EXPECT_FALSE(read(bad)) << bad;
  }
}

TEST(NightlyFsDir, OpenNormalisesAndRefusesAmbiguity) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "a/b");
  auto root = Dir::open("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->path(), "/");
  const std::string base = tmp.path().string();
  // "." parts and surplus slashes drop out without changing the target, so /a/./b// becomes /a/b.
  // The ".." further down is refused although /a/../a looks equal to /a, because with links the
  // two can differ.
  auto slashy = Dir::open(base + "/a/./b//");
  ASSERT_TRUE(slashy) << slashy.error();
  EXPECT_EQ(slashy->path(), base + "/a/b");
  EXPECT_EQ(slashy->id().value(), Dir::open(base + "/a/b")->id().value());
  EXPECT_EQ(error_of(Dir::open("a/b")), NOT_ABSOLUTE.text);
  EXPECT_EQ(error_of(Dir::open(base + "/a/../a")), NOT_ABSOLUTE.text);
  EXPECT_EQ(error_of(Dir::ensure("")), AMBIGUOUS.text);
}

TEST(NightlyFsDir, NeverFollowsLinks) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "real");
  tmp.write("real/file", "x");
  fs::create_directory_symlink(tmp.path() / "real", tmp.path() / "link");
  fs::create_symlink(tmp.path() / "real/file", tmp.path() / "filelink");
  auto dir = Dir::open(tmp.path().string()).value();
  EXPECT_FALSE(dir.child("link"));
  EXPECT_FALSE(Dir::open((tmp.path() / "link").string()));
  EXPECT_FALSE(dir.walk("link/file"));
  EXPECT_FALSE(dir.file("filelink", false));
  EXPECT_FALSE(dir.update("filelink", false));
  EXPECT_EQ(error_of(dir.info("link")), ALIAS.text);
  EXPECT_EQ(error_of(dir.info("filelink")), ALIAS.text);
  // An empty Identity is passed, yet the answer is ALIAS: the link is noticed before identities
  // are compared.
  EXPECT_EQ(error_of(dir.remove("filelink", Identity{}, false)), ALIAS.text);
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "filelink"));
  EXPECT_EQ(error_of(Dir::ensure((tmp.path() / "link/new").string())), ALIAS.text);
  EXPECT_FALSE(fs::exists(tmp.path() / "real/new")) << "nothing made through the link";
}

TEST(NightlyFsDir, InfoClassifiesObjects) {
  TempDir tmp;
  tmp.write("single", "1");
  tmp.write("shared", "2");
  // The second name raises the link count to 2, which turns an otherwise ordinary file into an
  // alias for info.
  fs::create_hard_link(tmp.path() / "shared", tmp.path() / "shared2");
  ASSERT_EQ(::mkfifo((tmp.path() / "pipe").c_str(), 0600), 0);
  fs::create_directories(tmp.path() / "many/x");
  fs::create_directories(tmp.path() / "many/y");
  auto dir = Dir::open(tmp.path().string()).value();

  auto single = dir.info("single").value();
  ASSERT_TRUE(single);
  EXPECT_FALSE(single->directory);
  struct stat st{};
  ASSERT_EQ(::stat((tmp.path() / "single").c_str(), &st), 0);
  EXPECT_EQ(single->id, unix_identity(st.st_dev, st.st_ino));
  EXPECT_TRUE(dir.info("many").value()->directory);
  // An absent name is a successful answer that holds no object; value() would throw if it were an
  // error.
  EXPECT_FALSE(dir.info("absent").value());
  EXPECT_EQ(error_of(dir.info("shared")), ALIAS.text);
  EXPECT_EQ(error_of(dir.info("pipe")), ALIAS.text);
  // A plain open of a FIFO for reading waits for a writer, so file has to refuse the pipe without
  // blocking or the test would hang here.
  EXPECT_EQ(error_of(dir.file("pipe", false)), NOT_REGULAR.text);
  EXPECT_EQ(error_of(dir.file("many", false)), NOT_REGULAR.text);
}

TEST(NightlyFsDir, FilesAndMetadata) {
  TempDir tmp;
  tmp.write("shared", "keep");
  fs::create_hard_link(tmp.path() / "shared", tmp.path() / "shared2");
  auto dir = Dir::open(tmp.path().string()).value();

  auto made = dir.file("new", true);
  ASSERT_TRUE(made) << made.error();
  ASSERT_EQ(::write(made->fd(), "hi", 2), 2);
  EXPECT_EQ(Dir::file_id(*made).value(), dir.info("new").value()->id);
  EXPECT_EQ((fs::status(tmp.path() / "new").permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
  // With true the file must be new. Error 17 is EEXIST, so an existing file is reported rather
  // than reused or truncated.
  auto again = dir.file("new", true);
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().text.find("os error 17"), std::string::npos) << again.error();
  EXPECT_EQ(again.error().kind, ErrorKind::System);

  // Writing through one name would change the content seen under the other, so a file with two
  // links is refused and its bytes stay as they were.
  EXPECT_EQ(error_of(dir.update("shared", false)), NOT_PRIVATE.text);
  EXPECT_EQ(read_file(tmp.path() / "shared"), "keep");
  EXPECT_TRUE(dir.update("meta", true));
  EXPECT_FALSE(dir.update("absent", false));
  EXPECT_EQ(error_of(dir.file("a/b", false)), NOT_ONE_NAME.text);

  // The existing meta is overwritten by the move: it takes over the content "hi", and the source
  // name disappears.
  ASSERT_TRUE(dir.replace("new", "meta"));
  EXPECT_EQ(read_file(tmp.path() / "meta"), "hi");
  EXPECT_FALSE(fs::exists(tmp.path() / "new"));
  EXPECT_TRUE(dir.sync());
}

TEST(NightlyFsDir, EnsureCreatesOnlyWhatIsMissing) {
  TempDir tmp;
  const std::string base = tmp.path().string();
  auto made = Dir::ensure(base + "/x/y/z");
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(fs::is_directory(tmp.path() / "x/y/z"));
  // Folders made on the way are private too: y, created only to reach z, has mode 0700.
  EXPECT_EQ((fs::status(tmp.path() / "x/y").permissions() & fs::perms::all), fs::perms::owner_all);
  auto again = Dir::ensure(base + "/x/y/z");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id().value(), made->id().value());

  tmp.write("x/file", "f");
  EXPECT_EQ(error_of(Dir::ensure(base + "/x/file/deeper")), NON_DIRECTORY.text);
  EXPECT_FALSE(fs::exists(tmp.path() / "x/file/deeper"));

  auto sub = Dir::open(base).value().mkdir("fresh");
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->path(), Dir::open(base)->path() + "/fresh");
  // Unlike ensure, mkdir does not accept a folder that already exists.
  EXPECT_FALSE(Dir::open(base).value().mkdir("fresh"));
}

TEST(NightlyFsDir, RemovalComparesIdentityAndKind) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "full/inside");
  fs::create_directories(tmp.path() / "empty");
  tmp.write("file", "f");
  auto dir = Dir::open(tmp.path().string()).value();
  const auto full = dir.info("full").value()->id;
  const auto empty = dir.info("empty").value()->id;
  const auto file = dir.info("file").value()->id;

  // A folder with content is an ordinary answer for prune, false, and it stays in place.
  EXPECT_EQ(dir.prune("full", full).value(), false);
  EXPECT_TRUE(fs::exists(tmp.path() / "full/inside"));
  // Id and kind must both match: first a real folder is paired with the wrong id, then a file with
  // its own correct id.
  EXPECT_EQ(error_of(dir.prune("empty", file)), ARRIVING_DIRECTORY.text);
  EXPECT_EQ(error_of(dir.prune("file", file)), ARRIVING_DIRECTORY.text);
  EXPECT_EQ(dir.prune("empty", empty).value(), true);
  EXPECT_FALSE(fs::exists(tmp.path() / "empty"));
  EXPECT_EQ(dir.prune("empty", empty).value(), true) << "absent counts as removed";

  // The last argument says whether a directory is expected, so the right id with the wrong kind is
  // refused, and so is the right kind with the wrong id.
  EXPECT_EQ(error_of(dir.remove("full", full, false)), ARRIVING_OBJECT.text);
  EXPECT_EQ(error_of(dir.remove("file", full, false)), ARRIVING_OBJECT.text);
  EXPECT_FALSE(dir.remove("full", full, true)) << "not empty";
  EXPECT_TRUE(fs::exists(tmp.path() / "full"));
  EXPECT_TRUE(dir.remove("file", file, false));
  EXPECT_FALSE(fs::exists(tmp.path() / "file"));
  // Removing an absent object succeeds, so an interrupted clean-up can be repeated with the ids it
  // recorded.
  EXPECT_TRUE(dir.remove("file", file, false));
}

}  // namespace

}  // namespace nightly_fs_test
