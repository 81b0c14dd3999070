#pragma once
// The toolkit's picture fixture script (shared/gui/tests/fixtures/make_pictures.py), run at test time
// with Debian's python3: a program that uses it lists the paths "python3" and "picture_fixtures".

#include <filesystem>

namespace tovrin_test_support {

// Writes the script's pictures ("many-scans.jpg", "deep-cmyk.jpg") into `folder`; false when the
// script fails.
bool write_fixture_pictures(const std::filesystem::path& folder);

}  // namespace tovrin_test_support
