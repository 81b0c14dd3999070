#pragma once
// The toolkit's font fixture script (shared/gui/tests/fixtures/make_fixtures.py), run at test time
// with Debian's python3 and fontTools: a program that uses it lists the paths "python3" and
// "font_fixtures".

#include <filesystem>
#include <string>
#include <string_view>

namespace tovrin_test_support {

// Writes the script's fonts of `set` (such as "--work" or "--many-layers") into `folder`; false when
// the script fails.
bool write_fixture_fonts(const std::filesystem::path& folder, std::string_view set);

// The bytes of `file` of the script's fonts of `set`, each set written once a process into a
// temporary folder of its own, for benchmarks; a failing script ends the process.
std::string fixture_font(std::string_view set, const std::string& file);

}  // namespace tovrin_test_support
