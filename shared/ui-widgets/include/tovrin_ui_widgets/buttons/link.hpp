#pragma once
// The text link: underlined text in the link colour that opens its address when activated. Alone it
// is one focus stop; inside a sentence (a text before and after) only its own characters are the
// link, one clickable piece per line it wraps over.

#include <gui/ui.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_behavior/sense.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_widgets/buttons/button.hpp"

namespace tovrin_ui_widgets::buttons::link {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
namespace text = tovrin_ui_contract::primitives::text;
using button::ButtonResponse;
using tovrin_theme::variant::Tone;

struct LinkStyle final : StyleOf<LinkStyle> {
  TextLook text{};
  FocusRing focus_look{};
  StyleMetrics block{};
  const FocusRing* focus() const override { return &focus_look; }
  std::span<const TextLook> texts() const override { return {&text, 1}; }
  StyleMetrics metrics() const override { return block; }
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

class Link : public Component<Link> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::buttons::link::Link",
                                   .role = gui::access::Role::Link,
                                   .flags = Flags{}.with(Flag::Shortcut)};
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
    kept_address_.reset();
    return std::move(*this);
  }
  // An address the caller keeps across passes: shared, not copied, by each pass.
  [[nodiscard]] Link address(std::shared_ptr<const std::string> url) && {
    kept_address_ = std::move(url);
    address_.reset();
    return std::move(*this);
  }
  [[nodiscard]] Link wrap(Overflow w) && {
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
  [[nodiscard]] Link role(TextRole r) && {
    role_ = r;
    return std::move(*this);
  }

  const Laid& laid() const { return laid_; }

  // ---- Steps ----
  LinkStyleKey style_key() const { return {tone_}; }
  static Styled<LinkStyle> style(const LinkStyleKey& key, const StyleCx& cx);
  tovrin_behavior::sense::Sense sense() const;
  KeyFacts keys() const {
    KeyFacts k;
    k.enter_activates = true;
    return k;
  }
  // A row that must shrink cuts an eliding link first.
  bool cut_first() const { return wrap_ >= overflow::TRUNCATE_END && wrap_ <= overflow::TRUNCATE_PATH; }
  gui::Vec2 measure(MeasureCx<Link>& m) const;
  void parts(PartsCx& p, Cx<Link>& cx);
  void update(gui::Ui& ui, Cx<Link>& cx) const;
  void paint(PaintUi& p, Cx<Link>& cx) const;
  void access(Access& a, Cx<Link>& cx) const;
  ButtonResponse finish(Cx<Link>&& cx) &&;

  // The run of the three texts: the before and after spans only when not empty, the link span
  // always, underlined and in the run's mark colour.
  TextRun run(std::string_view link, std::string_view before, std::string_view after) const;
  // Whether the whole link or one of its `links` pieces was activated this pass.
  bool activated(std::size_t links, const Cx<Link>& cx) const;
  // The address given, either way; null without one.
  const std::string* url() const { return address_ ? &*address_ : kept_address_.get(); }

 private:
  std::optional<std::pair<Label, Label>> surround_{};
  Laid laid_{};
  std::optional<std::string> address_{};
  std::shared_ptr<const std::string> kept_address_{};
  Overflow wrap_ = Overflow::SingleLine;
  std::uint8_t max_rows_ = 0;
  std::optional<Tone> tone_{};
  TextRole role_ = TextRole::Body;
};

}  // namespace tovrin_ui_widgets::buttons::link

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::buttons::link::Link);
