/*
 * Builds JSON for releases and their assets so that code reading the release API can run without a
 * network. Both helpers put the repository and tag into the URLs and leave ids and times fixed, so
 * equal arguments give equal output. A release starts with an empty asset list, and a caller adds
 * the asset objects it needs.
 */
#pragma once
// Release objects in the code host's public release schema, for tests and benchmarks.

#include <nlohmann/json.hpp>

#include <string>

namespace palevo_launcher_core::fixtures {

// The asset id is the same for any arguments, so two assets of one release differ by name, size,
// digest and download URL but not by id.
inline nlohmann::json github_asset(const std::string& repo, const std::string& tag, const std::string& name,
                                   std::uint64_t size, const std::string& digest = "") {
  nlohmann::json a = {
      {"url", "https://api.github.com/repos/" + repo + "/releases/assets/201938475"},
      {"id", 201938475},
      {"node_id", "RA_kwDOJx8Y5M4MCVqr"},
      {"name", name},
      {"label", ""},
      {"uploader",
       {{"login", "github-actions[bot]"}, {"id", 41898282}, {"type", "Bot"}, {"site_admin", false}}},
      {"content_type", "application/octet-stream"},
      {"state", "uploaded"},
      {"size", size},
      {"download_count", 1287},
      {"created_at", "2025-03-01T10:11:12Z"},
      {"updated_at", "2025-03-01T10:11:40Z"},
      {"browser_download_url", "https://github.com/" + repo + "/releases/download/" + tag + "/" + name},
  };
  // The key is present even without a digest: an empty argument becomes JSON null, not an empty
  // string, so readers meet a null value.
  a["digest"] = digest.empty() ? nlohmann::json(nullptr) : nlohmann::json(digest);
  return a;
}

// Pass the same repo and tag as for the assets, or the download URLs will not belong to this
// release.
inline nlohmann::json github_release(const std::string& repo, const std::string& tag, const std::string& body = "") {
  return {
      {"url", "https://api.github.com/repos/" + repo + "/releases/187654321"},
      {"assets_url", "https://api.github.com/repos/" + repo + "/releases/187654321/assets"},
      {"upload_url", "https://uploads.github.com/repos/" + repo + "/releases/187654321/assets{?name,label}"},
      {"html_url", "https://github.com/" + repo + "/releases/tag/" + tag},
      {"id", 187654321},
      {"author", {{"login", "wendmoor-bot"}, {"id", 12345}, {"type", "User"}, {"site_admin", false}}},
      {"node_id", "RE_kwDOJx8Y5M4LLt6x"},
      {"tag_name", tag},
      {"target_commitish", "main"},
      {"name", "Release " + tag},
      {"draft", false},
      {"immutable", false},
      {"prerelease", false},
      {"created_at", "2025-03-01T09:58:03Z"},
      {"updated_at", "2025-03-01T10:12:00Z"},
      {"published_at", "2025-03-01T10:12:00Z"},
      {"assets", nlohmann::json::array()},
      {"tarball_url", "https://api.github.com/repos/" + repo + "/tarball/" + tag},
      {"zipball_url", "https://api.github.com/repos/" + repo + "/zipball/" + tag},
      {"body", body},
  };
}

}  // namespace palevo_launcher_core::fixtures
