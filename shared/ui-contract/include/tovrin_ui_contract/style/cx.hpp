#pragma once
// What a style function reads: the resolved theme, the font facts, the component's variant and
// size, and the looks many components share (inks that keep their contrast, variant looks, wells,
// tracks, the reset mark), every colour premultiplied on the way out.

#include <gui/context.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/runtime/env/app_values.hpp"
#include "tovrin_ui_contract/runtime/theme/control_size.hpp"
#include "tovrin_ui_contract/runtime/theme/style_key.hpp"
#include "tovrin_ui_contract/style/look.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::style::cx {

using runtime::theme::color::StyleColor;
using look::StateColors;
using look::TextLook;
using look::TextRole;
using runtime::theme::ControlSize;
using tovrin_theme::variant::Variant;

// An application value: slider and progress tracks in the accent colour when set.
struct TrackAccent {
  bool on = false;
};

// An application value: the ink an enclosing component hands its marks (a busy button's spinner
// draws in the button's text colour). It styles, so styles under it are cached apart.
struct InkOverride {
  StateColors ink{};
  static std::optional<std::uint64_t> style_hash(const InkOverride& v);
  friend bool operator==(const InkOverride&, const InkOverride&) = default;
};

struct VariantParts {
  StateColors fill{};
  StateColors text{};
  StateColors icon{};
  std::optional<StateColors> border{};
  gui::CornerRadius radius{};
  friend bool operator==(const VariantParts&, const VariantParts&) = default;
};

// A text-field well: the well surface with its border, optional ring and fill per state.
struct WellLook {
  style::surface_shapes::Surface surface{};
  StateColors border{};
  std::optional<StateColors> ring{};
  StateColors fill{};
  friend bool operator==(const WellLook&, const WellLook&) = default;
};

struct TrackLook {
  StateColors track{};
  StateColors fill{};
  StateColors third{};
  StateColors fourth{};
  float stroke = 0.0F;
  float second_stroke = 0.0F;
  float groove = 0.0F;
  float ramp_groove = 0.0F;
  gui::CornerRadius radius{};
  float gap = 0.0F;
  float knob_radius = 0.0F;
  friend bool operator==(const TrackLook&, const TrackLook&) = default;
};

struct ResetMarkLook {
  StyleColor color{};
  StyleColor disabled{};
  float stroke = 0.0F;
  float radius = 0.0F;
  friend bool operator==(const ResetMarkLook&, const ResetMarkLook&) = default;
};

class StyleCx {
 public:
  StyleCx(const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, Variant variant, ControlSize size,
          runtime::theme::style_key::EnvKey env_key)
      : tokens_(&tokens), variant_(variant), size_(size), env_key_(env_key) {}

  // The context lays text out for `text_width`; the facts choose its families.
  StyleCx& with_fonts(const gui::Context& ctx, runtime::font_facts::StackFacts facts) {
    ctx_ = &ctx;
    facts_ = facts;
    return *this;
  }
  StyleCx& with_app_values(runtime::env::app_values::AppValues values) {
    app_values_ = std::move(values);
    return *this;
  }
  // The environment's pixels per point; part of the environment key, so styles may depend on it.
  StyleCx& with_scale(float scale) {
    scale_ = scale;
    return *this;
  }

  const tovrin_ui_contract::runtime::theme::tokens::UiTokens& ui_tokens() const { return *tokens_; }
  const tovrin_theme::tokens::Tokens& tokens() const { return *tokens_->tokens; }
  const Variant& variant() const { return variant_; }
  ControlSize size() const { return size_; }
  // The token of the control size: `small` for a small control, `medium` for a medium one.
  template <class T>
  T by_size(T small, T medium) const {
    return size_ == ControlSize::Small ? small : medium;
  }
  float scale() const { return scale_; }
  // What the control-size class adds to a least height: the class's control height.
  float size_extra() const;
  // What label text taller than its line adds to a control's height; the typography tokens carry
  // the text size step already.
  float label_growth() const;
  // The height of a control of the size class: its control height grown by `label_growth`.
  float control_height() const { return size_extra() + label_growth(); }
  runtime::theme::style_key::EnvKey env_key() const { return env_key_; }
  // The environment's application values the style may read.
  const runtime::env::app_values::AppValues& app_values() const { return app_values_; }
  // 7 in high contrast, else 4.5.
  double min_contrast() const { return tokens_->high_contrast() ? 7.0 : 4.5; }

  StyleColor ink_of(StyleColor color, StyleColor background) const;
  StyleColor ink_on(StyleColor background) const;
  TextLook link_look(bool enabled) const;
  StateColors quiet_ink() const;
  VariantParts variant_look() const;
  WellLook text_well() const;
  WellLook field() const;
  TrackLook track() const;
  ResetMarkLook reset_mark() const;
  // The ink the environment hands down, none without one.
  const StateColors* ink_override() const {
    const InkOverride* o = app_values_.find<InkOverride>();
    return o != nullptr ? &o->ink : nullptr;
  }
  // The width of the text on one line in the role's type style; 0 without a context.
  float text_width(TextRole role, std::string_view text) const;

 private:
  const tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens_;
  Variant variant_;
  ControlSize size_ = ControlSize::Small;
  float scale_ = 1.0F;
  runtime::theme::style_key::EnvKey env_key_{};
  const gui::Context* ctx_ = nullptr;
  runtime::font_facts::StackFacts facts_{};
  runtime::env::app_values::AppValues app_values_{};
};

}  // namespace tovrin_ui_contract::style::cx
