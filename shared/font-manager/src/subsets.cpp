/*
 * Decides which previews the list rows and the details sheet need, asks for them, keeps the
 * answers and tells which one can be drawn. begin sets the time and takes in arrived answers, so
 * it comes before the frame's requests; request and request_detail then collect wanted keys with
 * priorities and hand them to ask, and trim drops old previews. A key joins a file's hash, its
 * variable flag and a subset: sample text, ASCII or code points. Held, failed, requested and
 * missing previews are all tracked by that key, and revision_ rises when what is drawn may have
 * changed.
 */
#include "tovrin_font_manager/subsets.hpp"

#include <tovrin_log/log.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace tovrin_font_manager::panel {

namespace subsets_list {

// Smaller is better: upright, offers 400 in its own slant, nearest 400, then normal width.
std::tuple<bool, bool, int, bool> rank(const tovrin_font_store::index::FontFile& file) {
  const bool italic = file.is_italic();
  // A variable file counts as normal width too when its width axis spans 100, as one from 75 to
  // 125 does.
  const bool normal_width = file.width == 100.0f || std::ranges::any_of(file.axes, [](const auto& a) {
                              return a.tag == "wdth" && a.min <= 100.0f && a.max >= 100.0f;
                            });
  // Tuples compare from the left, so any upright file beats any italic one, and weight distance
  // matters only between files equal in the first two. An upright file of weight 400 and width 100
  // that offers 400 gets the best rank, {false, false, 0, false}.
  return {italic, !file.has_weight(400, italic), std::abs(int{file.weight} - 400), !normal_width};
}

}  // namespace subsets_list

// The file that stands for a family in the list, or null for an empty list. Equal ranks keep the
// earlier file, and the pointer is valid only as long as the vector is unchanged.
const tovrin_font_store::index::FontFile* list_file(const std::vector<tovrin_font_store::index::FontFile>& files) {
  const tovrin_font_store::index::FontFile* best = nullptr;
  std::tuple<bool, bool, int, bool> best_rank{};
  for (const auto& file : files) {
    auto rank = subsets_list::rank(file);
    // The first file is taken without comparing, because the initial best_rank equals the best
    // possible rank and nothing would be smaller.
    if (!best || rank < best_rank) {
      best = &file;
      best_rank = rank;
    }
  }
  return best;
}

}  // namespace tovrin_font_manager::panel

namespace tovrin_font_manager::panel::subsets::service {
namespace {

namespace preview = tovrin_font_store::preview;

const tovrin_log::Logger LOG{"tovrin_font_manager::panel::subsets::service"};

bool is_sample(const PreviewKey& key) { return std::holds_alternative<preview::SampleHash>(key.subset()); }
bool is_codepoints(const PreviewKey& key) { return std::holds_alternative<preview::Codepoints>(key.subset()); }

bool has_latin(const Family& family) { return std::ranges::find(family.scripts, "Latn") != family.scripts.end(); }

// The file's sample key from its hash alone, before any fallback.
std::optional<PreviewKey> plain_sample_key(const Index& index, const Family& family, const FontFile& file,
                                           bool variable) {
  auto sample = index.sample_text(family, file);
  // Only mirrored families get preview keys, here and in the other key makers.
  if (!sample || !family.mirrored) return std::nullopt;
  return PreviewKey::make(file.sha256, variable, preview::SampleHash::of(*sample));
}

// The sample's key, or the code point key in its place once the service has answered that this
// sample doesn't exist.
std::optional<PreviewKey> sample_key_of(const Index& index, const Family& family, const FontFile& file, bool variable,
                                        const KeySet& missing) {
  auto key = plain_sample_key(index, family, file, variable);
  if (key && missing.contains(*key)) return sample_fallback(index, family, file, variable);
  return key;
}

// Every character of `text` but the space occurs in `sample` or in `name`. Characters are compared as their
// UTF-8 byte sequences.
bool covered(std::string_view text, std::string_view sample, std::string_view name) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Bytes of the form 10xxxxxx continue a character: for "é", C3 A9, j ends up past both bytes.
    // Each round advances by at least one byte, so malformed text still ends the loop.
    std::size_t j = i + 1;
    while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    std::string_view ch = text.substr(i, j - i);
    if (ch != " " && sample.find(ch) == std::string_view::npos && name.find(ch) == std::string_view::npos) return false;
    i = j;
  }
  // Empty text is covered as well.
  return true;
}

// Bytes of non-ASCII characters are out of range whether char is signed or not: they read as
// negative or as above 0x7E.
bool printable_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::optional<PreviewKey> subset_key(const Family& family, const FontFile& file, bool variable, std::string_view text) {
  if (!family.mirrored) return std::nullopt;
  // Printable text in a Latin family shares one ASCII subset per file, so typing on needs no new
  // preview. Any other text gets a subset of just its own characters, and a new key when those
  // change.
  preview::Subset subset = has_latin(family) && printable_ascii(text) ? preview::Subset{preview::Ascii{}}
                                                                       : preview::Codepoints::from_text(text);
  return PreviewKey::make(file.sha256, variable, std::move(subset));
}

}  // namespace

// Prefers the sample's preview wherever it can draw the text: with sample "Hamburg" and family
// "Inter", the text "Inter Ham" needs nothing of its own.
std::optional<PreviewKey> text_key(const Index& index, const Family& family, const FontFile& file, bool variable,
                                   std::string_view text, const KeySet& missing_samples) {
  if (auto sample = index.sample_text(family, file); sample && (text == *sample || covered(text, *sample, family.family))) {
    return sample_key_of(index, family, file, variable, missing_samples);
  }
  return subset_key(family, file, variable, text);
}

std::optional<PreviewKey> sample_fallback(const Index& index, const Family& family, const FontFile& file,
                                          bool variable) {
  auto sample = index.sample_text(family, file);
  if (!sample || !family.mirrored) return std::nullopt;
  // The family name is included because covered accepts characters from it; without it, a text
  // covered only through the name couldn't be drawn.
  return PreviewKey::make(file.sha256, variable, preview::Codepoints::from_text(std::string{*sample} + family.family));
}

// Minus infinity means the sample never changed, so nothing is debounced at first. The store is
// shared with previews_ before it is moved into store_, which relies on previews_ being declared
// first.
Subsets::Subsets(std::shared_ptr<const store::Installer> store)
    : previews_(std::make_unique<preview::Previews>(store)),
      sample_changed_(-std::numeric_limits<double>::infinity()),
      store_(std::move(store)) {}

void Subsets::begin(double now, std::function<void()> wake) {
  // A failure whose hold ran out draws again: what the details sheet shows moves with it.
  for (const auto& entry : failed_) {
    // Compares each hold at the old time and the new, so now_ must be updated after this loop.
    // Were the hold 5 seconds, a failure at 10 would raise the revision when the time goes from 14
    // to 15.
    if ((now_ - entry.second < FAILURE_HOLD_SECONDS) != (now - entry.second < FAILURE_HOLD_SECONDS)) {
      ++revision_;
      break;
    }
  }
  now_ = now;
  repaint_ = false;
  // Only the first call's wake is used; later ones are ignored.
  if (!started_) {
    if (previews_) previews_->set_wake(std::move(wake));
    started_ = true;
  }
  if (refresh_) {
    refresh_ = false;
    auto address = store_->preview_service();
    const bool enabled = address.has_value();
    const bool online =
        previews_ && previews_->store().preview_service().has_value() && previews_->store().previews_enabled();
    // What was learned from the old service, its failures and missing samples, says nothing about
    // the new one and is forgotten. Previews already held stay.
    if (enabled != enabled_ || online != online_ || address != service_) {
      ++revision_;
      enabled_ = enabled;
      online_ = online;
      service_ = std::move(address);
      failed_.clear();
      missing_samples_.clear();
      // Cleared before cancel_all, which would otherwise spare the details sheet's requests.
      detail_keys_.clear();
      last_error_.reset();
      cancel_all();
    }
  }
  // Taken in after the refresh, so its clearing can't wipe a new failure, and after now_ is set,
  // so failures carry this frame's time.
  if (previews_) {
    for (auto& answer : previews_->poll()) take_answer(std::move(answer));
  }
}

void Subsets::take_answer(preview::Preview answer) {
  ++revision_;
  const PreviewKey& key = answer.key;
  // Answered either way, so the key may be asked for again.
  requested_.erase(key);
  if (answer.result) {
    last_error_.reset();
    failed_.erase(key);
    // Stamped with the current tick, which keeps trim from dropping it before it was drawn.
    held_.insert_or_assign(key, Held{std::make_shared<const std::string>(std::move(*answer.result)), tick_});
    return;
  }
  const preview::PreviewError& error = answer.result.error();
  LOG.debug("preview {}: {}", key.path(), error.message());
  if (error.kind == preview::PreviewError::Kind::Failed && service_) {
    // Warns once per service, not once per key, until a success resets last_error_ or the settings
    // change.
    if (!last_error_ || last_error_->first != *service_) {
      LOG.warn("font preview server {} didn't answer: {}", *service_, error.message());
    }
    last_error_ = std::pair{*service_, error.message()};
  }
  // A sample that doesn't exist isn't held as a failure: noting it as missing makes the next key
  // for that file the code point fallback. Every other error blocks the key for the hold time.
  if (error.kind == preview::PreviewError::Kind::NotFound && is_sample(key)) {
    missing_samples_.insert(key);
  } else {
    failed_.insert_or_assign(key, now_);
  }
}

// An entry whose hold ran out stays in failed_ but no longer counts.
bool Subsets::failed_recently(const PreviewKey& key) const {
  auto it = failed_.find(key);
  return it != failed_.end() && now_ - it->second < FAILURE_HOLD_SECONDS;
}

// Only code point keys change with each typed character, so only they wait until the sample
// settings have rested. The flag makes next_frame_in schedule the frame that asks for them.
bool Subsets::debounced(const PreviewKey& key) {
  if (!is_codepoints(key) || now_ - sample_changed_ >= DEBOUNCE_SECONDS) return false;
  repaint_ = true;
  return true;
}

// Widens the shown rows by one screenful before and two after, clamped to the list: of 100 rows,
// 10 to 15 becomes 5 to 25, and 2 to 7 becomes 0 to 17.
std::pair<std::size_t, std::size_t> considered_rows(std::size_t first, std::size_t last, std::size_t count) {
  last = std::min(last, count);
  first = std::min(first, last);
  const std::size_t n = last - first;
  return {first > n ? first - n : 0, std::min(count, last + 2 * n)};
}

// Asks for the previews of the visible rows and the band around them, and cancels what neither
// these nor the details sheet want any more. rows holds family positions; first and last are
// clamped to it.
void Subsets::request(const Index& index, std::span<const std::size_t> rows, std::size_t first, std::size_t last,
                      RowText row_text) {
  if (!enabled_) return;
  last = std::min(last, rows.size());
  first = std::min(first, last);
  const std::size_t n = last - first;
  const auto [band_first, band_last] = considered_rows(first, last, rows.size());
  auto row_file = [&](std::size_t row) -> std::pair<const Family*, const FontFile*> {
    if (rows[row] >= index.families.size()) return {nullptr, nullptr};
    const Family& family = index.families[rows[row]];
    return {&family, list_file(family.files)};
  };

  Wanted wanted;
  // Stays true only if every visible sample is held or failed recently; the ASCII subsets wait for
  // that, so they don't compete with what is on screen.
  bool settled = true;
  std::vector<PreviewKey> ascii;
  // The visible rows' texts, none for a row that gets no preview.
  std::vector<std::optional<std::string>> texts;
  texts.reserve(n);
  for (std::size_t row = first; row < last; ++row) texts.push_back(row_text(rows[row]));
  for (std::size_t row = first; row < last; ++row) {
    auto [family, file] = row_file(row);
    if (file == nullptr || !texts[row - first]) continue;
    if (auto key = sample_key(index, *family, *file, false)) {
      if (!held_.contains(*key) && !failed_recently(*key)) settled = false;
      want(wanted, *key, VISIBLE_PRIORITY);
    }
    if (has_latin(*family) && family->mirrored) {
      if (auto key = PreviewKey::make(file->sha256, false, preview::Ascii{})) ascii.push_back(std::move(*key));
    }
  }
  for (std::size_t row = first; row < last; ++row) {
    auto [family, file] = row_file(row);
    if (file == nullptr || !texts[row - first]) continue;
    auto key = text_key(index, *family, *file, false, *texts[row - first], missing_samples_);
    if (!key) continue;
    // What is drawn may be an older preview of the same file; marking it as used keeps trim from
    // dropping it while the new one is on its way.
    if (auto shown = drawn(*key)) note_drawn(*shown);
    if (!debounced(*key)) want(wanted, *key, VISIBLE_PRIORITY);
  }
  for (std::size_t row = band_first; row < band_last; ++row) {
    if (row >= first && row < last) continue;
    auto [family, file] = row_file(row);
    if (file == nullptr || !row_text(rows[row])) continue;
    // Rows outside the view ask only for the plain sample; the fallback for a missing one waits
    // until the row is visible.
    auto key = plain_sample_key(index, *family, *file, false);
    if (key && !missing_samples_.contains(*key)) want(wanted, *key, BAND_PRIORITY);
  }
  if (settled) {
    for (const auto& key : ascii) want(wanted, key, ASCII_PRIORITY);
  }

  auto unwanted = [&](const PreviewKey& key) { return !wanted.contains(key) && !detail_keys_.contains(key); };
  // Looked at first without the lock, which is taken only when there is something to cancel.
  if (previews_ && std::ranges::any_of(requested_, [&](const auto& r) { return unwanted(r.first); })) {
    {
      auto state = previews_->lock();
      // Waiting requests can simply be dropped, while running ones can only be told to stop.
      std::erase_if(state->pending, [&](const auto& p) { return unwanted(p.first); });
      for (auto& [key, running] : state->running)
        if (unwanted(key)) running.cancel.set();
    }
    // Forgotten here as well, or ask would take the key for already requested when its row comes
    // back.
    std::erase_if(requested_, [&](const auto& r) { return unwanted(r.first); });
  }
  // The details sheet has asked for these at its own priority, which asking again for a row would
  // replace.
  for (const auto& key : detail_keys_) wanted.erase(key);
  ask(std::move(wanted));
}

void Subsets::request_detail(const std::optional<Details>& details, std::span<const std::size_t> files) {
  // Counted before the early return, because last_used and trim measure age in these calls even
  // when no details are open.
  ++tick_;
  if (!details || details->index == nullptr || details->family == nullptr || !enabled_) {
    detail_keys_.clear();
    return;
  }
  const Index& index = *details->index;
  const Family& family = *details->family;
  Wanted wanted;
  for (std::size_t i : files) {
    if (i >= family.files.size()) continue;
    const FontFile& file = family.files[i];
    // Details use the variable preview of a file with axes, whereas the list always asks with
    // false, so the two have separate keys.
    const bool variable = !file.axes.empty();
    if (auto key = sample_key(index, family, file, variable)) want(wanted, *key, DETAIL_PRIORITY);
    if (auto key = text_key(index, family, file, variable, details->text, missing_samples_)) {
      if (!debounced(*key)) want(wanted, *key, DETAIL_PRIORITY);
    }
    if (auto shown = detail_drawn(index, family, file, details->text)) note_drawn(*shown);
  }
  // Replaced as a whole, and before wanted is moved into ask; request and cancel_all spare exactly
  // these keys.
  detail_keys_.clear();
  for (const auto& [key, priority] : wanted) detail_keys_.insert(key);
  ask(std::move(wanted));
}

// Adds a key unless it is held, which only renews its last use, or failed recently. A key wanted
// twice keeps the higher priority.
void Subsets::want(Wanted& wanted, const PreviewKey& key, std::uint32_t priority) {
  if (auto it = held_.find(key); it != held_.end()) {
    it->second.last_used = tick_;
    return;
  }
  if (failed_recently(key)) return;
  if (auto it = wanted.find(key); it != wanted.end() && it->second >= priority) return;
  // Offline, only previews in the cache can still arrive. Keys already requested stay wanted too,
  // or request would cancel them.
  if (online_ || requested_.contains(key) ||
      (previews_ && previews_->cache() && previews_->cache()->contains(key.path()))) {
    wanted[key] = priority;
  }
}

void Subsets::ask(Wanted wanted) {
  if (!previews_) return;
  for (const auto& [key, priority] : wanted) {
    // Skips a request already made at this priority; a different priority is passed on.
    if (auto it = requested_.find(key); it != requested_.end() && it->second == priority) continue;
    previews_->request(key, priority);
    requested_[key] = priority;
  }
}

// Cancels the list's requests but not those of the details sheet, and takes no lock when only the
// latter remain.
void Subsets::cancel_all() {
  if (requested_.empty()) return;
  if (!detail_keys_.empty() && std::ranges::all_of(requested_, [&](const auto& r) { return detail_keys_.contains(r.first); }))
    return;
  auto cancelled = [&](const PreviewKey& key) { return !detail_keys_.contains(key); };
  if (previews_) {
    auto state = previews_->lock();
    std::erase_if(state->pending, [&](const auto& p) { return cancelled(p.first); });
    for (auto& [key, running] : state->running)
      if (cancelled(key)) running.cancel.set();
  }
  std::erase_if(requested_, [&](const auto& r) { return cancelled(r.first); });
}

void Subsets::trim() {
  if (held_.size() <= MAX_HELD) return;
  std::vector<std::pair<std::uint64_t, PreviewKey>> candidates;
  for (const auto& [key, held] : held_)
    if (held.last_used + 2 < tick_) candidates.emplace_back(held.last_used, key);
  std::ranges::stable_sort(candidates, {}, &std::pair<std::uint64_t, PreviewKey>::first);
  // The oldest go first, and no more than needed.
  const std::size_t excess = std::min(held_.size() - MAX_HELD, candidates.size());
  for (std::size_t i = 0; i < excess; ++i) held_.erase(candidates[i].second);
  if (excess > 0) ++revision_;
}

std::optional<PreviewKey> Subsets::drawn(const PreviewKey& key) const {
  // Comes before the fallback, so a key that just failed doesn't show the file's older preview.
  if (failed_recently(key)) return std::nullopt;
  if (held_.contains(key)) return key;
  // Until the wanted preview arrives, the one last drawn for the same file and variable flag
  // stands in, if it is still held.
  auto it = last_drawn_.find({key.file_sha256(), key.variable()});
  if (it != last_drawn_.end() && held_.contains(it->second)) return it->second;
  return std::nullopt;
}

void Subsets::note_drawn(const PreviewKey& key) {
  auto it = held_.find(key);
  if (it == held_.end()) return;
  it->second.last_used = tick_;
  auto [slot, added] = last_drawn_.try_emplace({key.file_sha256(), key.variable()}, key);
  // The revision rises only when the file's drawn preview really changes, not on every frame.
  if (added || !(slot->second == key)) {
    slot->second = key;
    ++revision_;
  }
}

std::optional<SubsetFont> Subsets::subset_font(const PreviewKey& key) const {
  auto it = held_.find(key);
  if (it == held_.end()) return std::nullopt;
  return SubsetFont{key.path(), it->second.bytes};
}

std::optional<PreviewKey> Subsets::sample_key(const Index& index, const Family& family, const FontFile& file,
                                              bool variable) const {
  return sample_key_of(index, family, file, variable, missing_samples_);
}

// Tries the text's own preview first and then the sample's, so the sheet has something to draw
// while the text is loading.
std::optional<PreviewKey> Subsets::detail_drawn(const Index& index, const Family& family, const FontFile& file,
                                                std::string_view text) const {
  const bool variable = !file.axes.empty();
  if (auto key = text_key(index, family, file, variable, text, missing_samples_))
    if (auto shown = drawn(*key)) return shown;
  if (auto key = sample_key(index, family, file, variable))
    if (auto shown = drawn(*key)) return shown;
  return std::nullopt;
}

bool Subsets::draws_detail(const PreviewKey& key) const { return !failed_.contains(key); }

// Only a real change restarts the debounce; repeating the same settings leaves its time alone.
void Subsets::note_sample_settings(std::string_view settings) {
  if (settings == sample_seen_) return;
  sample_seen_ = settings;
  sample_changed_ = now_;
}

// Seconds until something changes by time alone, the end of a debounce or of a failure's hold, or
// nothing if no frame is needed.
std::optional<double> Subsets::next_frame_in() const {
  std::optional<double> soonest;
  auto consider = [&](double in) {
    // Times already past are ignored, since failures stay listed after their hold.
    if (in > 0 && (!soonest || in < *soonest)) soonest = in;
  };
  if (repaint_) consider(sample_changed_ + DEBOUNCE_SECONDS - now_);
  for (const auto& [key, at] : failed_) consider(at + FAILURE_HOLD_SECONDS - now_);
  return soonest;
}

}  // namespace tovrin_font_manager::panel::subsets::service
