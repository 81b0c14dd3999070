#pragma once
// A form row: a side label beside or above the row's control, and one line under the control that
// shows the message the control hands up, else the row's help. The container engine runs it; the
// row draws nothing of its own.

#include <gui/ui.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/contract/container.hpp"

namespace tovrin_ui_widgets::form {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;

// Metrics only, all zero: a form row or group has no surface, focus look or text looks.
struct FormStyle final : StyleOf<FormStyle> {
  StyleMetrics block{};
  StyleMetrics metrics() const override { return block; }
};

// The one default style of rows and groups.
Styled<FormStyle> form_style(const StyleCx& cx);

// The facts a row and a group share: a group node that parents what the body holds.
constexpr TypeFacts form_facts(std::string_view name) { return TypeFacts{.type_name = name, .role = Role::Group}; }

}  // namespace tovrin_ui_widgets::form

namespace tovrin_ui_widgets::form::field {

using namespace tovrin_ui_contract::widget;

using tovrin_theme::variant::Tone;

struct PlainHelp {
  Label label{};
};
struct TonedHelp {
  Label label{};
  Tone tone{};
};

struct Help {
  using Plain = PlainHelp;
  using Toned = TonedHelp;
  std::variant<Plain, Toned> form{};

  static Help plain(Label label) { return {Plain{std::move(label)}}; }
  static Help toned(Label label, Tone tone) { return {Toned{std::move(label), tone}}; }
};

using FieldRowStyle = FormStyle;

class Field : public Component<Field> {
 public:
  static constexpr TypeFacts FACTS = form_facts("tovrin_ui_widgets::form::field::Field");
  using Style = FieldRowStyle;

  contract::container::ContainerProps props{};
  std::optional<Help> help{};
  std::optional<std::string> access_value{};  // present and empty: an empty value
  bool surface = false;  // presses between its children are no presses of its own

  explicit Field(Label label);

  [[nodiscard]] Field with_help(Help h) && {
    help = std::move(h);
    return std::move(*this);
  }
  [[nodiscard]] Field with_access_value(std::string v) && {
    access_value = std::move(v);
    return std::move(*this);
  }

  static Styled<FieldRowStyle> style(const StyleCx& cx) { return form_style(cx); }
  // No header region: the engine asks every container for one.
  void header(gui::Ui&, contract::BodyCx&) {}
  // The message handed up wins over the help; without either the band stays empty.
  void footer(gui::Ui& ui, contract::BodyCx& b);
  void access(Access& a) const;
};

}  // namespace tovrin_ui_widgets::form::field

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::form::field::Field);
