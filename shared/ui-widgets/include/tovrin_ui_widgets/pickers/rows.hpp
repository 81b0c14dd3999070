#pragma once
// How a select's entries reach its popup list: the item source over the entries and their resolved
// texts, and the list row each entry becomes.

#include <gui/geometry.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include <tovrin_behavior/item_source.hpp>
#include <tovrin_hash/siphash13.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/list/row.hpp"

namespace tovrin_ui_widgets::pickers::rows {

using namespace tovrin_ui_contract::widget;

namespace draw = tovrin_ui_contract::primitives::draw;
using tovrin_behavior::item_source::ItemSource;
using tovrin_behavior::item_source::ItemText;

// Paints an item's value itself: the popup rows' thumbnails and the closed box's content.
template <class T>
using ItemPainter = std::function<void(const T&, const Draw&, gui::Rect)>;
// The last word on an item's row.
template <class T>
using DressRow = std::function<list::row::ListRow(const T&, list::row::ListRow)>;

// The item's optional texts, in the order the entry keeps them.
template <class T>
const std::optional<Label>& box_label(const Item<T>& item) {
  return item.more[0];
}
template <class T>
const std::optional<Label>& disabled_tip(const Item<T>& item) {
  return item.more[1];
}
template <class T>
const std::optional<Label>& tip(const Item<T>& item) {
  return item.more[2];
}

template <class T>
bool is_item(const Entry<T>& e) {
  return e.kind == Entry<T>::Kind::Item && e.item != nullptr;
}
template <class T>
bool is_heading(const Entry<T>& e) {
  return e.kind == Entry<T>::Kind::Text;
}

namespace detail {
[[noreturn]] void fatal_past_end(std::size_t index, std::size_t len);
}  // namespace detail

// The list's view of the entries: keys are entry indices, headings and separators are sections.
template <class T>
class EntryRows final : public ItemSource<std::size_t> {
 public:
  EntryRows(std::span<const Entry<T>> entries, std::span<const std::string> texts,
            std::optional<std::uint64_t> revision = std::nullopt)
      : entries_(entries), texts_(texts), revision_(revision) {
    if (texts_.size() != entries_.size()) detail::fatal_past_end(entries_.size(), texts_.size());
  }

  std::size_t len() const override { return entries_.size(); }
  std::size_t key(std::size_t i) const override {
    (void)at(i);
    return i;
  }
  std::optional<std::size_t> index_of(const std::size_t& key) const override {
    if (key < entries_.size()) return key;
    return std::nullopt;
  }
  bool is_section(std::size_t i) const override { return !is_item(at(i)); }
  bool enabled(std::size_t i) const override {
    const auto& e = at(i);
    return is_item(e) && e.item->enabled;
  }
  std::optional<ItemText> text(std::size_t i) const override {
    if (!is_item(at(i))) return std::nullopt;
    return ItemText::lent(texts_[i]);
  }
  bool is_empty() const override { return entries_.empty(); }
  std::optional<std::uint64_t> revision() const override { return revision_; }

 private:
  const Entry<T>& at(std::size_t i) const {
    if (i >= entries_.size()) detail::fatal_past_end(i, entries_.size());
    return entries_[i];
  }
  std::span<const Entry<T>> entries_;
  std::span<const std::string> texts_;
  std::optional<std::uint64_t> revision_;
};

// A digest of what the popup list and its search read of the entries: each entry's kind, enabled
// state, lead icon, text, and whether `listed` keeps it whatever the query.
template <class T, class Listed>
std::uint64_t revision_of(std::span<const Entry<T>> entries, std::span<const std::string> texts, const Listed& listed) {
  tovrin_hash::siphash13::Hasher h;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry<T>& e = entries[i];
    std::uint32_t facts = static_cast<std::uint32_t>(e.kind);
    if (is_item(e)) {
      facts |= (e.item->enabled ? 0x100U : 0U) | (e.item->lead ? 0x200U : 0U) | (listed(i) ? 0x400U : 0U);
    }
    h.write_u32(facts);
    if (i < texts.size()) h.write(texts[i]);
    const std::byte end{0xFF};
    h.write(std::span<const std::byte>(&end, 1));
  }
  return h.finish();
}

// The row of entry `i`: a heading, an inert rule for a separator, or an item with its mark column,
// enabled state, lead, thumbnail, tooltip and the caller's dressing.
template <class T>
list::row::ListRow entry_row(std::span<const Entry<T>> entries, std::span<const std::string> texts, std::size_t i,
                             std::optional<std::size_t> current, const std::shared_ptr<const ItemPainter<T>>& painter,
                             const DressRow<T>* dress) {
  using list::row::ListRow;
  if (i >= entries.size() || i >= texts.size()) detail::fatal_past_end(i, std::min(entries.size(), texts.size()));
  const Entry<T>& e = entries[i];
  if (!is_item(e)) {
    if (is_heading(e)) return ListRow(Label::shared(e.text ? e.text : std::make_shared<const std::string>()));
    return ListRow(Label{}).spacer().divider();
  }
  const Item<T>& item = *e.item;
  // A static or shared label is its own text and the row shares it; only a word's text is new.
  const bool own_text = std::holds_alternative<Label::Static>(item.label.variant()) ||
                        std::holds_alternative<Label::Shared>(item.label.variant());
  ListRow row = ListRow(own_text ? item.label : Label::shared(std::make_shared<const std::string>(texts[i])))
                    .checked(current == i);
  if (item.lead) row = std::move(row).lead_icon(*item.lead);
  if (painter && *painter) {
    row = std::move(row)
              .thumb_size(list::row::ThumbSize::Small)
              .thumb_aspect(1.0F)
              // The list may keep the row and paint it after this pass's entries are gone.
              .thumb_paint([painter, value = item.value](list::row::PaintUi& p) {
                // The caller's picture is drawn as made, never mirrored.
                (*painter)(value, p.draw(Ink::Normal, {}, list::row::PaintUi::Reading::LeftToRight), p.rect());
              });
  }
  // The row says its tooltip's text as its description too.
  if (const std::optional<Label>& t = item.enabled ? tip(item) : disabled_tip(item)) {
    const auto as_prop = *t;
    row = item.enabled ? std::move(row).tooltip(as_prop) : std::move(row).tooltip_disabled(as_prop);
    row = std::move(row).description(as_prop);
  }
  if (dress != nullptr && *dress) row = (*dress)(item.value, std::move(row));
  return row;
}

}  // namespace tovrin_ui_widgets::pickers::rows
