// Reads the window behind a dialog as a screen reader does: it starts the page harness on a window
// scenario with its accessibility bridge, its printed lines going to PRINTED, reads every node of the
// page that offers an action, opens the scenario's dialog with F9 and reads the window again. It
// writes each node outside the dialog that still shows, is sensitive or offers an action ("live"),
// then presses every action of every page node read before, but the window's own controls, which
// stand above any dialog where it leaves them uncovered; closes the dialog with the action of its
// own button CLOSER and presses PROBE, read before the dialog, once more: a dialog shows when that
// press acts. One fact per line goes to OUT. With BATCHED, the dialog is opened instead by PROBE's
// press and, in the same batch (both sent before either is answered), BATCHED's, a page control the
// dialog then covers.
//
//   palevo_launcher_modal_reader HARNESS SCENARIO PRINTED OUT CLOSER PROBE [BATCHED]

#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <tovrin_test_support/atspi_client.hpp>

#include "support/reader_kit.hpp"

namespace {

namespace ac = tovrin_test_support::atspi_client;
using reader_kit::has_state;

std::ofstream out;

// How long the reader waits for what the window shows next: on a loaded machine a window of the
// sanitized build can take this long to draw the frame that shows it; a window that answers
// returns at once.
constexpr std::chrono::seconds ANSWER{60};

// The window's own controls, which a dialog leaves live where it does not cover them.
const std::set<std::string> WINDOW_CONTROLS{"Minimize", "Maximize", "Restore", "Close"};

int modal_fail(const std::string& why) {
  out << "error\t" << why << std::endl;
  return 1;
}

gint actions_of(AtspiAccessible* a) {
  AtspiAction* act = atspi_accessible_get_action_iface(a);
  if (act == nullptr) return 0;
  const gint n = atspi_action_get_n_actions(act, nullptr);
  g_object_unref(act);
  return n;
}

struct Read {
  AtspiAccessible* node;  // a reference of the walk's own
  std::string role;
  std::string name;
  bool in_dialog;
};

// Every node below the application, depth first; those at or below the showing dialog marked.
void walk(AtspiAccessible* a, bool in_dialog, std::vector<Read>& found) {
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    const std::string role = ac::role_of(c);
    const bool dialog = in_dialog || (role == "dialog" && has_state(c, ATSPI_STATE_SHOWING));
    found.push_back({c, role, ac::name_of(c), dialog});
    walk(c, dialog, found);
  }
}

void release(std::vector<Read>& read) {
  for (Read& r : read) g_object_unref(r.node);
  read.clear();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) return 2;
  out.open(argv[4], std::ios::app);
  const std::string closer = argv[5];
  const std::string probe = argv[6];
  const std::optional<std::string> batched = argc == 8 ? std::optional<std::string>(argv[7]) : std::nullopt;
  const reader_kit::Harness harness(argv[1], argv[2], argv[3]);
  if (!harness.started()) return modal_fail("cannot start the harness");

  const auto connected = ac::connect("Palevo apps page");
  if (!connected) return modal_fail(connected.error());
  AtspiAccessible* app = *connected;
  const auto window = reader_kit::window_titled("Palevo apps page");
  if (!window) return modal_fail("no window");

  const auto showing_named = [](const std::string& name) {
    return [name](AtspiAccessible* a) { return ac::name_of(a) == name && has_state(a, ATSPI_STATE_SHOWING); };
  };
  AtspiAccessible* shown = ac::wait_for(app, showing_named(probe), ANSWER);
  if (shown == nullptr) return modal_fail("no " + probe + " on the page");
  g_object_unref(shown);

  // The page as the reader found it: every node that offers an action.
  std::vector<Read> page;
  atspi_accessible_clear_cache(app);
  walk(app, false, page);
  std::erase_if(page, [](Read& r) {
    if (actions_of(r.node) > 0) return false;
    g_object_unref(r.node);
    return true;
  });
  out << "page\t" << page.size() << std::endl;

  if (batched) {
    AtspiAccessible* opener = nullptr;
    AtspiAccessible* behind = nullptr;
    for (const Read& r : page) {
      if (r.name == probe && opener == nullptr) opener = r.node;
      if (r.name == *batched && behind == nullptr) behind = r.node;
    }
    if (opener == nullptr || behind == nullptr) return modal_fail("no " + probe + " or " + *batched + " on the page");
    out << "batch answered\t";
    for (const bool yes : ac::do_actions_at_once({opener, behind}, "click")) out << yes;
    out << std::endl;
  } else {
    reader_kit::run({"xdotool", "windowfocus", "--sync", *window, "key", "F9"});
  }
  AtspiAccessible* closing = ac::wait_for(
      app,
      [&](AtspiAccessible* a) {
        if (ac::name_of(a) != closer || !has_state(a, ATSPI_STATE_SHOWING)) return false;
        for (AtspiAccessible* up = atspi_accessible_get_parent(a, nullptr); up != nullptr;) {
          const bool dialog = ac::role_of(up) == "dialog";
          AtspiAccessible* next = dialog ? nullptr : atspi_accessible_get_parent(up, nullptr);
          g_object_unref(up);
          if (dialog) return true;
          up = next;
        }
        return false;
      },
      ANSWER);
  if (closing == nullptr) return modal_fail("no dialog with " + closer);

  // What lies outside the dialog, as the reader finds it now.
  std::vector<Read> now;
  atspi_accessible_clear_cache(app);
  walk(app, false, now);
  std::size_t behind = 0;
  for (const Read& r : now) {
    if (r.in_dialog || r.role == "frame") continue;
    ++behind;
    const bool shows = has_state(r.node, ATSPI_STATE_SHOWING);
    const bool sensitive = has_state(r.node, ATSPI_STATE_SENSITIVE);
    const gint offered = actions_of(r.node);
    if (shows || sensitive || offered > 0) {
      out << "live\t" << r.role << "\t" << r.name << "\t" << shows << sensitive << offered << std::endl;
    }
  }
  out << "behind\t" << behind << std::endl;
  release(now);

  // Every action of the page read before; the bus answers before the window is asked, so what the
  // presses did shows in the window's own lines and in what follows.
  std::size_t pressed = 0;
  for (const Read& r : page) {
    if (WINDOW_CONTROLS.contains(r.name)) continue;
    AtspiAction* act = atspi_accessible_get_action_iface(r.node);
    if (act == nullptr) continue;
    for (gint i = 0; i < 4; ++i) {
      if (atspi_action_do_action(act, i, nullptr)) ++pressed;
    }
    g_object_unref(act);
  }
  out << "pressed\t" << pressed << std::endl;

  // The dialog's own button closes it; what was pressed before reached the window first.
  const auto dialog_shows = [&] {
    AtspiAccessible* d = ac::find(
        app, [](AtspiAccessible* a) { return ac::role_of(a) == "dialog" && has_state(a, ATSPI_STATE_SHOWING); });
    if (d != nullptr) g_object_unref(d);
    return d != nullptr;
  };
  const bool closed_by_button = ac::do_action(closing, "click");
  g_object_unref(closing);
  const bool gone = ac::serve_until([&] { return !dialog_shows(); }, app, ANSWER);
  out << "closed\t" << (closed_by_button && gone) << std::endl;

  // The same press as before the dialog: it acts now.
  bool acted = false;
  for (const Read& r : page) {
    if (r.name != probe) continue;
    // The page takes presses again once the closing dialog's layer has gone, which the bus tells
    // by the node showing and sensitive again: a press before that is refused as any behind it.
    const bool live = ac::serve_until(
        [&] { return has_state(r.node, ATSPI_STATE_SHOWING) && has_state(r.node, ATSPI_STATE_SENSITIVE); }, app,
        ANSWER);
    acted = live && ac::do_action(r.node, "click") && ac::serve_until(dialog_shows, app, ANSWER);
    break;
  }
  out << "probe acted\t" << acted << std::endl;
  release(page);
  g_object_unref(app);
  return 0;
}
