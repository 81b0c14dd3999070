#pragma once
// The nightly descriptor "NIGHTLY.json": read only when it is bound on every side to what
// the code host published for the selected app and release.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/release.hpp"

namespace palevo_launcher_core::nightly {

inline constexpr std::string_view DESCRIPTOR_NAME = "NIGHTLY.json";
inline constexpr std::size_t MAX_DESCRIPTOR_BYTES = 262144;
inline constexpr std::string_view OFFICIAL_REPO_PREFIX = "wendmoor/";
inline constexpr std::size_t MAX_ARTIFACTS = 64;
inline constexpr std::uint64_t MAX_SIGNATURE_BYTES = 16384;
inline constexpr std::string_view SCHEMA = "tovrin-nightly/v2";

struct Target {
  std::string os;
  std::string arch;
  std::string format;
  bool operator==(const Target&) const = default;
};

struct Download {
  std::string name;
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
  bool operator==(const Download&) const = default;
};

struct Isolation {
  std::string package_identity;
  std::string profile_contract;
  std::uint32_t profile_version = 0;
  std::string associations;
  bool operator==(const Isolation&) const = default;
};

struct Artifact {
  Target target;
  Download asset;
  std::optional<Download> signature;
  Isolation isolation;
  bool operator==(const Artifact&) const = default;
};

struct Descriptor {
  std::string schema;
  std::string channel;
  std::string app;
  std::string repository;
  std::string tag;
  std::string source_commit;
  std::int64_t published_at = 0;
  std::vector<Artifact> artifacts;
  bool operator==(const Descriptor&) const = default;
};

// Why a nightly build's descriptor was refused.
enum class ErrorKind {
  TooLarge,          // empty, or over its size limit
  NotNightly,        // the release isn't an official published nightly build
  NoDescriptor,      // not exactly one descriptor published
  Size,              // its published size doesn't match
  NoChecksum,        // no published SHA-256
  Checksum,          // doesn't match its published SHA-256
  Outside,           // published outside the selected release
  Unreadable,        // doesn't follow the reading rules
  Unbound,           // names another app, channel or release
  Artifacts,         // its artifact count is outside its limit
  Repeats,           // a target or artifact name given twice
  Unsupported,       // a target or isolation declaration it doesn't support
  Signature,         // a detached signature declaration missing, unsupported or not matching
  NotUnique,         // an artifact not published exactly once
  ArtifactMismatch,  // an artifact not matching its published identity and checksum
};
using Error = tovrin_error::Error<ErrorKind>;

// Checks the bytes against the published release before reading them, then reads and checks the
// descriptor. Errors are the user-facing sentences.
std::expected<Descriptor, Error> parse(std::string_view bytes, const catalog::TovrinApp& app,
                                       const release::Release& release);

// The reading rules alone: exact keys, no repeats, exact types; objects or arrays of values in key
// order. The error names the fault and ends with its line and column.
std::expected<Descriptor, Error> read(std::string_view bytes);

// The tag names the nightly build of this commit: <version>-nightly.<8 digits>.<n>.<n>.g<12 of commit>.
bool immutable_tag(std::string_view tag, std::string_view commit);
bool exact_asset_url(std::string_view repo, std::string_view tag, std::string_view file_name, std::string_view url);
// Published exactly once in the release and exactly as declared.
bool published_download(const Download& download, std::string_view repo, const release::Release& release);
// A valid isolation name.
bool name(std::string_view text);

}  // namespace palevo_launcher_core::nightly
