#pragma once
// The part of a window's content that can be trusted to be on screen, for placing popups.

#include <optional>

#include <tovrin_behavior/geom.hpp>

namespace tovrin_window::desktop::work_area {

using tovrin_behavior::geom::Rect;
using tovrin_behavior::geom::Vec2;

enum class WindowState : std::uint8_t { Normal, Maximized, Fullscreen };

// Points kept free for a dock or panel at the bottom of a monitor.
inline constexpr float BOTTOM_BAND = 48.0F;
// An intersection smaller than this (or than the rectangle) is not trusted.
inline constexpr float MIN_TRUSTED = 160.0F;

Rect visible_part(Rect content, std::optional<Vec2> monitor_size, std::optional<Rect> inner, WindowState state);
Rect trusted(Rect rect, Rect area);

}  // namespace tovrin_window::desktop::work_area
