#pragma once
// A status icon in the desktop's tray: a StatusNotifierItem with a com.canonical.dbusmenu menu,
// served on a thread of its own with its own main context. The owner changes labels, tooltip
// and visibility from its thread; the handlers run on the item's thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tovrin_platform::status_item {

// ARGB32 pixels, each in network byte order (A, R, G, B), as the item's IconPixmap carries them.
struct Pixmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> argb;
};

// From straight 8-bit RGBA rows; an error when the bytes don't match the size.
std::expected<Pixmap, std::string> pixmap_from_rgba(std::size_t width, std::size_t height,
                                                    std::span<const std::uint8_t> rgba);

// One menu line; its id on the bus is its index plus one (0 is the menu itself).
struct Entry {
  std::string label;
  bool separator = false;
};

struct Options {
  std::string id;  // the item's application id
  std::string title;
  std::string tooltip;
  Pixmap icon;
  std::vector<Entry> menu;
};

struct Handlers {
  // A primary activation of the icon (a left click in most trays).
  std::function<void()> activate;
  // A "clicked" event on a menu entry, by its id.
  std::function<void(std::int32_t)> clicked;
};

// Registers with the desktop's StatusNotifierWatcher; fails without a session bus, without a
// watcher on it, or when the watcher refuses the item.
class StatusItem {
 public:
  static std::expected<std::unique_ptr<StatusItem>, std::string> start(Options options, Handlers handlers);
  ~StatusItem();
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;

  // The entry's new label, by its id; no change for a separator or an id outside the menu.
  void set_label(std::int32_t id, std::string label);
  void set_tooltip(std::string tooltip);
  // Shown is registered with the watcher; hidden releases the item's bus name.
  std::expected<void, std::string> set_visible(bool visible);
  bool visible() const;
  // The item's well-known name on the bus.
  const std::string& bus_name() const;

  struct Impl;

 private:
  explicit StatusItem(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovrin_platform::status_item
