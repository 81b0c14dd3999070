/*
 * Holds the fonts panel's state and brings it up to date once per frame. prepare() collects the
 * answers of background jobs, index reads and licence requests without waiting for them, then
 * regroups the installed fonts and rebuilds the filtered result list. User actions such as
 * download(), remove() and load_legal() start background work whose result a later prepare() picks
 * up. Results, filters and pending requests name families by position in the current index, so
 * set_index() drops or rechecks what depends on those positions whenever the index is replaced.
 */
#include "tovrin_font_manager/panel/app.hpp"

#include "../ascii_case.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_i18n/matcher.hpp>
#include <tovrin_log/log.hpp>

#include <algorithm>
#include <filesystem>

namespace tovrin_font_manager::panel::app {
namespace {

namespace catalog_ns = tovrin_font_catalog::catalog;
using tovrin_font_catalog::scan::Source;
using tovrin_font_store::index::lowercase;

const tovrin_log::Logger PANEL_LOG{LOG_TARGET};

// Indexed by the numeric value of Preset, so the order must match the enumerators. The words are
// also what the saved options contain, so changing one makes older saved options fail to parse.
constexpr std::array<std::string_view, 3> PRESET_WORDS{"Sentence", "Alphabet", "Numerals"};

std::expected<Catalogue, std::string> catalogue_of(std::expected<Index, std::string> index) {
  if (!index) return std::unexpected(std::move(index.error()));
  auto shared = std::make_shared<const Index>(std::move(*index));
  // The search is built from the shared index before the pointer is moved into the result; after
  // the move, shared would be null.
  filter::Search search(*shared);
  return Catalogue{std::move(shared), std::move(search)};
}

std::string_view primary_subtag(std::string_view tag) {
  // A missing separator gives npos, the largest value, so min picks whichever separator comes
  // first and a tag with neither is returned whole: "pt-BR" gives "pt", "zh_Hant-TW" gives "zh",
  // "de" stays "de".
  return tag.substr(0, std::min(tag.find('_'), tag.find('-')));
}

// The first living index language whose code, up to its first "_", is the subtag.
std::optional<std::size_t> living_language(const Index& index, std::string_view subtag) {
  // Without this, an empty tag could match a language whose id is empty or starts with "_".
  if (subtag.empty()) return std::nullopt;
  for (std::size_t i = 0; i < index.languages.size(); ++i) {
    const auto& language = index.languages[i];
    if (language.historical) continue;
    // An id such as "pt_Latn" is cut to "pt"; an id without "_" is compared whole, since substr
    // accepts npos as a length.
    const std::string_view code = std::string_view(language.id).substr(0, language.id.find('_'));
    if (detail::equal_ignoring_ascii_case(code, subtag)) return i;
  }
  return std::nullopt;
}

std::size_t family_of(const DownloadRequest& request) {
  // The generic lambda works because each kind of request has a family field, a position in the
  // index the request was made from.
  return std::visit([](const auto& r) { return r.family; }, request);
}

// Clears the flag when the rescan job ends, or when a job service drops the job unrun.
class RescanTurn {
 public:
  explicit RescanTurn(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  // Moving leaves the source's pointer null, so only the last holder of the turn clears the flag,
  // however often the job's closure is moved.
  RescanTurn(RescanTurn&& other) noexcept : flag_(std::move(other.flag_)) {}
  RescanTurn& operator=(RescanTurn&&) = delete;
  ~RescanTurn() { end(); }
  void end() {
    // The pointer is emptied before the store, so a second call, or the destructor after an
    // explicit end(), does nothing and can't clear a flag that a newer rescan has set.
    if (flag_) std::exchange(flag_, nullptr)->store(false);
  }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace

// at() throws std::out_of_range for a value outside the three presets rather than reading past the
// array.
std::string_view preset_word(Preset preset) { return PRESET_WORDS.at(static_cast<std::size_t>(preset)); }

// The comparison is exact, case included: "Alphabet" gives the second preset, "alphabet" gives
// none.
std::optional<Preset> preset_from_word(std::string_view word) {
  for (std::size_t i = 0; i < PRESET_WORDS.size(); ++i)
    if (PRESET_WORDS[i] == word) return static_cast<Preset>(i);
  return std::nullopt;
}

std::expected<toml::table, std::string> PanelOptions::to_toml() const {
  // The size is widened to double because TOML floating-point values are stored that way;
  // from_toml narrows it again.
  return toml::table{{"sample", sample},
                     {"preset", std::string(preset_word(preset))},
                     {"size", static_cast<double>(size)},
                     {"hide_download_note", hide_download_note}};
}

std::expected<PanelOptions, std::string> PanelOptions::from_toml(const toml::table& table) {
  // Keys that are absent keep the defaults of a fresh PanelOptions. A key that is present with the
  // wrong type fails the whole reading, so no half-read options are returned.
  PanelOptions out;
  if (const toml::node* node = table.get("sample")) {
    const auto* text = node->as_string();
    if (!text) return std::unexpected("\"sample\" is not a string");
    out.sample = text->get();
  }
  if (const toml::node* node = table.get("preset")) {
    const auto* text = node->as_string();
    // A value that isn't a string and an unknown word both end up as no preset, and so share one
    // error.
    const auto preset = text ? preset_from_word(text->get()) : std::nullopt;
    if (!preset) return std::unexpected("\"preset\" is not one of Sentence, Alphabet, Numerals");
    out.preset = *preset;
  }
  if (const toml::node* node = table.get("size")) {
    // TOML keeps 24 and 24.0 apart as integer and float, so both are accepted.
    if (const auto* number = node->as_floating_point())
      out.size = static_cast<float>(number->get());
    else if (const auto* whole = node->as_integer())
      out.size = static_cast<float>(whole->get());
    else
      return std::unexpected("\"size\" is not a number");
  }
  if (const toml::node* node = table.get("hide_download_note")) {
    const auto* flag = node->as_boolean();
    if (!flag) return std::unexpected("\"hide_download_note\" is not a boolean");
    out.hide_download_note = flag->get();
  }
  return out;
}

bool ResultsKey::matches(const filter::Query& q, Show s, const std::optional<std::string>& source,
                         std::optional<std::uint64_t> stamp) const {
  // Takes the parts separately so that refresh_results() can compare on each frame without first
  // building a key. A new filter that affects the results has to be added here too, or changing it
  // would leave the old list in place.
  return query.text == q.text && query.category == q.category && query.language == q.language &&
         query.script == q.script && show == s && source_filter == source && installed_stamp == stamp;
}

std::string family_key(std::string_view source, std::string_view family) {
  // The line break keeps the two parts apart: source "ab" with family "c" and source "a" with
  // family "bc" would otherwise share a key. Only the family is lowercased; the source is kept as
  // given.
  std::string key;
  key.reserve(source.size() + 1 + family.size());
  key.append(source);
  key.push_back('\n');
  key.append(lowercase(family));
  return key;
}

// With read_index set, from.index is ignored, the panel starts without a catalogue, and the first
// prepare() starts the read. The later initialisers use store_, because from.store has already
// been moved from.
FontsPanel::FontsPanel(Options from)
    : catalog_(std::move(from.catalog)),
      store_(std::move(from.store)),
      catalogue_(from.read_index ? std::unexpected(std::string()) : catalogue_of(std::move(from.index))),
      // Only preview fonts go in: no folders, no font service.
      preview_catalog_(catalog_ns::Catalog::with_font_service(
          std::make_shared<catalog_ns::Catalog>(tovrin_font_catalog::env::FontEnv{}), false)),
      subsets_(store_),
      tovrin_apps_only_(store_->tovrin_apps_only()),
      index_wanted_(from.read_index) {}

void FontsPanel::use_default_filters(std::string_view language_tag) {
  // With a read wanted or under way, the tag is kept and set_index() calls back here once an index
  // has arrived.
  if (!catalogue_ && (index_wanted_ || index_read_)) default_language_ = std::string(language_tag);
  if (!catalogue_) return;
  std::string subtag(primary_subtag(language_tag));
  std::ranges::transform(subtag, subtag.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  query_.category = filter::Category::SansSerif;
  const Index& index = *catalogue_->index;
  auto language = living_language(index, subtag);
  // English stands in when the tag's language isn't a living one in the index. If English is
  // missing as well, the language stays unset and nothing is filtered by language.
  if (!language) language = living_language(index, "en");
  query_.language = language;
}

std::expected<void, std::string> FontsPanel::set_downloads_allowed(bool allowed) {
  auto changed = store_->allow_downloads(allowed);
  // Dropped on success and on failure alike, so the next allows_downloads() asks the store what
  // really holds.
  downloads_allowed_.reset();
  if (!changed) {
    problem_ = PanelProblem{PanelProblem::Kind::SettingFailed, changed.error().text};
    return std::unexpected(changed.error().text);
  }
  problem_.reset();
  return {};
}

void FontsPanel::save_options(const tovrin_host::Host* host) {
  // Without a host that has sections, saved_options_ stays as it was, so the change still counts
  // as unsaved at the next call.
  if (!host || !host->sections || options_ == saved_options_) return;
  host->set_setting(options_);
  saved_options_ = options_;
}

void FontsPanel::refresh() {
  ++revision_;
  // The key doesn't cover everything the results depend on, so it has to be dropped to force a
  // rebuild on the next frame.
  results_key_.reset();
  subsets_.refresh();
}

void FontsPanel::clear_filters() {
  // The search text stays; clear_search() is the one that empties it too.
  query_.category.reset();
  query_.language.reset();
  query_.script.reset();
  source_filter_.reset();
  show_ = Show::All;
}

void FontsPanel::clear_search() {
  query_.text.clear();
  clear_filters();
}

tovrin_host::Wake FontsPanel::poster() const {
  // The callback holds the executor weakly, so it doesn't prolong the executor's life, and waking
  // after the executor is gone does nothing.
  return tovrin_host::Wake([executor = std::weak_ptr<gui::work::Executor>(jobs_.executor())] {
    if (const auto posted = executor.lock()) posted->post();
  });
}

// ---- per frame

void FontsPanel::prepare(const tovrin_host::Host* host, bool focused) {
  // The exchange marks the options as read on the first frame, whether or not a host was there.
  // Setting saved_options_ to the same value keeps save_options() from writing back what was just
  // loaded.
  if (!std::exchange(options_read_, true) && host && host->sections) {
    options_ = host->setting<PanelOptions>();
    saved_options_ = options_;
    ++revision_;
  }
  if (!std::exchange(system_fonts_started_, true) && store_->available_to_all_supported())
    jobs_.start(host, store_, catalog_, jobs::SystemFonts{});
  // The order below matters. A cached index is taken before a fetched one, so if both arrive in
  // the same frame the fetched one stays. The installed fonts are regrouped before the results,
  // which look up installed families and carry the installed stamp in their key.
  poll_jobs();
  poll_index(host);
  poll_sources();
  settle_legal_texts();
  rescan_on_focus(host, focused);
  regroup_installed();
  refresh_results();
}

void FontsPanel::poll_jobs() {
  for (auto& ended : jobs_.poll()) apply(std::move(ended));
}

void FontsPanel::apply(jobs::Jobs::Ended ended) {
  ++revision_;
  const jobs::Running& job = ended.job;
  const std::string key = family_key(job.source, job.family);

  if (!ended.outcome) {
    const std::string& error = ended.outcome.error().text;
    // The sync covers no single family, so its error becomes a problem of the whole panel instead
    // of an entry in failures_.
    if (job.kind == jobs::Kind::SystemFonts) {
      problem_ = PanelProblem{PanelProblem::Kind::SystemFontsFailed, error};
      return;
    }
    PANEL_LOG.warn("{} ({}): {}", job.family, jobs::name(job.kind), error);
    std::optional<DownloadRequest> retry;
    if (job.kind != jobs::Kind::Remove && catalogue_) {
      // The family is looked up again by source and name because the index may have been replaced
      // while the job ran, which makes the job's old position meaningless. If it is no longer
      // there, the failure is kept without a retry.
      const auto& families = catalogue_->index->families;
      const auto found = std::ranges::find_if(families, [&](const tovrin_font_store::index::Family& f) {
        return f.source == job.source && detail::equal_ignoring_ascii_case(f.family, job.family);
      });
      if (found != families.end()) {
        const auto position = static_cast<std::size_t>(found - families.begin());
        if (job.kind == jobs::Kind::Preview)
          retry = DownloadPreview{position};
        else if (job.detail)
          retry = DownloadFile{*job.detail, position};
        else
          retry = DownloadFamily{position, job.choice};
      }
    }
    failures_.insert_or_assign(key, Failure{error, std::move(retry), job.kind});
    return;
  }

  auto& finished = *ended.outcome;
  if (auto* installed = std::get_if<jobs::Installed>(&finished)) {
    failures_.erase(key);
    record_copy(job.family, installed->sharing);
    if (installed->choice_error) {
      // The files are in; only the family's choice of apps is not on record.
      PANEL_LOG.warn("{}: the choice of apps wasn't recorded: {}", job.family, installed->choice_error->text);
      problem_ = PanelProblem{PanelProblem::Kind::SystemFontsFailed, installed->choice_error->text};
    }
  } else if (std::holds_alternative<jobs::Removed>(finished)) {
    failures_.erase(key);
    not_copied_.erase(lowercase(job.family));
  } else if (auto* previewed = std::get_if<jobs::Previewed>(&finished)) {
    failures_.erase(key);
    std::vector<FaceInfo> faces;
    for (auto& file : previewed->files) {
      // A file the catalog can't take is logged and skipped, so the preview shows the remaining
      // faces. If none could be added, an empty list is still recorded for the family.
      auto added = preview_catalog_->add_bytes(std::move(file.bytes), Source::Memory);
      if (!added) {
        PANEL_LOG.warn("preview of {}: {}", file.path, added.error().message());
        continue;
      }
      faces.insert(faces.end(), std::make_move_iterator(added->begin()), std::make_move_iterator(added->end()));
    }
    preview_faces_.insert_or_assign(key, std::move(faces));
  } else if (auto* applied = std::get_if<jobs::ChoiceApplied>(&finished)) {
    record_copy(job.family, jobs::Copied{std::move(applied->conflicts)});
  } else if (auto* synced = std::get_if<jobs::SystemFontsSynced>(&finished)) {
    // Only the families listed as incomplete are entered; entries of other families stay as they
    // are.
    for (auto& [family, conflicts] : synced->incomplete)
      not_copied_.insert_or_assign(lowercase(family), NotCopied{NotCopied::Conflicts{std::move(conflicts)}});
  }
}

void FontsPanel::settle_legal_texts() {
  for (auto& [key, legal] : legal_texts_) {
    auto* loading = std::get_if<legal::Legal::Loading>(&legal.state);
    // Done and Failed are final here, so only entries still waiting for an answer are looked at.
    if (!loading) continue;
    auto received = loading->answer.try_receive();
    if (std::holds_alternative<oneshot::Pending>(received)) continue;
    ++revision_;
    if (std::holds_alternative<oneshot::Closed>(received)) {
      // The job ended without an answer: nothing to show.
      legal.state = legal::Legal::Done{};
      continue;
    }
    auto& answer = std::get<1>(received);
    if (answer)
      legal.state = legal::Legal::Done{std::move(*answer)};
    else
      legal.state = legal::Legal::Failed{std::move(answer.error().text)};
  }
}

void FontsPanel::rescan_on_focus(const tovrin_host::Host* host, bool focused) {
  // Acts only on the change from unfocused to focused, not on each focused frame.
  if (focused && !was_focused_) {
    // A rescan reads every new font file, so it runs off the UI thread; the next frames pick up
    // the catalog's new stamp.
    if (catalog_ && catalog_->first_scan_done() && !rescan_running_->exchange(true)) {
      jobs_.spawn(host, "font-catalog-rescan", [catalog = catalog_, turn = RescanTurn(rescan_running_)]() mutable {
        catalog->rescan_if_changed();
        turn.end();
      });
    }
    downloads_allowed_.reset();
    subsets_.refresh();
  }
  was_focused_ = focused;
}

void FontsPanel::regroup_installed() {
  // While the first scan runs, the families it has published so far.
  if (!catalog_ || catalog_->revision() == 0) return;
  const std::uint64_t stamp = catalog_->revision();
  // An unchanged stamp means the groups are current, which keeps this cheap on frames where no
  // fonts changed.
  if (installed_stamp_ == stamp) return;
  installed_stamp_ = stamp;
  ++revision_;
  const auto snapshot = catalog_->published();
  installed_ = installed::group(*snapshot->infos);
  installed_faces_.clear();
  for (const auto& family : installed_) {
    // Groups whose names differ only in case share one entry, so their faces are appended rather
    // than assigned.
    auto& faces = installed_faces_[lowercase(family.name)];
    faces.insert(faces.end(), family.faces.begin(), family.faces.end());
  }
}

void FontsPanel::refresh_results() {
  if (!catalogue_) return;
  // A matching key means the lists and counts below are still right. The index isn't part of the
  // key, which is why set_index() resets it.
  if (results_key_ && results_key_->matches(query_, show_, source_filter_, installed_stamp_)) return;
  const Index& index = *catalogue_->index;

  // The category is left out of the search because the category counts also need families outside
  // the chosen category; the test is made in the loop instead.
  filter::Query any_category = query_;
  any_category.category.reset();
  const auto positions = catalogue_->search.families(index, any_category);

  category_counts_ = {};
  show_counts_ = {};
  source_counts_.assign(index.sources.size(), 0);
  results_.clear();
  for (const std::size_t position : positions) {
    if (position >= index.families.size()) continue;
    const auto& family = index.families[position];
    const bool is_installed = installed_faces_.contains(lowercase(family.family));
    const auto categories = tovrin_font_manager::index::categories(family.categories);
    const bool category_ok = !query_.category || std::ranges::find(categories, *query_.category) != categories.end();
    // For a filter other than All, both sides must agree: with Installed the left side is true, so
    // only installed families pass; with the remaining choice it is false, so only the others do.
    const bool show_ok = show_ == Show::All || (show_ == Show::Installed) == is_installed;
    const bool source_ok = !source_filter_ || family.source == *source_filter_;

    // Each filter's counts tell what changing that filter alone would give.
    if (category_ok && show_ok) {
      const auto source = std::ranges::find_if(
          index.sources, [&](const tovrin_font_store::index::FontSource& s) { return s.key == family.source; });
      if (source != index.sources.end()) ++source_counts_[static_cast<std::size_t>(source - index.sources.begin())];
    }
    if (source_ok && show_ok) {
      // Slot 0 counts families whatever their category, and the categories follow from slot 1. A
      // family with two categories adds one to slot 0 and one to each of its two slots, so the
      // slots needn't add up to slot 0.
      ++category_counts_[0];
      for (const auto category : categories) ++category_counts_[1 + static_cast<std::size_t>(category)];
    }
    if (category_ok && source_ok) {
      // Slot 0 is all, 1 installed, 2 not installed. With Installed chosen, a family that isn't
      // installed but passes category and source still raises slots 0 and 2, though it isn't
      // listed.
      ++show_counts_[0];
      ++show_counts_[is_installed ? 1 : 2];
    }
    // The search's category test is the one above, so the full query's matches are these.
    if (category_ok && show_ok && source_ok) results_.push_back(position);
  }
  results_key_ = ResultsKey{query_, show_, source_filter_, installed_stamp_};
}

// Returns a reference to a cached list that the next call with another search, origin or stamp
// overwrites. The positions point into installed_, so the stamp must be in the key.
const std::vector<std::size_t>& FontsPanel::installed_matches(const tovrin_i18n::fold::Folder& folder) {
  const InstalledKey key{installed_search_, origin_, installed_stamp_};
  if (installed_results_.key == key) return installed_results_.positions;
  const auto matcher = tovrin_i18n::matcher::Matcher::make(folder, installed_search_);
  installed_results_.positions.clear();
  for (std::size_t i = 0; i < installed_.size(); ++i) {
    const auto& f = installed_[i];
    const bool store_family = f.source == Source::Store;
    if ((origin_ == Origin::Store && !store_family) || (origin_ == Origin::System && store_family)) continue;
    if (matcher.score(f.name)) installed_results_.positions.push_back(i);
  }
  installed_results_.key = key;
  return installed_results_.positions;
}

void FontsPanel::keep_to_tovrin_apps(bool only) {
  if (auto set = store_->set_tovrin_apps_only(only); !set)
    problem_ = PanelProblem{PanelProblem::Kind::TovrinAppsOnlyFailed, set.error().text};
  else
    problem_.reset();
  // What the store holds, also after a failure.
  tovrin_apps_only_ = store_->tovrin_apps_only();
  ++revision_;
}

// ---- index sources

void FontsPanel::fetch_sources(const tovrin_host::Host* host) {
  // A fetch under way blocks another until poll_sources() has taken its answer.
  if (sources_fetch_) return;
  if (!store_->downloads_allowed()) return;
  auto [sender, receiver] = SourcesChannel::make();
  sources_fetch_.emplace(std::move(receiver));
  jobs_.spawn(host, "font-sources",
              [sender = std::move(sender), store = store_]() mutable { sender.send(store->fetch_indexes()); });
}

bool FontsPanel::allows_downloads() {
  // The store's answer is kept until the permission is changed or the panel regains focus, so
  // frames don't have to ask again.
  if (!downloads_allowed_) downloads_allowed_ = store_->downloads_allowed();
  return *downloads_allowed_;
}

void FontsPanel::poll_sources() {
  if (!sources_fetch_) return;
  auto received = sources_fetch_->try_receive();
  if (std::holds_alternative<oneshot::Pending>(received)) return;
  // Cleared before the answer is handled, so a new fetch can start whatever the outcome. A failed
  // fetch only sets the form's status and leaves the present catalogue in use.
  sources_fetch_.reset();
  if (std::holds_alternative<oneshot::Closed>(received)) return;
  auto& fetched = std::get<1>(received);
  if (!fetched) {
    sources_form_.tell(SourcesStatus{true, std::move(fetched.error().text)});
    return;
  }
  sources_form_.clear_status();
  // The fetched index holds what a cached read still running would bring, and more.
  index_read_.reset();
  set_index(std::move(*fetched));
}

void FontsPanel::read_index(const tovrin_host::Host* host) {
  auto [sender, receiver] = SourcesChannel::make();
  // Replacing an earlier read's receiver drops its answer.
  index_read_.emplace(std::move(receiver));
  jobs_.spawn(host, "font-indexes",
              [sender = std::move(sender), store = store_]() mutable { sender.send(store->indexes()); });
}

void FontsPanel::poll_index(const tovrin_host::Host* host) {
  // Turns the wish from the constructor into one read on the first frame, when a host can be
  // passed along.
  if (std::exchange(index_wanted_, false)) read_index(host);
  if (!index_read_) return;
  auto received = index_read_->try_receive();
  if (std::holds_alternative<oneshot::Pending>(received)) return;
  index_read_.reset();
  if (std::holds_alternative<oneshot::Closed>(received)) {
    // A catalogue that is already there is worth more than this error, so it is kept.
    if (!catalogue_) catalogue_ = std::unexpected(std::string("the reading stopped without an answer"));
    ++revision_;
    return;
  }
  set_index(std::move(std::get<1>(received)));
}

void FontsPanel::set_index(std::expected<Index, store::StoreError> index) {
  ++revision_;
  if (index)
    catalogue_ = catalogue_of(std::move(*index));
  else
    catalogue_ = std::unexpected(std::move(index.error().text));
  results_key_.reset();
  // Both name positions in the old index.
  details_.clear();
  consent_pending_.reset();
  // A filter on a source that the new index lacks would match no family, so it is dropped.
  if (catalogue_ && source_filter_ &&
      std::ranges::none_of(catalogue_->index->sources, [&](const auto& s) { return s.key == *source_filter_; }))
    source_filter_.reset();
  // Emptied as it is used, so a later index doesn't overwrite filters the user has set since. If
  // the index couldn't be read, the tag waits for the next one.
  if (catalogue_ && default_language_) use_default_filters(*std::exchange(default_language_, std::nullopt));
}

// ---- font jobs and licence texts

void FontsPanel::download(const tovrin_host::Host* host, DownloadRequest request) {
  const bool allowed = store_->downloads_allowed();
  if (!allowed || !catalogue_) return;
  ++revision_;
  // The job shares ownership of this index, so the position stays valid for it even if set_index()
  // replaces the catalogue meanwhile.
  SharedIndex index = catalogue_->index;
  const std::size_t position = family_of(request);
  if (position < index->families.size()) {
    const auto& family = index->families[position];
    // The earlier failure goes away as soon as a new attempt starts, not when it ends.
    failures_.erase(family_key(family.source, family.family));
  }
  jobs::Request job = std::visit(
      [&](auto& r) -> jobs::Request {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, DownloadFamily>)
          return jobs::Install{r.family, std::move(index), r.choice};
        else if constexpr (std::is_same_v<R, DownloadFile>)
          return jobs::InstallFile{r.family, std::move(index), std::move(r.path)};
        else
          return jobs::Preview{r.family, std::move(index)};
      },
      request);
  jobs_.start(host, store_, catalog_, std::move(job));
}

void FontsPanel::remove(const tovrin_host::Host* host, std::string_view family, const std::vector<FaceInfo>& faces,
                        bool whole) {
  std::vector<std::filesystem::path> paths;
  for (const auto& face : faces)
    if (face.source == Source::Store && face.path) paths.push_back(*face.path);
  // Several faces can come from one font file, so its path may appear repeatedly. unique() removes
  // only neighbouring duplicates, hence the sort.
  std::ranges::sort(paths);
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  // Faces from outside the store are never handed to the job; if no others were given, nothing is
  // started.
  if (paths.empty()) return;
  ++revision_;
  failures_.erase(family_key({}, family));
  jobs_.start(host, store_, catalog_, jobs::Remove{store::RemoveRequest{std::string(family), std::move(paths), whole}});
}

void FontsPanel::share_with_system(const tovrin_host::Host* host, std::string family,
                                   std::vector<std::filesystem::path> paths, bool share) {
  ++revision_;
  (void)jobs_.start(host, store_, catalog_, jobs::SetChoice{std::move(family), std::move(paths), share});
}

void FontsPanel::record_copy(std::string_view family, const CopyOutcome& outcome) {
  ++revision_;
  std::string key = lowercase(family);
  // The key is moved only in the branch that stores it, so the erase below still sees it whole. A
  // copy without conflicts and an outcome that is neither copied nor failed both clear the
  // family's earlier note.
  if (const auto* copied = std::get_if<jobs::Copied>(&outcome); copied && copied->conflicts)
    not_copied_.insert_or_assign(std::move(key), NotCopied{NotCopied::Conflicts{*copied->conflicts}});
  else if (const auto* failed = std::get_if<jobs::CopyFailed>(&outcome))
    not_copied_.insert_or_assign(std::move(key), NotCopied{NotCopied::Failed{failed->error.text}});
  else
    not_copied_.erase(key);
}

void FontsPanel::load_legal(const tovrin_host::Host* host, std::size_t family, legal::LegalText text) {
  if (!catalogue_) return;
  SharedIndex index = catalogue_->index;
  if (family >= index->families.size()) return;
  // The job gets its own copy of the family as well as the shared index, so it reads nothing that
  // belongs to the panel.
  tovrin_font_store::index::Family copy = index->families[family];
  auto [sender, receiver] = legal::AnswerChannel::make();
  ++revision_;
  // Replacing a loading entry drops its receiver, so an older job's answer goes nowhere.
  legal_texts_.insert_or_assign(legal::legal_key(copy, text), legal::Legal{legal::Legal::Loading{std::move(receiver)}});
  jobs_.spawn(host, "font-licence",
              [sender = std::move(sender), store = store_, index = std::move(index), family = std::move(copy),
               text]() mutable { sender.send(store->legal_text(*index, family, text == legal::LegalText::Notice)); });
}

}  // namespace tovrin_font_manager::panel::app
