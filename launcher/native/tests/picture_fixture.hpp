#pragma once
// The smallest pictures the screenshot checks accept or refuse.

#include <cstddef>
#include <cstdint>
#include <string>

namespace picture_fixture {

// A baseline JPEG start: SOI, then a SOF0 segment with the given size.
inline std::string jpeg(std::uint16_t width, std::uint16_t height, std::size_t size = 64) {
  std::string b = "\xFF\xD8\xFF\xC0";
  b += std::string("\x00\x11\x08", 3);
  b.push_back(static_cast<char>(height >> 8));
  b.push_back(static_cast<char>(height & 0xff));
  b.push_back(static_cast<char>(width >> 8));
  b.push_back(static_cast<char>(width & 0xff));
  b += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  b += "\xFF\xD9";
  if (b.size() < size) b.insert(b.size() - 2, std::string(size - b.size(), '\0'));
  return b;
}

}  // namespace picture_fixture
