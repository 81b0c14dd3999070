#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_macos_standins::config {

// The configuration file, read from the folder of the path the stand-in was invoked by.
inline constexpr const char* FILE_NAME = "standins.json";

enum class DetachBusy { Never, Unforced, Always };

struct Faults {
  std::uint64_t attach_fail_first = 0;       // the first N attaches fail
  bool attach_fail_leaves_device = false;    // a failed attach leaves a device without a volume behind
  DetachBusy detach_busy = DetachBusy::Never;
  std::optional<std::uint64_t> ditto_fail_after_files;  // each copy fails once N files are copied
  bool assessments_disabled = false;
  bool assessments_disabled_on_stderr = false;  // the answer some systems give: standard error, exit code 1
};

struct Config {
  std::filesystem::path folder;  // the folder of the links and of the configuration file
  std::optional<std::filesystem::path> trust_file;
  std::filesystem::path state_folder;
  std::optional<std::filesystem::path> call_log;
  std::optional<std::string> scutil_proxy;
  std::string opener = "xdg-open";
  std::vector<std::filesystem::path> applications_folders;
  std::uint64_t image_size_cap = 4ULL << 30;
  std::uint64_t image_entry_cap = 100'000;
  Faults faults;
};

// The state folder when the configuration names none: STATE_NAME in $XDG_STATE_HOME, else in
// ~/.local/state (the account's home from the password database when HOME is unset); empty when
// the account has no home.
inline constexpr const char* STATE_NAME = "tovrin-macos-standins";
std::filesystem::path default_state_folder();

// Reads folder/standins.json; a missing file gives the defaults. Relative paths in the file are taken
// from `folder`.
std::expected<Config, std::string> load(const std::filesystem::path& folder);

}  // namespace tovrin_macos_standins::config
