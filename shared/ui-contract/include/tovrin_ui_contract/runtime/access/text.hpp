#pragma once
// Text positions between the two forms: assistive technology addresses text by run node and
// character index, a text component by line key and byte offset. Each text component's runs of
// its last report are kept per context.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <absl/container/flat_hash_map.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/intent.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::access::text {

using tovrin_behavior::intent::AccessRequest;

struct TableRun {
  std::string text{};
  gui::Id node{};
  std::uint64_t line = 0;
  std::size_t start = 0;  // byte offsets within the line
  std::size_t end = 0;
  friend bool operator==(const TableRun&, const TableRun&) = default;
};

// One row of a text as reported to assistive technology: its byte range and where it stands.
struct Line {
  std::size_t start = 0;
  std::size_t end = 0;
  gui::Rect rect{};
  friend bool operator==(const Line&, const Line&) = default;
};

struct LinePosition {
  std::uint64_t line = 0;
  std::size_t offset = 0;
  friend bool operator==(const LinePosition&, const LinePosition&) = default;
};

struct LineSelection {
  LinePosition anchor{};
  LinePosition focus{};
  friend bool operator==(const LineSelection&, const LineSelection&) = default;
};

// Per context: each text component's runs, in line order and run order within a line.
struct Tables {
  absl::flat_hash_map<std::uint64_t, std::vector<TableRun>> runs{};
};

// The node id of a text run: the owner with the run's line key and its ordinal within the line.
gui::Id run_node(gui::Id owner, std::uint64_t line, std::size_t ordinal);

// Replaces the component's runs (the report step does, each time it reports the component).
void replace_runs(const gui::Context& ctx, gui::Id owner, std::vector<TableRun> runs);

// An editor's text as its component reports it: one run per row, byte offsets into `text`.
struct TextReport {
  gui::Id editor{};  // the toolkit widget that edits the text
  std::string_view text{};
  std::span<const Line> lines{};
  std::optional<LineSelection> selection{};  // rows and byte offsets
  bool writable = false;
  bool secret = false;  // published as one bullet per character
};

// Folds the editor's node into the owner's, writes one text-run node per row, gives the owner the
// value and the selection, and keeps the runs for the positions assistive technology sends back.
// A secret text never leaves in the clear, and an offset inside a character gives an empty run.
void report_text(const gui::Context& ctx, gui::Id owner, const TextReport& report);

// A selection change that carries a selection, or a value change that carries a text.
bool is_text_request(const AccessRequest& request);
std::optional<LineSelection> requested_selection(const gui::Context& ctx, gui::Id owner, const AccessRequest& request);
// The run node and character index of a line position; none when the line has no run.
std::optional<std::pair<gui::Id, std::size_t>> end_of(std::span<const TableRun> runs, gui::Id owner, std::uint64_t line,
                                                      std::size_t offset);

}  // namespace tovrin_ui_contract::runtime::access::text
