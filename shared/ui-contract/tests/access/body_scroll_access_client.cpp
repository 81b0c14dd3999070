// An assistive client on libatspi for a scrolled body: it asks a row out of view to scroll into
// view, reads where the row and the body are and so the offset the body moved to, then invokes the
// body's "scroll-down" action and reads the offset again.

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <tovrin_test_support/atspi_client.hpp>

namespace body_scroll_access_client {
namespace {

namespace ac = tovrin_test_support::atspi_client;

constexpr int ROW = 20;     // points, one pixel per point
constexpr int TARGET = 40;  // the row scrolled into view

std::ofstream out;

int fail(const char* why) {
  out << "error\t" << why << "\n";
  return 1;
}

// The top of the accessible in window coordinates; none without a component.
std::optional<int> top_of(AtspiAccessible* a) {
  AtspiComponent* c = atspi_accessible_get_component_iface(a);
  if (c == nullptr) return std::nullopt;
  AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_WINDOW, nullptr);
  g_object_unref(c);
  if (r == nullptr) return std::nullopt;
  const int y = r->y;
  g_free(r);
  return y;
}

// The body's offset as the row's place shows it: how far its top moved above where it lies at 0.
std::optional<int> offset_of(AtspiAccessible* row, AtspiAccessible* body) {
  const auto r = top_of(row);
  const auto b = top_of(body);
  if (!r || !b) return std::nullopt;
  return TARGET * ROW - (*r - *b);
}

// Waits, clearing the cache, until `done` holds of the offset; the last offset read.
std::optional<int> wait_offset(AtspiAccessible* app, AtspiAccessible* row, AtspiAccessible* body,
                               const std::function<bool(int)>& done) {
  std::optional<int> last;
  ac::serve_until(
      [&] {
        last = offset_of(row, body);
        return last && done(*last);
      },
      app);
  return last;
}

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::app);
  if (atspi_init() < 0) return fail("atspi_init");
  const auto connected = ac::connect("Palevo Scroll Screen");
  if (!connected) return fail(connected.error().c_str());
  AtspiAccessible* app = *connected;
  AtspiAccessible* body = ac::wait_for(app, "Rows", std::chrono::seconds(15));
  AtspiAccessible* row = ac::wait_for(app, "Row " + std::to_string(TARGET), std::chrono::seconds(15));
  if (body == nullptr || row == nullptr) return fail("the body and its rows are not on the bus");

  const auto start = offset_of(row, body);
  if (!start) return fail("the row has no place");
  out << "start\t" << *start << "\n";

  AtspiComponent* component = atspi_accessible_get_component_iface(row);
  if (component == nullptr) return fail("the row is no component");
  const gboolean asked = atspi_component_scroll_to(component, ATSPI_SCROLL_ANYWHERE, nullptr);
  g_object_unref(component);
  if (!asked) return fail("scroll_to was refused");
  const auto revealed = wait_offset(app, row, body, [&](int y) { return y != *start; });
  out << "revealed\t" << revealed.value_or(-1) << "\n";

  if (!ac::do_action(body, "scroll-down")) return fail("no scroll-down action, or it was refused");
  const int before = revealed.value_or(0);
  const auto paged = wait_offset(app, row, body, [&](int y) { return y != before; });
  out << "paged\t" << paged.value_or(-1) << "\n";

  g_object_unref(row);
  g_object_unref(body);
  g_object_unref(app);
  return 0;
}

}  // namespace
}  // namespace body_scroll_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return body_scroll_access_client::run(argv[1]);
}
