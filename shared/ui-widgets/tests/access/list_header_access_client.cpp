// An assistive client on libatspi for a list view's header: it reads the column headers with
// their sort state and the remove button by its label, each under the list.

#include <string>

#include "widget_client.hpp"

namespace list_header_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo List Header Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* list = ac::wait_for(*app, [](AtspiAccessible* a) { return ac::role_of(a) == "list"; });
  if (list == nullptr) return fail("no list");
  const auto find = [&](const char* name, const char* role) {
    return ac::wait_for(*app, [=](AtspiAccessible* a) { return ac::name_of(a) == name && ac::role_of(a) == role; });
  };
  for (const char* title : {"Name", "Size", "Kind"}) {
    AtspiAccessible* header = find(title, "column header");
    if (header == nullptr) {
      out() << "header\t" << title << "\tmissing\n";
      continue;
    }
    const std::string sort = attribute(header, "sort");
    AtspiAccessible* parent = atspi_accessible_get_parent(header, nullptr);
    out() << "header\t" << title << "\t" << (sort.empty() ? "none" : sort) << "\t" << (parent == list ? "in list" : "elsewhere")
          << "\n";
    if (parent != nullptr) g_object_unref(parent);
    g_object_unref(header);
  }
  AtspiAccessible* remove = find("Remove Size", "push button");
  out() << "remove\t" << (remove != nullptr ? "button" : "missing") << "\n";
  if (remove != nullptr) g_object_unref(remove);
  g_object_unref(list);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace list_header_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return list_header_access_client::run(argv[1]);
}
