// The Browse and Installed lists of the fonts panel: their count lines, the card data of each
// family, the cards' events as panel actions, and the empty and loading states.

#include <gui/ui.hpp>

#include <algorithm>
#include <array>
#include <span>
#include <memory>
#include <string>
#include <utility>

#include <tovrin_i18n/matcher.hpp>
#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_panels/sections/words.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>
#include <tovrin_ui_widgets/notices/notice.hpp>

#include <tovrin_font_catalog/catalog.hpp>

#include "tovrin_font_manager/panel/app.hpp"
#include "panel/browse.hpp"
#include "panel/browse_columns.hpp"
#include "panel/cards.hpp"
#include "panel/details_sheet.hpp"
#include "tovrin_font_manager/panel/view.hpp"
#include "columns.hpp"
#include "end_controls.hpp"
#include "view_parts.hpp"

namespace tovrin_font_manager::panel::app {

using namespace tovrin_ui_contract::widget;

namespace panel_lists {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace cards = browse::cards;
namespace text = tovrin_ui_widgets::display::text;
using tovrin_font_catalog::scan::Source;
using tovrin_font_store::index::Family;

const gui::Id BROWSE_CARDS = gui::Id::make("fontsPanel.cards.browse");
const gui::Id INSTALLED_CARDS = gui::Id::make("fontsPanel.cards.installed");
const gui::Id EMPTY = gui::Id::make("fontsPanel.empty");

const tovrin_i18n::format::Format& format_of(const Env& env) {
  static const tovrin_i18n::format::Format PLAIN(tovrin_i18n::region::Region{}, true, nullptr);
  return env && env.inherited().format ? *env.inherited().format : PLAIN;
}

void count_line(gui::Ui& ui, const std::string& line) {
  (void)text::Text(end_controls::kept_text(line))
      .shade(text::TextShade::Muted)
      .show(ui);
}

std::optional<specimen::HeldFace> held(const std::vector<FaceInfo>& faces,
                                       const std::shared_ptr<tovrin_font_catalog::catalog::Catalog>& catalog,
                                       faces::Owner owner) {
  const auto at = details::representative_face(faces);
  if (!at) return std::nullopt;
  return specimen::HeldFace{specimen::HeldFace::Shown{std::make_unique<const FaceInfo>(faces[*at]), catalog, owner}};
}

// What every card shows as the options choose it, which the cards' height follows.
cards::FamilyCards::Shows shows_of(const PanelOptions& options) {
  return {options.size, options.preset, options.sample};
}

cards::Running running_of(const jobs::Running& job) {
  cards::Running r;
  r.kind = job.kind;
  if (job.total != 0)
    r.progress = std::min(1.0F, static_cast<float>(static_cast<double>(job.done) / static_cast<double>(job.total)));
  return r;
}

void fail_into(cards::CardData& data, const Failure& failure) {
  data.state = cards::Failed{failure.message};
  data.failed_kind = failure.kind;
  data.can_retry = failure.retry.has_value();
}

jobs::AllAppsChoice choice_of(std::optional<bool> choice) {
  if (!choice) return jobs::AllAppsChoice::NotChosen;
  return *choice ? jobs::AllAppsChoice::Yes : jobs::AllAppsChoice::No;
}

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += " \u00B7 ";
    out += p;
  }
  return out;
}

// The cards' facts lines, kept between passes: cards are built every pass, and a list shows few
// different lines (a style count, categories, a source), so a steady or a scrolled pass writes none.
// A card borrows its line for the pass; the least recently used of the SLOTS lines makes room, far
// more than a pass shows.
class KeptFacts {
 public:
  static constexpr std::size_t SLOTS = 64;

  template <class Make>
  std::string_view of(const std::shared_ptr<const FontsPanelWords>& words,
                      const std::shared_ptr<const tovrin_i18n::format::Format>& format, std::uint64_t styles,
                      std::span<const std::string> categories, std::string_view source, Make&& make) {
    const std::uint64_t use = ++uses_;
    Kept* oldest = &kept_[0];
    for (Kept& k : kept_) {
      if (k.used != 0 && k.words == words && k.format == format && k.styles == styles && k.source == source &&
          std::ranges::equal(k.categories, categories)) {
        k.used = use;
        return k.text;
      }
      if (k.used < oldest->used) oldest = &k;
    }
    oldest->words = words;
    oldest->format = format;
    oldest->styles = styles;
    oldest->categories.assign(categories.begin(), categories.end());
    oldest->source.assign(source);
    oldest->text = make();
    oldest->used = use;
    return oldest->text;
  }

 private:
  struct Kept {
    std::shared_ptr<const FontsPanelWords> words;  // held, so a new set is never taken for it
    std::shared_ptr<const tovrin_i18n::format::Format> format;
    std::uint64_t styles = 0;
    std::vector<std::string> categories;
    std::string source;
    std::string text;
    std::uint64_t used = 0;
  };
  std::array<Kept, SLOTS> kept_{};
  std::uint64_t uses_ = 0;
};

KeptFacts& kept_facts() {
  thread_local KeptFacts kept;
  return kept;
}

bool blank(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// An empty state; with `clear`, its one action empties the Browse search and filters.
void empty_state(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words, std::string_view title,
                 std::string_view message, bool clear) {
  namespace notice = tovrin_ui_widgets::notices::notice;
  notice::Notice n(tovrin_theme::variant::Tone::Neutral, std::string(message));
  n.kind = notice::NoticeKind::Empty;
  n.title = word_kinds::Label::shared(std::make_shared<const std::string>(title));
  if (clear) n.actions.push_back(notice::NoticeAction{words.clear_search});
  const auto out = std::move(n).id(EMPTY).show(ui);
  if (clear && out.activated) panel.clear_search();
}

}  // namespace
}  // namespace panel_lists

std::optional<FontsPanel::SubsetRow> FontsPanel::subset_row(const Index& index, std::size_t position) const {
  if (position >= index.families.size()) return std::nullopt;
  const auto& family = index.families[position];
  const FamilyKeys& keys = family_keys(index, position);
  if (installed_faces_.contains(keys.name)) return std::nullopt;
  if (preview_faces_.contains(keys.job)) return std::nullopt;
  return SubsetRow{&family, family_sample_view(index.samples, family)};
}

const FontsPanel::FamilyKeys& FontsPanel::family_keys(const Index& index, std::size_t position) const {
  const auto& family = index.families[position];
  const auto make = [&] {
    return FamilyKeys{tovrin_font_store::index::lowercase(family.family), family_key(family.source, family.family)};
  };
  if (!catalogue_ || catalogue_->index.get() != &index) {
    other_keys_ = make();
    return other_keys_;
  }
  if (keyed_index_ != catalogue_->index) {
    keyed_index_ = catalogue_->index;
    family_keys_.assign(index.families.size(), std::nullopt);
  }
  std::optional<FamilyKeys>& kept = family_keys_[position];
  if (!kept) kept = make();
  return *kept;
}

void FontsPanel::ask_download(const tovrin_host::Host* host, DownloadRequest request) {
  if (allows_downloads()) {
    download(host, std::move(request));
  } else {
    await_consent(std::move(request));
  }
}

namespace columns {

std::optional<FontsPanel::Rows> browse_list(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                                            const FontsPanelWords& panel_words, const tovrin_host::Host* host) {
  using namespace panel_lists;
  const Env env = Env::of(ui);
  const auto& format = format_of(env);
  const std::vector<std::size_t>& results = panel.results();
  const std::string counted = browse::Texts::families(panel_words, format, results.size());
  count_line(ui, counted);
  if (results.empty()) {
    empty_state(ui, panel, words, words.no_match.text(env.words()), words.no_match_hint.text(env.words()), true);
    return std::nullopt;
  }
  const SharedIndex index = panel.catalogue()->index;
  const auto facts_words = view_parts::panel_words_of(env);
  const auto facts_format = env ? env.inherited().format : nullptr;
  const bool to_all = panel.store()->available_to_all_supported();
  const auto& installed_faces = panel.installed_faces();
  const auto& preview_faces = panel.preview_faces();
  auto& subsets = panel.subsets();

  const auto item_text = [&](std::size_t key, std::size_t) -> std::optional<cards::ItemText> {
    if (key >= index->families.size()) return std::nullopt;
    return cards::ItemText::lent(index->families[key].family);
  };
  const cards::CardKeys keys(results, cards::CardKeys::TextFn(item_text));
  const auto build = [&](std::size_t key) -> cards::FamilyCard {
    if (key >= index->families.size()) return cards::FamilyCard(cards::CardData{});
    const Family& family = index->families[key];
    cards::CardData data;
    data.family = family.family;
    data.sample = panel.family_sample_view(index->samples, family);
    data.fallback = panel.family_fallback(index->samples, family);
    data.sample_size = panel.options().size;
    // Kept by the panel for the catalogue's index, which this is.
    const FontsPanel::FamilyKeys& keys = panel.family_keys(*index, key);
    const std::string& name = keys.name;
    const std::string& job_key = keys.job;
    bool installed_face = false;
    const auto installed_it = installed_faces.find(name);
    if (installed_it != installed_faces.end() && !installed_it->second.empty()) {
      data.face = held(installed_it->second, panel.catalog(), faces::Owner::Installed);
      installed_face = data.face.has_value();
    }
    const auto preview_it = preview_faces.find(job_key);
    if (!data.face && preview_it != preview_faces.end())
      data.face = held(preview_it->second, panel.preview_catalog(), faces::Owner::Preview);
    bool service_previews = false;
    if (!data.face) {
      if (const auto row = panel.subset_row(*index, key); row && subsets.enabled()) {
        if (const auto* file = list_file(family.files)) {
          if (const auto text_key = subsets::service::text_key(*index, family, *file, false, row->text,
                                                               subsets.missing_samples())) {
            if (const auto drawn = subsets.drawn(*text_key)) {
              if (auto font = subsets.subset_font(*drawn))
                data.face = specimen::HeldFace{specimen::HeldFace::Subset{std::move(font->path), std::move(font->bytes)}};
            }
            service_previews = subsets.online() && !subsets.failed().contains(*text_key);
          }
        }
      }
    }
    const auto source = std::ranges::find(index->sources, family.source, &tovrin_font_store::index::FontSource::key);
    const bool found = source != index->sources.end();
    data.curated = found ? source->curated : family.mirrored;
    const std::uint64_t styles = details::style_count(family.files);
    const std::string_view from = found ? std::string_view(source->name) : std::string_view(family.source);
    data.facts = panel_lists::kept_facts().of(facts_words, facts_format, styles, family.categories, from, [&] {
      return panel_lists::joined({browse::Texts::styles(panel_words, format, styles),
                                  category_label(panel_words, family.categories), from});
    });
    if (const auto* job = panel.jobs().of(family.source, family.family)) {
      data.state = running_of(*job);
    } else if (const auto failed = panel.failures().find(job_key); failed != panel.failures().end()) {
      fail_into(data, failed->second);
    } else if (installed_face) {
      data.state = cards::Installed{};
    } else {
      data.state = cards::Available{!service_previews && preview_it == preview_faces.end(), to_all};
    }
    return cards::FamilyCard(std::move(data));
  };
  // Heard by the count line above it.
  auto list = cards::FamilyCards()
                  .id(BROWSE_CARDS)
                  .label(end_controls::kept_text(counted))
                  .fill(contract::props::Fill::Both);
  list.shows = shows_of(panel.options());
  const auto out = std::move(list).show_items(ui, keys, cards::FamilyCards::Builder(build));
  using Event = contract::collection::events::CollectionEvent<std::size_t, cards::CardEvent>;
  for (const Event& e : out.events()) {
    if (const auto* open = e.template as<typename Event::Activated>()) {
      if (open->key < index->families.size()) panel.open_details(IndexTarget{open->key});
    } else if (const auto* row = e.template as<typename Event::Row>()) {
      const std::size_t family = row->key;
      if (family >= index->families.size()) continue;
      switch (row->event.kind) {
        case cards::CardEvent::Kind::Install:
          panel.ask_download(host, DownloadFamily{family, choice_of(row->event.choice)});
          break;
        case cards::CardEvent::Kind::Preview: panel.ask_download(host, DownloadPreview{family}); break;
        case cards::CardEvent::Kind::Retry: {
          const auto& f = index->families[family];
          const auto failed = panel.failures().find(family_key(f.source, f.family));
          if (failed != panel.failures().end() && failed->second.retry) panel.ask_download(host, *failed->second.retry);
          break;
        }
        case cards::CardEvent::Kind::Remove: break;
      }
    }
  }
  if (out.visible.second <= out.visible.first) return std::nullopt;
  return FontsPanel::Rows{out.visible.first, out.visible.second};
}

void installed_list(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                    const FontsPanelWords& panel_words, const tovrin_host::Host* host) {
  using namespace panel_lists;
  const Env env = Env::of(ui);
  const auto& lookup = env.words();
  // While the first scan runs, the families it has found so far show below the line that says so.
  const bool looking = !panel.catalog() || !panel.catalog()->first_scan_done();
  if (looking) {
    view_parts::busy_line(ui, words.looking);
    tovrin_ui_contract::widget::repaint_after(ui.ctx(), 0.1);
    if (!panel.catalog() || panel.catalog()->revision() == 0) return;
  }
  const auto& installed = panel.installed();
  const auto& positions =
      panel.installed_matches(env ? env->language_folder() : tovrin_i18n::fold::Folder::make("en"));
  if (looking && positions.empty()) return;
  const auto& format = format_of(env);
  const std::string counted = browse::Texts::families(panel_words, format, positions.size());
  count_line(ui, counted);
  if (positions.empty()) {
    const bool hint = panel.origin_filter() == Origin::Store && blank(panel.installed_search());
    empty_state(ui, panel, words, words.no_installed.text(lookup), (hint ? words.installed_empty : words.try_name).text(lookup), false);
    return;
  }
  const auto item_text = [&](std::size_t at, std::size_t) -> std::optional<cards::ItemText> {
    if (at >= installed.size()) return std::nullopt;
    return cards::ItemText::lent(installed[at].name);
  };
  const cards::CardKeys keys(positions, cards::CardKeys::TextFn(item_text));
  const auto facts_words = view_parts::panel_words_of(env);
  const auto facts_format = env ? env.inherited().format : nullptr;
  const auto build = [&](std::size_t at) -> cards::FamilyCard {
    if (at >= installed.size()) return cards::FamilyCard(cards::CardData{});
    const auto& family = installed[at];
    const bool store_family = family.source == Source::Store;
    cards::CardData data;
    data.family = family.name;
    data.sample = panel.installed_sample_view(family.name);
    data.fallback = panel.installed_fallback(family.name);
    data.sample_size = panel.options().size;
    // What is installed is trusted, wherever it came from.
    data.curated = true;
    const std::uint64_t styles = family.faces.size();
    data.facts = panel_lists::kept_facts().of(facts_words, facts_format, styles, {}, store_family ? "store" : "system", [&] {
      return panel_lists::joined({browse::Texts::styles(panel_words, format, styles),
                                  (store_family ? panel_words.font_store : panel_words.system).text(lookup)});
    });
    data.face = held(family.faces, panel.catalog(), faces::Owner::Installed);
    if (const auto* job = panel.jobs().of({}, family.name)) {
      data.state = running_of(*job);
    } else if (const auto failed = panel.failures().find(family_key({}, family.name)); failed != panel.failures().end()) {
      fail_into(data, failed->second);
      data.can_retry = false;
    } else if (store_family) {
      data.state = cards::Removable{};
    } else {
      data.state = cards::Plain{};
    }
    return cards::FamilyCard(std::move(data));
  };
  auto list = cards::FamilyCards()
                  .id(INSTALLED_CARDS)
                  .label(end_controls::kept_text(counted))
                  .fill(contract::props::Fill::Both);
  list.shows = shows_of(panel.options());
  const auto out = std::move(list).show_items(ui, keys, cards::FamilyCards::Builder(build));
  using Event = contract::collection::events::CollectionEvent<std::size_t, cards::CardEvent>;
  for (const Event& e : out.events()) {
    if (const auto* open = e.template as<typename Event::Activated>()) {
      if (open->key >= installed.size()) continue;
      panel.open_details(installed_target(panel, installed[open->key]));
    } else if (const auto* row = e.template as<typename Event::Row>()) {
      if (row->key >= installed.size() || row->event.kind != cards::CardEvent::Kind::Remove) continue;
      const auto& family = installed[row->key];
      panel.remove(host, family.name, family.faces, true);
    }
  }
}

}  // namespace columns

}  // namespace tovrin_font_manager::panel::app
