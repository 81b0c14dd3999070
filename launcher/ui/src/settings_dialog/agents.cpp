// The "AI agents" page of the settings dialog: the switch that lets AI clients reach the suite's
// apps, one row per known client to add or remove the gateway's entry, and ready-made snippets for
// any other client. The page only queues commands; it shows what the back end reports.

#include <cstdint>
#include <string>

#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/mcp_config.hpp>

#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "settings_dialog/dialog.hpp"
#include "widgets/buttons.hpp"
#include "widgets/rows.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::settings_dialog {

namespace {

using app::McpClientState;
using app::ToastKind;
using app::UiAction;

namespace tr = i18n::translate;
namespace cmd = palevo_launcher_core::protocol::commands;
using widgets::ButtonTone;

constexpr float AGENTS_SMALL = 12.0F;

void agents_small(gui::Ui& ui, std::string_view text, const theme::Palette& p) {
  const gui::Response r = ui.add(gui::Label(gui::RichText(std::string(text)).with_size(AGENTS_SMALL).with_color(p.ink_muted)).wrap());
  widgets::support::report_label(r, text);
}

void agents_strong(gui::Ui& ui, std::string_view text, const theme::Palette& p) {
  const gui::Response r = ui.add(gui::Label(gui::RichText(std::string(text)).with_color(p.ink_strong).with_family(theme::family(theme::SEMIBOLD))));
  widgets::support::report_label(r, text);
}

// `name` is what a screen reader hears when the text alone doesn't say what the button is for.
gui::Response agents_button(gui::Ui& ui, std::string_view text, std::string_view name = {}) {
  return widgets::labelled_button(ui, text, name.empty() ? text : name, 0.0F, ButtonTone::Outline);
}

// The name in a template, after the template's translation.
std::string agents_named(std::string_view text, std::string_view name) {
  return tr::fmt(tr::t(text), {{"client", name}});
}

}  // namespace

// Draws from the top and stops early by state: gateway missing and agents off gives the note
// alone, agents off gives the switch, agents on gives the client rows and, once there is a
// gateway, the snippets. Clicks are queued as commands, and the page changes when the reported
// agents do.
void SettingsDialog::settings_agents(gui::Ui& ui, const app::McpAgents& agents, app::Queues& queues,
                                     const theme::Palette& p) {
  widgets::setting_note(ui,
                        tr::t("While this is on, AI apps that use MCP, such as Claude, Cursor or LM Studio, can work "
                              "with every installed Tovrin app through one entry. While it is off, no agent can reach "
                              "them, and the entries added here are removed."));
  ui.add_space(8.0F);
  if (!agents.gateway_found) {
    agents_small(ui, tr::t("The Tovrin gateway (tovrin-ai-mcp) is not installed beside the launcher."), p);
    // With the gateway gone but agents still on, the page goes on to the switch, so that it can be
    // turned off.
    if (!agents.enabled) return;
  }
  // A copy, because agents is the back end's report and can't be edited here. The tests below read
  // agents.enabled, so a click doesn't open or close the rest of the page in the same drawing.
  bool on = agents.enabled;
  if (widgets::setting_check(ui, on, tr::t("Let AI agents use Tovrin apps")).changed()) {
    queues.actions.push_back({UiAction::Send{cmd::SetAgentsEnabled{on}}});
  }
  if (!agents.enabled) return;

  // Plain digits: a count of apps, never grouped.
  std::string reach(tr::t("Apps agents can reach: {count}"));
  // The 7 is the length of "{count}", so with 3 apps the text ends in "3". A translation that
  // lacks the placeholder is shown unchanged.
  if (const auto at = reach.find("{count}"); at != std::string::npos) reach.replace(at, 7, std::to_string(agents.apps));
  agents_small(ui, reach, p);
  ui.add_space(10.0F);

  agents_strong(ui, tr::t("Quick install"), p);
  widgets::setting_note(ui, tr::t("Adds the Tovrin apps to that client. Restart the client afterwards."));
  ui.add_space(4.0F);
  // A copy: a click may clear the prompt while the list is drawn.
  for (const auto& client : agents.clients) {
    // Drawn before the prompt is tested, because a click in the row may set or clear
    // restart_prompt.
    ui.horizontal([&](gui::Ui& row) { draw_client_row(row, queues, client, p, agents.gateway_found); });
    // Adding a client sets restart_prompt at once, but registered comes from the back end, so the
    // question waits until the entry is reported as added. One client is held at a time: adding a
    // second restartable client moves the question to it.
    if (client.registered && client.restartable && restart_prompt == client.client) {
      widgets::setting_note(ui,
                            agents_named(TR("{client} loads its MCP servers only when it starts, so the Tovrin apps "
                                            "appear after a restart. Restarting closes {client}, including a reply "
                                            "it is still writing."),
                                         client.name));
      if (agents_button(ui, agents_named(TR("Restart {client}"), client.name)).clicked()) {
        queues.actions.push_back({UiAction::Send{cmd::RestartAgentClient{client.client}}});
        // Clearing it takes the question away at the next drawing, so one press asks for one
        // restart.
        restart_prompt.reset();
        queues.actions.push_back(
            {UiAction::QueueToast{ToastKind::Info, agents_named(TR("Restarting {client}…"), client.name)}});
      }
      ui.add_space(4.0F);
    }
  }

  // Guards the dereference of agents.gateway in the copy buttons below. It is a separate test from
  // gateway_found, which governs the "Add" buttons.
  if (!agents.gateway) return;
  ui.add_space(10.0F);
  agents_strong(ui, tr::t("Other clients"), p);
  widgets::setting_note(ui, tr::t("Copy the configuration and paste it into the client's MCP settings."));
  ui.add_space(4.0F);
  ui.horizontal_wrapped([&](gui::Ui& row) {
    using palevo_launcher_core::mcp_config::ConfigFormat;
    // The table is built at compile time and holds the labels untranslated. They go through tr::t
    // on each drawing, so a change of language reaches them.
    static constexpr std::pair<std::string_view, ConfigFormat> FORMATS[] = {{TR("Copy JSON"), ConfigFormat::Json},
                                                                            {TR("Copy for VS Code"), ConfigFormat::VsCode},
                                                                            {TR("Copy for Codex (TOML)"), ConfigFormat::Toml}};
    for (const auto& [label, format] : FORMATS) {
      if (agents_button(row, tr::t(label)).clicked()) {
        // The text is made at the click, from the gateway reported at that time.
        row.ctx().copy_text(palevo_launcher_core::mcp_config::mcp_config(format, *agents.gateway));
        queues.actions.push_back({UiAction::QueueToast{ToastKind::Info, std::string(tr::t("Configuration copied."))}});
      }
    }
  });
}

// Registered is tested first, so a client that is no longer present can still have its entry
// removed. A client that is present but not registered gets "Add" while the gateway is found, and
// otherwise just its name.
void SettingsDialog::draw_client_row(gui::Ui& ui, app::Queues& queues, const McpClientState& client,
                                     const theme::Palette& p, bool gateway_found) {
  const gui::Response name = ui.label(client.name);
  widgets::support::report_label(name, client.name);
  if (client.registered) {
    agents_small(ui, tr::t("Added"), p);
    // Named with the client: every row has its own "Remove".
    if (agents_button(ui, tr::t("Remove"), agents_named(TR("Remove from {client}"), client.name)).clicked()) {
      queues.actions.push_back({UiAction::Send{cmd::SetAgentClient{client.client, false}}});
      // Clears the question whichever client it was about, so removing one client also drops a
      // pending restart question for another.
      restart_prompt.reset();
    }
  } else if (!client.present) {
    agents_small(ui, tr::t("Not installed"), p);
  } else if (gateway_found) {
    if (agents_button(ui, tr::t("Add"), agents_named(TR("Add to {client}"), client.name)).clicked()) {
      queues.actions.push_back({UiAction::Send{cmd::SetAgentClient{client.client, true}}});
      // Set for clients that can be restarted from here. Adding one that can't leaves an earlier
      // client's question in place.
      if (client.restartable) restart_prompt = client.client;
    }
  }
}

}  // namespace palevo_launcher_ui::settings_dialog
