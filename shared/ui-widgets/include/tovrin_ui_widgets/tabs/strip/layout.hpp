#pragma once
// The tab strip's item layout: the measured widths of its tabs, its end controls and its fading
// ghosts, fitted into the available width on every change. Every fit outside a measuring run also
// replaces the strip's shared report, which painting, sensing and the overflow menu read.

#include <gui/context.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/fit.hpp>
#include <tovrin_behavior/item_layout.hpp>

namespace tovrin_ui_widgets::tabs::strip {

inline constexpr std::size_t NO_INDEX = std::numeric_limits<std::size_t>::max();

// Places are offsets from the strip's leading edge.
struct TabPlace {
  std::size_t index = 0;
  float x = 0.0F;
  float width = 0.0F;
  friend bool operator==(const TabPlace&, const TabPlace&) = default;
};

struct EndPlace {
  std::size_t index = 0;
  float x = 0.0F;
  float width = 0.0F;
  bool shortened = false;  // shown with its short stamp
  friend bool operator==(const EndPlace&, const EndPlace&) = default;
};

// The last fit of a strip.
struct Report {
  std::vector<std::size_t> hidden{};  // tabs that did not fit, in lane order
  std::vector<TabPlace> tabs{};
  std::vector<EndPlace> ends{};
  // (x, width) per ghost still fading, in the keyed list's order; none without a lane
  std::vector<std::optional<std::pair<float, float>>> ghosts{};
  float used = 0.0F;
  float overflow_width = 0.0F;  // kept for the overflow control; 0 when everything fits
  float ends_width = 0.0F;
  friend bool operator==(const Report&, const Report&) = default;
};

// The report shared by a strip and its layouts; locked only to read or replace it. Readers share
// the last report rather than copy it, and a fit like the last replaces nothing: a strip reads it
// in most of its steps, every pass. The cell is made when the report is first shared or written,
// so a strip made anew each pass that takes its kept layout's report makes none.
class SharedReport {
 public:
  SharedReport() = default;
  SharedReport(const SharedReport& other) : cell_(other.cell()) {}
  SharedReport& operator=(const SharedReport& other) {
    cell_ = other.cell();
    return *this;
  }
  SharedReport(SharedReport&&) noexcept = default;
  SharedReport& operator=(SharedReport&&) noexcept = default;
  ~SharedReport() = default;

  std::shared_ptr<const Report> read() const {
    if (!cell_) return nothing_fitted();
    std::lock_guard lock(cell_->mutex);
    return cell_->report;
  }
  Report copy() const { return *read(); }
  void replace(const Report& report) const {
    const std::shared_ptr<Cell>& c = cell();
    std::lock_guard lock(c->mutex);
    if (*c->report == report) return;
    c->report = std::make_shared<const Report>(report);
  }
  friend bool operator==(const SharedReport& a, const SharedReport& b) { return a.cell() == b.cell(); }

 private:
  struct Cell {
    std::mutex mutex;
    std::shared_ptr<const Report> report = nothing_fitted();
  };
  static const std::shared_ptr<const Report>& nothing_fitted() {
    static const auto none = std::make_shared<const Report>();
    return none;
  }
  // Made on the UI thread, by the strip that shares it or the layout that writes it first.
  const std::shared_ptr<Cell>& cell() const {
    if (!cell_) cell_ = std::make_shared<Cell>();
    return cell_;
  }
  mutable std::shared_ptr<Cell> cell_;
};

// One end control as the fit sees it.
struct EndFit {
  bool can_shorten = true;
  float short_width = 0.0F;
  float full_width = 0.0F;
  std::int16_t group = 0;
  tovrin_behavior::fit::FitKeep keep = tovrin_behavior::fit::FitKeep::Kept;
  friend bool operator==(const EndFit&, const EndFit&) = default;
};

// One lane of a ghost still fading.
struct Fading {
  std::size_t ghost = 0;     // its place among the ghosts still fading
  std::size_t position = 0;  // the tab it stands before, at most the item count
  float width = 0.0F;
  friend bool operator==(const Fading&, const Fading&) = default;
};

// How tabs fit: squeezing the others beside the chosen tab, or whole tabs.
enum class FitMode : std::uint8_t { Squeeze = 1, Whole = 2 };

struct Fitting {
  std::vector<bool> keep{};  // per tab: closing, kept in the fit; empty when nothing closes
  std::vector<EndFit> end_fits{};
  std::vector<Fading> fading{};
  std::size_t chosen_index = NO_INDEX;
  std::size_t ghost_count = 0;
  float end_gap = 0.0F;
  FitMode fit_mode = FitMode::Whole;
  friend bool operator==(const Fitting&, const Fitting&) = default;
};

class StripLayout final : public tovrin_behavior::item_layout::ItemLayout {
 public:
  using Vec2 = tovrin_behavior::geom::Vec2;
  using Pos2 = tovrin_behavior::geom::Pos2;
  using Rect = tovrin_behavior::geom::Rect;
  using Scroll = tovrin_behavior::geom::Scroll;

  // Tabs start at an equal share of the view; `ctx` tells measuring runs (none: never measuring).
  StripLayout(std::size_t count, Fitting fitting, SharedReport report, gui::WeakContext ctx, float view, float height);

  Vec2 content_size() const override { return {view_, height_}; }
  void visible(Scroll scroll, Vec2 size, std::vector<std::size_t>& out) const override;
  Rect rect(std::size_t index, Scroll scroll) const override;
  std::optional<std::size_t> hit(Pos2 point, Scroll scroll) const override;
  tovrin_behavior::nav::step::NavShape::Kind nav() const override {
    return tovrin_behavior::nav::step::NavShape::Kind::Ragged;
  }
  std::optional<std::size_t> row_len(std::size_t row) const override;
  bool shown(std::size_t index) const override { return index < shown_.size() && shown_[index]; }
  bool is_auto(std::size_t) const override { return true; }
  std::optional<std::size_t> column_at(Pos2, Scroll) const override { return 0; }
  void measured(const tovrin_behavior::item_layout::Measure& measure) override;
  // The strip's tabs share one row: the larger height stays.
  void set_height(std::size_t index, float extent) override;
  void set_view(Vec2 view) override;
  // A tab's full and least widths; changes within single-precision epsilon are no change.
  void set_tab_widths(std::size_t index, float full, float least);
  // New fitting inputs; the same ones are no change.
  void set_fitting(Fitting fitting);

  std::size_t count() const { return widths_.size(); }
  float view() const { return view_; }
  float height() const { return height_; }
  bool height_known() const { return height_known_; }
  const Fitting& fitting() const { return fitting_; }
  const SharedReport& report() const { return report_; }
  std::span<const float> widths() const { return widths_; }
  std::span<const float> least() const { return least_; }
  float start(std::size_t index) const { return index < starts_.size() ? starts_[index] : view_; }
  float shown_width(std::size_t index) const { return index < shown_widths_.size() ? shown_widths_[index] : 0.0F; }
  // How many fits ran; a steady strip adds none.
  std::uint64_t refits() const { return refits_; }

 private:
  void refit();

  std::vector<float> widths_;
  std::vector<float> least_;
  Fitting fitting_;
  std::vector<bool> shown_;
  std::vector<float> starts_;
  std::vector<float> shown_widths_;
  Report next_;  // the fit being made, kept for its room
  SharedReport report_;
  gui::WeakContext ctx_;
  float view_ = 0.0F;
  float height_ = 0.0F;
  bool height_known_ = false;
  std::uint64_t refits_ = 0;
};

}  // namespace tovrin_ui_widgets::tabs::strip
