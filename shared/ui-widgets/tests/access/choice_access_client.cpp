// An assistive client on libatspi for the choice widgets: it reads the check boxes' roles, names
// and states, the radio group and its radios' set positions, clicks "Show hidden" and "Serif"
// through their "click" actions, and waits until the app notes both changes.

#include <chrono>
#include <string>
#include <thread>

#include "widget_client.hpp"

namespace choice_access_client {
namespace {

using namespace widget_client;

// One line per node: its role, name, checked and indeterminate states, and set position.
void describe(const char* what, AtspiAccessible* a) {
  out() << what << "\t" << ac::role_of(a) << "\t" << ac::name_of(a) << "\t" << has_state(a, ATSPI_STATE_CHECKED) << "\t"
      << has_state(a, ATSPI_STATE_INDETERMINATE) << "\t" << attribute(a, "posinset") << "/"
      << attribute(a, "setsize") << "\n";
}

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Choice Screen");
  if (!app) return fail(app.error());
  // The label leaves carry the same names: the widgets are the nodes of their own roles.
  const auto widget = [&](const char* name, const char* role) {
    return ac::wait_for(*app, [=](AtspiAccessible* a) { return ac::name_of(a) == name && ac::role_of(a) == role; });
  };
  AtspiAccessible* hidden = widget("Show hidden", "check box");
  AtspiAccessible* grouped = widget("Group by kind", "check box");
  AtspiAccessible* all = widget("All", "radio button");
  AtspiAccessible* serif = widget("Serif", "radio button");
  AtspiAccessible* group = all != nullptr ? atspi_accessible_get_parent(all, nullptr) : nullptr;
  if (hidden == nullptr || grouped == nullptr || group == nullptr || all == nullptr || serif == nullptr) {
    return fail("the widgets are not on the bus");
  }
  describe("check", hidden);
  describe("check", grouped);
  out() << "group\t" << ac::role_of(group) << "\t" << atspi_accessible_get_child_count(group, nullptr) << "\n";
  describe("radio", all);
  describe("radio", serif);

  if (!ac::do_action(hidden, "click")) return fail("the check box's click was refused");
  if (!noted(path, "app\thidden\t1")) return fail("the click did not check the box");
  if (!ac::do_action(serif, "click")) return fail("the radio's click was refused");
  if (!noted(path, "app\tface\t1")) return fail("the click did not choose the radio");
  // The tree follows the values.
  const bool follows = ac::serve_until(
      [&] {
        return has_state(hidden, ATSPI_STATE_CHECKED) && has_state(serif, ATSPI_STATE_CHECKED) &&
               !has_state(all, ATSPI_STATE_CHECKED);
      },
      *app);
  out() << "after\t" << follows << "\n";
  for (AtspiAccessible* a : {hidden, grouped, group, all, serif}) g_object_unref(a);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace choice_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return choice_access_client::run(argv[1]);
}
