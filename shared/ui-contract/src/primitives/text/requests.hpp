#pragma once
// The text-layout requests of runs: a span's text format, the settings every request shares, the
// direct request, and the truncating layout.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "runtime/toolkit/text_layout.hpp"

namespace tovrin_ui_contract::primitives::text::requests {

gui::TextFormat span_format(const TextRun& run, const Span& span, const RunLook& look);
// Paragraph direction right to left for a right-to-left interface, unless the run keeps left to right.
bool paragraph_rtl(const TextRun& run, const RunLook& look);
// An empty request with the settings every run request shares.
gui::LayoutJob base_job(const TextRun& run, const RunLook& look);
// One section per span over its whole text, wrapped as the overflow mode asks.
gui::LayoutJob direct_job(const TextRun& run, const RunLook& look, float width, bool break_anywhere);
// The bounding rectangle's width.
float width_of(const gui::Galley& galley);
// Whether "…" needs the right-to-left mark after it.
bool needs_rtl_mark(const TextRun& run, const RunLook& look, std::string_view whole);

struct Truncated {
  std::shared_ptr<const gui::Galley> laid_out{};
  bool truncated = false;
  std::shared_ptr<const std::string> full_text{};
};
// Overflow modes 3 to 6: the whole text when it fits, else the longest cut that does.
Truncated truncating_layout(const gui::Context& ctx, const TextRun& run, const RunLook& look, float width);

// A request's layout through the toolkit.
std::shared_ptr<const gui::Galley> lay_out(const gui::Context& ctx, gui::LayoutJob job);

}  // namespace tovrin_ui_contract::primitives::text::requests
