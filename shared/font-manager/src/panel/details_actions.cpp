/*
 * Hands the actions that a drawn sheet has collected to the fonts panel in list order, choosing
 * the panel call by the kind each action holds.
 */
#include "panel/details_actions.hpp"

namespace tovrin_font_manager::panel::details {

void carry_out(app::FontsPanel& panel, const tovrin_host::Host* host, std::string_view family,
               std::optional<std::size_t> position, std::vector<Do>& pending) {
  for (auto& action : pending) {
    if (auto* download = std::get_if<Do::Download>(&action.kind)) {
      panel.ask_download(host, std::move(download->request));
    } else if (auto* remove = std::get_if<Do::Remove>(&action.kind)) {
      panel.remove(host, family, remove->faces, remove->all);
    } else if (auto* share = std::get_if<Do::SystemFonts>(&action.kind)) {
      // Only the system fonts' own last message goes; other problems stay until theirs are cleared.
      panel.clear_problem(app::PanelProblem::Kind::SystemFontsFailed);
      panel.share_with_system(host, std::string(family), std::move(share->paths), share->share);
    } else if (const auto* text = std::get_if<Do::Legal>(&action.kind); text && position) {
      // Reached only with an index position; without one the request is simply dropped when the
      // list is cleared.
      panel.load_legal(host, *position, text->text);
    }
  }
  // Requests and paths were moved out above, so the entries must not be carried out twice.
  pending.clear();
}

}  // namespace tovrin_font_manager::panel::details
