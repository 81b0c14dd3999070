// An assistive client on libatspi for a modal dialog: it reads the alert dialog and its
// description, the footer's group named "Actions" and its buttons, then clicks "Remove" through its
// action and waits until the app notes the dialog closed by a press.

#include <string>

#include "widget_client.hpp"

namespace dialog_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Dialog Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* dialog = ac::wait_for(*app, [](AtspiAccessible* a) { return ac::role_of(a) == "alert"; });
  AtspiAccessible* actions =
      ac::wait_for(*app, [](AtspiAccessible* a) { return ac::name_of(a) == "Actions" && ac::role_of(a) == "panel"; });
  AtspiAccessible* remove =
      ac::wait_for(*app, [](AtspiAccessible* a) { return ac::name_of(a) == "Remove" && ac::role_of(a) == "push button"; });
  out() << "dialog\t" << (dialog != nullptr) << "\n";
  if (dialog != nullptr) {
    gchar* d = atspi_accessible_get_description(dialog, nullptr);
    out() << "description\t" << (d != nullptr ? d : "") << "\n";
    g_free(d);
    // The modal state sits on the overlay's layer node that holds the dialog.
    bool modal = false;
    AtspiAccessible* at = atspi_accessible_get_parent(dialog, nullptr);
    for (int depth = 0; at != nullptr && depth < 16 && !modal; ++depth) {
      modal = has_state(at, ATSPI_STATE_MODAL);
      AtspiAccessible* up = atspi_accessible_get_parent(at, nullptr);
      g_object_unref(at);
      at = up;
    }
    if (at != nullptr) g_object_unref(at);
    out() << "modal\t" << modal << "\n";
  }
  out() << "actions\t" << (actions != nullptr) << "\n";
  if (remove == nullptr) return fail("no Remove button");
  if (!ac::do_action(remove, "click")) return fail("the button's click was refused");
  if (!noted(path, "app\tclosed\t6")) return fail("the click did not close the dialog with a press");
  for (AtspiAccessible* a : {dialog, actions, remove}) {
    if (a != nullptr) g_object_unref(a);
  }
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace dialog_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return dialog_access_client::run(argv[1]);
}
