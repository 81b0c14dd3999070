/*
 * Works out what a component draws from its surroundings, and builds the environment handed to a
 * child. env resolves the command first, since both the label and the shortcut depend on it, then
 * fills in sizes, salt and variants. child_env copies the parent's scope and adjusts the copy.
 */
#include "tovrin_ui_contract/contract/steps/env.hpp"

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"

namespace tovrin_ui_contract::contract::steps::env {

EnvStep env(const gui::Context& ctx, const runtime::env::Env& scoped, const props::Common& common,
            const Variants& variants) {
  EnvStep out;
  const runtime::env::Inherited& in = scoped.inherited();
  if (common.command) {
    // A command shown in an open menu resolves from the menu's vantage.
    std::optional<gui::Id> menu;
    if (auto open = runtime::focus::open_scope(ctx)) menu = runtime::focus::menu_scope(ctx, *open);
    runtime::commands::CommandChain chain;
    if (const Commands* c = in.values.find<Commands>()) chain = c->chain;
    const runtime::commands::Reader reader = menu ? runtime::commands::Reader::menu_item(*menu, std::move(chain))
                                                  : runtime::commands::Reader::chain(std::move(chain));
    out.command = runtime::commands::board::read(ctx, reader, *common.command);
  }

  // The component's own label wins over the command's. label_text is set just where a shared
  // string exists, so it stays null for the English fallback and for plain labels.
  if (common.label.empty()) {
    if (out.command && out.command->label) {
      out.label = props::Label::shared(out.command->label);
      out.label_text = out.command->label;
    }
  } else if (const auto* shared = common.label.shared_text()) {
    out.label = common.label;
    out.label_text = *shared;
  } else if (const tovrin_i18n::words::Word* word = common.label.word_key()) {
    std::shared_ptr<const std::string> translated = in.words ? in.words->translated_label(*word) : nullptr;
    if (translated) {
      out.label = props::Label::shared(translated);
      out.label_text = std::move(translated);
    } else {
      out.label = props::Label::text(word->english);
    }
  } else {
    out.label = common.label;
  }

  const Inherited* inherited = in.values.find<Inherited>();
  const bool env_shows = inherited == nullptr || inherited->shows_shortcuts;
  // With no command the shortcut shows on request; with one, the command must have a shortcut too.
  // An environment without an Inherited value allows it.
  if (common.show_shortcut && env_shows) out.shortcut_shown = !out.command || out.command->shortcut;

  out.control_size = common.control_size.value_or(scoped->presentation.control_size);
  out.style_salt = common.style_salt.value_or(scoped->presentation.style_salt);
  out.variants = variants;
  return out;
}

runtime::env::Env child_env(const runtime::env::Env& parent, const ChildSettings& child) {
  // A copy, so the changes below do not reach the parent.
  auto clone = std::make_shared<runtime::env::Scoped>(*parent);
  // A child can clear the flag, never set it.
  clone->first_on = clone->first_on && child.flag;
  if (child.lookup) clone->inherited_mut().values.set(TextLookup{child.lookup});
  // Reset after the changes, so the child does not carry over what was derived for the parent.
  clone->derived = {};
  return runtime::env::Env(std::move(clone));
}

}  // namespace tovrin_ui_contract::contract::steps::env
