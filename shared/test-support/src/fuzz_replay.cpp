// The main of a fuzz target built with the project's compiler: it runs the target once on no bytes
// and once on each file of the folders it is given (the seed corpus), each in a buffer of exactly its
// size, as the fuzzer hands its inputs over. A crash or a sanitizer report stops it as the fuzzer's
// would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tovrin_fuzz_replay {
namespace {

namespace fs = std::filesystem;

bool replay(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  const auto input = std::make_unique<std::uint8_t[]>(ec ? 0 : size);
  if (ec || !in.read(reinterpret_cast<char*>(input.get()), std::streamsize(size))) {
    std::fprintf(stderr, "can't read %s\n", file.c_str());
    return false;
  }
  LLVMFuzzerTestOneInput(input.get(), size);
  return true;
}

}  // namespace
}  // namespace tovrin_fuzz_replay

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    const fs::path corpus = argv[i];
    for (fs::directory_iterator it(corpus, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) files.push_back(it->path());
    if (ec) {
      std::fprintf(stderr, "can't list the seeds in %s: %s\n", argv[i], ec.message().c_str());
      return 2;
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "no seed files in the folders given\n");
    return 2;
  }
  std::sort(files.begin(), files.end());
  const auto none = std::make_unique<std::uint8_t[]>(0);
  LLVMFuzzerTestOneInput(none.get(), 0);
  for (const auto& file : files) {
    // Named before it runs, so a crash's report follows the seed that caused it.
    std::printf("%s\n", file.c_str());
    std::fflush(stdout);
    if (!tovrin_fuzz_replay::replay(file)) return 2;
  }
  std::printf("%zu seeds ran clean\n", files.size());
  return 0;
}
