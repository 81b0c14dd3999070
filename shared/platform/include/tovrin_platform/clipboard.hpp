#pragma once
// The clipboard facade between the UI framework and a clipboard backend, and the backend that
// puts text on the desktop's clipboard through SDL.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_platform::clipboard {

namespace types {
// One representation of clipboard content.
struct Flavor {
  std::vector<std::uint8_t> data;
  std::string mime;
  static Flavor text(std::string_view text) {
    return Flavor{std::vector<std::uint8_t>(text.begin(), text.end()), "text/plain"};
  }
};
}  // namespace types

struct ClipboardError {
  std::string message;
  const std::string& to_string() const { return message; }
};

class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  // Writes one of the flavors, given in order of preference; gives its position.
  virtual std::expected<std::size_t, ClipboardError> write(const std::vector<types::Flavor>& flavors) = 0;
  virtual std::expected<std::optional<types::Flavor>, ClipboardError> read(std::string_view mime) = 0;
  virtual std::expected<std::optional<types::Flavor>, ClipboardError> read_image() { return std::nullopt; }
  virtual std::expected<std::vector<std::filesystem::path>, ClipboardError> read_files() {
    return std::vector<std::filesystem::path>{};
  }
  virtual bool has(std::string_view mime) = 0;
  // Asks for content that arrives later through take_arrived; false when reads are immediate.
  virtual bool read_later(std::string_view) { return false; }
  virtual void clear() {}
  virtual bool offer(const std::vector<std::string>&) { return false; }
  virtual std::vector<std::string> formats() = 0;
  virtual bool owns() { return false; }
  virtual std::optional<types::Flavor> take_arrived() { return std::nullopt; }
};

// Text through SDL: "text/plain" (with or without a charset of UTF-8) is the flavor it takes.
class SdlClipboard : public ClipboardBackend {
 public:
  std::expected<std::size_t, ClipboardError> write(const std::vector<types::Flavor>& flavors) override;
  std::expected<std::optional<types::Flavor>, ClipboardError> read(std::string_view mime) override;
  bool has(std::string_view mime) override;
  std::vector<std::string> formats() override;
};

// The keyless 64-bit hash of clipboard data: SipHash-1-3, keys zero, over the length as a
// little-endian 64-bit number and then the bytes.
std::uint64_t data_hash(const std::vector<std::uint8_t>& data);

namespace facade {

struct LastWrite {
  std::string mime;
  std::uint64_t hash = 0;
  friend bool operator==(const LastWrite&, const LastWrite&) = default;
};

class Clipboard {
 public:
  explicit Clipboard(std::unique_ptr<ClipboardBackend> backend) : backend_(std::move(backend)) {}

  // Whether the write was skipped (writing switched off).
  std::expected<bool, ClipboardError> write(const std::vector<types::Flavor>& flavors);

  void set_writing(bool on) { writing_ = on; }
  const std::optional<LastWrite>& last() const { return last_; }
  ClipboardBackend& backend() { return *backend_; }

  std::uint64_t max_read_bytes = 1'073'741'824;
  std::uint64_t max_image_bytes = 134'217'728;
  std::uint64_t max_files = 10'000;

 private:
  std::optional<LastWrite> last_;
  std::unique_ptr<ClipboardBackend> backend_;
  bool writing_ = true;
};

}  // namespace facade

}  // namespace tovrin_platform::clipboard
