// A measure key kept past its run owns the settings it compares later: a grid's column list the
// caller lent for one frame is copied, so comparing the kept key after the caller freed the list
// reads nothing freed (AddressSanitizer watches).

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <variant>
#include <vector>

#include <tovrin_ui_contract/contract/body/measure.hpp>
#include <tovrin_ui_contract/contract/container.hpp>

namespace body_kept_key_test {
namespace {

namespace measure = tovrin_ui_contract::contract::body::measure;
using tovrin_ui_contract::contract::container::ContainerProps;
using tovrin_ui_contract::layout::body::BodyLayout;
using tovrin_ui_contract::layout::body::Track;
using tovrin_ui_contract::layout::body::TrackKind;

// A key as a run makes it: the props borrowed (an owner-less pointer), the grid lending the list.
measure::MeasureKey run_key(const ContainerProps& props) {
  measure::MeasureKey key;
  key.props.props = std::shared_ptr<const ContainerProps>(std::shared_ptr<const ContainerProps>(), &props);
  return key;
}

ContainerProps grid_over(std::span<const Track> tracks) {
  return ContainerProps{}.with_layout(BodyLayout{BodyLayout::Grid{.tracks = tracks}});
}

TEST(BodyKeptKey, AKeptGridOwnsItsColumnsAfterTheCallerFreesThem) {
  struct Case {
    const char* name;
    bool props_owned;  // the run's props already have an owner
  };
  for (const Case c : {Case{"borrowed props", false}, Case{"owned props", true}}) {
    SCOPED_TRACE(c.name);
    auto columns = std::make_unique<std::vector<Track>>(std::vector<Track>{{TrackKind::Exact, 248.0F}, {TrackKind::Fraction, 1.0F}});
    measure::MeasureKey kept;
    {
      const ContainerProps props = grid_over(*columns);
      measure::MeasureKey key = run_key(props);
      if (c.props_owned) key.props.props = std::make_shared<const ContainerProps>(props);
      kept = measure::kept_key(std::move(key));
    }
    columns.reset();  // the caller's frame is over

    const auto& layout = std::get<BodyLayout::Grid>(kept.props.props->layout.value);
    EXPECT_TRUE(std::holds_alternative<std::vector<Track>>(layout.tracks)) << "the kept copy owns its list";

    // The next frame lends an equal list at another address, then another list.
    const std::vector<Track> same{{TrackKind::Exact, 248.0F}, {TrackKind::Fraction, 1.0F}};
    const std::vector<Track> narrower{{TrackKind::Exact, 212.0F}, {TrackKind::Fraction, 1.0F}};
    const ContainerProps next = grid_over(same);
    const ContainerProps other = grid_over(narrower);
    EXPECT_TRUE(kept == run_key(next));
    EXPECT_FALSE(kept == run_key(other));
  }
}

TEST(BodyKeptKey, KeysWithoutABorrowedListKeepTheirOwner) {
  const auto owned = std::make_shared<const ContainerProps>(ContainerProps{}.with_fill(tovrin_ui_contract::contract::props::Fill::Width));
  measure::MeasureKey key;
  key.props.props = owned;
  EXPECT_EQ(measure::kept_key(key).props.props.get(), owned.get()) << "nothing to copy";
  const measure::MeasureKey none{};
  EXPECT_EQ(measure::kept_key(none).props.props, nullptr);
}

}  // namespace
}  // namespace body_kept_key_test
