#pragma once
// Which window buttons a self-drawn title bar shows, on which side.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_window {

enum class Button : std::uint8_t { Minimize, Maximize, Close };

struct Layout {
  std::vector<Button> left;
  std::vector<Button> right;
  // "left:right" with comma-separated names as desktops write it; unknown names are skipped and a
  // button mentioned twice keeps its first place.
  static Layout parse(std::string_view text);
  friend bool operator==(const Layout&, const Layout&) = default;
};

namespace policy {
// The window-decoration decision as far as the button layout goes.
struct Decision {
  std::optional<Layout> button_layout;
  bool three_buttons = false;
};
}  // namespace policy

namespace layout {
class LayoutWatch {
 public:
  explicit LayoutWatch(const policy::Decision& decision);
  const Layout& layout() const { return layout_; }
  bool changed() const { return changed_; }

 private:
  Layout layout_;
  Layout previous_;
  std::optional<std::string> source_;
  bool changed_ = false;
  bool three_buttons_ = false;
};
}  // namespace layout

}  // namespace tovrin_window
