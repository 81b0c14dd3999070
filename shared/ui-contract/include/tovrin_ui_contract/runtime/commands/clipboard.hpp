#pragma once
// Clipboard content that travels with a paste command.

#include <memory>
#include <string>

namespace gui {
struct ColorImage;
}  // namespace gui

namespace tovrin_ui_contract::runtime::commands::clipboard {

// Copies share both parts.
struct ClipContent {
  std::shared_ptr<const std::string> text{};
  std::shared_ptr<const gui::ColorImage> image{};
};

}  // namespace tovrin_ui_contract::runtime::commands::clipboard
