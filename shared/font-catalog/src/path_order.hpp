#pragma once
// The order of the catalog's file paths, as std::filesystem::path orders them, read from their text.

#include <string_view>

namespace tovrin_font_catalog::catalog {

// A path as std::filesystem::path orders it: a relative one before an absolute one, then element by
// element past the root directory, separators in a row counting as one and a trailing one adding an
// empty element. Its text is not copied. A first scan orders its files so at each publication:
// making and comparing 20,000 paths cost as much as copying their faces.
class PathOrder {
 public:
  explicit PathOrder(std::string_view path);
  bool operator<(const PathOrder& other) const;
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
  // Absolute, without separators in a row or at its end, as the walk's paths are: such paths are
  // ordered as their texts are with '/' before every other character.
  bool plain_;
};

}  // namespace tovrin_font_catalog::catalog
