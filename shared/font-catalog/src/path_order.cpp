#include "path_order.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tovrin_font_catalog::catalog {
namespace path_order_detail {

// The elements of a path past its root directory, one at a time.
class Elements {
 public:
  explicit Elements(std::string_view path)
      : p_(path),
        at_(std::min(path.find_first_not_of('/'), path.size())),
        trailing_(path.ends_with('/') && at_ < path.size()) {}
  bool next(std::string_view& element) {
    if (at_ < p_.size()) {
      const std::size_t end = std::min(p_.find('/', at_), p_.size());
      element = p_.substr(at_, end - at_);
      at_ = std::min(p_.find_first_not_of('/', end), p_.size());
      return true;
    }
    if (!trailing_) return false;
    trailing_ = false;
    element = {};
    return true;
  }

 private:
  std::string_view p_;
  std::size_t at_;
  bool trailing_;  // the empty element a trailing separator adds is still to come
};

bool elements_before(std::string_view a, std::string_view b) {
  const bool root_a = a.starts_with('/'), root_b = b.starts_with('/');
  if (root_a != root_b) return root_b;
  Elements x(a), y(b);
  std::string_view ex, ey;
  for (;;) {
    const bool has_x = x.next(ex), has_y = y.next(ey);
    if (!has_x || !has_y) return !has_x && has_y;
    if (const int c = ex.compare(ey); c != 0) return c < 0;
  }
}

// The walk's paths share long beginnings: they are compared eight bytes at a time up to the first
// difference.
bool plain_before(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (std::uint64_t x = 0, y = 0; i + 8 <= n; i += 8) {
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  if (i == b.size()) return false;
  if (i == a.size()) return true;
  const auto rank = [](char c) { return c == '/' ? 0U : unsigned(static_cast<unsigned char>(c)) + 1; };
  return rank(a[i]) < rank(b[i]);
}

}  // namespace path_order_detail

PathOrder::PathOrder(std::string_view path)
    : text_(path), plain_(path.starts_with('/') && !path.ends_with('/') && path.find("//") == std::string_view::npos) {}

bool PathOrder::operator<(const PathOrder& other) const {
  if (plain_ && other.plain_) return path_order_detail::plain_before(text_, other.text_);
  return path_order_detail::elements_before(text_, other.text_);
}

}  // namespace tovrin_font_catalog::catalog
