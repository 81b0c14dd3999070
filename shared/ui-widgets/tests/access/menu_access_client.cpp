// An assistive client on libatspi for a popup menu: it reads the open menu's items (roles, names, checked states, the
// "keyshortcuts" attribute and the key binding of their action, access letter first), clicks "Copy" and waits until the
// app notes its activation.

#include <string>

#include "widget_client.hpp"

namespace menu_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Menu Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* copy = ac::wait_for(*app, "Copy");
  AtspiAccessible* wrap = ac::wait_for(*app, "Word Wrap");
  AtspiAccessible* serif = ac::wait_for(*app, "Serif");
  if (copy == nullptr || wrap == nullptr || serif == nullptr) return fail("the menu's items are not on the bus");
  for (AtspiAccessible* a : {copy, wrap, serif}) {
    out() << "item\t" << ac::role_of(a) << "\t" << ac::name_of(a) << "\t" << has_state(a, ATSPI_STATE_CHECKED) << "\t"
        << attribute(a, "keyshortcuts") << "\n";
    out() << "keys\t" << ac::name_of(a) << "\t" << ac::take(atspi_action_get_key_binding(ATSPI_ACTION(a), 0, nullptr))
          << "\n";
  }
  out() << "marked\t" << (ac::find(*app, "&Copy") != nullptr) << "\n";
  if (!ac::do_action(copy, "click")) return fail("the item's click was refused");
  if (!noted(path, "app\tactivated\tCopy")) return fail("the click did not activate the item");
  for (AtspiAccessible* a : {copy, wrap, serif}) g_object_unref(a);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace menu_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return menu_access_client::run(argv[1]);
}
