// An assistive client on libatspi for a list row: it reads the row's cells, its visibility toggle,
// its disclosure button and its progress bar, then clicks the disclosure through its "click"
// action and waits until the app notes the row's disclosure change.

#include <string>

#include "widget_client.hpp"

namespace list_access_client {
namespace {

using namespace widget_client;

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo List Screen");
  if (!app) return fail(app.error());
  const auto node = [&](const char* name, const char* role) {
    return ac::wait_for(*app, [=](AtspiAccessible* a) { return ac::name_of(a) == name && ac::role_of(a) == role; });
  };
  AtspiAccessible* toggle = node("Visibility Row", "check box");
  AtspiAccessible* disclosure = node("Expand Row", "push button");
  AtspiAccessible* progress = node("Row", "progress bar");
  AtspiAccessible* size = node("12 pt", "table cell");
  AtspiAccessible* status = node("Missing", "table cell");
  out() << "toggle\t" << (toggle != nullptr) << "\n";
  out() << "disclosure\t" << (disclosure != nullptr) << "\n";
  out() << "progress\t" << (progress != nullptr) << "\n";
  out() << "cells\t" << (size != nullptr) << "\t" << (status != nullptr) << "\n";
  if (disclosure == nullptr) return fail("no disclosure button");
  if (!ac::do_action(disclosure, "click")) return fail("the disclosure's click was refused");
  if (!noted(path, "app\tdisclosure\t1")) return fail("the click did not change the disclosure");
  for (AtspiAccessible* a : {toggle, disclosure, progress, size, status}) {
    if (a != nullptr) g_object_unref(a);
  }
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace list_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return list_access_client::run(argv[1]);
}
