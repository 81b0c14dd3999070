#pragma once
// A filter column's counts as written in a number format, kept beside the panel's counts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <tovrin_i18n/format.hpp>

namespace tovrin_font_manager::panel::written {

// The column is drawn every frame while its counts change only with the results: each count is
// written again only when it or the number format changes.
class Counts {
 public:
  static constexpr std::size_t MOST = 6;  // the longest filter column

  // The texts of `counts` (at most MOST) in `format`; plain digits where there is none.
  std::span<const std::shared_ptr<const std::string>> of(
      const std::shared_ptr<const tovrin_i18n::format::Format>& format, std::span<const std::uint64_t> counts);

 private:
  std::shared_ptr<const tovrin_i18n::format::Format> format_;  // held, so a new format is never taken for it
  std::size_t size_ = 0;
  std::array<std::uint64_t, MOST> counts_{};
  std::array<std::shared_ptr<const std::string>, MOST> texts_;
};

}  // namespace tovrin_font_manager::panel::written
