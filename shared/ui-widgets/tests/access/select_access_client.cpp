// An assistive client on libatspi for the select: it reads the combo's role, name, value text,
// numeric value, range and step, sets the first stop through the value interface, then opens the
// list with the combo's click action and, when asked, picks an entry with that entry's click action.

#include <cstdlib>
#include <string>

#include "widget_client.hpp"

namespace select_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Select Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* combo = ac::wait_for(*app, [](AtspiAccessible* a) { return ac::role_of(a) == "combo box"; });
  if (combo == nullptr) return fail("the select is not on the bus");
  AtspiValue* value = atspi_accessible_get_value_iface(combo);
  if (value == nullptr) return fail("the select has no value interface");
  gchar* text = atspi_value_get_text(value, nullptr);
  out() << "combo\t" << ac::name_of(combo) << "\t" << (text != nullptr ? text : "(none)") << "\t"
        << atspi_value_get_current_value(value, nullptr) << "\t" << atspi_value_get_minimum_value(value, nullptr) << "\t"
        << atspi_value_get_maximum_value(value, nullptr) << "\t" << atspi_value_get_minimum_increment(value, nullptr) << "\n";
  g_free(text);
  if (!atspi_value_set_current_value(value, 0.0, nullptr)) return fail("setting the value was refused");
  if (!noted(path, "app\tweight\tBold")) return fail("the set did not reach the bound value");
  if (!ac::do_action(combo, "click")) return fail("the combo's click was refused");
  if (!noted(path, "app\topen\t1")) return fail("the click did not open the list");
  AtspiAccessible* book = ac::wait_for(*app, "Book");
  if (book == nullptr) return fail("the open list's entries are not on the bus");
  out() << "entry\t" << ac::role_of(book) << "\t" << ac::name_of(book) << "\n";
  if (AtspiAction* acts = atspi_accessible_get_action_iface(book)) {
    for (int i = 0; i < atspi_action_get_n_actions(acts, nullptr); ++i) {
      out() << "entry action\t" << ac::take(atspi_action_get_action_name(acts, i, nullptr)) << "\n";
    }
    g_object_unref(acts);
  }
  // Picking is asked for only by the run that sets the variable.
  if (std::getenv("TOVRIN_SELECT_ACCESS_PICK") == nullptr) {
    g_object_unref(book);
    g_object_unref(value);
    g_object_unref(combo);
    g_object_unref(*app);
    return 0;
  }
  if (!ac::do_action(book, "click")) return fail("the entry's click was refused");
  if (!noted(path, "app\tweight\tBook")) return fail("the entry's click did not pick it");
  if (!noted(path, "app\topen\t0")) return fail("picking did not close the list");
  g_object_unref(book);
  g_object_unref(value);
  g_object_unref(combo);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace select_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return select_access_client::run(argv[1]);
}
