#include "tovrin_test_support/font_fixtures.hpp"

#include <cstdlib>
#include <string>

#include "tovrin_test_support/test_support.hpp"

namespace tovrin_test_support {

bool write_fixture_fonts(const std::filesystem::path& folder, std::string_view set) {
  const std::string command = "'" + test_path("python3").string() + "' '" + test_path("font_fixtures").string() +
                              "' '" + folder.string() + "' " + std::string(set);
  return std::system(command.c_str()) == 0;
}

}  // namespace tovrin_test_support
