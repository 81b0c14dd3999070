#pragma once
// The fonts panel's broker for preview subset fonts: which subset each card and details-sheet style
// draws, what to ask the preview client for and how urgently, and which loaded subset stands in
// while a new one is on its way. Runs on the UI thread.

#include "tovrin_font_manager/store.hpp"

#include <tovrin_font_store/index.hpp>
#include <tovrin_font_store/preview.hpp>
#include <tovrin_font_store/previews.hpp>

#include <absl/functional/function_ref.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tovrin_font_manager::panel {

// The file that stands for a family in the lists: an upright file of regular weight and width
// preferred; none for a family without files.
const tovrin_font_store::index::FontFile* list_file(const std::vector<tovrin_font_store::index::FontFile>& files);

}  // namespace tovrin_font_manager::panel

namespace tovrin_font_manager::panel::subsets::service {

using tovrin_font_store::index::Family;
using tovrin_font_store::index::FontFile;
using tovrin_font_store::index::Index;
using tovrin_font_store::preview::PreviewKey;

using Bytes = std::shared_ptr<const std::string>;
using Wanted = std::unordered_map<PreviewKey, std::uint32_t>;
using KeySet = std::unordered_set<PreviewKey>;

inline constexpr std::uint32_t DETAIL_PRIORITY = 4;
inline constexpr std::uint32_t VISIBLE_PRIORITY = 3;
inline constexpr std::uint32_t BAND_PRIORITY = 2;
inline constexpr std::uint32_t ASCII_PRIORITY = 1;
inline constexpr double FAILURE_HOLD_SECONDS = 30.0;
inline constexpr double DEBOUNCE_SECONDS = 0.25;
inline constexpr std::size_t MAX_HELD = 256;

// One loaded subset.
struct Held {
  Bytes bytes;
  std::uint64_t last_used = 0;
};

// What a specimen receives: the name it registers the font under and the shared bytes.
struct SubsetFont {
  std::string path;
  Bytes bytes;
};

// The details sheet's family and its sample text.
struct Details {
  const Index* index = nullptr;
  const Family* family = nullptr;
  std::string_view text;  // borrowed for the call
};

// The key whose subset covers `text` in the file, or none.
std::optional<PreviewKey> text_key(const Index& index, const Family& family, const FontFile& file, bool variable,
                                   std::string_view text, const KeySet& missing_samples);
// The code-point key of the file's sample text followed by the family name: stands in for a sample key
// the service does not have.
std::optional<PreviewKey> sample_fallback(const Index& index, const Family& family, const FontFile& file,
                                          bool variable);

// The rows [first, last) of `count` whose previews are considered while [visible_first,
// visible_last) show: one screen above, two below.
std::pair<std::size_t, std::size_t> considered_rows(std::size_t visible_first, std::size_t visible_last,
                                                    std::size_t count);

class Subsets {
 public:
  explicit Subsets(std::shared_ptr<const store::Installer> store);

  // Start of a frame: takes in the client's answers and, when asked to, the store's preview settings.
  void begin(double now, std::function<void()> wake);
  // The catalogue list's subsets: `rows` are family positions in display order, [first, last) are
  // visible. A row whose text is none (an installed or previewed family) is skipped.
  using RowText = absl::FunctionRef<std::optional<std::string>(std::size_t family)>;
  void request(const Index& index, std::span<const std::size_t> rows, std::size_t first, std::size_t last,
               RowText row_text);
  // Once per frame; none while the details sheet is closed.
  void request_detail(const std::optional<Details>& details, std::span<const std::size_t> files);
  void want(Wanted& wanted, const PreviewKey& key, std::uint32_t priority);
  void ask(Wanted wanted);
  // Cancels every outstanding request except the details sheet's.
  void cancel_all();
  void trim();

  std::optional<PreviewKey> drawn(const PreviewKey& key) const;
  void note_drawn(const PreviewKey& key);
  std::optional<SubsetFont> subset_font(const PreviewKey& key) const;
  std::optional<PreviewKey> sample_key(const Index& index, const Family& family, const FontFile& file,
                                       bool variable) const;
  std::optional<PreviewKey> detail_drawn(const Index& index, const Family& family, const FontFile& file,
                                         std::string_view text) const;
  bool draws_detail(const PreviewKey& key) const;

  // The panel's sample settings of this frame, one per line; a change restarts the debounce.
  void note_sample_settings(std::string_view settings);
  // Re-read the store's preview settings at the next `begin`.
  void refresh() { refresh_ = true; }
  // Seconds until the panel should draw again for a debounce or a failure that runs out; none when nothing waits.
  std::optional<double> next_frame_in() const;

  bool enabled() const { return enabled_; }
  bool online() const { return online_; }
  bool repaint() const { return repaint_; }
  std::uint64_t tick() const { return tick_; }
  // Moves with every change to what is held, failed, missing or last drawn, and when a failure's
  // hold runs out.
  std::uint64_t revision() const { return revision_; }
  const std::optional<std::pair<std::string, std::string>>& last_error() const { return last_error_; }
  const std::unordered_map<PreviewKey, Held>& held() const { return held_; }
  const std::unordered_map<PreviewKey, double>& failed() const { return failed_; }
  const KeySet& missing_samples() const { return missing_samples_; }
  const std::unordered_map<PreviewKey, std::uint32_t>& requested() const { return requested_; }
  const KeySet& detail_keys() const { return detail_keys_; }
  tovrin_font_store::preview::Previews* previews() const { return previews_.get(); }

 private:
  bool failed_recently(const PreviewKey& key) const;
  bool debounced(const PreviewKey& key);
  void take_answer(tovrin_font_store::preview::Preview answer);

  std::unique_ptr<tovrin_font_store::preview::Previews> previews_;
  std::string sample_seen_;
  double sample_changed_;
  std::optional<std::string> service_;
  std::optional<std::pair<std::string, std::string>> last_error_;
  std::shared_ptr<const store::Installer> store_;
  std::unordered_map<PreviewKey, Held> held_;
  std::unordered_map<PreviewKey, double> failed_;
  KeySet missing_samples_;
  std::unordered_map<PreviewKey, std::uint32_t> requested_;
  std::map<std::pair<std::string, bool>, PreviewKey> last_drawn_;
  KeySet detail_keys_;
  std::uint64_t tick_ = 0;
  std::uint64_t revision_ = 0;
  double now_ = 0;
  bool started_ = false;
  bool enabled_ = false;
  bool online_ = false;
  bool refresh_ = true;
  bool repaint_ = false;
};

}  // namespace tovrin_font_manager::panel::subsets::service
