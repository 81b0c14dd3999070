// The tools in the order an app install runs them, through the ToolPaths table.

#include "harness.hpp"

#include "common.hpp"
#include "disk_image.hpp"
#include "signing.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace install_road_test {

namespace fs = std::filesystem;
namespace signing = tovrin_macos_standins::signing;
using tovrin_tool_paths::Tool;

namespace {

TEST(StandinInstallRoad, AttachRetryCopyVerifyAssessDetach) {
  standin_test::Tools tools;
  const fs::path s = tools.scratch();
  const auto publisher = signing::generate_key();
  const auto notary = signing::generate_key();
  auto b64 = [](const signing::PublicKey& k) {
    return tovrin_macos_standins::base64_encode(std::string(reinterpret_cast<const char*>(k.data()), k.size()));
  };
  nlohmann::json signer = {{"name", "publisher"},
                           {"public_key", b64(publisher.public_key)},
                           {"team", "ABCDE12345"},
                           {"leaf_fields", {"1.2.840.113635.100.6.1.13"}},
                           {"intermediate_fields", {"1.2.840.113635.100.6.2.6"}}};
  nlohmann::json trust;
  trust["signers"] = nlohmann::json::array({signer});
  trust["notaries"] = nlohmann::json::array({{{"name", "notary"}, {"public_key", b64(notary.public_key)}}});
  std::ofstream(tools.dir() / "trust.json") << trust.dump();
  tools.configure({{"trust_file", "trust.json"}, {"faults", {{"attach_fail_first", 1}}}});

  const fs::path app = s / "image/Tovrin Notes.app";
  standin_test::make_bundle(app, "ai.brevant.notes", "Notes");
  ASSERT_TRUE(signing::sign_bundle(app, publisher, "publisher", std::nullopt));
  ASSERT_TRUE(signing::notarize_bundle(app, notary, "notary"));
  ASSERT_TRUE(tovrin_macos_standins::disk_image::write(s / "image", s / "notes.dmg"));

  const fs::path mount = s / "cache/mount-notes-1-2";
  const fs::path staged = s / "Applications/.palevo-launcher-abc123/Tovrin Notes.app";
  fs::create_directories(mount);
  fs::create_directories(staged.parent_path());
  const std::string req =
      "=anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and certificate "
      "leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU]=\"ABCDE12345\" and "
      "(identifier \"ai.brevant.notes\" or identifier \"ai.brevant.oldnotes\")";
  const std::vector<std::string> attach = {"attach", "-nobrowse", "-readonly", "-noautoopen", "-noverify",
                                           "-mountpoint", mount.string(), (s / "notes.dmg").string()};
  const std::vector<std::pair<Tool, std::vector<std::string>>> steps = {
      {Tool::Hdiutil, attach},
      {Tool::Hdiutil, {"detach", mount.string(), "-quiet"}},
      {Tool::Hdiutil, {"detach", mount.string(), "-force", "-quiet"}},
      {Tool::Hdiutil, attach},
      {Tool::Ditto, {"--norsrc", "--noextattr", "--noacl", (mount / "Tovrin Notes.app").string(), staged.string()}},
      {Tool::Codesign, {"--verify", "--all-architectures", "--deep", "--strict", staged.string()}},
      {Tool::Codesign, {"--verify", "--all-architectures", "--strict", "-R", req, staged.string()}},
      {Tool::Codesign, {"--verify", "--check-notarization", "-R=notarized", staged.string()}},
      {Tool::Spctl, {"--status"}},
      {Tool::Spctl, {"--assess", "--type", "execute", "--ignore-cache", "--no-cache", "--raw", staged.string()}},
      {Tool::Hdiutil, {"detach", mount.string(), "-quiet"}},
  };
  const std::vector<int> expected_codes = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<int> codes;
  std::vector<std::vector<std::string>> expected_log;
  for (const auto& [tool, args] : steps) {
    codes.push_back(tools.run(tool, args).code);
    std::vector<std::string> line{std::string(tovrin_tool_paths::tool_name(tool))};
    line.insert(line.end(), args.begin(), args.end());
    expected_log.push_back(line);
  }
  EXPECT_EQ(codes, expected_codes);
  EXPECT_EQ(tools.calls(), expected_log);
  EXPECT_TRUE(fs::is_empty(mount));
  EXPECT_TRUE(fs::exists(staged / "Contents/MacOS/Notes"));
}

}  // namespace

}  // namespace install_road_test
