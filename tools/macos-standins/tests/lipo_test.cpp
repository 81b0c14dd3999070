#include "harness.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include "tovrin_test_support/test_support.hpp"

namespace lipo_test {

namespace fs = std::filesystem;
using standin_test::Tools;
using tovrin_tool_paths::Tool;

namespace {

std::string be(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string le(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string be64(std::uint64_t v) { return be(std::uint32_t(v >> 32)) + be(std::uint32_t(v)); }

constexpr std::uint32_t ARM64 = 0x0100000c, X86_64 = 0x01000007;

std::string thin(std::uint32_t cpu, std::uint32_t sub = 0) { return le(0xfeedfacf) + le(cpu) + le(sub) + std::string(20, '\0'); }
std::string fat(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& slices, bool wide = false) {
  std::string head = be(wide ? 0xcafebabf : 0xcafebabe) + be(std::uint32_t(slices.size()));
  std::string body;
  const std::size_t start = 8 + slices.size() * (wide ? 32 : 20);
  for (const auto& [cpu, sub] : slices) {
    const std::string t = thin(cpu, sub);
    const std::size_t offset = start + body.size();
    head += be(cpu) + be(sub);
    head += wide ? be64(offset) + be64(t.size()) + be(0) + be(0) : be(std::uint32_t(offset)) + be(std::uint32_t(t.size())) + be(0);
    body += t;
  }
  return head + body;
}

TEST(StandinLipo, ReportsArchitectures) {
  Tools tools;
  struct Case {
    const char* name;
    std::string bytes;
    const char* archs;
  } cases[] = {
      {"thin arm64", thin(ARM64), "arm64\n"},
      {"thin arm64e", thin(ARM64, 2), "arm64e\n"},
      {"thin x86_64", thin(X86_64, 3), "x86_64\n"},
      {"thin 32-bit big-endian ppc", be(0xfeedface) + be(18) + be(0) + std::string(16, '\0'), "ppc\n"},
      {"universal", fat({{X86_64, 3}, {ARM64, 0}}), "x86_64 arm64\n"},
      {"universal with 64-bit offsets", fat({{ARM64, 0}, {X86_64, 3}}, true), "arm64 x86_64\n"},
      {"fat with one slice", fat({{ARM64, 0}}), "arm64\n"},
  };
  for (const auto& c : cases) {
    const fs::path f = tools.scratch() / "prog";
    std::ofstream(f, std::ios::binary) << c.bytes;
    const auto r = tools.run(Tool::Lipo, {"-archs", f.string()});
    EXPECT_EQ(r.code, 0) << c.name << r.err;
    EXPECT_EQ(r.out, c.archs) << c.name;
  }
}

TEST(StandinLipo, ReportsTheArchitectureOfProgramsBuiltHere) {
  Tools tools;
  const auto r = tools.run(Tool::Lipo, {"-archs", tovrin_test_support::test_path("macos-standin").string()});
  EXPECT_EQ(r.code, 0);
#if defined(__x86_64__)
  EXPECT_EQ(r.out, "x86_64\n");
#elif defined(__aarch64__)
  EXPECT_EQ(r.out, "arm64\n");
#endif
  EXPECT_EQ(tools.run(Tool::Lipo, {"-info", tovrin_test_support::test_path("macos-standin").string()}).out.find("Non-fat file: "), 0u);
}

TEST(StandinLipo, RefusesWhatIsNoProgram) {
  Tools tools;
  const fs::path f = tools.scratch() / "f";
  struct Case {
    const char* name;
    std::string bytes;
    std::string err;
  } cases[] = {
      {"text", "#!/bin/sh\necho hi\n", "fatal error: lipo: can't figure out the architecture type of: " + f.string() + "\n"},
      {"java class", be(0xcafebabe) + be(0x00000034) + std::string(40, '\0'),
       "fatal error: lipo: can't figure out the architecture type of: " + f.string() + "\n"},
      {"fat slice beyond the end", fat({{ARM64, 0}}).substr(0, 30),
       "fatal error: lipo: truncated or malformed fat file of: " + f.string() + "\n"},
      {"empty", "", "fatal error: lipo: can't figure out the architecture type of: " + f.string() + "\n"},
  };
  for (const auto& c : cases) {
    std::ofstream(f, std::ios::binary) << c.bytes;
    const auto r = tools.run(Tool::Lipo, {"-archs", f.string()});
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  const auto missing = tools.run(Tool::Lipo, {"-archs", (tools.scratch() / "nope").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "fatal error: lipo: can't open input file: " + (tools.scratch() / "nope").string() +
                             " (No such file or directory)\n");
  EXPECT_EQ(tools.run(Tool::Lipo, {f.string()}).code, 1);
}

}  // namespace

}  // namespace lipo_test
