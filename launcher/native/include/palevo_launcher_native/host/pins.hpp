#pragma once
// Keeps the suite's shared version pins file in step with the launcher's per-app version choices,
// leaving entries written by others alone.

#include <expected>
#include <filesystem>
#include <map>
#include <string>

#include <palevo_launcher_core/protocol.hpp>
#include <tovrin_update/pins.hpp>

#include "tovrin_error/error.hpp"

namespace palevo_launcher_native::pins {

using Choices = std::map<std::string, palevo_launcher_core::protocol::VersionTrack>;

// Creates the file's folder so apps find it; a failure is only logged.
void prepare_folder(const std::filesystem::path& pins_file);

// Pins for apps the launcher no longer names are dropped; values that are no track stay.
tovrin_update::pins::Pins merged(tovrin_update::pins::Pins loaded, const Choices& choices);

enum class ErrorKind {
  Save,  // the pins file could not be written
};
using Error = tovrin_error::Error<ErrorKind>;

// True when the file was rewritten, false when it already said the same; else the save error.
[[nodiscard]] std::expected<bool, Error> sync(const std::filesystem::path& pins_file, const Choices& choices);

}  // namespace palevo_launcher_native::pins
