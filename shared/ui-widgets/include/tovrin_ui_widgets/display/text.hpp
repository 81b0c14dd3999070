#pragma once
// Static text in one of the theme's typography roles and text colours, wrapped to its width or cut
// to one row with an ellipsis. It takes no focus and keeps no state; it senses hover only for a
// tooltip (its own, or the full text of a cut row).

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/primitives/content/doc_text.hpp"

namespace tovrin_ui_widgets::display::text {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using tovrin_theme::variant::Tone;
using tovrin_ui_contract::primitives::content::DocRun;

// A member of the theme's text colour group, by its position in the group.
enum class TextShade : std::uint8_t { Normal, Muted, Faint, Disabled, OnAccent, OnStrong, OnStatus, OnSelected, OnInverse };

enum class TextOverflow : std::uint8_t { Wrap, End, Middle, Start, Path };

// The run's wrap mode for an overflow: the middle cut is mode 5 and the start cut mode 4.
tovrin_ui_contract::primitives::text::Overflow wrap_mode(TextOverflow overflow);

struct TextStyleKey {
  TextShade shade = TextShade::Normal;
  std::optional<Tone> tone{};
  TextRole role = TextRole::Body;
  friend bool operator==(const TextStyleKey&, const TextStyleKey&) = default;
};

class TextStyle final : public StyleOf<TextStyle> {
 public:
  TextLook text{};
  std::span<const TextLook> texts() const override { return {&text, 1}; }
};

struct Text : Component<Text> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::display::text::Text", .role = Role::Label};
  using Style = TextStyle;
  using StyleKey = TextStyleKey;
  static Styled<TextStyle> style(const TextStyleKey& key, const StyleCx& cx);
  TextStyleKey style_key() const {
    return {shade_, tone_, role_};
  }

  explicit Text(Label label) { common_mut().label = std::move(label); }
  // A text that outlives the frame (a literal).
  static Text of(std::string_view static_text) { return Text(Label::text(static_text)); }

  [[nodiscard]] Text number(double n) && { number_ = n; return std::move(*this); }
  [[nodiscard]] Text width_sample(Label sample) && { width_sample_ = std::move(sample); return std::move(*this); }
  [[nodiscard]] Text doc(std::vector<DocRun> runs) && { doc_ = std::move(runs); return std::move(*this); }
  [[nodiscard]] Text spans(absl::InlinedVector<Span, 3> pieces) && {
    spans_ = std::move(pieces);
    return std::move(*this);
  }
  [[nodiscard]] Text italic(bool on = true) && { italic_ = on; return std::move(*this); }
  [[nodiscard]] Text shade(TextShade s) && { shade_ = s; return std::move(*this); }
  [[nodiscard]] Text overflow(TextOverflow o) && { overflow_ = o; return std::move(*this); }
  [[nodiscard]] Text tone(Tone t) && { tone_ = t; return std::move(*this); }
  [[nodiscard]] Text role(TextRole r) && { role_ = r; return std::move(*this); }

  // The pieces measure and paint lay out, for a role and the shown text.
  TextRun run(TextRole role, std::string_view text) const;
  // The widest word of the pieces on one row, in the measure's fonts: the least width of wrapping text.
  float longest_word(const MeasureCx<Text>& m, TextRole role, std::string_view text) const;

  gui::Vec2 measure(MeasureCx<Text>& m) const;
  void paint(PaintUi& p, Cx<Text>& cx) const;
  tovrin_behavior::sense::Sense sense(const Cx<Text>& cx) const;
  bool cut_first() const { return overflow_ != TextOverflow::Wrap; }
  bool shows_label() const { return true; }
  void access(Access& a, const Cx<Text>& cx) const;

 private:
  std::optional<double> number_{};
  std::optional<Label> width_sample_{};
  std::vector<DocRun> doc_{};
  absl::InlinedVector<Span, 3> spans_{};
  bool italic_ = false;
  TextShade shade_ = TextShade::Normal;
  TextOverflow overflow_ = TextOverflow::Wrap;
  std::optional<Tone> tone_{};
  TextRole role_ = TextRole::Body;
};

}  // namespace tovrin_ui_widgets::display::text

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::display::text::Text);
