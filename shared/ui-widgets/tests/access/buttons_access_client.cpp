// An assistive client on libatspi for buttons: it reads the split button's arrow named by its own
// label, and the link's role and address through its hyperlink, then clicks the link through its
// action and waits until the app notes the click.

#include <string>

#include "widget_client.hpp"

namespace buttons_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Buttons Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* arrow = ac::wait_for(*app, [](AtspiAccessible* a) { return ac::name_of(a) == "More ways to install"; });
  AtspiAccessible* link = ac::wait_for(*app, [](AtspiAccessible* a) { return ac::name_of(a) == "Learn more"; });
  out() << "arrow\t" << (arrow != nullptr) << "\n";
  if (link == nullptr) return fail("no link");
  out() << "link role\t" << ac::role_of(link) << "\n";
  GError* error = nullptr;
  AtspiHyperlink* h = atspi_accessible_get_hyperlink(link);
  if (h != nullptr) {
    gchar* uri = atspi_hyperlink_get_uri(h, 0, &error);
    out() << "uri\t" << (uri != nullptr ? uri : "") << "\n";
    g_free(uri);
    g_object_unref(h);
  }
  if (error != nullptr) g_error_free(error);
  if (!ac::do_action(link, "click")) return fail("the link's click was refused");
  if (!noted(path, "app\tlink clicked")) return fail("the click did not reach the link");
  for (AtspiAccessible* a : {arrow, link}) {
    if (a != nullptr) g_object_unref(a);
  }
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace buttons_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return buttons_access_client::run(argv[1]);
}
