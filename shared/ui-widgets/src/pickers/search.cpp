#include "tovrin_ui_widgets/pickers/search.hpp"

#include <tovrin_hash/siphash13.hpp>
#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include "tovrin_ui_widgets/pickers/rows.hpp"

namespace tovrin_ui_widgets::pickers {

namespace rows::detail {
void fatal_past_end(std::size_t index, std::size_t len) {
  tovrin_log::fatal("tovrin_ui_widgets::pickers", fmt::format("index out of bounds: the len is {} but the index is {}", len, index));
}
}  // namespace rows::detail

namespace search {

Label name(const words::PickerWords& words, const Label& label) {
  static const tovrin_i18n::words::Words english;
  const std::string text = label.text(english);
  if (text.empty()) return words.select_search;
  return Label::shared(text + " " + words.select_search.text(english));
}

std::string_view trimmed(std::string_view query) {
  constexpr std::string_view SPACE = " \t\r\n\f\v";
  const auto first = query.find_first_not_of(SPACE);
  if (first == std::string_view::npos) return {};
  const auto last = query.find_last_not_of(SPACE);
  return query.substr(first, last - first + 1);
}

std::uint64_t reset_key(std::string_view trimmed_query) {
  tovrin_hash::siphash13::Hasher h;
  h.write(trimmed_query);
  const std::byte end{0xFF};
  h.write(std::span<const std::byte>(&end, 1));
  return h.finish();
}

contract::container::ContainerProps popup_props(contract::overlay::props::Overlay overlay) {
  contract::container::ContainerProps p;
  p.mount = contract::container::Mount::layer(std::move(overlay));
  p.layout = contract::container::BodyLayout{contract::container::BodyLayout::Column{}};
  p.spacing = contract::container::GAP_ROW;
  p.pad = 2;
  return p;
}

bool any_match(const tovrin_i18n::matcher::Matcher& matcher, std::span<const std::string> texts,
               const std::function<bool(std::size_t)>& counts) {
  if (matcher.whole.text.empty()) return false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (counts(i) && matcher.score(texts[i])) return true;
  }
  return false;
}

}  // namespace search
}  // namespace tovrin_ui_widgets::pickers
