#include "panel/filters.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/item_source.hpp>
#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_panels/sections/section.hpp>
#include <tovrin_ui_panels/sections/words.hpp>
#include <tovrin_ui_widgets/buttons/link.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>
#include <tovrin_ui_widgets/list/view.hpp>
#include <tovrin_ui_widgets/pickers/select.hpp>
#include <tovrin_ui_widgets/text/text_field.hpp>

#include "tovrin_font_manager/panel/app.hpp"
#include "panel/browse.hpp"
#include "panel/browse_columns.hpp"
#include "panel/filter_radios.hpp"

namespace tovrin_font_manager::panel::app {

using namespace tovrin_ui_contract::widget;

namespace panel_filters {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace radio = tovrin_ui_widgets::choice::radio;
namespace layout = tovrin_ui_widgets::layout_components;
namespace text = tovrin_ui_widgets::display::text;
using tovrin_font_manager::index::Category;
using Label = word_kinds::Label;
using OptionalText = std::optional<std::string>;

// Each section keeps its id, so its open state and its widgets' memory survive tab switches.
const gui::Id ORIGIN = gui::Id::make("fontsPanel.filters.origin");
const gui::Id CATEGORY = gui::Id::make("fontsPanel.filters.category");
const gui::Id LANGUAGE = gui::Id::make("fontsPanel.filters.language");
const gui::Id SCRIPT = gui::Id::make("fontsPanel.filters.script");
const gui::Id SOURCE = gui::Id::make("fontsPanel.filters.source");
const gui::Id SHOW = gui::Id::make("fontsPanel.filters.show");
const gui::Id DOWNLOADS = gui::Id::make("fontsPanel.filters.downloads");
const gui::Id SYSTEM_FONTS = gui::Id::make("fontsPanel.filters.systemFonts");
constexpr std::uint32_t VISIBLE_LANGUAGES = 8;  // rows before the list scrolls

template <class F>
void section(gui::Ui& ui, gui::Id id, const Label& title, F&& body) {
  (void)tovrin_ui_panels::sections::section::Section(title)
      .id(id)
      .show(ui, [&](gui::Ui& in, contract::BodyCx&) { body(in); });
}

using browse::Choice;

// A radio group over the filter value: one row per choice, its radio and then its count.
template <class T>
void radio_filter(gui::Ui& ui, const Label& label, T& value, std::span<const Choice<T>> choices) {
  (void)radio::RadioGroup<T>(Bind<T>::value(value)).label(label).show(ui, [&](gui::Ui& group, contract::BodyCx& body) {
    browse::radio_column<T>(group, body, choices);
  });
}

void note(gui::Ui& ui, const Label& words) {
  (void)text::Text(words).shade(text::TextShade::Muted).show(ui);
}

// The language list's chosen row once it was brought into view, and the lead that brings it.
struct ChosenRow {
  std::optional<std::size_t> shown;
  std::shared_ptr<const AnyBox> lead;
};

// The language rows as the list's items; the rows give no text of their own.
class LanguageRows final : public tovrin_behavior::item_source::ItemSource<std::size_t> {
 public:
  explicit LanguageRows(std::span<const std::size_t> rows) : rows_(rows) {}
  std::size_t len() const override { return rows_.size(); }
  std::size_t key(std::size_t i) const override { return rows_[i]; }
  std::optional<std::size_t> index_of(const std::size_t& key) const override {
    const auto found = std::ranges::find(rows_, key);
    if (found == rows_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - rows_.begin());
  }

 private:
  std::span<const std::size_t> rows_;
};

// A select's entries, made again only when the index or the word for no choice changes: the
// column is drawn every pass. `make` fills the entries after that word's.
class KeptEntries {
 public:
  template <class Make>
  std::span<const Entry<OptionalText>> of(const SharedIndex& index, const Env& env, const Label& none, Make&& make) {
    std::shared_ptr<const std::string> keep;
    const std::string_view none_text = env.view_of(none, keep);
    if (entries_.empty() || index != index_ || none_text != none_) {
      entries_.clear();
      entries_.push_back(Entry<OptionalText>::make(std::string(none_text), std::nullopt));
      make(entries_);
      index_ = index;
      none_.assign(none_text);
    }
    return entries_;
  }

 private:
  SharedIndex index_;  // held, so a new index is never taken for it
  std::string none_;
  std::vector<Entry<OptionalText>> entries_;
};

// The language rows' labels, made again only when the index changes: the list is drawn every pass.
class KeptLanguageLabels {
 public:
  const Label& of(const SharedIndex& index, std::size_t language) {
    if (index != index_) {
      index_ = index;
      labels_.clear();
      labels_.reserve(index->languages.size());
      for (const auto& l : index->languages) labels_.push_back(Label::shared(language_label(l)));
    }
    return labels_[language];
  }

 private:
  SharedIndex index_;  // held, so a new index is never taken for it
  std::vector<Label> labels_;
};

// Gives each choice its count as the panel keeps it written.
template <class T, std::size_t N>
void take_written(std::array<Choice<T>, N>& choices, written::Counts& kept, const Env& env) {
  std::array<std::uint64_t, N> counts{};
  for (std::size_t i = 0; i < N; ++i) counts[i] = choices[i].count;
  const auto texts = kept.of(env ? env.units().format() : nullptr, counts);
  for (std::size_t i = 0; i < N; ++i) choices[i].written = texts[i];
}

}  // namespace
}  // namespace panel_filters

std::string language_label(const tovrin_font_store::index::Language& language) {
  if (language.autonym && *language.autonym != language.name) return language.name + " \u00B7 " + *language.autonym;
  return language.name;
}

std::vector<std::size_t> language_rows(std::optional<std::size_t> selected, const std::vector<std::size_t>& matches) {
  std::vector<std::size_t> rows;
  language_rows_into(rows, selected, matches);
  return rows;
}

void language_rows_into(std::vector<std::size_t>& rows, std::optional<std::size_t> selected,
                        const std::vector<std::size_t>& matches) {
  rows.clear();
  rows.reserve(matches.size() + 2);
  rows.push_back(0);
  if (selected && std::ranges::find(matches, *selected) == matches.end()) rows.push_back(*selected + 1);
  for (const std::size_t m : matches) rows.push_back(m + 1);
}

OriginCounts origin_counts(const std::vector<installed::InstalledFamily>& families) {
  OriginCounts out;
  out.all = families.size();
  out.store = static_cast<std::uint64_t>(std::ranges::count(families, installed::Source::Store,
                                                            &installed::InstalledFamily::source));
  out.system = out.all - out.store;
  return out;
}

bool browse_filters_set(const FontsPanel& panel) {
  return panel.query().category || panel.query().language || panel.query().script || panel.source_filter() ||
         panel.show_filter() != Show::All;
}

const std::vector<std::size_t>& FontsPanel::language_matches() {
  auto& cache = language_cache_;
  if (!catalogue_) {
    cache = {};
    return cache.positions;
  }
  const Index* index = catalogue_->index.get();
  if (cache.index != index || cache.query != language_search_) {
    cache.positions = catalogue_->search.languages(*index, language_search_);
    cache.query = language_search_;
    cache.index = index;
  }
  return cache.positions;
}

void filter_column(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                   const FontsPanelWords& panel_words) {
  using namespace panel_filters;
  if (panel.tab() == Tab::Installed) installed_filters(ui, panel, words, panel_words);
  else catalogue_filters(ui, panel, words, panel_words);
  if (!panel.shows_store_settings()) return;

  namespace check = tovrin_ui_widgets::choice::check;
  section(ui, DOWNLOADS, words.downloads, [&](gui::Ui& in) {
    const bool was_allowed = panel.allows_downloads();
    bool allowed = was_allowed;
    (void)check::Checkbox(Bind<bool>::value(allowed)).label(words.allow_downloads).show(in);
    // The panel asks the store again next frame.
    if (allowed != was_allowed) (void)panel.set_downloads_allowed(allowed);
    note(in, words.downloads_hint);
  });
  section(ui, SYSTEM_FONTS, words.system_fonts, [&](gui::Ui& in) {
    bool only = panel.tovrin_apps_only();
    (void)check::Checkbox(Bind<bool>::value(only)).label(words.tovrin_apps_only).show(in);
    if (only != panel.tovrin_apps_only()) panel.keep_to_tovrin_apps(only);
    note(in, words.tovrin_apps_only_hint);
  });
}

void installed_filters(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                       const FontsPanelWords& panel_words) {
  using namespace panel_filters;
  const OriginCounts counts = origin_counts(panel.installed());
  std::array<Choice<Origin>, 3> choices{{{words.all_sources, Origin::All, counts.all},
                                         {panel_words.font_store, Origin::Store, counts.store},
                                         {panel_words.system, Origin::System, counts.system}}};
  take_written(choices, panel.written_origin_counts(), Env::of(ui));
  section(ui, ORIGIN, words.source, [&](gui::Ui& in) {
    Origin origin = panel.origin_filter();
    radio_filter<Origin>(in, words.source, origin, choices);
    panel.filter_by_origin(origin);
    note(in, words.installed_note);
  });
}

void catalogue_filters(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                       const FontsPanelWords& panel_words) {
  using namespace panel_filters;
  if (!panel.index()) return;
  const Env env = Env::of(ui);
  const Index& index = *panel.index();
  const auto& category_counts = panel.category_counts();

  using C = std::optional<Category>;
  std::array<Choice<C>, 6> categories{{{words.all_categories, std::nullopt, category_counts[0]},
                                       {panel_words.sans_serif, Category::SansSerif, category_counts[1]},
                                       {panel_words.serif, Category::Serif, category_counts[2]},
                                       {panel_words.display, Category::Display, category_counts[3]},
                                       {panel_words.handwriting, Category::Handwriting, category_counts[4]},
                                       {panel_words.monospace, Category::Monospace, category_counts[5]}}};
  take_written(categories, panel.written_category_counts(), env);
  section(ui, CATEGORY, words.category, [&](gui::Ui& in) {
    C category = panel.query().category;
    radio_filter<C>(in, words.category, category, categories);
    panel.filter_by_category(category);
  });

  section(ui, LANGUAGE, words.language, [&](gui::Ui& in) {
    namespace text_field = tovrin_ui_widgets::text::text_field;
    auto field = text_field::TextField::search(words.find_language, Bind<std::string>::value(panel.language_search_field()));
    field.options.placeholder = words.language_placeholder;
    (void)std::move(field).show(in);
    // A language past the index's list has no row of its own.
    const std::optional<std::size_t> chosen = panel.query().language;
    const std::optional<std::size_t> selected = chosen && *chosen < index.languages.size() ? chosen : std::nullopt;
    // Kept between passes with their room, as the list's selection is: the column is drawn every pass.
    thread_local std::vector<std::size_t> rows;
    thread_local KeptLanguageLabels language_labels;
    language_rows_into(rows, selected, panel.language_matches());
    const LanguageRows items(rows);
    using LanguageList = tovrin_ui_widgets::list::view::List<std::size_t>;
    const std::size_t selected_row = selected ? *selected + 1 : 0;
    thread_local tovrin_ui_widgets::list::view::Selection<std::size_t> selection;
    selection.keys.assign(1, selected_row);
    selection.focus = selected_row;
    selection.anchor = selected_row;
    LanguageList list = LanguageList{}.id(LANGUAGE.with(std::string_view("list"))).label(words.language);
    list.props.max_rows = VISIBLE_LANGUAGES;
    list.selection = Bind<tovrin_ui_widgets::list::view::Selection<std::size_t>>::value(selection);
    // The chosen row is led to, and so shown, from the pass the choice changes (the page's first
    // among them) until it is in view, the first passes not knowing the rows' heights yet; after
    // that the wheel may take the list elsewhere. Past the list's first rows the chosen language
    // would be out of sight, and Tab would land on it there.
    const auto chosen_row = [&](auto&& use) {
      return in.ctx().data_mut(
          [&](gui::IdTypeMap& data) { return use(data.get_temp_mut_or_default<ChosenRow>(LANGUAGE.with(std::string_view("chosen")))); });
    };
    list.props.requested_lead = chosen_row([&](ChosenRow& kept) -> std::shared_ptr<const AnyBox> {
      if (kept.shown == selected_row) return nullptr;
      if (!kept.lead || *kept.lead->get<std::size_t>() != selected_row)
        kept.lead = std::make_shared<const AnyBox>(AnyBox::of(selected_row));
      return kept.lead;
    });
    // The list is one Tab stop, its rows reached by the arrows, as the family list is.
    const auto shown = std::move(list).show_items(in, items, [&](const std::size_t& row, contract::cx::item::ItemCx&) {
      using tovrin_ui_widgets::list::row::ListRow;
      if (row == 0 || row > index.languages.size()) return ListRow(words.any_language).own_stop(false);
      return ListRow(language_labels.of(panel.catalogue()->index, row - 1)).own_stop(false);
    });
    const auto at = static_cast<std::size_t>(std::ranges::find(rows, selected_row) - rows.begin());
    if (at >= shown.visible.first && at < shown.visible.second) chosen_row([&](ChosenRow& kept) { kept.shown = selected_row; });
    if (!selection.keys.empty() && (selection.keys.size() != 1 || selection.keys[0] != selected_row)) {
      const std::size_t last = selection.keys.back();
      if (last == 0) panel.filter_by_language(std::nullopt);
      else if (last <= index.languages.size()) panel.filter_by_language(last - 1);
    }
  });

  section(ui, SCRIPT, words.script, [&](gui::Ui& in) {
    thread_local KeptEntries kept;
    const auto entries = kept.of(panel.catalogue()->index, env, words.any_script, [&](auto& out) {
      for (const std::size_t at : panel.catalogue()->search.script_order) {
        if (at >= index.scripts.size()) continue;
        out.push_back(Entry<OptionalText>::make(index.scripts[at].name, index.scripts[at].id));
      }
    });
    (void)tovrin_ui_widgets::pickers::select::Select<OptionalText>(Bind<OptionalText>::value(panel.script_field()), entries)
        .label(words.script)
        .show(in);
  });

  if (index.sources.size() > 1) {
    section(ui, SOURCE, words.source, [&](gui::Ui& in) {
      thread_local KeptEntries kept;
      const auto entries = kept.of(panel.catalogue()->index, env, words.all_sources, [&](auto& out) {
        for (const auto& source : index.sources) out.push_back(Entry<OptionalText>::make(source.name, source.key));
      });
      (void)tovrin_ui_widgets::pickers::select::Select<OptionalText>(Bind<OptionalText>::value(panel.source_field()), entries)
          .label(words.source)
          .show(in);
    });
  }

  const auto& show_counts = panel.show_counts();
  std::array<Choice<Show>, 3> shows{{{words.all_fonts, Show::All, show_counts[0]},
                                     {words.installed, Show::Installed, show_counts[1]},
                                     {words.not_installed, Show::NotInstalled, show_counts[2]}}};
  take_written(shows, panel.written_show_counts(), env);
  section(ui, SHOW, words.show, [&](gui::Ui& in) {
    Show show = panel.show_filter();
    radio_filter<Show>(in, words.show, show, shows);
    panel.filter_by_show(show);
  });

  if (browse_filters_set(panel)) {
    if (tovrin_ui_widgets::buttons::link::Link(words.clear_filters).show(ui).clicks > 0) panel.clear_filters();
  }
}

}  // namespace tovrin_font_manager::panel::app
