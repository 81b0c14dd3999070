#pragma once
// "os-fonts.json": the record of every file the store put into the system font folder (or found
// there already when it shared a family), and the single-file steps that put a copy there, take
// it out, and repair what an interrupted run left behind.

#include "tovrin_font_store/os_fonts.hpp"
#include "tovrin_font_store/store.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_font_store::store::os_fonts {

struct LedgerFamily {
  std::string family;
  std::string source;
  std::string dir;
  std::vector<LedgerFile> files;

  // Same source byte for byte, same family name once both are lower-cased.
  bool is(std::string_view source, std::string_view family) const;
  bool operator==(const LedgerFamily&) const = default;
};

struct Ledger {
  std::uint32_t version = 1;
  std::vector<LedgerFamily> families;

  // Brings a ledger read from disk into line with what the folder holds; never deletes a copy
  // and never writes the ledger.
  void settle(const OsFontFolder& folder);
  bool operator==(const Ledger&) const = default;
};

inline constexpr std::uint64_t MAX_LEDGER_BYTES = 16'777'216;
inline constexpr const char* LEDGER_FILE = "os-fonts.json";

// The ledger's text; an error when a path is not valid UTF-8.
std::optional<std::string> ledger_json(const Ledger& ledger);
// The file's text as a ledger, or the detail of why it can't be used.
std::expected<Ledger, std::string> parse_ledger(std::string_view text);

// A copy that sharing plans.
struct Planned {
  std::string name;
  std::filesystem::path store_path;
  std::filesystem::path target;
  std::string sha256;
  std::vector<std::string> postscript;  // ascending, no repeats
};

// The hidden side file ".tovrin-<name>.<suffix>" beside `path`.
std::filesystem::path aside(const std::filesystem::path& path, std::string_view suffix);
// Lowercase hexadecimal SHA-256 of the file, streamed; none when it can't be opened or read.
std::optional<std::string> file_sha256(const std::filesystem::path& path);
// Renames a removing side file back when its copy is missing; errors are ignored.
void restore_removing(const std::filesystem::path& path);
// True when the copy is gone, false when it is not the store's or was changed and stays.
Result<bool> remove_if_unchanged(const OsFontFolder& folder, std::string_view dir, const LedgerFile& file);
// Gives the part file its final name without ever replacing a file that is not the store's
// unchanged earlier copy (`expected`).
Result<> publish(const std::filesystem::path& part, const Planned& planned, const std::optional<std::string>& expected);
// Refuses copies that name a platform font registry; the store has no registry support.
Result<> register_all(const std::vector<LedgerFamily>& families, std::string_view source, std::string_view family,
                      const std::vector<LedgerFile>& skipped);

// Removes the folders that `paths` leave empty, up to but never including `root`.
void prune_dirs(const std::filesystem::path& root, const std::vector<std::filesystem::path>& paths);

}  // namespace tovrin_font_store::store::os_fonts
