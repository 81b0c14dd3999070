#pragma once
// Feature flags: switches outside the user's settings, from "flags.toml" in the application
// support folder and from TOVRIN_FLAGS, which overrides the file for one run. Reading never
// fails; every problem leaves the flags concerned unset and adds a warning.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_flags {

inline constexpr std::size_t MAX_FILE_BYTES = 65536;
inline constexpr std::size_t MAX_FILE_FLAGS = 256;
inline constexpr std::size_t MAX_ENV_ITEMS = 256;
inline constexpr std::size_t MAX_NAME_LENGTH = 40;
inline constexpr std::string_view ENV_FLAGS = "TOVRIN_FLAGS";
inline constexpr std::string_view ENV_FLAGS_FILE = "TOVRIN_FLAGS_FILE";

// Flag name to value, ordered by name.
using FlagMap = std::map<std::string, bool, std::less<>>;

struct Flags {
  std::vector<std::string> warnings;  // in the order they arose; a problem with the whole file first
  FlagMap file_flags;
  FlagMap environment_flags;

  // Builds the flags from the file's text and the variable's text, either of which may be absent.
  static Flags from_parts(std::optional<std::string_view> file_text, std::optional<std::string_view> env_text);

  // The variable's value for the name, else the file's, else nothing.
  std::optional<bool> lookup(std::string_view name) const;
};

// 1 to 40 characters, each A-Z, 0-9 or "-".
bool is_flag_name(std::string_view name);

// The flags file: TOVRIN_FLAGS_FILE when set and not empty, else
// $HOME/Library/Application Support/Palevo/flags.toml; nothing without a home folder.
std::optional<std::filesystem::path> default_path();

// Backslash escapes for quotes, backslash, tab, CR, LF and NUL, \u{hex} for other unprintable
// characters, so a name shown in a warning cannot disguise itself.
std::string escape(std::string_view text);

}  // namespace tovrin_flags
