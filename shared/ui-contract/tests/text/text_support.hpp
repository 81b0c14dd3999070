#pragma once
// What the text tests share: font files from Debian's packages and the fixtures folder, font data
// over them and coverage tables.

#include <tovrin_test_support/test_support.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"

namespace text_support {

// A file the build named for the tests: a Debian font ("inter_variable", "noto_cjk", …) or an
// embedded face's source ("face_inter_regular", …).
inline std::filesystem::path font_file(std::string_view key) { return tovrin_test_support::test_path(key); }

inline std::filesystem::path fixture(std::string_view name) {
  return tovrin_test_support::test_path("test_dir") / "tests/text/fixtures" / name;
}

inline std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline gui::FontData data_of(const std::filesystem::path& path, std::uint32_t index = 0) {
  auto d = gui::FontData::from_owned(bytes_of(path));
  d.index = index;
  return d;
}

inline void put_number(std::vector<std::uint8_t>& out, std::uint32_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

// A coverage table of ascending inclusive ranges.
inline std::vector<std::uint8_t> coverage_of(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> ranges) {
  std::vector<std::uint8_t> out;
  std::uint32_t cursor = 0;
  for (const auto& [first, last] : ranges) {
    put_number(out, first - cursor);
    put_number(out, last - first);
    cursor = last + 1;
  }
  return out;
}

}  // namespace text_support
