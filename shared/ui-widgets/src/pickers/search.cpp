/*
 * Draws the row above a picker's list, with its search field and header menu button, and holds the
 * helpers that name, trim, hash and match a query. search_row copies the query out of transient
 * memory, lets the field edit that copy while the row is drawn, stores it again afterwards and
 * returns the text untrimmed. The ids of the field and the button are derived from the popup's id,
 * so each popup has its own query and its own header menu.
 */
#include "tovrin_ui_widgets/pickers/search.hpp"

#include <tovrin_hash/siphash13.hpp>
#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/contract/kept_open.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/buttons/icon_button.hpp"
#include "tovrin_ui_widgets/layout_components/layout_components.hpp"
#include "tovrin_ui_widgets/menu/popup.hpp"
#include "tovrin_ui_widgets/pickers/rows.hpp"
#include "tovrin_ui_widgets/text/text_field.hpp"

namespace tovrin_ui_widgets::pickers {

using namespace tovrin_ui_contract::widget;

namespace rows::detail {
void fatal_past_end(std::size_t index, std::size_t len) {
  tovrin_log::fatal("tovrin_ui_widgets::pickers", fmt::format("index out of bounds: the len is {} but the index is {}", len, index));
}
}  // namespace rows::detail

namespace search {

// Joins the picker's label and the search word with a space, so "Font" and "Search" give "Font
// Search". An empty label would leave a stray leading space, so the search word is then returned
// alone, as the Label it already is.
Label name(const words::PickerWords& words, const Label& label) {
  static const tovrin_i18n::words::Words english;
  const std::string text = label.text(english);
  if (text.empty()) return words.select_search;
  return Label::shared(text + " " + words.select_search.text(english));
}

// The result is a view into the caller's characters and lives no longer than they do. For "  ab "
// the first kept index is 2 and the last is 3, so two characters remain; a query of blanks only
// gives an empty view.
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
  // The byte 0xFF cannot occur in valid UTF-8, so it marks the end of the text without being
  // mistaken for part of it.
  const std::byte end{0xFF};
  h.write(std::span<const std::byte>(&end, 1));
  return h.finish();
}

// The stored query hangs below this id, so another string here would also move the place where the
// query is kept.
gui::Id search_field_of(gui::Id popup) { return popup.with(std::string_view("select.search")); }
gui::Id header_button_of(gui::Id popup) { return popup.with(std::string_view("select.header_menu")); }

std::string search_row(gui::Ui& ui, const RowArgs& a) {
  if (!a.searchable && a.header_menu == nullptr) return {};
  namespace memory = tovrin_ui_contract::runtime::memory;
  namespace open = contract::overlay::container_open;
  const gui::Context& ctx = ui.ctx();
  const gui::Id field = search_field_of(a.popup);
  const gui::Id slot_id = field.with(std::string_view("query"));
  Query q;
  if (a.searchable) {
    MemoryStage stage = MemoryStage::open_after(ctx, field, a.popup);
    Query& kept = stage.slot<memory::TRANSIENT, Query>(slot_id);
    // Every opening starts with an empty search and a field that asks for the focus again.
    if (a.opening) kept = Query{};
    // The row works on a local copy. This stage is finished before any widget is drawn, and a
    // second one stores the copy after the row.
    q = kept;
    std::move(stage).write_back();
  }

  layout_components::Row row;
  if (a.fills) row = std::move(row).fill_width();
  (void)std::move(row).show(ui, [&](gui::Ui& r, contract::BodyCx&) {
    if (a.searchable) {
      const Label label = a.search_label ? *a.search_label : name(*a.words, Label::shared(a.label));
      text::text_field::TextField f = text::text_field::TextField::search(label, Bind<std::string>::value(q.text));
      f.drives = a.list;
      if (a.fills) f = std::move(f).fill(contract::props::Fill::Width);
      (void)std::move(f).id(field).show(r);
      // had_focus latches: once the field has been seen with the focus it stays true until the
      // next opening resets the query.
      if (focused_stop(ctx) == field) {
        q.had_focus = true;
      } else if (!a.opening && !q.had_focus) {
        // Asked on every pass after the opening one until the field has held the focus once, and
        // never again after the user moved it elsewhere.
        request_focus(ctx, field, PartRef{PartKey(text::text_field::TEXT_PART), std::nullopt});
      }
    }
    if (a.header_menu != nullptr) {
      const gui::Id button = header_button_of(a.popup);
      IconSpec more;
      more.source.v = tovrin_ui_contract::primitives::icon::source::Named{std::string("more")};
      const auto pressed = buttons::icon_button::IconButton(std::move(more))
                               .label(a.words->select_header_menu)
                               .id(button)
                               .show(r);
      const gui::Response& toolkit = pressed.response.toolkit;
      if (pressed.clicks > 0) {
        // The opener is described by the same response and trigger that opened_by receives below;
        // keep the two in step.
        const auto opener = contract::overlay::opener::Opener::from_response(
            ctx, contract::overlay::opener::ResponseFacts::of(toolkit), contract::overlay::opener::Trigger::Handle);
        MemoryStage stage = MemoryStage::open_after(ctx, button, button);
        // A click toggles the menu, since the new state is the opposite of the one read for this
        // button. It is written back before the Menu below runs in the same pass.
        open::set_opener_open(stage, opener, !open::opened_from(ctx, button));
        std::move(stage).write_back();
        claim_activation(ctx, button);
        repaint_soon(ctx);
      }
      (void)menu::popup::Menu::make(a.words->select_header_menu)
          .opened_by(toolkit, contract::overlay::opener::Trigger::Handle)
          .show(r, [&](gui::Ui& m, contract::BodyCx& mb) { (*a.header_menu)(m, mb); });
    }
  });

  if (a.searchable) {
    // Stores both the edited text and had_focus. Without this the next pass would start from the
    // old query and ask for the focus again.
    MemoryStage stage = MemoryStage::open_after(ctx, field, a.popup);
    stage.slot<memory::TRANSIENT, Query>(slot_id) = q;
    std::move(stage).write_back();
  }
  return q.text;
}

bool any_match(const tovrin_i18n::matcher::Matcher& matcher, std::span<const std::string> texts,
               const std::function<bool(std::size_t)>& counts) {
  // An empty query counts as no match at all, not as a match with every text.
  if (matcher.whole.text.empty()) return false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // counts is asked first, so an entry it rejects is never scored, and the search ends at the
    // first hit.
    if (counts(i) && matcher.score(texts[i])) return true;
  }
  return false;
}

}  // namespace search
}  // namespace tovrin_ui_widgets::pickers
