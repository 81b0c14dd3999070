// An assistive client on libatspi for framework components: it reads the button's role, name and
// actions and the password field's text, clicks the disabled "Later" and then "Apply" through
// their "click" actions, and waits until the app notes that Apply's command fired.

#include <chrono>
#include <fstream>
#include <string>

#include <tovrin_test_support/atspi_client.hpp>

namespace component_access_client {
namespace {

namespace ac = tovrin_test_support::atspi_client;

std::ofstream out;

int fail(const std::string& why) {
  out << "error\t" << why << "\n";
  return 1;
}

// Whether the app has written a firing of this command into the shared output.
bool fired(const char* path, const std::string& command) {
  std::ifstream seen(path);
  for (std::string line; std::getline(seen, line);) {
    if (line == "app\tcommand\t" + command) return true;
  }
  return false;
}

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::app);
  const auto app = ac::connect("Palevo Component Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* apply = ac::wait_for(*app, "Apply");
  AtspiAccessible* later = ac::wait_for(*app, "Later");
  AtspiAccessible* token = ac::wait_for(*app, "Token");
  if (apply == nullptr || later == nullptr || token == nullptr) return fail("the components are not on the bus");

  out << "button\t" << ac::role_of(apply) << "\t" << ac::name_of(apply) << "\n";
  out << "field\t" << ac::role_of(token) << "\t" << ac::name_of(token) << "\n";
  if (AtspiText* t = atspi_accessible_get_text_iface(token)) {
    out << "password\t" << ac::take(atspi_text_get_text(t, 0, -1, nullptr)) << "\n";
    g_object_unref(t);
  }
  for (const auto& name : ac::action_names(apply)) out << "action\t" << name << "\n";

  // The disabled button goes first: were its click to get through, it would fire before Apply's.
  out << "later clicked\t" << ac::do_action(later, "click") << "\n";
  if (!ac::do_action(apply, "click")) return fail("the click was refused");
  out << "clicked\n";
  const bool done = ac::serve_until([&] { return fired(path, "component_access.apply"); });
  g_object_unref(apply);
  g_object_unref(later);
  g_object_unref(token);
  g_object_unref(*app);
  return done ? 0 : fail("the click did not fire the button's command");
}

}  // namespace
}  // namespace component_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return component_access_client::run(argv[1]);
}
