#pragma once
// The completions of a text field: the candidates its editing state holds, shown in a list in a
// popup anchored to the field, each with an optional leading detail column and a description
// under the list while its row leads; activating a row picks that candidate.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gui/id.hpp>

#include <tovrin_behavior/item_source.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/list/view.hpp"

namespace tovrin_i18n::words {
class Words;
}  // namespace tovrin_i18n::words

namespace tovrin_ui_widgets::text::completions {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using Event = contract::collection::events::CollectionEvent<std::size_t, list::row::RowEvent>;

// The candidates' texts as the list's items, keyed by index.
class Candidates final : public tovrin_behavior::item_source::ItemSource<std::size_t> {
 public:
  explicit Candidates(std::span<const std::string> texts) : texts_(texts) {}
  std::size_t len() const override { return texts_.size(); }
  std::size_t key(std::size_t index) const override { return index; }
  std::optional<std::size_t> index_of(const std::size_t& key) const override {
    return key < texts_.size() ? std::optional<std::size_t>(key) : std::nullopt;
  }
  // Past the end is a broken invariant.
  std::optional<tovrin_behavior::item_source::ItemText> text(std::size_t index) const override;
  bool is_empty() const override { return texts_.empty(); }
  std::optional<bool> toggled(std::size_t /*index*/, std::size_t /*column*/) const override { return std::nullopt; }

 private:
  std::span<const std::string> texts_;
};

// What the popup shows, made each pass from the field's current candidates.
struct Shown {
  std::vector<std::string> texts{};
  std::vector<std::optional<std::string>> details{};
  std::vector<std::optional<std::string>> descriptions{};
  std::optional<std::string> widest_detail{};
  std::uint64_t revision = 0;
  gui::Id popup{};
  gui::Id list{};

  static Shown of(std::span<const Completion> candidates, const tovrin_i18n::words::Words& words, gui::Id field);
};

// SipHash-1-3 (zero keys) over each text's bytes followed by 0xFF.
std::uint64_t revision(std::span<const std::string> texts);
// The present detail with the most characters; on a tie the later one.
std::optional<std::size_t> widest(std::span<const std::optional<std::string>> details);
// The popup's id under the field's.
gui::Id popup_id(gui::Id field);
// The list's id, the same every pass.
gui::Id list_id(gui::Id field);

// The popup's content: the list over the candidates, then, while a row with a description leads,
// a divider and the description. Answers the list's events.
std::vector<Event> show(gui::Ui& ui, contract::BodyCx& b, const Shown& shown, const Label& label);
// The first activated row among the events.
std::optional<std::size_t> picked(std::span<const Event> events);

}  // namespace tovrin_ui_widgets::text::completions
