#pragma once
// The env step: the component's label, command and inherited settings in its environment; and the
// environment of a child shown inside a paint view.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"

namespace tovrin_ui_contract::contract::run {
struct EnvStep;
}  // namespace tovrin_ui_contract::contract::run

namespace tovrin_ui_contract::contract::steps::env {

using run::EnvStep;

EnvStep env(const gui::Context& ctx, const runtime::env::Env& scoped, const props::Common& common,
            const Variants& variants);

// The settings a paint view gives a child: a text lookup and a flag the child may only clear.
struct ChildSettings {
  std::shared_ptr<const std::function<std::optional<std::string>(std::string_view)>> lookup{};
  bool flag = true;
};

// The text lookup a child environment carries, as an application value.
struct TextLookup {
  std::shared_ptr<const std::function<std::optional<std::string>(std::string_view)>> lookup{};
};

// The environment's flags that the env step inherits, and whether it shows shortcuts, as an
// application value set by whoever changes them.
struct Inherited {
  bool shows_shortcuts = true;
};

// The command scopes the environment's components sit in, as an application value.
struct Commands {
  runtime::commands::CommandChain chain{};
};

runtime::env::Env child_env(const runtime::env::Env& parent, const ChildSettings& child);

}  // namespace tovrin_ui_contract::contract::steps::env
