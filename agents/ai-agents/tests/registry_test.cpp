/*
 * Tests the registry through its public functions, from JSON text passed to parse() to real files
 * in temporary folders. The first tests cover defaults, dropped entries, the app limit and
 * whole-file refusals, comparing exact note and error texts, so a change of wording in the
 * registry breaks them. The later ones cover writing and loading, file modes, failed writes, links
 * at the temporary name and the choice of folder. Two of them rebuild the temporary file name from
 * the process id and must follow write() if that name changes.
 */
#include "tovrin_ai_agents/registry.hpp"
#include "tovrin_test_support/planted.hpp"
#include "tovrin_test_support/test_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

namespace registry_test {

namespace agents = tovrin_ai_agents;
using tovrin_test_support::TempDir;

namespace {

// Builds one entry whose command is "/opt/<id>/bin/server". The id is pasted in unescaped, so it
// must already be valid inside a JSON string, and extra must begin with its own comma.
std::string app(const std::string& id, const std::string& extra = "") {
  return R"({"id":")" + id + R"(","command":"/opt/)" + id + R"(/bin/server")" + extra + "}";
}

std::string file_of(const std::vector<std::string>& apps) {
  std::string list;
  for (const auto& a : apps) list += (list.empty() ? "" : ",") + a;
  return R"({"version":1,"apps":[)" + list + "]}";
}

}  // namespace

TEST(AppsRegistry, AcceptsEntriesAndFillsDefaults) {
  // Covers the four ways to a default or an explicit value: a blank name, null args, empty args
  // with a padded name, and the positional array form.
  auto r = agents::parse(file_of({app("lumetto", R"(,"name":"   ")"), app("my-app", R"(,"args":null)"),
                                  app("scribbo", R"(,"args":[],"name":" Notes ")"), R"(["cinvara","","/c",["--mcp"]])"}));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->apps.size(), 4u);
  EXPECT_EQ(r->apps[0], (agents::AppEntry{"lumetto", "Lumetto", "/opt/lumetto/bin/server", {"mcp"}}));
  EXPECT_EQ(r->apps[1].name, "my-app");
  EXPECT_EQ(r->apps[1].args, std::vector<std::string>{"mcp"});
  // An empty list must survive as empty and not turn into the default "mcp".
  EXPECT_TRUE(r->apps[2].args.empty());
  EXPECT_EQ(r->apps[2].name, "Notes");
  EXPECT_EQ(r->apps[3].args, std::vector<std::string>{"--mcp"});
  EXPECT_TRUE(r->notes.empty());

  auto empty = agents::parse(R"({"version":1})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->apps.empty() && empty->notes.empty());
  // The positional form of the file, with the version alone.
  EXPECT_TRUE(agents::parse("[1]"));
}

TEST(AppsRegistry, BadEntriesCostOnlyThemselves) {
  // 33 arguments, one more than MAX_ARGS allows.
  std::string args33;
  for (int i = 0; i < 33; ++i) args33 += std::string(i ? "," : "") + "\"a\"";
  auto r = agents::parse(file_of({
      app("Upper"),
      app(std::string(41, 'a')),
      R"({"id":"line\nbreak","command":"/x"})",
      // Invisible characters that would make a note show another app's id.
      app("lumetto\xe2\x80\x8b"),
      app("\xe2\x80\xaeotteml"),
      R"({"id":"nul\u0000bell\u0007","command":"/x"})",
      R"({"id":"rel","command":"bin/server"})",
      app("rel"),  // the first was dropped, so this one is no repeat
      app("rel"),
      app("many", ",\"args\":[" + args33 + "]"),
  }));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->apps.size(), 1u);
  EXPECT_EQ(r->apps[0].id, "rel");
  // Notes come in file order, one for each dropped entry. The invisible characters must appear as
  // escapes, which is what tells these ids from the real "lumetto".
  EXPECT_EQ(r->notes, (std::vector<std::string>{"`Upper`: not a valid app id",
                                                 "`" + std::string(41, 'a') + "`: not a valid app id",
                                                 "`line\\nbreak`: not a valid app id",
                                                 "`lumetto\\u{200b}`: not a valid app id",
                                                 "`\\u{202e}otteml`: not a valid app id",
                                                 "`nul\\u{0}bell\\u{7}`: not a valid app id",
                                                 "`rel`: command is not an absolute path", "`rel`: listed twice",
                                                 "`many`: more than 32 arguments"}));
}

TEST(AppsRegistry, CapsAtSixtyFourApps) {
  // Makes the given number of valid entries, a0, a1 and so on, with an optional entry after them
  // whose uppercase id is not valid.
  auto many = [](int valid, bool trailing_bad) {
    std::vector<std::string> apps;
    for (int i = 0; i < valid; ++i) apps.push_back(app("a" + std::to_string(i)));
    if (trailing_bad) apps.push_back(app("BAD"));
    return agents::parse(file_of(apps));
  };
  auto seventy = many(70, false);
  EXPECT_EQ(seventy->apps.size(), 64u);
  EXPECT_EQ(seventy->notes, std::vector<std::string>{"more than 64 apps; the rest are left out"});
  EXPECT_TRUE(many(64, false)->notes.empty());
  // The bad entry is the 65th, so reading stops before it. It counts as left out and gets no note
  // of its own.
  EXPECT_EQ(many(64, true)->notes, std::vector<std::string>{"more than 64 apps; the rest are left out"});
}

TEST(AppsRegistry, WholeFileRefusals) {
  // Pairs of file text and the expected start of the error. Each input is refused as a whole, even
  // where only one entry is wrong.
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "apps.json does not parse: invalid length 0, expected struct AppsFile with 2 elements"},
      {R"({"apps":[]})", "apps.json does not parse: missing field `version`"},
      {R"({"version":2})", "apps.json has version 2, this reads version 1"},
      {R"({"version":1.0})", "apps.json does not parse: invalid type: floating point `1`, expected u32"},
      {R"({"version":"1"})", "apps.json does not parse: invalid type: string \"1\", expected u32"},
      {R"({"version":1,"apps":[{"id":5,"command":"/x"}]})",
       "apps.json does not parse: invalid type: integer `5`, expected a string"},
      {R"({"version":1,"apps":[{"id":"a","command":"/x","args":[1]}]})",
       "apps.json does not parse: invalid type: integer `1`, expected a string"},
      {R"({"version":1,"apps":[{"id":"a","command":"/x","name":null}]})",
       "apps.json does not parse: invalid type: null, expected a string"},
      {R"({"version":1,"apps":[["a","b"]]})",
       "apps.json does not parse: invalid length 2, expected struct RawEntry with 4 elements"},
      {R"({"version":1,"version":1})", "apps.json does not parse: duplicate field `version` at line 1 column 22"},
      {R"({"version":1} x)", "apps.json does not parse: "},
  };
  for (const auto& [text, message] : cases) {
    auto r = agents::parse(text);
    ASSERT_FALSE(r) << text;
    // Compares only the beginning, because the last case leaves the JSON reader's own wording
    // open.
    EXPECT_TRUE(r.error().starts_with(message)) << text << " -> " << r.error();
  }
}

TEST(AppsRegistry, WriteThenLoadRoundTripsInTheLauncherLayout) {
  TempDir dir;
  // Neither level of this folder exists yet, so write() has to create both.
  const auto folder = dir / "deep/mcp";
  const std::vector<agents::AppEntry> apps = {{"lumetto", "Lumetto", "/Applications/Lumetto.app/x", {"mcp"}},
                                              {"sonvel", "Sonvel \"S\"", "/opt/sonvel", {}}};
  ASSERT_TRUE(agents::write(folder, apps));
  const auto text = tovrin_test_support::read_file(folder / "apps.json");
  // The keys come out in alphabetical order, so "apps" stands before "version" and "args" before
  // "command".
  EXPECT_TRUE(text.starts_with("{\n  \"apps\": [\n    {\n      \"args\": [\n        \"mcp\"\n      ],\n      \"command\""));
  EXPECT_TRUE(text.ends_with("\"version\": 1\n}"));
  EXPECT_NE(text.find("\"args\": [],"), std::string::npos);
  // An independent reader agrees.
  const std::string check = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                            "assert d[\"version\"]==1 and d[\"apps\"][1][\"name\"]==\"Sonvel \\\"S\\\"\"' " +
                            (folder / "apps.json").string();
  EXPECT_EQ(std::system(check.c_str()), 0);

  auto loaded = agents::load(folder);
  ASSERT_TRUE(std::holds_alternative<agents::LoadedApps>(loaded));
  // Full equality also shows that the quotes in the name and the empty argument list survive the
  // round trip.
  EXPECT_EQ(std::get<agents::LoadedApps>(loaded).apps, apps);
  EXPECT_TRUE(agents::switched_on_in(folder));

  struct stat st {};
  ASSERT_EQ(stat((folder / "apps.json").c_str(), &st), 0);
  // Exact modes: the file is for its owner alone, and so is the folder that holds it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_TRUE(agents::remove(folder));
  EXPECT_TRUE(std::holds_alternative<agents::NoFile>(agents::load(folder)));
  EXPECT_FALSE(agents::switched_on_in(folder));
  // A second removal finds nothing and still succeeds.
  EXPECT_TRUE(agents::remove(folder));
}

TEST(AppsRegistry, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  ASSERT_TRUE(agents::write(dir.path(), {{"a", "A", "/a", {"mcp"}}}));
  const auto before = tovrin_test_support::read_file(dir / "apps.json");
  // A folder at the temporary name is no file to write, and what it holds stays.
  const auto inside = dir.write("apps.json." + std::to_string(getpid()) + ".tmp/inside", "kept");
  auto r = agents::write(dir.path(), {{"b", "B", "/b", {"mcp"}}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("couldn't write ")) << r.error();
  EXPECT_EQ(tovrin_test_support::read_file(dir / "apps.json"), before);
  EXPECT_EQ(tovrin_test_support::read_file(inside), "kept");
}

// A write goes through a file of its own at "apps.json.<pid>.tmp", whatever stands there: a link planted
// at that name is never written through nor renamed into place, and the decoy it names keeps its bytes.
TEST(AppsRegistry, AWriteNeverGoesThroughWhatStandsAtTheTemporaryName) {
  const std::vector<agents::AppEntry> apps = {{"lumetto", "Lumetto", "/Applications/Lumetto.app/x", {"mcp"}}};
  for (const auto kind : tovrin_test_support::PLANTED) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    TempDir dir;
    ASSERT_TRUE(agents::write(dir.path(), {{"a", "A", "/a", {"mcp"}}}));
    // Must be the same name that write() builds, or the link would be planted where nothing looks.
    const auto temp = dir / ("apps.json." + std::to_string(getpid()) + ".tmp");
    const tovrin_test_support::PlantedLink planted(temp, kind, dir.path());
    ASSERT_TRUE(agents::write(dir.path(), apps));
    EXPECT_EQ(tovrin_test_support::regular_with(dir / "apps.json", agents::to_json(apps)), "");
    EXPECT_EQ(planted.decoy_changed(), "");
    // symlink_status() looks at the name itself, so even a link to a missing target would be
    // noticed here.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
  }
}

TEST(AppsRegistry, UnusableFilesReadAsOff) {
  TempDir dir;
  // Gives the error sentence, or "no error" both for a loaded registry and for a missing file.
  auto error_of = [&](const std::filesystem::path& folder) {
    auto r = agents::load(folder);
    return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string("no error");
  };
  // A folder can be opened for reading, so it is the file type check that must refuse it.
  std::filesystem::create_directories(dir / "d/apps.json");
  EXPECT_EQ(error_of(dir / "d"), (dir / "d/apps.json").string() + ": not a regular file");

  std::string big = R"({"version":1})";
  // One byte over the limit of 1,048,576. Padding with spaces keeps the JSON valid, so size is the
  // only reason to refuse it, and dropping one space below makes it load.
  big.resize(1'048'577, ' ');
  dir.write("big/apps.json", big);
  EXPECT_EQ(error_of(dir / "big"), (dir / "big/apps.json").string() + ": larger than 1048576 bytes");
  big.pop_back();
  dir.write("fits/apps.json", big);
  EXPECT_EQ(error_of(dir / "fits"), "no error");

  dir.write("shared/apps.json", R"({"version":1})");
  // Sets the mode explicitly, because the umask could otherwise remove the group and other write
  // bits under test.
  chmod((dir / "shared/apps.json").c_str(), 0666);
  EXPECT_EQ(error_of(dir / "shared"), (dir / "shared/apps.json").string() + ": owned or writable by another user");
  EXPECT_FALSE(agents::switched_on_in(dir / "shared"));
  // Giving a file to another user needs root, so this part is skipped in ordinary runs.
  if (geteuid() == 0) {
    dir.write("theirs/apps.json", R"({"version":1})");
    ASSERT_EQ(chown((dir / "theirs/apps.json").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(agents::switched_on_in(dir / "theirs"));
  }
}

TEST(AppsRegistry, AgentsFolder) {
  {
    tovrin_test_support::ScopedEnv env("TOVRIN_MCP_DIR", "relative/dir");
    // The variable's value is used as it stands; a relative path is not made absolute.
    EXPECT_EQ(agents::agents_dir(), std::filesystem::path("relative/dir"));
  }
  tovrin_test_support::TempHome home;
  // An empty variable counts as unset, so the folder is looked up below the home folder.
  tovrin_test_support::ScopedEnv empty("TOVRIN_MCP_DIR", "");
  EXPECT_EQ(agents::agents_dir(), home.path() / "Library/Application Support/Palevo/mcp");
  EXPECT_EQ(agents::known_name("tabulo"), "Tabulo");
  EXPECT_FALSE(agents::known_name("Tabulo"));
}

}  // namespace registry_test
