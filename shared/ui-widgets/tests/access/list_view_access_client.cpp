// An assistive client on libatspi for a list view: it reads the list and its rows with their
// selected states, clicks "Gamma" through its "click" action and waits until the app notes it as
// the selection, then reads the states again; a click on the disabled "Delta" must change nothing,
// which the next click on "Epsilon" shows by being the first change after Gamma's. "Gamma" has
// children: it reads as expandable and closed, its expand action opens it and then it reads as
// expanded. "Alpha" has children too: closed it offers increment and not decrement, increment
// opens it, and open it offers decrement, which closes it; the disabled "Delta", with children,
// opens by neither. Alpha's switch in the "Shown" column
// flips on a click; Delta's, disabled, does not.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "widget_client.hpp"

namespace list_view_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo List View Screen");
  if (!app) return fail(app.error());
  const auto row = [&](const char* name) {
    return ac::wait_for(*app, [=](AtspiAccessible* a) { return ac::name_of(a) == name && ac::role_of(a) == "list item"; });
  };
  AtspiAccessible* list = ac::wait_for(*app, [](AtspiAccessible* a) { return ac::role_of(a) == "list"; });
  AtspiAccessible* alpha = row("Alpha");
  AtspiAccessible* beta = row("Beta");
  AtspiAccessible* gamma = row("Gamma");
  AtspiAccessible* delta = row("Delta");
  AtspiAccessible* epsilon = row("Epsilon");
  out() << "list\t" << (list != nullptr) << "\n";
  out() << "rows\t" << (alpha != nullptr) << (beta != nullptr) << (gamma != nullptr) << (delta != nullptr)
        << (epsilon != nullptr) << "\n";
  if (alpha == nullptr || beta == nullptr || gamma == nullptr || delta == nullptr || epsilon == nullptr) {
    return fail("a row is missing");
  }
  // Until the tree the bridge sent shows what the app noted, or the wait's end: what it shows then
  // is written either way.
  const auto settle = [&](const std::function<bool()>& shows) { (void)ac::serve_until(shows, *app); };
  const auto states = [&](const char* when) {
    out() << "selected " << when << "\t" << has_state(alpha, ATSPI_STATE_SELECTED) << has_state(beta, ATSPI_STATE_SELECTED)
          << has_state(gamma, ATSPI_STATE_SELECTED) << "\n";
  };
  states("before");
  if (!ac::do_action(gamma, "click")) return fail("the row's click was refused");
  if (!noted(path, "app\tselected\tGamma")) return fail("the click did not select the row");
  // The tree the bridge sends follows a frame later.
  settle([&] { return has_state(gamma, ATSPI_STATE_SELECTED) && !has_state(beta, ATSPI_STATE_SELECTED); });
  states("after");
  // The app takes the calls in order: Epsilon's selection is the first change after Gamma's only
  // when the click on Delta changed nothing.
  (void)ac::do_action(delta, "click");
  if (!ac::do_action(epsilon, "click")) return fail("the last row's click was refused");
  if (!noted(path, "app\tselected\tEpsilon")) return fail("the click did not select the last row");

  out() << "gamma before\t" << has_state(gamma, ATSPI_STATE_EXPANDABLE) << has_state(gamma, ATSPI_STATE_EXPANDED) << "\n";
  if (!ac::do_action(gamma, "expand")) return fail("the closed row offers no expand action");
  if (!noted(path, "app\topened\tGamma\t1")) return fail("expand did not open the row");
  settle([&] { return has_state(gamma, ATSPI_STATE_EXPANDED); });
  out() << "gamma after\t" << has_state(gamma, ATSPI_STATE_EXPANDABLE) << has_state(gamma, ATSPI_STATE_EXPANDED) << "\n";

  const auto offers = [](AtspiAccessible* a, const char* action) {
    const std::vector<std::string> names = ac::action_names(a);
    return std::find(names.begin(), names.end(), action) != names.end();
  };
  const auto steps = [&](const char* when) {
    out() << "alpha " << when << "\t" << has_state(alpha, ATSPI_STATE_EXPANDED) << offers(alpha, "increment")
          << offers(alpha, "decrement") << "\n";
  };
  steps("closed");
  if (!ac::do_action(alpha, "increment")) return fail("the closed row's increment was refused");
  if (!noted(path, "app\topened\tAlpha\t1")) return fail("increment did not open the row");
  settle([&] { return has_state(alpha, ATSPI_STATE_EXPANDED) && offers(alpha, "decrement"); });
  steps("open");
  if (!ac::do_action(alpha, "decrement")) return fail("the open row's decrement was refused");
  if (!noted(path, "app\topened\tAlpha\t0")) return fail("decrement did not close the row");
  // The disabled row has children too: neither step opens it, which the app's notes show, as they
  // come in the order of the calls.
  for (const char* action : {"increment", "expand"}) (void)ac::do_action(delta, action);

  const auto switch_of = [&](const char* name) {
    return ac::wait_for(*app, [=](AtspiAccessible* a) { return ac::name_of(a) == name && ac::role_of(a) == "toggle button"; });
  };
  AtspiAccessible* alpha_shown = switch_of("Visibility Alpha");
  AtspiAccessible* delta_shown = switch_of("Visibility Delta");
  if (alpha_shown == nullptr || delta_shown == nullptr) return fail("a row's switch is missing");
  out() << "alpha shown before\t" << has_state(alpha_shown, ATSPI_STATE_CHECKED) << "\n";
  (void)ac::do_action(delta_shown, "click");
  if (!ac::do_action(alpha_shown, "click")) return fail("the switch's click was refused");
  if (!noted(path, "app\ttoggled\tAlpha\t1")) return fail("the click did not flip the switch");
  settle([&] { return has_state(alpha_shown, ATSPI_STATE_CHECKED); });
  out() << "alpha shown after\t" << has_state(alpha_shown, ATSPI_STATE_CHECKED) << "\n";
  for (AtspiAccessible* a : {alpha_shown, delta_shown}) g_object_unref(a);
  for (AtspiAccessible* a : {list, alpha, beta, gamma, delta, epsilon}) {
    if (a != nullptr) g_object_unref(a);
  }
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace list_view_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return list_view_access_client::run(argv[1]);
}
