#pragma once
// The looks the check box and the radio share: the sunken box or ring that fills with the accent
// while on, and the mark drawn in the colour that stands on that accent. Built while a style is
// resolved; nothing here keeps state or draws.

#include <cstdint>
#include <optional>

#include <gui/geometry.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::choice {

using namespace tovrin_ui_contract::widget;

namespace look = tovrin_ui_contract::style::look;

// An application's wish for the strong accent on choices that are on. Absent counts as off.
struct StrongMarks {
  bool on = false;
  friend bool operator==(StrongMarks, StrongMarks) = default;
  static std::optional<std::uint64_t> style_hash(const StrongMarks& v) { return v.on ? 1U : 0U; }
  static void write_key(const StrongMarks& v, KeySink sink);
};

bool strong_marks(const AppValues& values);

// The accent a choice that is on fills with.
StateColors on_fill(const tovrin_theme::tokens::Tokens& tokens, const AppValues& values);
// The check mark's, the dash's and the radio dot's colour.
StateColors mark(const StyleCx& cx);
// The box or ring with the caller's corners: bordered in flat themes, bevelled in the others.
SurfaceLook indicator(const StyleCx& cx, gui::CornerRadius corners);

}  // namespace tovrin_ui_widgets::choice
