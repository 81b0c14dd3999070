// An assistive client on libatspi for layout containers: it reads the labelled scrolling stack's
// role and name, the node that holds the unlabelled row's texts, and how far a line moves when it
// invokes the stack's "scroll-down" action.

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "widget_client.hpp"

namespace layout_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Layout Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* filters = ac::wait_for(*app, "Filters");
  AtspiAccessible* left = ac::wait_for(*app, "Left");
  AtspiAccessible* line = ac::wait_for(*app, "Line 1");
  if (filters == nullptr || left == nullptr || line == nullptr) return fail("the containers are not on the bus");
  out() << "stack\t" << ac::role_of(filters) << "\t" << ac::name_of(filters) << "\n";
  AtspiAccessible* holder = atspi_accessible_get_parent(left, nullptr);
  out() << "row parent\t" << (holder != nullptr ? ac::name_of(holder) : std::string("none")) << "\n";
  if (holder != nullptr) g_object_unref(holder);

  const auto view = extents(filters);
  const auto before = extents(line);
  if (!view || !before) return fail("no extents");
  out() << "view\t" << view->height << "\n";
  if (!ac::do_action(filters, "scroll-down")) return fail("no scroll-down action, or it was refused");
  std::optional<AtspiRect> after;
  ac::serve_until(
      [&] {
        after = extents(line);
        return after && after->y != before->y;
      },
      *app);
  out() << "moved\t" << (after ? before->y - after->y : -1) << "\n";
  g_object_unref(line);
  g_object_unref(left);
  g_object_unref(filters);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace layout_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return layout_access_client::run(argv[1]);
}
