/*
 * Makes sets of test fonts by running a Python script and returns the bytes of a font from them,
 * running the script once for a set and keeping its folder for later calls.
 */
#include "tovrin_test_support/font_fixtures.hpp"

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "tovrin_test_support/test_support.hpp"

namespace tovrin_test_support {

bool write_fixture_fonts(const std::filesystem::path& folder, std::string_view set) {
  // The set goes in unquoted, so the shell splits it at spaces and an empty one adds no argument.
  const std::string command = "'" + test_path("python3").string() + "' '" + test_path("font_fixtures").string() +
                              "' '" + folder.string() + "' " + std::string(set);
  return std::system(command.c_str()) == 0;
}

std::string fixture_font(std::string_view set, const std::string& file) {
  static std::map<std::string, std::filesystem::path, std::less<>> written;
  auto at = written.find(set);
  if (at == written.end()) {
    // The process id keeps test programs that run at the same time out of each other's folders.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("font-fixtures" + std::string(set) + "-" + std::to_string(::getpid()));
    if (!write_fixture_fonts(folder, set)) std::abort();
    at = written.emplace(std::string(set), folder).first;
  }
  return read_file(at->second / file);
}

}  // namespace tovrin_test_support
