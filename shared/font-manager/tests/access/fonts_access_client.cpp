// An assistive client on libatspi for the fonts panel: it reads the tab list "Fonts" and its two
// tabs, the card list and the row of "Inter", presses the row's Install button through its action,
// answers the consent prompt with Cancel, then opens the family's details with the row's own click.
// Each step waits until the app notes what it changed.

#include <string>

#include "widget_client.hpp"

namespace fonts_access_client {
namespace {

using namespace widget_client;

AtspiAccessible* node(AtspiAccessible* app, const std::string& name, const char* role) {
  return ac::wait_for(app, [&](AtspiAccessible* a) { return ac::name_of(a) == name && ac::role_of(a) == role; });
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Fonts Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* tabs = node(*app, "Fonts", "page tab list");
  // A tab is named by its caption and its count.
  AtspiAccessible* browse = node(*app, "Browse, 2", "page tab");
  AtspiAccessible* installed = node(*app, "Installed, 0", "page tab");
  out() << "tabs\t" << (tabs != nullptr) << "\t" << (browse != nullptr) << "\t" << (installed != nullptr) << "\n";
  AtspiAccessible* row = ac::wait_for(
      *app, [](AtspiAccessible* a) { return ac::role_of(a) == "list item" && ac::name_of(a).starts_with("Inter, "); });
  if (row == nullptr) return fail("no row of Inter");
  out() << "row\t" << ac::name_of(row) << "\n";
  AtspiAccessible* list = atspi_accessible_get_parent(row, nullptr);
  out() << "list\t" << (list != nullptr ? ac::role_of(list) + "\t" + ac::name_of(list) : "") << "\n";

  const auto installs = [](AtspiAccessible* a) {
    return ac::role_of(a) == "push button" && ac::name_of(a).starts_with("Install");
  };
  AtspiAccessible* install = ac::find(row, installs);
  if (install == nullptr) install = ac::wait_for(*app, installs);
  if (install == nullptr) return fail("no Install button on the row");
  out() << "install\t" << ac::name_of(install) << "\n";
  if (!ac::do_action(install, "click")) return fail("the Install button's click was refused");
  if (!noted(path, "app\tprompt\topen")) return fail("the click did not ask for consent");
  AtspiAccessible* prompt = ac::wait_for(*app, [](AtspiAccessible* a) {
    const std::string role = ac::role_of(a);
    return (role == "alert" || role == "dialog") && ac::name_of(a) == "Download from The Library?";
  });
  out() << "prompt\t" << (prompt != nullptr) << "\n";
  AtspiAccessible* cancel = node(*app, "Cancel", "push button");
  if (cancel == nullptr) return fail("no Cancel button on the prompt");
  if (!ac::do_action(cancel, "click")) return fail("Cancel's click was refused");
  if (!noted(path, "app\tprompt\tclosed")) return fail("Cancel did not close the prompt");

  // The page under the prompt left the bus while the prompt was up, so the row is a new object now:
  // the one found before answers nothing.
  g_object_unref(row);
  row = ac::wait_for(*app, [](AtspiAccessible* a) {
    return ac::role_of(a) == "list item" && ac::name_of(a).starts_with("Inter, ");
  });
  if (row == nullptr) return fail("no row of Inter after the prompt closed");
  // The row's own click opens the family's details, a dialog named by the family.
  out() << "row actions\t" << joined(ac::action_names(row)) << "\n";
  AtspiAccessible* sheet = nullptr;
  if (!ac::do_action(row, "click")) {
    out() << "row click\trefused\n";
  } else if (!noted(path, "app\tdetails\topen")) {
    out() << "row click\topened nothing\n";
  } else {
    sheet = ac::wait_for(*app, [](AtspiAccessible* a) {
      return ac::role_of(a) == "dialog" && ac::name_of(a).starts_with("Inter");
    });
    out() << "sheet\t" << (sheet != nullptr ? ac::name_of(sheet) : std::string()) << "\n";
  }
  for (AtspiAccessible* a : {tabs, browse, installed, row, list, install, prompt, cancel, sheet}) {
    if (a != nullptr) g_object_unref(a);
  }
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace fonts_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return fonts_access_client::run(argv[1]);
}
