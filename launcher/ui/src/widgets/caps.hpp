#pragma once
// Captions in capitals: the upper-casing rule, the caps text job, HUD labels and lines, the numbered
// eyebrow, display headings and app wordmarks. Texts come translated; nothing here translates.

#include <atomic>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gui/geometry.hpp>
#include <gui/response.hpp>
#include <gui/widgets.hpp>

namespace gui {
class Context;
class Ui;
struct Galley;
}  // namespace gui

namespace palevo_launcher_core::catalog {
struct TovrinApp;
}

namespace palevo_launcher_ui::widgets {

// Set once the Georgian system font is known to hold every Mtavruli capital; until then Georgian
// letters keep their case.
inline std::atomic<bool> GEORGIAN_CAPS{false};

// Full Unicode upper-casing, locale-independent (ß becomes SS); the Georgian block U+10D0–U+10FF is
// copied unchanged while GEORGIAN_CAPS is false.
std::string upper(std::string_view text);
// The same appended to `out`.
void upper_into(std::string& out, std::string_view text);

// The text upper-cased and laid out on one row per line in one family, size, letter spacing and colour.
std::shared_ptr<const gui::Galley> caps(const gui::Context& ctx, std::string_view text, std::string_view family,
                                        gui::Color32 color, float size, float letter_spacing);

// Small monospaced capitals, as wide as they are; the accessibility label keeps the caller's case.
gui::Response hud(gui::Ui& ui, std::string_view text, gui::Color32 color);

struct HudSpan {
  std::string_view text;
  gui::Color32 color;
};

// HUD spans on one row, each in its colour, cut with "…" at `max_width` (or the room left, whichever
// is less); a cut row shows the whole text on hover.
gui::Response hud_elided_spans(gui::Ui& ui, std::span<const HudSpan> spans, float max_width);
inline gui::Response hud_elided_spans(gui::Ui& ui, std::initializer_list<HudSpan> spans, float max_width) {
  return hud_elided_spans(ui, std::span<const HudSpan>(spans.begin(), spans.size()), max_width);
}

// "01 / FEATURES": the number and the slash faint, the label muted, across the room left; one
// heading "01 / Features" to assistive technology.
void eyebrow(gui::Ui& ui, std::string_view number, std::string_view label);

// Display-face text tightened by 2% of its size.
gui::RichText heading(std::string text, gui::Color32 color, float size);

// The app's name in the display face, a trailing "Tovrin" set apart: in the app's own ink when
// `accent` is on, muted otherwise. With `cut`, on one row cut with "…" where the room ends.
void wordmark_in(gui::Ui& ui, const palevo_launcher_core::catalog::TovrinApp& app, bool accent, float size,
                 bool cut = false);
// How wide the wordmark is drawn whole at `size`.
float wordmark_width(const gui::Context& ctx, const palevo_launcher_core::catalog::TovrinApp& app, float size);

}  // namespace palevo_launcher_ui::widgets
