// The settings screen exported to the accessibility bus through the toolkit's bridge, for an
// assistive client: it runs frames until the client given on its command line ends, applies the
// text selections the client asks of the release notes, and writes what it saw: at once, how many
// times Apply was applied by the frame after the one that first applied it, which a second, wrong
// activation would have been carried into; the rest at the end.

#include <cstdio>
#include <fstream>

#include <gui/access_tree.hpp>
#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "serve_client.hpp"

#include "../runtime/access_screen.hpp"


namespace access_app {
namespace {

using tovrin_behavior::intent::AccessData;
using tovrin_behavior::intent::AccessRequest;

// The bus's request in the runtime's terms; only selections are carried over here.
std::optional<AccessRequest> runtime_request(const gui::access::ActionRequest& r) {
  const auto* sel = r.data ? std::get_if<gui::access::TextSelection>(&*r.data) : nullptr;
  if (r.action != gui::access::Action::SetTextSelection || sel == nullptr) return std::nullopt;
  return AccessRequest{.part = std::nullopt,
                       .action = static_cast<std::uint8_t>(r.action),
                       .data = AccessData{AccessData::SetTextSelection{{sel->anchor.node.value, sel->anchor.character_index},
                                                                       {sel->focus.node.value, sel->focus.character_index}}}};
}

}  // namespace
}  // namespace access_app

int access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_contract_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Access Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  access_screen::State st;
  int clicked_passes = 0;
  int selections = 0;
  int frames_since_applied = -1;

  const int rc = access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    std::vector<tovrin_behavior::intent::AccessRequest> asked;
    for (const auto& e : events) {
      if (const auto* a = std::get_if<gui::event::AccessibilityAction>(&e)) {
        if (auto r = access_app::runtime_request(a->request); r && a->request.target == gui::access::node_id(access_screen::NOTES)) {
          asked.push_back(*r);
        }
      }
    }
    h.frame(
        [&](const gui::Context& c) {
          for (const auto& r : asked) {
            if (!tovrin_ui_contract::runtime::access::text::is_text_request(r)) continue;
            if (auto sel = tovrin_ui_contract::runtime::access::text::requested_selection(c, access_screen::NOTES, r)) {
              st.selection = *sel;
              ++selections;
            }
          }
          if (access_screen::show(c, st)) ++clicked_passes;
        },
        std::move(events));
    if (frames_since_applied >= 0 && ++frames_since_applied == 1) {
      std::ofstream(argv[2], std::ios::app) << "app\tapplied a frame later\t" << st.applied << "\n";
    }
    if (frames_since_applied < 0 && st.applied > 0) frames_since_applied = 0;
  });
  if (rc != 2) std::ofstream(argv[2], std::ios::app) << "app\tapplied\t" << st.applied << "\napp\tpasses clicked\t" << clicked_passes
                                        << "\napp\tselections\t" << selections << "\napp\tselection\t"
                                        << st.selection.anchor.offset << "\t" << st.selection.focus.offset << "\n";
  return rc;
}
