#pragma once
// Private staging folders for installs and removals, the commit that moves staged files into a
// family folder (and puts everything back when it is not marked done), and the merge of an
// install into the manifest.

#include "tovrin_font_store/index.hpp"
#include "tovrin_font_store/store.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin_font_store::store::transaction {

// A folder of ".staging" owned by one operation; it goes, with whatever it holds, when the Stage does.
class Stage {
 public:
  // "<pid>-<counter>": two unsigned decimal numbers (32 and 64 bits), each optionally after one "+".
  static bool valid_name(std::string_view name);
  static Result<Stage> make(const std::filesystem::path& store_root);

  Stage(Stage&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  Stage& operator=(Stage&& other) noexcept;
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  ~Stage();

  const std::filesystem::path& path() const { return path_; }
  // Writes "<name>.part" in the stage, flushed to stable storage; returns its path.
  Result<std::filesystem::path> write(std::string_view name, std::string_view bytes) const;

 private:
  explicit Stage(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Final file name and the path of its ".part" file, in the order they were written.
using StagedFiles = std::vector<std::pair<std::string, std::filesystem::path>>;

class Commit {
 public:
  struct Move {
    std::filesystem::path target;
    std::optional<std::filesystem::path> old;
  };

  static Result<Commit> apply(const std::filesystem::path& family_folder, const std::filesystem::path& stage_folder,
                              const StagedFiles& staged);

  Commit(Commit&& other) noexcept;
  Commit& operator=(Commit&&) = delete;
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;
  // Rolls back unless marked done.
  ~Commit();

  void mark_done() { done_ = true; }
  const std::vector<Move>& moves() const { return moves_; }

 private:
  explicit Commit(std::filesystem::path folder, bool created) : folder_(std::move(folder)), created_(created) {}
  void roll_back() noexcept;

  std::filesystem::path folder_;
  std::vector<Move> moves_;
  bool created_ = false;
  bool done_ = false;
};

// Updates (or adds) the family's manifest entry for the downloaded files and keeps the manifest
// sorted; returns a copy of the entry.
InstalledFamily merge_entry(Manifest& manifest, const std::vector<index::FontSource>& sources,
                            const index::Family& family, const std::vector<const index::FontFile*>& files);

// Removes stages left behind by operations that are gone: older than an hour at `now`, and, for a
// stage name, only when no process of that id runs on this host.
void clear_stale_stages(const std::filesystem::path& store_root, std::chrono::system_clock::time_point now);

inline constexpr std::uint32_t STAGE_NAME_TRIES = 1000;
inline constexpr std::chrono::seconds STALE_STAGE_AGE{3600};

}  // namespace tovrin_font_store::store::transaction
