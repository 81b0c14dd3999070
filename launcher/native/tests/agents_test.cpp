#include "agents/agents.hpp"
#include "tovrin_atomic/io.hpp"
#include "tovrin_test_support/test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace agents_test {

namespace agents = palevo_launcher_native::agents;
using agents::McpClient;
using Json = nlohmann::ordered_json;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;
using tovrin_test_support::TempHome;

namespace {

std::string reason(const agents::ConfigRead& r) {
  if (auto* refused = std::get_if<agents::Refused>(&r)) return refused->reason;
  return std::holds_alternative<agents::Missing>(r) ? "missing" : "found";
}

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST(ClientFiles, WhereEachClientKeepsItsFile) {
  TempHome home;
  ScopedEnv no_local("LOCALAPPDATA", std::nullopt);
  const auto h = home.path();
  EXPECT_EQ(agents::client_paths(McpClient::ClaudeDesktop)->config,
            h / "Library/Application Support/Claude/claude_desktop_config.json");
  EXPECT_EQ(agents::client_paths(McpClient::ClaudeCode)->config, h / ".claude.json");
  EXPECT_EQ(agents::client_paths(McpClient::ClaudeCode)->folder, h / ".claude");
  EXPECT_EQ(agents::client_paths(McpClient::Cursor)->config, h / ".cursor/mcp.json");
  EXPECT_EQ(agents::client_paths(McpClient::LmStudio)->config, h / ".lmstudio/mcp.json");
}

TEST(ClientFiles, ClaudeDesktopFolderWithLocalAppData) {
  TempHome home;
  TempDir local;
  ScopedEnv env("LOCALAPPDATA", local.path().string());
  // Packages: the first candidate without a leftover marker, in path order.
  std::filesystem::create_directories(local / "Packages/Claude_b/LocalCache/Roaming/Claude");
  std::filesystem::create_directories(local / "Packages/Claude_a/LocalCache/Roaming/Claude/.user-data-left.x");
  EXPECT_EQ(agents::claude_desktop_dir(), local / "Packages/Claude_b/LocalCache/Roaming/Claude");
  // The home folder's Claude folder comes before the packages.
  std::filesystem::create_directories(home.path() / "Library/Application Support/Claude");
  EXPECT_EQ(agents::claude_desktop_dir(), home.path() / "Library/Application Support/Claude");
  // Claude-Data wins over everything, newest first.
  std::filesystem::create_directories(local / "Claude-Data/old");
  std::filesystem::create_directories(local / "Claude-Data/new");
  std::filesystem::last_write_time(local / "Claude-Data/old", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(agents::claude_desktop_dir(), local / "Claude-Data/new");
}

TEST(ClientFiles, ReadingRefusesWhatCannotBeRewrittenSafely) {
  TempDir dir;
  struct Case {
    std::string name, text, outcome;
  };
  const Case cases[] = {
      {"empty.json", "", "found"},
      {"spaces.json", " \n\t ", "found"},
      {"array.json", "[]", "is not valid JSON; the launcher leaves it unchanged"},
      {"null.json", "null", "is not valid JSON; the launcher leaves it unchanged"},
      {"comment.json", "{\"a\":1 // c\n}", "is not valid JSON; the launcher leaves it unchanged"},
      {"trailing.json", "{\"a\":1,}", "is not valid JSON; the launcher leaves it unchanged"},
      {"twice.json", "{\"a\":1,\"a\":2}", "repeats a member, so the launcher can't rewrite it without loss"},
      {"float.json", "{\"a\":1e5}", "holds a number the launcher can't write back exactly"},
      {"fine.json", "{\"b\":1.5,\"a\":[1,-2,18446744073709551615]}", "found"},
  };
  for (const auto& c : cases) {
    const auto p = dir.write(c.name, c.text);
    const auto r = reason(agents::read_config(p));
    if (c.outcome == "found")
      EXPECT_EQ(r, "found") << c.name;
    else
      EXPECT_TRUE(r.starts_with(p.string() + " " + c.outcome)) << c.name << ": " << r;
  }
  EXPECT_EQ(reason(agents::read_config(dir / "none.json")), "missing");
  // A FIFO would hold the read, and the agents lock, until a writer came: it is refused at once.
  std::filesystem::create_directory(dir / "folder.json");
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "fifo.json", dir / "link-to-fifo.json");
  for (const char* name : {"folder.json", "fifo.json", "link-to-fifo.json"})
    EXPECT_EQ(reason(agents::read_config(dir / name)),
              (dir / name).string() + " is not a configuration file the launcher can change");
}

TEST(ClientFiles, RecognisesOnlyItsOwnEntry) {
  const std::filesystem::path gw = "/Users/a/Library/Application Support/Palevo/mcp/bin/tovrin-ai-mcp";
  const std::string cmd = gw.string();
  struct Case {
    Json entry;
    bool ours;
  };
  const Case cases[] = {
      {{{"command", cmd}, {"args", {"--stdio"}}}, true},
      {{{"args", {"--stdio"}}, {"command", cmd + "/"}}, true},
      {{{"command", "/Users//a/./Library/Application Support/Palevo/mcp/bin/tovrin-ai-mcp"}, {"args", {"--stdio"}}}, true},
      {{{"command", cmd}, {"args", {"--stdio"}}, {"env", Json::object()}}, true},
      {{{"command", cmd}, {"args", {"--stdio"}}, {"env", {{"X", "1"}}}}, false},
      {{{"command", cmd}, {"args", {"--stdio"}}, {"type", "stdio"}}, false},
      {{{"command", cmd}, {"args", {"--stdio", "-v"}}}, false},
      {{{"command", "relative/tovrin-ai-mcp"}, {"args", {"--stdio"}}}, false},
      {{{"command", cmd}}, false},
      {Json::array(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(agents::ours(c.entry, gw), c.ours) << c.entry.dump();
  EXPECT_FALSE(agents::ours(agents::entry_for("relative/gw"), "relative/gw"));
  EXPECT_TRUE(agents::ours(agents::entry_for(gw), gw));
}

// Every member of the user's file comes back, keys sorted at every level whatever order they had,
// byte for byte as Python's own sorted writer puts it.
TEST(ClientFiles, WritingKeepsTheUsersFileInTheSortedForm) {
  TempDir dir;
  const auto real = dir.write("real/mcp.json", R"({"zeta": {"keep": 1.25, "b": [3, {"z": null, "a": true}], "a": "é"},
    "mcpServers": {"other": {"command": "/x", "args": []}, "Beta": {}}, "alpha": [1, 2], "Zulu": -7})");
  chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, dir / "link.json");

  auto read = agents::read_config(dir / "link.json");
  auto object = std::get<agents::Found>(read).object;
  object["mcpServers"]["Palevo"] = agents::entry_for("/opt/gw/tovrin-ai-mcp");
  ASSERT_TRUE(agents::write_config(dir / "link.json", object));

  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.json"));  // written through, not replaced
  EXPECT_EQ(mode_of(real), 0640u);
  const auto text = tovrin_test_support::read_file(real);
  EXPECT_TRUE(text.starts_with("{\n  \"Zulu\": -7,\n  \"alpha\": [\n    1,\n    2\n  ],\n  \"mcpServers\": {\n    \"Beta\": {},"))
      << text;
  EXPECT_FALSE(text.ends_with("\n"));
  EXPECT_TRUE(agents::registered(real, "/opt/gw/tovrin-ai-mcp"));
  const std::string check =
      "python3 -c 'import json,sys; t=open(sys.argv[1],encoding=\"utf-8\").read(); d=json.loads(t); "
      "assert t==json.dumps(d,indent=2,sort_keys=True,ensure_ascii=False), t; "
      "assert d[\"mcpServers\"][\"Palevo\"]=={\"command\":\"/opt/gw/tovrin-ai-mcp\",\"args\":[\"--stdio\"]}; "
      "assert d[\"zeta\"]=={\"keep\":1.25,\"b\":[3,{\"z\":None,\"a\":True}],\"a\":\"\\u00e9\"}' " +
      real.string();
  EXPECT_EQ(std::system(check.c_str()), 0);

  // A new file in a missing folder.
  ASSERT_TRUE(agents::write_config(dir / "new/sub/mcp.json", Json{{"mcpServers", Json::object()}}));
  EXPECT_EQ(tovrin_test_support::read_file(dir / "new/sub/mcp.json"), "{\n  \"mcpServers\": {}\n}");
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
#endif

// The largest block taken while one lives: a text built whole, or a copy of what it holds, shows as
// one block of about its length. Told only where the sanitizer's allocator can report it.
class LargestBlock {
 public:
  LargestBlock() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, std::size_t size) {
          if (!armed.load()) return;
          for (auto seen = largest.load(); size > seen && !largest.compare_exchange_weak(seen, size);) {
          }
        },
        [](const volatile void*) {});
    known_ = installed;
#endif
    largest = 0;
    armed = true;
  }
  ~LargestBlock() { armed = false; }
  LargestBlock(const LargestBlock&) = delete;
  LargestBlock& operator=(const LargestBlock&) = delete;
  std::optional<std::size_t> size() const { return known_ ? std::optional(largest.load()) : std::nullopt; }

 private:
  static inline std::atomic<bool> armed{false};
  static inline std::atomic<std::size_t> largest{0};
  bool known_ = false;
};

// Content within what the launcher reads, which the indented rewrite takes past it: the launcher
// could no longer take its own entry out again, so the file stays as it is. The size is counted
// before anything is built: neither the text nor the sorted copy of the content is ever made.
TEST(ClientFiles, ARewritePastTheReadLimitIsRefusedBeforeItsTextIsBuilt) {
  struct Case {
    const char* what;
    std::function<Json()> object;
  };
  const Case cases[] = {
      // Compact, 26 bytes besides the string (4 within the limit); rewritten with indent, 34.
      {"one long string just past",
       [] { return Json{{"big", std::string(agents::MAX_CONFIG_BYTES - 30, 'x')}, {"mcpServers", Json::object()}}; }},
      // 2 MB compact, 69 MB indented: each number on a line of its own, 66 spaces in.
      {"a million one-digit numbers 32 arrays deep", [] {
         Json nested = Json::array();
         nested.get_ref<Json::array_t&>().assign(1'000'000, Json(1));
         for (int depth = 1; depth < 32; ++depth) {
           Json outer = Json::array();
           outer.push_back(std::move(nested));
           nested = std::move(outer);
         }
         return Json{{"mcpServers", Json::object()}, {"n", std::move(nested)}};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto config = dir.write(".claude.json", R"({"mcpServers":{}})");
    const Json object = c.object();
    std::expected<void, agents::Error> written;
    std::optional<std::size_t> largest;
    {
      const LargestBlock block;
      written = agents::write_config(config, object);
      largest = block.size();
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, agents::ErrorKind::Write);
    EXPECT_EQ(written.error().text, config.string() + " would grow too large for the launcher to read it back, so the "
                                                      "launcher leaves it unchanged");
    if (largest) {
      EXPECT_LT(*largest, std::size_t{1} << 20);
    }
    EXPECT_EQ(tovrin_test_support::read_file(config), R"({"mcpServers":{}})");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{".claude.json"});
  }
}

TEST(Gateway, LocatedByTheOverrideOnly) {
  TempDir dir;
  const auto gw = dir.write("gw/tovrin-ai-mcp", "#!/bin/sh\n");
  {
    ScopedEnv env("PALEVO_LAUNCHER_GATEWAY_PATH", gw.string());
    EXPECT_EQ(agents::locate_gateway(), gw);
  }
  {
    ScopedEnv env("PALEVO_LAUNCHER_GATEWAY_PATH", (dir / "gw").string());
    EXPECT_FALSE(agents::locate_gateway());
  }
  {
    ScopedEnv env("PALEVO_LAUNCHER_GATEWAY_PATH", (dir / "missing").string());
    EXPECT_FALSE(agents::locate_gateway());
  }
  EXPECT_EQ(agents::gateway_copy("/a"), std::filesystem::path("/a/bin/tovrin-ai-mcp"));
}

TEST(Gateway, InstallsACurrentExecutableCopyOnce) {
  TempDir dir;
  const auto source = dir.write("ship/tovrin-ai-mcp", "program v1");
  const auto agents_dir = dir / "agents";
  auto first = agents::install_gateway(source, agents_dir);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->path, agents_dir / "bin/tovrin-ai-mcp");
  EXPECT_EQ(mode_of(first->path), 0755u);
  struct stat before {};
  stat(first->path.c_str(), &before);
  ASSERT_TRUE(agents::install_gateway(source, agents_dir));
  struct stat after {};
  stat(first->path.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);  // unchanged: not written again

  chmod(first->path.c_str(), 0700);
  dir.write("ship/tovrin-ai-mcp", "program v2");  // same size, other bytes
  ASSERT_TRUE(agents::install_gateway(source, agents_dir));
  EXPECT_EQ(tovrin_test_support::read_file(first->path), "program v2");
  EXPECT_EQ(mode_of(first->path), 0755u);

  EXPECT_EQ(agents::install_gateway(dir / "nope", agents_dir).error().text,
            "couldn't read the Tovrin gateway at " + (dir / "nope").string() + " (No such file or directory)");
}

namespace {
// A file system whose new files cannot be created.
struct FullDisk : tovrin_atomic::RealFs {
  tovrin_atomic::IoResult<tovrin_atomic::File> create_new(const std::filesystem::path&, bool) override {
    return std::unexpected(tovrin_atomic::IoError::from_errno(ENOSPC));
  }
  tovrin_atomic::IoResult<tovrin_atomic::File> create_new_keeping(const std::filesystem::path&, bool,
                                                                  const struct ::stat*) override {
    return std::unexpected(tovrin_atomic::IoError::from_errno(ENOSPC));
  }
};
}  // namespace

TEST(Gateway, AFailedRefreshKeepsTheEarlierCopyAndSaysSo) {
  TempDir dir;
  const auto source = dir.write("ship/tovrin-ai-mcp", "new program");
  const auto agents_dir = dir / "agents";
  FullDisk full;
  EXPECT_FALSE(agents::install_gateway(source, agents_dir, full));  // nothing to fall back to
  dir.write("agents/bin/tovrin-ai-mcp", "old");
  auto kept = agents::install_gateway(source, agents_dir, full);
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_TRUE(kept->kept_earlier_copy);
  EXPECT_EQ(tovrin_test_support::read_file(kept->path), "old");
  EXPECT_EQ(mode_of(kept->path), 0755u);
}

// A link planted at the copy's place is replaced by the copy itself, never written or chmodded
// through: the decoy it points at keeps its bytes and its mode, whether its bytes differ from the
// program's or are the very same (which once passed for a current copy). Where no new file can be
// made, the link is refused as a copy and the decoy is still untouched.
TEST(Gateway, ALinkAtTheCopysPlaceIsReplacedNeverFollowed) {
  struct Case {
    const char* name;
    std::string decoy;
    bool disk_full;
  };
  const std::string program = "#!/bin/sh\necho gateway\n";
  for (const Case& c : {Case{"other bytes", "the user's own notes\n", false}, Case{"the same bytes", program, false},
                        Case{"no room for a new file", "the user's own notes\n", true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto source = dir.write("ship/tovrin-ai-mcp", program);
    const auto decoy = dir.write("decoy/notes.txt", c.decoy);
    ASSERT_EQ(chmod(decoy.c_str(), 0640), 0);
    const auto agents_dir = dir / "agents";
    std::filesystem::create_directories(agents_dir / "bin");
    std::filesystem::create_symlink(decoy, agents::gateway_copy(agents_dir));
    FullDisk full;
    tovrin_atomic::RealFs real;
    tovrin_atomic::AtomicFs& fs = c.disk_full ? static_cast<tovrin_atomic::AtomicFs&>(full) : real;
    auto installed = agents::install_gateway(source, agents_dir, fs);
    EXPECT_EQ(tovrin_test_support::read_file(decoy), c.decoy);
    EXPECT_EQ(mode_of(decoy), 0640u);
    const auto copy = agents::gateway_copy(agents_dir);
    if (c.disk_full) {
      EXPECT_FALSE(installed);
      EXPECT_TRUE(std::filesystem::is_symlink(copy));
      continue;
    }
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_FALSE(installed->kept_earlier_copy);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(copy)));
    EXPECT_EQ(tovrin_test_support::read_file(copy), program);
    EXPECT_EQ(mode_of(copy), 0755u);
  }
}

}  // namespace agents_test
