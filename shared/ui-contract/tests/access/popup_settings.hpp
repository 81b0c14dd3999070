#pragma once
// The content the popup access apps show in their popup body: a small settings tree of sections,
// each a group named by its title with a header showing it, holding a row whose side label names
// the one choice in its body.

#include <gui/ui.hpp>

#include <cstdint>
#include <utility>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/label/props.hpp>

namespace popup_settings {

namespace contract = tovrin_ui_contract::contract;
namespace container = contract::container;

struct PlainStyle final : tovrin_ui_contract::style::look::StyleOf<PlainStyle> {};
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};
inline tovrin_ui_contract::style::cache::Styled<PlainStyle> plain(const PlainKey&,
                                                                  const tovrin_ui_contract::style::cx::StyleCx&) {
  return {PlainStyle{}, false};
}

struct Choice : contract::Component<Choice> {
  static constexpr contract::TypeFacts FACTS{.type_name = "popup_settings::Choice",
                                             .role = gui::access::Role::Button};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return plain(k, cx);
  }
  gui::Vec2 measure(contract::MeasureCx<Choice>&) const { return {80.0F, 22.0F}; }
  tovrin_behavior::sense::Sense sense() const {
    return tovrin_behavior::sense::Sense::CLICK | tovrin_behavior::sense::Sense::FOCUS;
  }
};

// A section: a group named by its title, the title shown in its header.
struct Section : contract::Component<Section> {
  static constexpr contract::TypeFacts FACTS{.type_name = "popup_settings::Section",
                                             .role = gui::access::Role::Group};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return plain(k, cx);
  }
  container::ContainerProps props = container::ContainerProps{}.with_fill(contract::props::Fill::Width).with_pad(2).with_header({.rule = 1});
  const char* title = "";

  void header(gui::Ui& ui, contract::BodyCx&) { ui.label(title); }
};

// A row of a section: its side label names it in the label column; its body holds one choice.
struct Row : contract::Component<Row> {
  static constexpr contract::TypeFacts FACTS{.type_name = "popup_settings::Row"};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return plain(k, cx);
  }
  container::ContainerProps props = [] {
    container::ContainerProps p = container::ContainerProps{}.with_fill(contract::props::Fill::Width);
    p.side_label = contract::label::props::SideLabel{.place = {contract::label::props::place::Before{}}};
    return p;
  }();
  void header(gui::Ui&, contract::BodyCx&) {}
};

inline void row(gui::Ui& ui, const char* label, const char* choice) {
  Row r;
  r.props.label = contract::props::Label::text(label);
  (void)std::move(r).show(ui, [&](gui::Ui& b, contract::BodyCx&) {
    (void)Choice{}.label(contract::props::Label::text(choice)).show(b);
  });
}

inline void section(gui::Ui& ui, const char* title, const char* label, const char* choice) {
  Section s;
  s.title = title;
  (void)std::move(s).label(contract::props::Label::text(title)).show(ui, [&](gui::Ui& b, contract::BodyCx&) {
    row(b, label, choice);
  });
}

// What the popup body holds: "Appearance" with its "Theme" row, then "Text" with its "Size" row.
inline void tree(gui::Ui& body) {
  section(body, "Appearance", "Theme", "Dark");
  section(body, "Text", "Size", "Large");
}

}  // namespace popup_settings
