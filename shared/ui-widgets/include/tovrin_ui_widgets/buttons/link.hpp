#pragma once
// The text link: underlined text in the link colour that opens its address when activated. Alone it
// is one focus stop; inside a sentence (a text before and after) only its own characters are the
// link, one clickable piece per line it wraps over.

#include <gui/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_behavior/sense.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/contract/component.hpp>
#include <tovrin_ui_contract/primitives/text/run.hpp>
#include <tovrin_ui_contract/runtime/access.hpp>
#include <tovrin_ui_contract/runtime/env/label.hpp>
#include <tovrin_ui_contract/runtime/focus/registration.hpp>
#include <tovrin_ui_contract/style/cx.hpp>
#include <tovrin_ui_contract/style/focus_ring.hpp>
#include <tovrin_ui_contract/style/look.hpp>

#include "tovrin_ui_widgets/buttons/button.hpp"

namespace tovrin_ui_widgets::buttons::link {

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
namespace text = tovrin_ui_contract::primitives::text;
using button::ButtonResponse;
using contract::props::Label;
using tovrin_theme::variant::Tone;

struct LinkStyle final : look::StyleOf<LinkStyle> {
  look::TextLook text{};
  tovrin_ui_contract::style::focus_ring::FocusRing focus_look{};
  look::StyleMetrics block{};
  const tovrin_ui_contract::style::focus_ring::FocusRing* focus() const override { return &focus_look; }
  std::span<const look::TextLook> texts() const override { return {&text, 1}; }
  look::StyleMetrics metrics() const override { return block; }
};

// The tone, or none for the link colour: at most seven link styles per theme scope.
struct LinkStyleKey {
  std::optional<Tone> tone{};
  friend bool operator==(const LinkStyleKey&, const LinkStyleKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const LinkStyleKey& k) {
    return H::combine(std::move(h), k.tone ? static_cast<std::uint8_t>(*k.tone) : std::uint8_t{255});
  }
};

// One laid-out row of the inline form and its share of the link text.
struct LaidLine {
  struct Piece {
    std::size_t start = 0;  // characters of `text`, end exclusive
    std::size_t end = 0;
    gui::Rect rect{};
  };
  std::optional<Piece> piece{};
  std::string text{};
  std::vector<float> positions{};  // each character's left edge from the line's left edge
  std::vector<float> widths{};
  gui::Rect rect{};
};

struct Laid {
  std::vector<LaidLine> lines{};
  std::size_t links = 0;
  bool rtl = false;
};

class Link : public contract::Component<Link> {
 public:
  static constexpr contract::TypeFacts FACTS{
      .type_name = "tovrin_ui_widgets::buttons::link::Link",
      .role = gui::access::Role::Link,
      .flags = contract::Flags{}.with(contract::Flag::Shortcut)};
  using Style = LinkStyle;
  using StyleKey = LinkStyleKey;

  explicit Link(Label label) { common_mut().label = std::move(label); }

  // ---- Builders ----
  // The sentence around the link: the inline form.
  [[nodiscard]] Link surround(Label before, Label after) && {
    surround_.emplace(std::move(before), std::move(after));
    return std::move(*this);
  }
  [[nodiscard]] Link address(std::string url) && {
    address_ = std::move(url);
    return std::move(*this);
  }
  [[nodiscard]] Link wrap(std::uint8_t w) && {
    wrap_ = w;
    return std::move(*this);
  }
  [[nodiscard]] Link max_rows(std::uint8_t n) && {
    max_rows_ = n;
    return std::move(*this);
  }
  [[nodiscard]] Link tone(Tone t) && {
    tone_ = t;
    return std::move(*this);
  }
  [[nodiscard]] Link role(text::TextRole r) && {
    role_ = r;
    return std::move(*this);
  }

  const Laid& laid() const { return laid_; }

  // ---- Steps ----
  LinkStyleKey style_key() const { return {tone_}; }
  static tovrin_ui_contract::style::cache::Styled<LinkStyle> style(const LinkStyleKey& key,
                                                                   const tovrin_ui_contract::style::cx::StyleCx& cx);
  tovrin_behavior::sense::Sense sense() const;
  tovrin_ui_contract::runtime::focus::registration::KeyFacts keys() const {
    tovrin_ui_contract::runtime::focus::registration::KeyFacts k;
    k.activation_keys = 1;  // Enter
    return k;
  }
  // A row that must shrink cuts an eliding link first.
  bool cut_first() const { return wrap_ >= text::overflow::TRUNCATE_END && wrap_ <= text::overflow::TRUNCATE_PATH; }
  gui::Vec2 measure(contract::MeasureCx<Link>& m) const;
  void parts(contract::cx::PartsCx& p, contract::Cx<Link>& cx);
  void update(gui::Ui& ui, contract::Cx<Link>& cx) const;
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Link>& cx) const;
  void access(tovrin_ui_contract::runtime::access::Access& a, contract::Cx<Link>& cx) const;
  ButtonResponse finish(contract::Cx<Link>&& cx) &&;

  // The run of the three texts: the before and after spans only when not empty, the link span
  // always, underlined and in the run's mark colour.
  text::TextRun run(std::string_view link, std::string_view before, std::string_view after) const;
  // Whether the whole link or one of its `links` pieces was activated this pass.
  bool activated(std::size_t links, const contract::Cx<Link>& cx) const;

 private:
  std::optional<std::pair<Label, Label>> surround_{};
  Laid laid_{};
  std::optional<std::string> address_{};
  std::uint8_t wrap_ = text::overflow::SINGLE_LINE;
  std::uint8_t max_rows_ = 0;
  std::optional<Tone> tone_{};
  look::TextRole role_ = look::ROLE_BODY;
};

}  // namespace tovrin_ui_widgets::buttons::link

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::buttons::link::Link>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::buttons::link::Link>;
