// The flags file read by an independent TOML reader (Python's tomllib): for each document both
// readers must agree on whether it parses, and the flags taken must follow the entries that
// tomllib sees, in its (document) order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tovrin_flags/flags.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace toml_peer_test {

namespace {

// For each file named, prints one line:
// {"parses": bool, "kind": "table"|"missing"|"other", "entries": [[key, bool-or-null], ...]}.
constexpr const char* READER = R"(
import json, sys, tomllib
for name in sys.argv[1:]:
    try:
        with open(name, "rb") as f:
            doc = tomllib.load(f)
    except tomllib.TOMLDecodeError:
        print(json.dumps({"parses": False}))
        continue
    flags = doc.get("flags", None)
    if flags is None:
        out = {"parses": True, "kind": "missing"}
    elif not isinstance(flags, dict):
        out = {"parses": True, "kind": "other"}
    else:
        out = {"parses": True, "kind": "table",
               "entries": [[k, v if isinstance(v, bool) else None] for k, v in flags.items()]}
    print(json.dumps(out))
)";

// One python3 run for all files (it starts slowly); one result per file, or none on failure.
std::vector<nlohmann::json> python_reads(const std::vector<std::filesystem::path>& files) {
  tovrin_test_support::TempDir dir;
  const auto script = dir.write("reader.py", READER);
  // The paths are single-quoted so that the shell keeps one with spaces as a single argument; none
  // may hold a single quote itself.
  auto command = fmt::format("python3 '{}'", script.string());
  for (const auto& f : files) command += fmt::format(" '{}'", f.string());
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  // The pipe is drained to its end before pclose, so the script never blocks on a full pipe or
  // dies writing to a closed one.
  std::string out;
  char buf[4096];
  while (const auto n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  // A missing python3, an absent tomllib or an uncaught exception all end in a nonzero status;
  // partial output is then dropped, and the callers' size checks fail.
  if (::pclose(pipe) != 0) return {};
  std::vector<nlohmann::json> results;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const auto end = out.find('\n', pos);
    // json.dumps escapes line breaks inside strings, so each line is one whole object. Without a
    // final newline `end` is npos, and substr cuts the huge count down to what is left.
    results.push_back(nlohmann::json::parse(out.substr(pos, end - pos)));
    pos = end == std::string::npos ? out.size() : end + 1;
  }
  return results;
}

// What the flags must be, from what the independent reader saw.
tovrin_flags::Flags expected_from(const nlohmann::json& seen) {
  tovrin_flags::Flags f;
  // `seen` must be a document that parsed: the script prints no "kind" for others, and operator[]
  // on a const json needs the key to exist.
  if (seen["kind"] == "other") f.warnings.emplace_back("`flags` in the flags file is not a table");
  if (seen["kind"] != "table") return f;
  for (const auto& entry : seen["entries"]) {
    const auto key = entry[0].get<std::string>();
    // Only accepted flags count towards the limit. The check comes before the entry is looked at,
    // so with 256 flags held, any further entry, even a malformed one, gives this single warning
    // and ends the loop.
    if (f.file_flags.size() == tovrin_flags::MAX_FILE_FLAGS) {
      f.warnings.emplace_back("more than 256 flags in the file; the rest are left out");
      break;
    }
    // The name is judged before the value, so an entry wrong in both gets the name warning alone.
    if (!tovrin_flags::is_flag_name(key)) {
      f.warnings.push_back(fmt::format("`{}` in the flags file is not a flag name", tovrin_flags::escape(key)));
    } else if (entry[1].is_null()) {
      f.warnings.push_back(fmt::format("`{}` in the flags file is not true or false", key));
    } else {
      f.file_flags[key] = entry[1].get<bool>();
    }
  }
  return f;
}

TEST(FlagsTomlPeer, BothReadersSeeTheSameFlags) {
  const std::string documents[] = {
      "[flags]\nAI-MCP = true\n",
      "flags = { AI-MCP = true, NIGHTLY = false }\n",
      "flags.AI-MCP = true\nflags.SIDEBAR = false\n",
      "[flags]\n\"AI-MCP\" = false\n'NIGHTLY' = true\n",
      "# comment\r\n[flags] # trailing\r\n  AI-MCP   =   true  # on\r\n",
      "[flags]\nZED = true\nALPHA = false\nMID = true\n",
      "[other]\nX = 1\n[flags]\nB = true\n[flags.sub]\nC = true\n",
      "[flags]\nA = true\nA = false\n",
      "[flags]\nAI-MCP = True\n",
      "flags = \"yes\"\n",
      "[[flags]]\nA = true\n",
      "[flags]\n\"ÄI\" = true\n\"TAB\\tKEY\" = true\nOK = true\n",
      "[flags]\nN = 1\nS = \"true\"\nD = 1979-05-27\nL = [true]\nT = { X = true }\n",
      "",
      "title = \"no flags here\"\n",
      "[flags\n",
      "flags = {}\n",
      "[flags]\nA = true\n[flags]\nB = true\n",
      "a.b = 1\n[flags]\n\"\" = true\n",
  };
  tovrin_test_support::TempDir dir;
  std::vector<std::filesystem::path> files;
  // The name takes the size before the push, so the first file is doc0.toml and index i means the
  // same document in `documents`, `files` and `seen_all`.
  for (const auto& doc : documents) files.push_back(dir.write(fmt::format("doc{}.toml", files.size()), doc));
  const auto seen_all = python_reads(files);
  ASSERT_EQ(seen_all.size(), files.size()) << "python3 with tomllib is needed";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& doc = documents[i];
    const auto& seen = seen_all[i];
    SCOPED_TRACE(doc);
    const auto ours = tovrin_flags::Flags::from_parts(doc, std::nullopt);
    if (!seen["parses"].get<bool>()) {
      // A rejected document yields exactly one warning and no flags, not even those ahead of the
      // error, as with `A = true` before a second `A`.
      ASSERT_EQ(ours.warnings.size(), 1u);
      EXPECT_THAT(ours.warnings[0], ::testing::StartsWith("the flags file does not parse"));
      EXPECT_TRUE(ours.file_flags.empty());
      continue;
    }
    const auto expected = expected_from(seen);
    EXPECT_EQ(ours.file_flags, expected.file_flags);
    // Warnings are compared as a sequence, so entries must also be visited in document order.
    EXPECT_EQ(ours.warnings, expected.warnings);
  }
}

TEST(FlagsTomlPeer, ThreeHundredFlagsKeepTheFirst256OfTheDocument) {
  std::string doc = "[flags]\n";
  // 7919 shares no factor with 1000, so the 300 keys are distinct, and they come unsorted: F0,
  // F919, F838, F757. Keeping the first 256 in sorted order would therefore give another set; in
  // document order F264 (k = 256) is the first left out.
  for (int k = 0; k < 300; ++k) doc += fmt::format("F{} = {}\n", (k * 7919) % 1000, k % 2 == 0 ? "true" : "false");
  tovrin_test_support::TempDir dir;
  const auto seen_all = python_reads({dir.write("many.toml", doc)});
  ASSERT_EQ(seen_all.size(), 1u);
  const auto& seen = seen_all[0];
  const auto ours = tovrin_flags::Flags::from_parts(doc, std::nullopt);
  const auto expected = expected_from(seen);
  EXPECT_EQ(ours.file_flags, expected.file_flags);
  EXPECT_EQ(ours.warnings, expected.warnings);
}

}  // namespace

}  // namespace toml_peer_test
