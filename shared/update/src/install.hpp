#pragma once
// Checks the installation steps share: the published download address, whether the app runs, and
// the root of an unpacked archive.

#include <expected>
#include <filesystem>
#include <string>

#include "tovrin_error/error.hpp"
#include "tovrin_update/app.hpp"
#include "tovrin_update/process.hpp"
#include "tovrin_update/release.hpp"

namespace tovrin_update::install {

enum class ErrorKind {
  Link,        // the download address isn't the one the release publishes
  Running,     // the app runs and must quit first
  Unchecked,   // whether the app runs couldn't be asked
  Unreadable,  // a folder couldn't be listed
};
using Error = tovrin_error::Error<ErrorKind>;

// Nothing when the asset's address is the one its release publishes, else the message.
std::expected<void, Error> check_download_link(const app::App& app, const release::Release& release,
                                               const release::Asset& asset);

// Nothing when the app doesn't run; `running` is the answer of asking, or the failure text.
std::expected<void, Error> not_running(const app::App& app, const std::expected<bool, process::Error>& running);

// The only entry of `folder` when that is a folder (links not followed), else `folder` itself.
std::expected<std::filesystem::path, Error> single_top_folder(const std::filesystem::path& folder);

}  // namespace tovrin_update::install
