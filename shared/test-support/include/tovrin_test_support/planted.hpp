#pragma once
// What someone else may have put at the name of the temporary file a save writes before its rename,
// pointing at a decoy in the test's own folder: no save may write through it, create the decoy or
// rename the link into place.

#include <filesystem>
#include <string>
#include <string_view>

namespace tovrin_test_support {

enum class Planted {
  SymbolicLink,  // to the decoy
  HardLink,      // a second name of the decoy
  DanglingLink,  // to where no decoy is yet
};
inline constexpr Planted PLANTED[] = {Planted::SymbolicLink, Planted::HardLink, Planted::DanglingLink};
const char* name(Planted kind);

inline constexpr std::string_view DECOY_BYTES = "the decoy's own bytes";

class PlantedLink {
 public:
  // Plants a link of `kind` at `temporary` (making its folder) to a decoy in `folder`, which holds
  // DECOY_BYTES unless the link dangles.
  PlantedLink(const std::filesystem::path& temporary, Planted kind, const std::filesystem::path& folder);

  const std::filesystem::path& decoy() const { return decoy_; }
  // Empty while the decoy is as planted (its bytes, under its one name; or not there at all), else what
  // became of it.
  std::string decoy_changed() const;

 private:
  Planted kind_;
  std::filesystem::path decoy_;
};

// Empty when `file` is a regular file, not a link, under one name, holding `contents`; else what it is.
std::string regular_with(const std::filesystem::path& file, std::string_view contents);

}  // namespace tovrin_test_support
