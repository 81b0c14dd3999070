#pragma once
// Whether a tree of files is exactly one nightly build for macOS and nothing else: its paths,
// shape, property list, architecture, signature and the archive it came in.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_native/manifest/manifest.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"
#include "nightly/transaction.hpp"
#include "palevo_launcher_native/host/paths.hpp"
#include "tovrin_tool_paths/tool_paths.hpp"

namespace palevo_launcher_native::nightly_unix {

using nightly_profile::Adapter;

template <typename T>
using Result = nightly_profile::Result<T>;
using nightly_profile::ErrorKind;
using nightly_profile::Refusal;

inline constexpr std::size_t MAX_RECORDED_FILES = 10'000;
inline constexpr std::uint64_t MAX_STATE_BYTES = 1'048'576;

inline constexpr Refusal NON_TEXTUAL{ErrorKind::Unsafe, "The nightly archive contains a non-textual path."};
inline constexpr Refusal UNSAFE{ErrorKind::Unsafe, "The nightly archive contains an unsafe path or alias."};
inline constexpr Refusal NOT_PLAIN{ErrorKind::Unsafe, "The nightly file is an alias, hardlink or non-regular file."};
inline constexpr Refusal DIR_NOT_ABSOLUTE{ErrorKind::Unsafe, "The nightly directory is not absolute."};
inline constexpr Refusal DIR_ALIAS{ErrorKind::Unsafe, "The nightly directory contains an alias or non-directory."};
inline constexpr Refusal PROTECTED_AMBIGUOUS{ErrorKind::Unsafe, "A protected storage path is not absolute and unambiguous."};
inline constexpr Refusal PROTECTED_DANGLING{ErrorKind::Unsafe, "A protected storage path contains a dangling alias."};
inline constexpr Refusal PROTECTED_ROOTLESS{ErrorKind::Unsafe, "A protected storage path has no existing ancestor."};
inline constexpr Refusal NOT_UNIX{ErrorKind::Unavailable, "This is not a Unix nightly flavor."};
inline constexpr Refusal NO_PROGRAM{ErrorKind::Mismatch, "The nightly archive is missing its source-owned GUI executable."};
inline constexpr Refusal NO_BIN{ErrorKind::Mismatch, "The nightly archive is missing the program its launcher script starts."};
inline constexpr Refusal NO_BADGE{ErrorKind::Mismatch, "The nightly archive is missing its declared badge resource."};
inline constexpr Refusal OUTSIDE_FLAVOR{ErrorKind::Unsafe, "The nightly archive contains content outside its dedicated GUI flavor."};
inline constexpr Refusal STRAY_TOOL{ErrorKind::Mismatch, "The nightly bundle contains an unexpected command-line executable."};
inline constexpr Refusal EXECUTABLE_RESOURCE{ErrorKind::Mismatch, "The nightly archive contains an unexpected executable notice or resource."};
inline constexpr Refusal PROGRAM_NOT_EXECUTABLE{ErrorKind::Mismatch, "The nightly GUI program is not executable."};
inline constexpr Refusal NOT_HERE{ErrorKind::Unavailable, "This nightly adapter is not available on the current platform."};
inline constexpr Refusal PLIST_TOO_LARGE{ErrorKind::Damaged, "The nightly Info.plist is too large to check safely."};
inline constexpr Refusal PLIST_GREW{ErrorKind::Damaged, "The nightly Info.plist grew beyond its check limit."};
inline constexpr Refusal NO_DICTIONARY{ErrorKind::Mismatch, "The nightly bundle has no plist dictionary."};
inline constexpr Refusal IDENTITY_MISMATCH{ErrorKind::Mismatch,
    "The nightly bundle identity, full version or association policy does not match."};
inline constexpr Refusal LOSSY_EXECUTABLE{ErrorKind::Unsafe, "The nightly executable path cannot be checked losslessly."};
inline constexpr Refusal WRONG_ARCH{ErrorKind::Mismatch, "The nightly bundle is not the source-owned aarch64 target."};
inline constexpr Refusal UNKNOWN_APP{ErrorKind::Unavailable, "Unknown nightly app."};
inline constexpr Refusal UNUSUAL_PATH{ErrorKind::Unsafe, "couldn't check the app's unusual path, so it wasn't installed"};
inline constexpr Refusal NO_IDENTITY{ErrorKind::Unavailable, "no valid macOS bundle identity is configured, so the app wasn't installed"};
inline constexpr Refusal NO_HOME{ErrorKind::Unavailable, "No home directory is available for the nightly isolation check."};
inline constexpr Refusal NO_STABLE_OWNER{ErrorKind::Unsafe, "The nightly data folder has no stable namespace owner."};
inline constexpr Refusal STABLE_TOO_LARGE{ErrorKind::Damaged, "The stable ownership record is too large to check safely."};
inline constexpr Refusal STABLE_GREW{ErrorKind::Damaged, "The stable ownership record grew beyond its check limit."};
inline constexpr Refusal STABLE_UNREADABLE{ErrorKind::Damaged, "The stable ownership record cannot be checked safely."};
inline constexpr Refusal OVERLAP{ErrorKind::Unsafe,
    "The nightly namespace overlaps the stable app's data or installation; nothing was changed."};
inline constexpr Refusal APPIMAGE_NOT_OWNED{ErrorKind::Unsafe, "The nightly AppImage record does not own this program location."};
inline constexpr Refusal APPIMAGE_NOT_EXECUTABLE{ErrorKind::Mismatch, "The nightly AppImage is not executable."};
inline constexpr Refusal NOT_OWNED{ErrorKind::Unsafe, "The nightly record does not own this program location."};
inline constexpr Refusal ESCAPES{ErrorKind::Unsafe, "The nightly record escapes its program folder."};
inline constexpr Refusal COLLIDING{ErrorKind::Unsafe, "The nightly record contains colliding files."};
inline constexpr Refusal NO_RECORDED_PARENT{ErrorKind::Changed, "Missing recorded parent."};
inline constexpr Refusal ARCHIVE_CHANGED{ErrorKind::Changed,
    "The authenticated Nightly archive changed before replacement; the installed copy was left unchanged."};

inline constexpr std::size_t MAX_ZIP_ENTRIES = 10'000;
inline constexpr std::uint64_t MAX_UNPACKED_BYTES = 4'294'967'296;
inline constexpr Refusal UNSUPPORTED_ARCHIVE{ErrorKind::Unavailable, "The Nightly archive format is unsupported on this platform."};
inline constexpr Refusal TOO_MANY_ZIP_ENTRIES{ErrorKind::Damaged, "The nightly ZIP has too many entries."};
inline constexpr Refusal LINK_OR_SPECIAL{ErrorKind::Unsafe, "The nightly ZIP contains a link or special file."};
inline constexpr Refusal COLLIDING_PATHS{ErrorKind::Damaged, "The nightly archive has too many entries or colliding paths."};
inline constexpr Refusal ARCHIVE_TOO_LARGE{ErrorKind::Damaged, "The nightly archive is too large."};
inline constexpr Refusal MISSING_PREPARATION_PARENT{ErrorKind::Changed, "Missing preparation parent."};
inline constexpr Refusal MISSING_PREPARATION_FILENAME{ErrorKind::Changed, "Missing preparation filename."};
inline constexpr Refusal UNEXPECTED_UNPACKED_SIZE{ErrorKind::Mismatch, "The nightly archive has an unexpected unpacked size."};

// What unpacking found, in archive order.
struct Inventory {
  std::vector<std::string> files;
  std::vector<std::string> names;
  std::set<std::string> seen;  // lower-case names, for collisions
  std::uint64_t total = 0;     // declared uncompressed bytes
};

struct FileFacts {
  mode_t mode = 0;
  std::uint64_t size = 0;
};

// Where the checks run their tools, and the build's signing team.
struct Tools {
  tovrin_tool_paths::ToolPaths paths = tovrin_tool_paths::ToolPaths::platform_default();
  std::string maker_team = std::string(nightly_profile::MAKER_TEAM);
};

Result<void> safe_relative(std::string_view path);
Result<FileFacts> regular(const std::filesystem::path& path);
Result<void> directory(const std::filesystem::path& path);
Result<std::filesystem::path> resolved_missing(const std::filesystem::path& path);
bool notice(std::string_view name);

Result<void> layout(const Adapter& adapter, const std::vector<std::string>& files, const std::vector<std::string>& names);
Result<void> verify_content(const Adapter& adapter, const std::filesystem::path& root,
                            const std::vector<std::string>& files);
Result<void> verify_structure(const Adapter& adapter, const std::filesystem::path& root, std::string_view version);
Result<void> verify_mac_metadata(const Adapter& adapter, const std::filesystem::path& root, std::string_view version);
bool exact_full_version(std::string_view text, std::string_view expected);
Result<void> verify_program(const Adapter& adapter, const std::filesystem::path& root, std::string_view version,
                            const Tools& tools = {});
Result<void> verify_mac_signature(const Adapter& adapter, const std::filesystem::path& bundle, const Tools& tools = {});
Result<void> verify_archive_digest(const std::filesystem::path& archive, std::string_view expected);

// `home` is the user's home folder; none when it is unknown.
Result<void> validate_namespaces(const Adapter& adapter, const paths::Paths& channel,
                                 const std::optional<std::filesystem::path>& home);
Result<void> validate_record(const Adapter& adapter, const paths::Paths& channel, const manifest::Record& record,
                             const std::optional<std::filesystem::path>& home);
Result<void> approve(const Adapter& adapter, const std::filesystem::path& data, const manifest::Record& record,
                     const Tools& tools = {});
// HOME, else the account's home folder.
std::optional<std::filesystem::path> home_folder();

// Unpacks every entry of a nightly build's zip below "unpacked" in the preparation, registering
// each folder and file in its journal.
Result<Inventory> extract_zip(nightly_transaction::Preparation& prep, const std::filesystem::path& archive);


}  // namespace palevo_launcher_native::nightly_unix
