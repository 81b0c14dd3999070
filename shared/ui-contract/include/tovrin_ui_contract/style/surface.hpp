#pragma once
// The surface of each surface kind, and the band colours of container bodies, from the tokens.

#include <cstdint>
#include <variant>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/style/surface_shapes.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/runtime/theme/surface_kind.hpp"

namespace tovrin_ui_contract::style::surface {

using style::surface_shapes::Surface;
using tovrin_theme::tokens::Tokens;

using runtime::theme::SURFACE_KIND_COUNT;
using runtime::theme::SurfaceKind;

Surface surface_style(const Tokens& tokens, SurfaceKind kind);

// A shadow from an elevation: none when its alpha byte rounds to 0; offsets, blur and spread
// rounded and saturated into their bytes.
std::optional<gui::Shadow> shadow_of(const tovrin_theme::tokens::Elevation& elevation);

// A corner radius from a token: rounded half away from zero, clamped to 0..255; NaN gives 0.
std::uint8_t radius_byte(float radius);

// A body band: a surface kind's fill, or a tone's.
enum class Tone : std::uint8_t { Sunken, Accent, Info, Good, Warn, Bad };
using Band = std::variant<SurfaceKind, Tone>;
runtime::theme::color::StyleColor band_color(const Tokens& tokens, Band band);

}  // namespace tovrin_ui_contract::style::surface
