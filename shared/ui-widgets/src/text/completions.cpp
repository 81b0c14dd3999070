/*
 * Turns a field's completion candidates into a list and reports which one was activated. Shown::of
 * resolves the labels for the pass into arrays that share one index, show lends the texts to a
 * list whose keys are those indices, and picked reads the first activated index back from its
 * events. The Shown must outlive the call to show, because the list's items only point into it.
 */
#include "text/completions.hpp"

#include <memory>
#include <utility>

#include <gui/ui.hpp>

#include <tovrin_hash/siphash13.hpp>
#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/contract/items/collection.hpp"
#include "tovrin_ui_contract/widget.hpp"
#include "display/divider.hpp"
#include "tovrin_ui_widgets/display/text.hpp"
#include "tovrin_ui_widgets/list/row.hpp"

namespace tovrin_ui_widgets::text::completions {

using namespace tovrin_ui_contract::widget;

namespace completions_local {
using EnvLabel = Label;
namespace memory = tovrin_ui_contract::runtime::memory;

// Row text roles: the list-box option's lead text and its role byte.
constexpr TextRole ROW_ROLE = TextRole::Mono;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
// once. It is a count of characters, not a width.
std::size_t scalars(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
  return n;
}

std::optional<std::string> resolved(const std::optional<EnvLabel>& l, const tovrin_i18n::words::Words& words) {
  if (!l) return std::nullopt;
  return l->text(words);
}
}  // namespace completions_local
using namespace completions_local;

std::optional<tovrin_behavior::item_source::ItemText> Candidates::text(std::size_t index) const {
  if (index >= texts_.size()) tovrin_log::fatal("tovrin_ui_widgets", "completions: candidate index out of bounds");
  return tovrin_behavior::item_source::ItemText::lent(texts_[index]);
}

std::uint64_t revision(std::span<const std::string> texts) {
  tovrin_hash::siphash13::Hasher h;
  // 0xFF does not occur in UTF-8, so it marks where a text ends: {"ab", "c"} and {"a", "bc"} feed
  // different bytes to the hash.
  constexpr std::byte END{0xFF};
  for (const std::string& t : texts) {
    h.write(t);
    h.write(std::span<const std::byte>(&END, 1));
  }
  return h.finish();
}

std::optional<std::size_t> widest(std::span<const std::optional<std::string>> details) {
  std::optional<std::size_t> out;
  std::size_t most = 0;
  for (std::size_t i = 0; i < details.size(); ++i) {
    if (!details[i]) continue;
    const std::size_t n = scalars(*details[i]);
    // The >= lets the later of two equals win: lengths 3, 5, 5 give index 2.
    if (!out || n >= most) {
      out = i;
      most = n;
    }
  }
  return out;
}

gui::Id popup_id(gui::Id field) { return field.with(std::string_view("popup")).with(std::string_view("completions")); }
gui::Id list_id(gui::Id field) { return field.with(std::string_view("completions.list")); }

Shown Shown::of(std::span<const Completion> candidates, const tovrin_i18n::words::Words& words, gui::Id field) {
  Shown s;
  s.texts.reserve(candidates.size());
  for (const Completion& c : candidates) {
    s.texts.push_back(c.label.text(words));
    s.details.push_back(resolved(c.detail, words));
    s.descriptions.push_back(resolved(c.description, words));
  }
  if (const auto w = widest(s.details)) s.widest_detail = *s.details[*w];
  s.revision = completions::revision(s.texts);
  s.popup = popup_id(field);
  s.list = list_id(field);
  return s;
}

std::vector<Event> show(gui::Ui& ui, contract::BodyCx& /*b*/, const Shown& shown, const Label& label) {
  const Candidates items(shown.texts);
  list::view::List<std::size_t> view;
  // Changes with the candidate texts or their order, but not when only a detail or a description
  // does.
  view.props.reset_key = shown.revision;
  // As wide as its widest row and at least the popup, which is at least the field.
  view.props.width_mode = tovrin_ui_contract::contract::collection::props::WidthMode::Content;
  view.list_box = true;
  // A click picks, as in every list-box popup.
  view.props.activate_on_click = true;
  auto response =
      std::move(view)
          .label(Label(label))
          .id(shown.list)
          .show_items(ui, items, [&](const std::size_t& i, contract::cx::item::ItemCx&) {
            list::row::ListRow row(EnvLabel::shared(shown.texts[i]));
            row = std::move(row).card().lead_role(ROW_ROLE).text_style(ROW_ROLE);
            // As soon as one candidate has a detail, each row gets the leading column: a row
            // without a detail passes an empty label beside the same widest text, so the column is
            // declared alike for all rows.
            if (shown.widest_detail) {
              row = std::move(row).lead_text(shown.details[i] ? EnvLabel::shared(*shown.details[i]) : EnvLabel{},
                                             EnvLabel::shared(*shown.widest_detail));
            }
            return row;
          });
  // Asked for after the list has run in this pass. The index comes from kept state and not from
  // this pass's candidates, so it is checked against the current descriptions before use.
  const std::optional<std::size_t> lead = tovrin_ui_contract::contract::items::kept_lead(ui.ctx(), shown.list);
  if (lead && *lead < shown.descriptions.size() && shown.descriptions[*lead]) {
    (void)display::divider::Divider::horizontal().show(ui);
    (void)display::text::Text(Label::shared(std::make_shared<const std::string>(*shown.descriptions[*lead]))).show(ui);
  }
  return std::move(response.out.events);
}

std::optional<std::size_t> picked(std::span<const Event> events) {
  for (const Event& e : events) {
    if (const auto* a = e.as<Event::Activated>()) return a->key;
  }
  return std::nullopt;
}

}  // namespace tovrin_ui_widgets::text::completions
