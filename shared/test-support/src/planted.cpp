/*
 * Puts a link where a save is about to write its temporary file, so that a test can tell whether
 * the save wrote through it. The constructor makes the decoy and the link; after the save has run,
 * decoy_changed() looks at the decoy and regular_with() at the saved file. Both return an empty
 * string when all is well, and otherwise a text that says what they found.
 */
#include "tovrin_test_support/planted.hpp"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tovrin_test_support/test_support.hpp"

namespace tovrin_test_support {
namespace planted_local {
namespace {

// Bytes a failure shows: the first of them, and how many there are.
std::string shown(std::string_view bytes) {
  constexpr std::size_t SHOWN = 64;
  // For 70 bytes this gives the first 64 in quotes, with dots before the closing quote, and then
  // "(70 bytes)".
  std::string out = "\"" + std::string(bytes.substr(0, SHOWN)) + (bytes.size() > SHOWN ? "...\"" : "\"");
  return out + " (" + std::to_string(bytes.size()) + " bytes)";
}

}  // namespace
}  // namespace planted_local

using planted_local::shown;

const char* name(Planted kind) {
  switch (kind) {
    case Planted::SymbolicLink: return "a symbolic link to a decoy";
    case Planted::HardLink: return "a hard link to a decoy";
    case Planted::DanglingLink: return "a symbolic link to where no file is";
  }
  return "?";
}

PlantedLink::PlantedLink(const std::filesystem::path& temporary, Planted kind, const std::filesystem::path& folder)
    : kind_(kind), decoy_(folder / (std::string("decoy-") + std::to_string(static_cast<int>(kind)))) {
  std::filesystem::create_directories(temporary.parent_path());
  // Making a link fails where a name already exists. The removal takes away a link itself, not its
  // target, and finding nothing is no error.
  std::filesystem::remove(temporary);
  std::filesystem::remove(decoy_);
  if (kind != Planted::DanglingLink) {
    std::filesystem::create_directories(folder);
    std::ofstream out(decoy_, std::ios::binary);
    out << DECOY_BYTES;
    if (!out.flush()) throw std::runtime_error("cannot write " + decoy_.string());
  }
  // A hard link needs an existing file on the same file system, so the folder must share one with
  // the temporary path.
  if (kind == Planted::HardLink) std::filesystem::create_hard_link(decoy_, temporary);
  else std::filesystem::create_symlink(decoy_, temporary);
}

std::string PlantedLink::decoy_changed() const {
  struct ::stat st {};
  const bool there = ::lstat(decoy_.c_str(), &st) == 0;
  // The decoy was never written for this kind, so its presence means that something followed the
  // link and created it.
  if (kind_ == Planted::DanglingLink) return there ? "the save made the decoy" : "";
  if (!there) return "the decoy is gone";
  // A count of 2 after a hard link was planted means the other name still leads to the decoy's own
  // data.
  if (st.st_nlink != 1) return "the decoy has " + std::to_string(st.st_nlink) + " names";
  const std::string bytes = read_file(decoy_);
  if (bytes != DECOY_BYTES) return "the decoy holds " + shown(bytes);
  return "";
}

std::string regular_with(const std::filesystem::path& file, std::string_view contents) {
  struct ::stat st {};
  // lstat looks at the name itself, so a link to a file with the right contents is still reported
  // as a link.
  if (::lstat(file.c_str(), &st) != 0) return file.string() + " is missing";
  if (S_ISLNK(st.st_mode)) return file.string() + " is a symbolic link";
  if (!S_ISREG(st.st_mode)) return file.string() + " is not a regular file";
  if (st.st_nlink != 1) return file.string() + " has " + std::to_string(st.st_nlink) + " names";
  const std::string bytes = read_file(file);
  if (bytes != contents) return file.string() + " holds " + shown(bytes);
  return "";
}

}  // namespace tovrin_test_support
