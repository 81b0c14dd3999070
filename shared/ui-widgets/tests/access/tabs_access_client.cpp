// An assistive client on libatspi for a tab strip: it reads the page tab list, its named tabs and
// its "More tabs" button, then clicks the second tab through its "click" action and waits until
// the app notes that tab as its chosen page.

#include <string>

#include "widget_client.hpp"

namespace tabs_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Tabs Screen");
  if (!app) return fail(app.error());
  const auto node = [&](const char* name, const char* role) {
    return ac::wait_for(*app, [=](AtspiAccessible* a) { return ac::name_of(a) == name && ac::role_of(a) == role; });
  };
  AtspiAccessible* list = ac::wait_for(*app, [](AtspiAccessible* a) { return ac::role_of(a) == "page tab list"; });
  AtspiAccessible* first = node("Fonts", "page tab");
  AtspiAccessible* second = node("Styles", "page tab");
  AtspiAccessible* more = node("More tabs", "push button");
  out() << "list\t" << (list != nullptr) << "\n";
  out() << "tabs\t" << (first != nullptr) << "\t" << (second != nullptr) << "\n";
  out() << "more\t" << (more != nullptr) << "\n";
  if (second == nullptr) return fail("no second tab");
  if (!ac::do_action(second, "click")) return fail("the tab's click was refused");
  if (!noted(path, "app\tchosen\t1")) return fail("the click did not switch the page");
  for (AtspiAccessible* a : {list, first, second, more}) {
    if (a != nullptr) g_object_unref(a);
  }
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace tabs_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return tabs_access_client::run(argv[1]);
}
