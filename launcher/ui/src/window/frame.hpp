#pragma once
// The window frame's rules that need no toolkit: resize edges, zoom steps, the reduced-motion wheel,
// the framework's language and the footer margin.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <gui/event.hpp>
#include <gui/output.hpp>
#include <tovrin_i18n/i18n.hpp>

namespace palevo_launcher_ui::app::frame {

// ---- resize edges of a window without a system title bar ----
inline constexpr float EDGE = 5.0F;
inline constexpr float CORNER = 15.0F;

// The direction a press at these distances from the window's edges resizes; none inside.
std::optional<gui::ResizeDirection> resize_direction(float left, float top, float right, float bottom);
gui::CursorIcon resize_cursor(gui::ResizeDirection direction);

// ---- zoom ----
inline constexpr float WINDOW_ZOOM_MIN = 0.2F;
inline constexpr float WINDOW_ZOOM_MAX = 5.0F;
inline constexpr float NOTES_ZOOM_MIN = 0.5F;
inline constexpr float NOTES_ZOOM_MAX = 3.0F;

// The zoom keys of one frame.
struct ZoomKeys {
  bool reset = false;
  float step = 0.0F;  // +0.1, -0.1, or 0 when plus and minus came together
};
ZoomKeys zoom_keys(std::size_t plus, std::size_t minus, std::size_t reset);
// A pinch factor that is not a finite positive number counts as 1.
float pinch_factor(float raw);
// The window's scale after the keys and the pinch; none when nothing changes it.
std::optional<float> window_zoom(std::optional<float> applied, float toolkit_zoom, ZoomKeys keys, float pinch);
// The release notes' text scale after the keys and the pinch.
float notes_zoom(float zoom, ZoomKeys keys, float pinch);

// ---- raw input ----
inline constexpr float WHEEL_STEP_POINTS = 4.0F;
inline constexpr std::size_t WHEEL_MAX_STEPS = 4096;
// Under reduced motion every moving wheel event becomes point steps of at most 4 points with its
// source and modifiers; an event with no steps or more than the limit stays. Lines count
// `line_points`, pages `page_height`. False when the list needed no change.
bool split_wheel(std::vector<gui::Event>& events, float line_points, float page_height);
// The host language of the framework: the locale whose tag is `code` (ASCII case-insensitive);
// the pseudo-locale (1), a locale without a catalog and no match give 0.
std::size_t host_lang_index(const tovrin_i18n::I18n& i18n, std::string_view code);

// ---- panels ----
// The footer's left and right margin.
float footer_margin(bool on_nightly_page, float width);

}  // namespace palevo_launcher_ui::app::frame
