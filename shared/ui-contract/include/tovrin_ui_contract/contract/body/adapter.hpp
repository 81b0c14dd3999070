#pragma once
// A container type's own half of the container engine: where its `ContainerProps` live, its header,
// footer, end and body-end content, the body the caller gave, its Escape dismissal and its output
// close reason. The engine is compiled once and reaches these through `ContainerOps`;
// `ContainerAdapter<W>` answers them for W with direct calls.

#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include <absl/functional/function_ref.h>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/contract/facts.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"

namespace gui {
class Response;
}  // namespace gui

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::runtime::env::app_values {
class AppValues;
}  // namespace tovrin_ui_contract::runtime::env::app_values

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::contract::body::plan {
struct ContentPlan;
}  // namespace tovrin_ui_contract::contract::body::plan

namespace tovrin_ui_contract::contract {
class ShapeHooks;
namespace props {
struct Common;
}  // namespace props
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::container {
struct ContainerProps;
}  // namespace tovrin_ui_contract::contract::container

namespace tovrin_ui_contract::contract::body {

// What a container's header, footer, end column and body are handed besides their ui.
struct BodyCx {
  // The message the body's content handed up last pass (a field's footer shows it over its help).
  std::optional<std::pair<runtime::env::label::Message, tovrin_theme::variant::Tone>> message{};
  gui::Id id{};                                    // the container's
  const runtime::env::Env* env = nullptr;          // the scope the region runs in
  const runtime::memory::MemoryStage* stage = nullptr;  // none in a measuring sweep
  bool measuring = false;  // a measuring sweep, whose results the caller never sees
  // A close the header or footer asks of its own container, by close reason (255 none); the first
  // one stands, and the engine closes the container with it when the region returns.
  std::uint8_t close_request = 255;

  // A double press on the body's move band this pass; false while measuring.
  bool band_double_pressed() const;
};

// The type-dependent operations of a container, for the engine.
class ContainerOps {
 public:
  virtual ~ContainerOps() = default;
  virtual const container::ContainerProps& props() const = 0;
  virtual void header(gui::Ui& ui, BodyCx& b) = 0;
  virtual void footer(gui::Ui& ui, BodyCx& b) = 0;
  virtual void end(gui::Ui& ui, BodyCx& b) = 0;
  virtual void body_end(gui::Ui& ui, BodyCx& b) = 0;
  virtual void body(gui::Ui& ui, BodyCx& b) = 0;
  // The escape byte of the type's focus settings (2: none); none when the type has no setting.
  virtual std::optional<runtime::focus::policy::EscapeMode> escape() const = 0;
  // The output's close reason (255 empty), for types whose output carries one.
  virtual std::uint8_t* close_reason() = 0;
  // Whether the engine names the container the accessibility parent of the nodes made in its
  // regions, its label and its body: a fact of the type.
  virtual bool access_parent() const = 0;
  // The values the type installs for everything inside it (a menu's level and `InMenu`), set into a
  // fresh set before its content runs, in shown passes and in every measuring run alike; they
  // replace inherited values of their types.
  virtual void content_env(BodyCx& b, runtime::env::app_values::AppValues& values) = 0;
  // The type's own plan of its content run (its gap, its resolved style, its accessibility-parent
  // switch), over the plain plan the engine fills first.
  virtual void content_plan(plan::ContentPlan& plan) const = 0;
  // Whether presses on the container's own surface, between its children, are tracked: a type's
  // `surface` switch, else yes.
  virtual bool senses_surface() const = 0;
};

using BodyFn = absl::FunctionRef<void(gui::Ui&, BodyCx&)>;

template <class W>
class ContainerAdapter final : public ContainerOps {
 public:
  ContainerAdapter(W& w, BodyFn body) : w_(&w), body_(body) {}

  // A type that may go without a node of its own never parents: what it holds would sit under a
  // node that is missing or hidden, and a reader would lose it.
  static constexpr bool ACCESS_PARENT = W::FACTS.always_has_node() && !W::FACTS.flags.has(Flag::NotAccessParent);

  static const container::ContainerProps& props_of(const W& w) {
    if constexpr (requires { w.container_props(); }) {
      return w.container_props();
    } else {
      return w.props;
    }
  }
  const container::ContainerProps& props() const override { return props_of(*w_); }
  void header(gui::Ui& ui, BodyCx& b) override {
    if constexpr (requires { w_->header(ui, b); }) w_->header(ui, b);
  }
  void footer(gui::Ui& ui, BodyCx& b) override {
    if constexpr (requires { w_->footer(ui, b); }) w_->footer(ui, b);
  }
  void end(gui::Ui& ui, BodyCx& b) override {
    if constexpr (requires { w_->end(ui, b); }) w_->end(ui, b);
  }
  void body_end(gui::Ui& ui, BodyCx& b) override {
    if constexpr (requires { w_->body_end(ui, b); }) w_->body_end(ui, b);
  }
  void body(gui::Ui& ui, BodyCx& b) override { body_(ui, b); }
  std::optional<runtime::focus::policy::EscapeMode> escape() const override {
    if constexpr (requires { w_->escape_dismissal(); }) {
      return w_->escape_dismissal();
    } else {
      return std::nullopt;
    }
  }
  std::uint8_t* close_reason() override {
    if constexpr (requires { w_->close_reason; }) {
      return &w_->close_reason;
    } else {
      return nullptr;
    }
  }
  bool access_parent() const override { return ACCESS_PARENT; }
  void content_env(BodyCx& b, runtime::env::app_values::AppValues& values) override {
    if constexpr (requires { w_->content_env(b, values); }) w_->content_env(b, values);
  }
  void content_plan(plan::ContentPlan& plan) const override {
    if constexpr (requires { std::as_const(*w_).content_plan(plan); }) std::as_const(*w_).content_plan(plan);
  }
  bool senses_surface() const override {
    if constexpr (requires { { w_->surface } -> std::convertible_to<bool>; }) {
      return w_->surface;
    } else {
      return true;
    }
  }

 private:
  W* w_;
  BodyFn body_;
};

// The engine of one container run over its type's operations, built in place on the caller's
// stack: a run allocates no engine. It borrows `props` and `ops`, which outlive the run.
class RunHooks {
 public:
  RunHooks(const container::ContainerProps& props, ContainerOps& ops);
  ~RunHooks();
  RunHooks(const RunHooks&) = delete;
  RunHooks& operator=(const RunHooks&) = delete;

  ShapeHooks& hooks() { return *hooks_; }

  // Room for the engine; its source checks that it fits.
  static constexpr std::size_t ROOM = 2048;
  static constexpr std::size_t ALIGN = 16;

 private:
  alignas(ALIGN) std::byte room_[ROOM];
  ShapeHooks* hooks_;
};

// A container off its parent's flow that is closed is not run: its inert response, with its id
// claimed. None: run it.
std::optional<gui::Response> unshown(gui::Ui& ui, const container::ContainerProps& props, const props::Common& common,
                                     const TypeFacts& facts);

}  // namespace tovrin_ui_contract::contract::body
