#pragma once
// The segmented choice: mutually exclusive values as a row of text cells, the current one filled
// solid. Texts come translated.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <gui/geometry.hpp>

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::widgets {

// A number shown after a cell's label; `color` is used for a number other than 0 in a cell that
// is not selected.
struct ChoiceCount {
  std::uint64_t number = 0;
  std::optional<gui::Color32> color{};
};

template <class T>
struct ChoiceCell {
  T value;
  std::string_view label;  // shown in capitals; the caller keeps the texts
  std::string_view hover;  // tooltip
  std::optional<ChoiceCount> count{};
};

namespace choice_detail {

// The cells as the drawing reads them, whatever the value type.
class CellRow {
 public:
  virtual std::size_t size() const = 0;
  virtual std::string_view label(std::size_t i) const = 0;
  virtual std::string_view hover(std::size_t i) const = 0;
  virtual const std::optional<ChoiceCount>& count(std::size_t i) const = 0;
  virtual bool is_current(std::size_t i) const = 0;
  // Makes the cell's value current; whether that changed it.
  virtual bool choose(std::size_t i) = 0;

 protected:
  ~CellRow() = default;
};

bool cells_apart(gui::Ui& ui, CellRow& row, float gap);

}  // namespace choice_detail

// Draws the cells left to right in the given order (also in a right-to-left area), touching and
// sharing one outline when `gap` ≤ 0, else `gap` apart with an outline each. A click on a cell
// other than the current one makes its value current; the result says whether that happened.
template <class T>
  requires std::is_enum_v<T> || std::is_integral_v<T>
bool cells_apart(gui::Ui& ui, std::type_identity_t<std::span<const ChoiceCell<T>>> cells, T& current, float gap) {
  class Row final : public choice_detail::CellRow {
   public:
    Row(std::span<const ChoiceCell<T>> c, T& v) : cells_(c), current_(v) {}
    std::size_t size() const override { return cells_.size(); }
    std::string_view label(std::size_t i) const override { return cells_[i].label; }
    std::string_view hover(std::size_t i) const override { return cells_[i].hover; }
    const std::optional<ChoiceCount>& count(std::size_t i) const override { return cells_[i].count; }
    bool is_current(std::size_t i) const override { return cells_[i].value == current_; }
    bool choose(std::size_t i) override {
      if (cells_[i].value == current_) return false;
      current_ = cells_[i].value;
      return true;
    }

   private:
    std::span<const ChoiceCell<T>> cells_;
    T& current_;
  };
  Row row(cells, current);
  return choice_detail::cells_apart(ui, row, gap);
}

}  // namespace palevo_launcher_ui::widgets
