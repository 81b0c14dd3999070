#pragma once
// The fonts panel's state between frames: the browsed index and its search, filters and results,
// installed families, font jobs with their failures and copy records, preview faces, licence texts,
// the index fetch and the panel options. It lives on the UI thread; background work reaches it only
// through channels that `prepare` drains once per frame.

#include "tovrin_font_manager/filter.hpp"
#include "tovrin_font_manager/installed.hpp"
#include "tovrin_font_manager/jobs.hpp"
#include "tovrin_font_manager/oneshot.hpp"
#include "tovrin_font_manager/panel/app_words.hpp"
#include "tovrin_font_manager/panel/legal.hpp"
#include "tovrin_font_manager/panel/samples.hpp"
#include "tovrin_font_manager/panel/written_counts.hpp"
#include "tovrin_font_manager/store.hpp"
#include "tovrin_font_manager/subsets.hpp"

#include <gui/id.hpp>
#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_font_store/index.hpp>
#include <tovrin_host/host.hpp>

#include <toml++/toml.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace tovrin_font_catalog::catalog {
class Catalog;
}

namespace tovrin_i18n::fold {
class Folder;
}

namespace tovrin_font_manager::panel::app {

using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_store::index::Index;
using SharedIndex = std::shared_ptr<const Index>;

enum class Tab : std::uint8_t { Installed, Browse };
enum class Show : std::uint8_t { All, Installed, NotInstalled };
enum class Origin : std::uint8_t { All, Store, System };
enum class Preset : std::uint8_t { Sentence, Alphabet, Numerals };

std::string_view preset_word(Preset preset);
std::optional<Preset> preset_from_word(std::string_view word);

// The host settings section "fonts_panel". Any bad value makes the whole section read as the
// defaults; a size is taken as stored.
struct PanelOptions {
  static constexpr std::string_view KEY = "fonts_panel";

  std::string sample;
  Preset preset = Preset::Sentence;
  float size = 36.0F;
  bool hide_download_note = false;

  std::expected<toml::table, std::string> to_toml() const;
  static std::expected<PanelOptions, std::string> from_toml(const toml::table& table);
  // A size that is not a number never equals, so it is written back.
  bool operator==(const PanelOptions&) const = default;
};

// What a download asks for; families are positions in the browsed index.
struct DownloadFamily {
  std::size_t family = 0;
  jobs::AllAppsChoice choice = jobs::AllAppsChoice::NotChosen;
  bool operator==(const DownloadFamily&) const = default;
};
struct DownloadFile {
  std::string path;
  std::size_t family = 0;
  bool operator==(const DownloadFile&) const = default;
};
struct DownloadPreview {
  std::size_t family = 0;
  bool operator==(const DownloadPreview&) const = default;
};
using DownloadRequest = std::variant<DownloadFamily, DownloadFile, DownloadPreview>;

// The family of the open details sheet. An installed family is found by name each frame, so the
// sheet follows installs and removals.
struct IndexTarget {
  std::size_t family = 0;
  bool operator==(const IndexTarget&) const = default;
};
struct InstalledTarget {
  std::string name;
  tovrin_font_catalog::scan::Source source = tovrin_font_catalog::scan::Source::System;
  bool operator==(const InstalledTarget&) const = default;
};
using DetailsTarget = std::variant<IndexTarget, InstalledTarget>;

// The open details sheet, and the one that closed, drawn closed while its dialog fades out.
class DetailsState {
 public:
  const std::optional<DetailsTarget>& open() const { return open_; }
  const std::optional<DetailsTarget>& closing() const { return closing_; }
  // A sheet is drawn, open or fading out.
  bool shown() const { return open_ || closing_; }

  // A fading sheet gives way to the new one at once.
  void open_on(DetailsTarget target) {
    open_ = std::move(target);
    closing_.reset();
  }
  // The open sheet starts fading out.
  void close() { closing_ = std::exchange(open_, std::nullopt); }
  void faded() { closing_.reset(); }
  // Neither sheet is drawn again, as when the family is gone.
  void clear() {
    open_.reset();
    closing_.reset();
  }

 private:
  std::optional<DetailsTarget> open_;
  std::optional<DetailsTarget> closing_;
};

// A family's last failed job; a retry repeats `retry` when the family is in the index.
struct Failure {
  std::string message;
  std::optional<DownloadRequest> retry;
  jobs::Kind kind = jobs::Kind::Install;
  bool operator==(const Failure&) const = default;
};

// Why a family is not, or not wholly, in the system font folder.
struct NotCopied {
  struct Conflicts {
    std::vector<store::Conflict> list;
    bool operator==(const Conflicts&) const = default;
  };
  struct Failed {
    std::string error;
    bool operator==(const Failed&) const = default;
  };
  std::variant<Conflicts, Failed> why;
  bool operator==(const NotCopied&) const = default;
};

// A failed panel setting, shown as a notice until cleared.
struct PanelProblem {
  enum class Kind : std::uint8_t { SettingFailed, TovrinAppsOnlyFailed, SystemFontsFailed };
  Kind kind = Kind::SettingFailed;
  std::string error;
  bool operator==(const PanelProblem&) const = default;
};

// The font sources view's last message.
struct SourcesStatus {
  bool error = false;
  std::string text;
  bool operator==(const SourcesStatus&) const = default;
};

// The font sources view's form: the address being typed and the view's last message.
class SourcesForm {
 public:
  // What the address field edits.
  std::string& address_field() { return address_; }
  const std::string& address() const { return address_; }
  void type_address(std::string text) { address_ = std::move(text); }
  const std::optional<SourcesStatus>& status() const { return status_; }
  void tell(SourcesStatus status) { status_ = std::move(status); }
  void clear_status() { status_.reset(); }
  // The typed source is stored: the field empties for the next one.
  void added() { address_.clear(); }

 private:
  std::string address_;
  std::optional<SourcesStatus> status_;
};

struct Catalogue {
  SharedIndex index;
  filter::Search search;
};

struct Options {
  std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog;
  std::shared_ptr<const store::Installer> store;
  std::expected<Index, std::string> index;
  // Set, `index` is not used: the store's cached indexes are read on a background job from the
  // first preparation on, and the Browse tab says it is reading them until they come.
  bool read_index = false;
};

// What the Browse results and counts were computed from.
struct ResultsKey {
  filter::Query query;
  Show show = Show::All;
  std::optional<std::string> source_filter;
  std::optional<std::uint64_t> installed_stamp;

  // Compared in place, so that an idle frame copies nothing.
  bool matches(const filter::Query& q, Show s, const std::optional<std::string>& source,
               std::optional<std::uint64_t> stamp) const;
};

struct InstalledKey {
  std::string search;
  Origin origin = Origin::All;
  std::optional<std::uint64_t> stamp;
  bool operator==(const InstalledKey&) const = default;
};
struct InstalledResults {
  std::vector<std::size_t> positions;
  std::optional<InstalledKey> key;
};

// The language list's matches for one language query over one index, kept while both stay.
struct LanguageMatches {
  std::string query;
  const Index* index = nullptr;
  std::vector<std::size_t> positions;
};

using AxisValues = std::vector<std::pair<std::array<char, 4>, float>>;
using SourcesChannel = oneshot::Oneshot<std::expected<Index, store::StoreError>>;
// What an install or a make-available job left behind in the system font folder: conflicts (none
// when all was copied), a failure, or nothing tried.
using CopyOutcome = jobs::Sharing;

inline constexpr const char* LOG_TARGET = "tovrin_font_manager::panel::app";

// Keys the panel's failures and preview faces, and starts the legal keys: the index source id, a
// line feed, and the name in full Unicode lower case. Removals have no source.
std::string family_key(std::string_view source, std::string_view family);

inline constexpr std::string_view ALPHABET_SAMPLE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view NUMERALS_SAMPLE = "0123456789 & ? ! @ # % ( ) [ ] { } $ \u20AC \u00A3 \u00A5";

// The family's known category codes as their words, joined by ", "; unknown codes are skipped.
std::string category_label(const FontsPanelWords& words, const std::vector<std::string>& categories);

// The panel tests' way into its private state.
struct TestProbe;

}  // namespace tovrin_font_manager::panel::app

namespace tovrin_font_manager::panel::details {
struct KeptSheet;
}  // namespace tovrin_font_manager::panel::details

namespace tovrin_font_manager::panel::app {

class FontsPanel {
 public:
  explicit FontsPanel(Options options);
  FontsPanel(const FontsPanel&) = delete;
  FontsPanel& operator=(const FontsPanel&) = delete;

  // Browse filters for a user of this interface language (pt_BR, de-CH): the first living index
  // language of its primary subtag, else English, and the first category.
  void use_default_filters(std::string_view language_tag);
  // The store's answer, also kept in `problem` when it failed.
  std::expected<void, std::string> set_downloads_allowed(bool allowed);
  // Writes the options into the host settings when they differ from what was last read or written.
  void save_options(const tovrin_host::Host* host);
  // After a change of the preview settings elsewhere: results and preview subsets are made again.
  void refresh();

  // ---- The panel options ----
  const PanelOptions& options() const { return options_; }
  // The new preset's text shows at once: the typed sample empties.
  void choose_preset(Preset preset) {
    ++revision_;
    options_.preset = preset;
    options_.sample.clear();
  }
  // What the sample text field edits.
  std::string& sample_field() { return options_.sample; }
  void set_sample_size(float size) { options_.size = size; }
  // The Browse tab's note on downloads being off is not shown again.
  void hide_download_note() { options_.hide_download_note = true; }

  // ---- The browse query and its results ----
  const filter::Query& query() const { return query_; }
  // What the top bar's search field edits: the current tab's search text.
  std::string& search_field() { return tab_ == Tab::Browse ? query_.text : installed_search_; }
  void filter_by_category(std::optional<filter::Category> category) { query_.category = category; }
  void filter_by_language(std::optional<std::size_t> language) { query_.language = language; }
  // What the script and source pickers edit, in place so that a frame copies no key.
  std::optional<std::string>& script_field() { return query_.script; }
  std::optional<std::string>& source_field() { return source_filter_; }
  // What the language search field edits.
  std::string& language_search_field() { return language_search_; }
  // Category, language, script, source and Show go back to showing everything; the search stays.
  void clear_filters();
  // The filters and the Browse search text as well.
  void clear_search();
  // The index positions that pass the query, Show and source filter, as of the last preparation.
  const std::vector<std::size_t>& results() const { return results_; }

  // ---- The index, the installed fonts and the store ----
  // The browsed index and its search, or why there is none; an unread index is an empty error.
  const std::expected<Catalogue, std::string>& catalogue() const { return catalogue_; }
  // The browsed index; none while it is unread or unreadable.
  const Index* index() const { return catalogue_ && catalogue_->index ? catalogue_->index.get() : nullptr; }
  const std::shared_ptr<tovrin_font_catalog::catalog::Catalog>& catalog() const { return catalog_; }
  const std::shared_ptr<const store::Installer>& store() const { return store_; }
  // The installed fonts grouped by family, as of `installed_stamp`.
  const std::vector<installed::InstalledFamily>& installed() const { return installed_; }
  // Their faces by the family name in full Unicode lower case.
  const std::unordered_map<std::string, std::vector<FaceInfo>>& installed_faces() const { return installed_faces_; }
  // The Installed tab's families matching its search and origin filter, by position in `installed`;
  // the search folds with `folder`. Kept until the search, the filter or the families change.
  const std::vector<std::size_t>& installed_matches(const tovrin_i18n::fold::Folder& folder);
  // What the suite's apps only switch asks: the store is told, what it then holds is shown, and a
  // failure is kept as the problem.
  void keep_to_tovrin_apps(bool only);
  // Whether the filter column ends with the store's settings.
  bool shows_store_settings() const { return show_downloads_switch_; }

  // ---- Previews ----
  // The downloaded preview faces, by `family_key`, in a catalog of their own.
  const std::shared_ptr<tovrin_font_catalog::catalog::Catalog>& preview_catalog() const { return preview_catalog_; }
  const std::unordered_map<std::string, std::vector<FaceInfo>>& preview_faces() const { return preview_faces_; }
  // The preview subsets the cards and the details sheet draw with.
  subsets::service::Subsets& subsets() { return subsets_; }
  const subsets::service::Subsets& subsets() const { return subsets_; }
  // The details sheet's axis settings, by the font file's SHA-256 text.
  const std::unordered_map<std::string, AxisValues>& axis_values() const { return axis_values_; }
  // What a file's axis sliders edit; empty at first.
  AxisValues& axis_values_of(const std::string& file) { return axis_values_[file]; }
  // The sheet closed: its sliders start over next time.
  void forget_axis_values() { axis_values_.clear(); }
  // The licence and notice texts asked for, by legal key.
  const std::unordered_map<legal::LegalKey, legal::Legal, legal::LegalKeyHash>& legal_texts() const {
    return legal_texts_;
  }

  // ---- Font jobs ----
  const jobs::Jobs& jobs() const { return jobs_; }
  // The executor the jobs run on, through which the panel's other background work posts its
  // answers; the first view gives its context's.
  void run_jobs_on(std::shared_ptr<gui::work::Executor> executor) { jobs_.run_on(std::move(executor)); }
  // What the panel's work outside its jobs calls once an answer is in (the preview workers): a post
  // through the jobs' executor, which wakes the window.
  tovrin_host::Wake poster() const;
  // Makes the family's store fonts available to every app, or keeps them to the suite's apps.
  void share_with_system(const tovrin_host::Host* host, std::string family, std::vector<std::filesystem::path> paths,
                         bool share);

  // The languages matching the language query, in the search's order.
  const std::vector<std::size_t>& language_matches();

  // Once per frame, before anything is drawn; cheap when nothing changed.
  void prepare(const tovrin_host::Host* host, bool focused);
  void poll_jobs();
  void refresh_results();

  // Whether the store allows downloads: asked once, and again after the switch or a return of focus.
  bool allows_downloads();
  // The store's last answer on downloads; none until the panel asks again.
  std::optional<bool> downloads_answer() const { return downloads_allowed_; }
  // The store is asked again on the next use, as after a change made outside the panel.
  void recheck_downloads() { downloads_allowed_.reset(); }

  void fetch_sources(const tovrin_host::Host* host);
  void poll_sources();
  bool fetching_sources() const { return sources_fetch_.has_value(); }
  // A read of the store's cached indexes is running.
  bool reading_index() const { return index_read_.has_value(); }
  SourcesForm& sources_form() { return sources_form_; }
  const SourcesForm& sources_form() const { return sources_form_; }
  // The Browse filter by index source key; none shows every source.
  const std::optional<std::string>& source_filter() const { return source_filter_; }
  void filter_by_source(std::optional<std::string> key) { source_filter_ = std::move(key); }
  // The Browse matches of each index source, by the index's source order, with the other filters.
  const std::vector<std::uint64_t>& source_counts() const { return source_counts_; }
  // The same for each category (all, then by category code) and each Show choice.
  const std::array<std::uint64_t, 6>& category_counts() const { return category_counts_; }
  const std::array<std::uint64_t, 3>& show_counts() const { return show_counts_; }
  // The filter columns' counts as written: category, show, and the Installed tab's origin.
  written::Counts& written_category_counts() { return written_category_counts_; }
  written::Counts& written_show_counts() { return written_show_counts_; }
  written::Counts& written_origin_counts() { return written_origin_counts_; }
  Show show_filter() const { return show_; }
  void filter_by_show(Show show) { show_ = show; }
  // The Installed tab's filter.
  Origin origin_filter() const { return origin_; }
  void filter_by_origin(Origin origin) { origin_ = origin; }
  // The text the language list is searched with.
  const std::string& language_search() const { return language_search_; }
  void search_languages(std::string text) { language_search_ = std::move(text); }
  // The Installed tab's search text; the search field edits the current tab's.
  const std::string& installed_search() const { return installed_search_; }
  Tab tab() const { return tab_; }
  void select_tab(Tab tab) { tab_ = tab; }
  // The installed fonts' revision the installed families were grouped at; none before the first scan.
  std::optional<std::uint64_t> installed_stamp() const { return installed_stamp_; }
  // What the store last said of keeping its fonts to the suite's apps.
  bool tovrin_apps_only() const { return tovrin_apps_only_; }
  // The filter column ends with the store's settings unless a host shows them elsewhere.
  void show_store_settings(bool shown) { show_downloads_switch_ = shown; }

  const DetailsState& details() const { return details_; }
  // Moves with every change the panel makes to what the details sheet reads: the index, the
  // installed and preview faces, failures, copies to the system folder, legal texts, the store's
  // settings and the jobs the panel starts or takes. The sample text, the jobs' own revision and
  // the subsets' are read beside it.
  std::uint64_t revision() const { return revision_; }
  // The details sheet's record as last built, kept while nothing it reads has moved.
  std::shared_ptr<details::KeptSheet>& kept_sheet() { return kept_sheet_; }
  void open_details(DetailsTarget target) { details_.open_on(std::move(target)); }
  // The open sheet fades out.
  void close_details() { details_.close(); }
  void details_faded() { details_.faded(); }
  void drop_details() { details_.clear(); }
  void set_index(std::expected<Index, store::StoreError> index);
  // Reads the store's cached indexes (`Installer::indexes`) on a background job, which can take
  // long for large user indexes; the answer replaces the index when it comes, unless a fetch's
  // answer came first.
  void read_index(const tovrin_host::Host* host);
  // Starts the first read of a panel made without its index, and takes a read's answer once it came;
  // each view of the panel calls it.
  void poll_index(const tovrin_host::Host* host);

  void download(const tovrin_host::Host* host, DownloadRequest request);
  void remove(const tovrin_host::Host* host, std::string_view family, const std::vector<FaceInfo>& faces, bool whole);
  void record_copy(std::string_view family, const CopyOutcome& outcome);
  void load_legal(const tovrin_host::Host* host, std::size_t family, legal::LegalText text);

  // ---- What the panel view asks ----
  using Rows = std::pair<std::size_t, std::size_t>;  // result rows [first, last)
  // A request from a card: carried out when downloads are allowed, else left for the consent prompt.
  void ask_download(const tovrin_host::Host* host, DownloadRequest request);
  // The request the consent prompt asks about; a later request replaces it.
  const std::optional<DownloadRequest>& consent_pending() const { return consent_pending_; }
  void await_consent(DownloadRequest request) { consent_pending_ = std::move(request); }
  // The prompt was answered or dismissed.
  void consent_answered() { consent_pending_.reset(); }
  // Each family's last failed job, by `family_key`.
  const std::unordered_map<std::string, Failure>& failures() const { return failures_; }
  const std::optional<PanelProblem>& problem() const { return problem_; }
  void clear_problem() { problem_.reset(); }
  // Only a problem of this kind goes.
  void clear_problem(PanelProblem::Kind kind) {
    if (problem_ && problem_->kind == kind) problem_.reset();
  }
  // By the family name in full Unicode lower case.
  const std::unordered_map<std::string, NotCopied>& not_copied() const { return not_copied_; }
  // The index family and its sample text for a card's preview; none past the families and for a
  // family whose installed or previewed faces show instead.
  struct SubsetRow {
    const tovrin_font_store::index::Family* family = nullptr;
    std::string_view text;  // as `family_sample_view` lends it
  };
  std::optional<SubsetRow> subset_row(const Index& index, std::size_t family) const;
  // A family's name in full Unicode lower case and its `family_key`: made once per family of the
  // catalogue's index, as the cards ask for them every frame; valid until the next call.
  struct FamilyKeys {
    std::string name;
    std::string job;
  };
  const FamilyKeys& family_keys(const Index& index, std::size_t family) const;

  // What the panel writes with an index family: the custom text, a preset, or a sentence of its
  // scripts; `samples` are the index's sample texts by script code.
  std::string family_sample(const tovrin_font_store::index::SampleMap& samples,
                            const tovrin_font_store::index::Family& family) const;
  // The same for an installed family, through the index family of that name when there is one.
  std::string installed_sample(std::string_view name) const;
  // The same texts lent from the panel's options, the index and the built-in tables, for the cards
  // a pass builds: valid while the options and the index stay as they are.
  std::string_view family_sample_view(const tovrin_font_store::index::SampleMap& samples,
                                      const tovrin_font_store::index::Family& family) const;
  std::string_view installed_sample_view(std::string_view name) const;
  // What a specimen shows when its face cannot draw that sample: the built-in samples of the
  // family's scripts, then the index's samples of them; off for a text the person typed, which is
  // shown as typed. Borrowed from the index and the built-in tables.
  samples::Fallback family_fallback(const tovrin_font_store::index::SampleMap& samples,
                                    const tovrin_font_store::index::Family& family) const;
  samples::Fallback installed_fallback(std::string_view name) const;

 private:
  friend struct TestProbe;

  // The index family of an installed family's name, when the index has one.
  const tovrin_font_store::index::Family* indexed(std::string_view name) const;

  void apply(jobs::Jobs::Ended ended);
  void settle_legal_texts();
  void rescan_on_focus(const tovrin_host::Host* host, bool focused);
  void regroup_installed();

  PanelOptions options_;
  std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog_;
  std::shared_ptr<const store::Installer> store_;
  std::expected<Catalogue, std::string> catalogue_;
  filter::Query query_;
  std::vector<std::size_t> results_;
  std::vector<installed::InstalledFamily> installed_;
  std::unordered_map<std::string, std::vector<FaceInfo>> installed_faces_;
  std::shared_ptr<tovrin_font_catalog::catalog::Catalog> preview_catalog_;
  std::unordered_map<std::string, std::vector<FaceInfo>> preview_faces_;
  // `family_keys`' by position in `keyed_index_`, held so that a new index is never taken for it;
  // the keys of another index in `other_keys_`.
  mutable SharedIndex keyed_index_;
  mutable std::vector<std::optional<FamilyKeys>> family_keys_;
  mutable FamilyKeys other_keys_;
  subsets::service::Subsets subsets_;
  std::unordered_map<std::string, AxisValues> axis_values_;
  std::unordered_map<legal::LegalKey, legal::Legal, legal::LegalKeyHash> legal_texts_;
  jobs::Jobs jobs_;

  std::optional<std::string> source_filter_;
  std::vector<std::uint64_t> source_counts_;
  std::optional<SourcesChannel::Receiver> sources_fetch_;
  std::optional<SourcesChannel::Receiver> index_read_;  // the running "font-indexes" read
  SourcesForm sources_form_;
  std::optional<bool> downloads_allowed_;
  std::optional<ResultsKey> results_key_;
  std::array<std::uint64_t, 6> category_counts_{};
  std::array<std::uint64_t, 3> show_counts_{};
  written::Counts written_category_counts_;
  written::Counts written_show_counts_;
  written::Counts written_origin_counts_;
  Show show_ = Show::All;
  Origin origin_ = Origin::All;
  Tab tab_ = Tab::Browse;
  std::string language_search_;
  LanguageMatches language_cache_;
  std::string installed_search_;
  InstalledResults installed_results_;
  std::optional<std::uint64_t> installed_stamp_;
  DetailsState details_;
  std::uint64_t revision_ = 0;
  std::shared_ptr<details::KeptSheet> kept_sheet_;
  std::optional<DownloadRequest> consent_pending_;
  std::unordered_map<std::string, Failure> failures_;
  std::optional<PanelProblem> problem_;
  std::unordered_map<std::string, NotCopied> not_copied_;
  PanelOptions saved_options_;
  bool options_read_ = false;
  bool system_fonts_started_ = false;
  bool was_focused_ = true;
  bool show_downloads_switch_ = true;
  bool tovrin_apps_only_ = false;

  bool index_wanted_ = false;                     // the first poll reads the index
  std::optional<std::string> default_language_;  // default filters asked for before the index came

  // Set while a "font-catalog-rescan" job runs, so that focus changes start one at a time.
  std::shared_ptr<std::atomic<bool>> rescan_running_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace tovrin_font_manager::panel::app
