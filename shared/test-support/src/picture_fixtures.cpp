/*
 * Fills a folder with test pictures by running a Python script through the shell, and returns true
 * when that command exits with status 0.
 */
#include "tovrin_test_support/picture_fixtures.hpp"

#include <cstdlib>
#include <string>

#include "tovrin_test_support/test_support.hpp"

namespace tovrin_test_support {

bool write_fixture_pictures(const std::filesystem::path& folder) {
  const std::string command = "'" + test_path("python3").string() + "' '" + test_path("picture_fixtures").string() +
                              "' '" + folder.string() + "'";
  return std::system(command.c_str()) == 0;
}

}  // namespace tovrin_test_support
