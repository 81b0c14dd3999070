#pragma once
// Replacing a standalone installation from a release tarball: the running executable goes last.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "tovrin_error/error.hpp"
#include "tovrin_update/app.hpp"

namespace tovrin_update::self_update::replace {

enum class ErrorKind {
  Unpack,      // the archive failed its scan or couldn't be unpacked
  NoApp,       // the release holds no program of the app
  Unreadable,  // a file or folder of the release couldn't be read
  Escapes,     // a file would land outside its folder or through a link
  Folder,      // a folder couldn't be made, or a file has none
  Write,       // a new file couldn't be written beside the old one
  Replace,     // an installed file couldn't be replaced
};
using Error = tovrin_error::Error<ErrorKind>;

// Unpacks `archive` (tar.gz) into a private staging folder in `cache` and puts its files over
// the installation of `target`. A failed commit restores every file it had already replaced.
std::expected<void, Error> replace_standalone(const app::App& app, const std::filesystem::path& cache,
                                              const std::filesystem::path& archive,
                                              const std::filesystem::path& target);

// rename(2) by default; 0 or -1 with errno.
using Rename = std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;

// Replaces the installation of `target` from an unpacked release whose root is `root`.
std::expected<void, Error> replace_from_tree(const app::App& app, const std::filesystem::path& root,
                                             const std::filesystem::path& target, const Rename& rename = {});

}  // namespace tovrin_update::self_update::replace
