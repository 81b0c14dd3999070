#pragma once
// Which window buttons a self-drawn title bar shows, on which side.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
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

// The caption buttons a self-drawn title bar shows on each side, and a byte carried for the
// platform (3 for a window without buttons).
struct Captions {
  std::vector<Button> left;
  std::vector<Button> right;
  std::uint8_t extra = 3;
  bool any() const { return !left.empty() || !right.empty(); }
  friend bool operator==(const Captions&, const Captions&) = default;
};

namespace frame {
// The platform's own title bar.
struct System {
  friend bool operator==(const System&, const System&) = default;
};
// The platform's title bar drawn over the content with its own buttons.
struct Overlay {
  float width = 0.0F;  // the button area, points
  float height = 0.0F;
  bool right = false;  // the buttons sit on the right
  friend bool operator==(const Overlay&, const Overlay&) = default;
};
// The application draws its title bar.
struct Drawn {
  Captions captions{};
  friend bool operator==(const Drawn&, const Drawn&) = default;
};
}  // namespace frame

// In chrome order: System 0, Overlay 1, Drawn 2.
using Frame = std::variant<frame::System, frame::Overlay, frame::Drawn>;

// The desktop half of the layout decision; the runtime only keeps it.
struct Desktop {
  friend bool operator==(const Desktop&, const Desktop&) = default;
};

// The window-decoration decision: the button layout, and the desktop and frame it decided on.
struct Decision {
  std::optional<Layout> button_layout;
  bool three_buttons = false;
  Desktop desktop{};
  Frame frame{};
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
