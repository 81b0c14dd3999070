#pragma once
// The variation axes of one face of a font, read from its "fvar" table with the names its "name"
// table gives them. Unreadable data gives no axes; nothing here fails.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tovrin_font_manager::axes {

struct FontAxis {
  std::string name;  // empty when the face names it not
  std::array<char, 4> tag{};
  float min = 0.0F;
  float default_value = 0.0F;
  float max = 0.0F;
  bool hidden = false;
  friend bool operator==(const FontAxis&, const FontAxis&) = default;
};

// Chosen values by axis tag, in the order they were first chosen; one pair per tag.
using AxisValues = std::vector<std::pair<std::array<char, 4>, float>>;

// One face of font bytes the caller keeps alive, opened for its tables and names.
class OpenFace {
 public:
  static std::optional<OpenFace> open(std::span<const std::uint8_t> bytes, std::uint32_t index);
  OpenFace(OpenFace&&) noexcept;
  OpenFace& operator=(OpenFace&&) noexcept;
  ~OpenFace();

  // The whole table, or none when the face has none.
  std::optional<std::vector<std::uint8_t>> table(std::array<char, 4> tag) const;

 private:
  friend std::optional<std::string> name(const OpenFace& face, std::uint16_t id);
  struct Impl;
  explicit OpenFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The English string of the name id, else the first one; none when there is none or it is empty.
std::optional<std::string> name(const OpenFace& face, std::uint16_t id);

// Every "fvar" axis record of face `index`, in stored order.
std::vector<FontAxis> read_axes(std::span<const std::uint8_t> bytes, std::uint32_t index);

}  // namespace tovrin_font_manager::axes
