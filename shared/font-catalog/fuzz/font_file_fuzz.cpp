// Face reading of font files through bounded reads and of suitcases through their AppleDouble
// companion. The first byte chooses which; the rest is the file.
#include "tovrin_font_catalog/scan.hpp"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// The process's folder for the files, removed when it ends (CTest replays the seeds on every run).
struct Folder {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("font-file-fuzz-" + std::to_string(::getpid()));
  Folder() { std::filesystem::create_directories(dir); }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const std::filesystem::path& folder() {
  static const Folder kept;
  return kept.dir;
}

void write(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  namespace scan = tovrin_font_catalog::scan;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto font = folder() / "font.ttf";
  auto suitcase = folder() / "Suitcase";
  auto companion = folder() / "._Suitcase";
  if (data[0] & 1) {
    write(suitcase, "");
    write(companion, rest);
    scan::file_faces(suitcase, scan::Source::System);
  } else {
    write(font, rest);
    scan::file_faces(font, scan::Source::Store);
  }
  return 0;
}
