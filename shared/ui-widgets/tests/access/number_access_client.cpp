// An assistive client on libatspi for the number field: it reads the field's role, name, value,
// range and step and the names of its two chevron buttons, sets texts through the editable text
// interface (a sum, words, a million digits, then " 42 ") and waits until the app notes 42, the one
// number among them; then it sets 250 through the value interface and waits until the app notes the
// value clamped into the range.

#include <chrono>
#include <string>
#include <thread>

#include "widget_client.hpp"

namespace number_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Number Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* field = ac::wait_for(*app, [](AtspiAccessible* a) { return ac::role_of(a) == "spin button"; });
  if (field == nullptr) return fail("the number field is not on the bus");
  AtspiValue* value = atspi_accessible_get_value_iface(field);
  if (value == nullptr) return fail("the number field has no value interface");
  out() << "field\t" << ac::name_of(field) << "\t" << atspi_value_get_current_value(value, nullptr) << "\t"
        << atspi_value_get_minimum_value(value, nullptr) << "\t" << atspi_value_get_maximum_value(value, nullptr) << "\t"
        << atspi_value_get_minimum_increment(value, nullptr) << "\n";
  for (const char* name : {"Presets", "Slider"}) {
    AtspiAccessible* button = ac::wait_for(*app, name);
    if (button == nullptr) return fail(std::string("no node named ") + name);
    out() << "button\t" << name << "\t" << ac::role_of(button) << "\n";
    g_object_unref(button);
  }
  AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(field);
  if (editable == nullptr) return fail("the number field has no editable text interface");
  const std::string texts[] = {"2*3", "forty", std::string(1'000'000, '7'), " 42 "};
  for (const std::string& text : texts) atspi_editable_text_set_text_contents(editable, text.c_str(), nullptr);
  g_object_unref(editable);
  if (!noted(path, "app\tsize\t42")) return fail("the number set as a text did not reach the bound value");
  if (!atspi_value_set_current_value(value, 250.0, nullptr)) return fail("setting the value was refused");
  if (!noted(path, "app\tsize\t100")) return fail("the set did not reach the bound value clamped");
  double now = 0.0;
  ac::serve_until(
      [&] {
        now = atspi_value_get_current_value(value, nullptr);
        return now == 100.0;
      },
      *app);
  out() << "after\t" << now << "\n";
  g_object_unref(value);
  g_object_unref(field);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace number_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return number_access_client::run(argv[1]);
}
