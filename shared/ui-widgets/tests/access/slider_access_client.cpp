// An assistive client on libatspi for the slider: it reads the slider's role, name, value, range
// and step, sets 7.3 through the value interface and waits until the app notes the snapped value.

#include <chrono>
#include <string>
#include <thread>

#include "widget_client.hpp"

namespace slider_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Slider Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* slider = ac::wait_for(*app, [](AtspiAccessible* a) { return ac::role_of(a) == "slider"; });
  if (slider == nullptr) return fail("the slider is not on the bus");
  AtspiValue* value = atspi_accessible_get_value_iface(slider);
  if (value == nullptr) return fail("the slider has no value interface");
  out() << "slider\t" << ac::name_of(slider) << "\t" << atspi_value_get_current_value(value, nullptr) << "\t"
        << atspi_value_get_minimum_value(value, nullptr) << "\t" << atspi_value_get_maximum_value(value, nullptr) << "\t"
        << atspi_value_get_minimum_increment(value, nullptr) << "\n";
  if (!atspi_value_set_current_value(value, 7.3, nullptr)) return fail("setting the value was refused");
  if (!noted(path, "app\tvolume\t7.5")) return fail("the set did not reach the bound value");
  // The next tree shows the value the slider settled on.
  double now = 0.0;
  ac::serve_until(
      [&] {
        now = atspi_value_get_current_value(value, nullptr);
        return now == 7.5;
      },
      *app);
  out() << "after\t" << now << "\n";
  g_object_unref(value);
  g_object_unref(slider);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace slider_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return slider_access_client::run(argv[1]);
}
