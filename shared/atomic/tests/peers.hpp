#pragma once
// Runs outside programs for the tests: the probe writer, and `stat`, `getfattr`, `setfattr` as
// independent witnesses of what a write left behind.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tovrin_atomic_tests {

struct Run {
  int exit_code = -1;
  std::string out;
};

// Runs a program found on PATH (or by its path) and collects its standard output.
Run run(const std::vector<std::string>& argv);

// The unprivileged account the permission cases run as when the tests run as root.
inline constexpr uid_t UNPRIVILEGED_UID = 65534;
inline constexpr gid_t UNPRIVILEGED_GID = 65534;

bool running_as_root();

// Runs argv as the unprivileged account (through setpriv) when running as root, otherwise as
// the current user. `extra_groups` become its supplementary groups.
Run run_unprivileged(const std::vector<std::string>& argv, const std::vector<gid_t>& extra_groups = {});

// Hands a path to the account the unprivileged runs use.
void give_away(const std::filesystem::path& path);

// `stat -c FORMAT path`, without the final line feed.
std::string stat_format(const std::filesystem::path& path, const std::string& format);

}  // namespace tovrin_atomic_tests
