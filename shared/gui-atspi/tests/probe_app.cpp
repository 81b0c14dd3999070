// A small application for the end-to-end test: it exports a tree with non-Latin names, serves the
// bus once per frame, starts the assistive client given on its command line and runs until the
// client ends. It prints how often its button was clicked through the bus.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>
#include <gui_atspi/bridge.hpp>

// Handed to posix_spawn below, so the client runs with this process's environment and finds the
// same session bus.
extern char** environ;

namespace {

using namespace gui;
using namespace gui::access;

const Id APPS = Id::make("apps");
const Id INSTALL = Id::make("install");
const Id GREETING = Id::make("greeting");
const Id SAVED = Id::make("saved");
const Id TOKEN = Id::make("token");
const Id NIGHTLY = Id::make("nightly");
const Id HIDDEN = Id::make("hidden");
const Id STATUS = Id::make("status");
const Id VOLUME = Id::make("volume");
const Id SEARCH = Id::make("search");
const Id CHANNEL = Id::make("channel");
const Id STABLE = Id::make("stable");
const Id HOMEPAGE = Id::make("homepage");
// Scrolled out of its view, with a note under it.
const Id BELOW = Id::make("below");
const Id BELOW_NOTE = Id::make("below.note");
// A paragraph of two lines whose links sit in its runs.
const Id ABOUT = Id::make("about");
const Id LINE_1 = Id::make("about.line1");
const Id LINE_2 = Id::make("about.line2");
const Id GUIDE = Id::make("about.guide");
const Id FAQ = Id::make("about.faq");
const Id TEAM = Id::make("about.team");
// A page button, the button that opens a dialog over it and the dialog's own button, which closes it.
const Id BEHIND = Id::make("behind");
const Id OPEN = Id::make("open dialog");
const Id CLOSE = Id::make("close dialog");
// A text field on the page, behind the dialog while it shows.
const Id NOTE = Id::make("note");
// The modal layer, the shade's Ui and the CLOSE button share this one id; a button on another
// layer would not belong to the modal one.
const LayerId SHADE{Order::Foreground, Id::make("shade")};

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 means the probe could not start; 1 means the client ran but failed or did not
  // finish.
  if (argc != 3) {
    std::fprintf(stderr, "usage: gui_atspi_probe CLIENT OUTPUT\n");
    return 2;
  }
  Context ctx;
  // Comes before the first pass, since the loop below updates the bridge only when a pass's output
  // carries an accessibility update.
  set_enabled(ctx, true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Probe"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }

  // The counters and `dialog` live outside the lambda because it runs once per pass and has to
  // carry them from one pass to the next.
  int clicks = 0;
  int others = 0;  // requests that should never have reached the application
  int disabled_presses = 0;  // presses of the disabled check box the bridge handed on
  int behind_clicks = 0;
  int behind_while_open = 0;  // presses or focus of the page button while the dialog showed
  int note_requests = 0;
  int note_while_open = 0;  // requests for the page's field while the dialog showed
  bool dialog = false;
  auto ui = [&](const Context& c) {
    const auto button = [&](Id id, LayerId layer, Rect at, const char* label) {
      // The press is read from the widget's response, while INSTALL further down has no widget
      // here and is counted from the accessibility requests in the input.
      const bool clicked = c.create_widget({id, std::nullopt, layer, at, at, Sense::click(), true, true}).clicked();
      with_node(c, id, [&](Node& n) {
        n.role = Role::Button;
        n.label = label;
      });
      return clicked;
    };
    // The label is chosen before the call reports a press, so the pass that takes the first press
    // still says "Behind the dialog" and the next one adds "pressed".
    if (button(BEHIND, LayerId::background(), {{10, 200}, {110, 230}},
               behind_clicks > 0 ? "Behind the dialog, pressed" : "Behind the dialog")) {
      ++behind_clicks;
      // `dialog` still holds the state the previous pass left, because OPEN and CLOSE are handled
      // further down.
      if (dialog) ++behind_while_open;
    }
    // Adds one for each pass in which the button holds focus, not one per focus request; the test
    // wants the total at 0.
    if (dialog && c.has_focus(BEHIND)) ++behind_while_open;
    (void)button(NOTE, LayerId::background(), {{230, 200}, {330, 230}}, "Note");
    // The helper has just given NOTE the button role, so this has to follow it to turn the node
    // into a text field.
    with_node(c, NOTE, [](Node& n) {
      n.role = Role::TextInput;
      n.value = "draft";
      n.add_action(Action::SetValue);
    });
    // Counts requests of any action for the field, so a text set, an insertion or a focus handed
    // on would show up here.
    const auto note = c.input([](const InputState& in) { return requests_for(in, node_id(NOTE)).size(); });
    note_requests += static_cast<int>(note);
    if (dialog) note_while_open += static_cast<int>(note);
    // Drawn after the page button, as a header's button after the page: a press of the page button
    // in the pass that opens the dialog would act before the dialog shows.
    if (button(OPEN, LayerId::background(), {{120, 200}, {220, 230}}, "Open the dialog")) dialog = true;
    // Opening takes effect in the pass of the press. Closing takes effect in the next, as the
    // modal layer is already set when CLOSE is read.
    if (dialog) {
      c.set_modal_layer(SHADE);
      Ui shade(c, SHADE, Id::make("shade ui"), UiBuilder{});
      shade.painter().rect_filled({{0, 0}, {400, 300}}, {}, Color32{0, 0, 0, 100});
      if (button(CLOSE, SHADE, {{150, 120}, {250, 150}}, "Close the dialog")) dialog = false;
    }
    // A yes or no per pass: two Click requests arriving in the same pass add 1 to `clicks`, not 2.
    if (c.input([](const InputState& in) { return has_request(in, node_id(INSTALL), Action::Click); })) ++clicks;
    for (Id id : {NIGHTLY, VOLUME, SEARCH, TOKEN}) {
      others += static_cast<int>(c.input([&](const InputState& in) { return requests_for(in, node_id(id)).size(); }));
    }
    with_node(c, APPS, [](Node& n) {
      n.role = Role::Group;
      n.label = "Приложения";
    });
    // These become children of the panel, which puts them at depth 3 in the client's dump:
    // application 0, frame 1, panel 2.
    for (Id id : {INSTALL, GREETING, SAVED, TOKEN, NIGHTLY, HIDDEN, VOLUME, SEARCH, CHANNEL, HOMEPAGE, BELOW}) {
      register_parent(c, id, APPS);
    }
    register_parent(c, STABLE, CHANNEL);
    register_parent(c, ABOUT, APPS);
    for (Id line : {LINE_1, LINE_2}) register_parent(c, line, ABOUT);
    // The links hang from the text runs here, yet the test expects them at depth 4, directly under
    // the paragraph at depth 3, so the runs do not show as a level.
    for (Id link : {GUIDE, FAQ}) register_parent(c, link, LINE_1);
    register_parent(c, TEAM, LINE_2);
    with_node(c, ABOUT, [](Node& n) {
      n.role = Role::Paragraph;
      n.label = "About";
    });
    const auto run = [&](Id id, const char* text) {
      with_node(c, id, [&](Node& n) {
        n.role = Role::TextRun;
        n.value = text;
      });
    };
    // The trailing space counts in the hypertext offsets: this run is 30 characters long, so
    // "team", at 16 in the second run, is expected at 46 to 50. "guide" is at 9 to 14 and "FAQ" at
    // 25 to 28.
    run(LINE_1, "Read the guide, then the FAQ. ");
    run(LINE_2, "Or write to the team.");
    const auto link = [&](Id id, const char* text, const char* url) {
      with_node(c, id, [&](Node& n) {
        n.role = Role::Link;
        n.label = text;
        n.url = url;
        n.add_action(Action::Click);
      });
    };
    link(GUIDE, "guide", "https://example.org/guide");
    link(FAQ, "FAQ", "https://example.org/faq");
    link(TEAM, "team", "mailto:team@example.org");
    with_node(c, CHANNEL, [](Node& n) {
      n.role = Role::RadioGroup;
      n.label = "Channel";
    });
    with_node(c, STABLE, [](Node& n) {
      n.role = Role::RadioButton;
      n.label = "Stable";
      n.toggled = Toggled::True;
      n.add_action(Action::Click);
    });
    with_node(c, HOMEPAGE, [](Node& n) {
      n.role = Role::Link;
      n.label = "Project page";
      n.url = "https://example.org/fonts?family=Inter&sort=new";
      // Together with the shortcut below this is expected on the bus as "<Alt>p;;Ctrl+Shift+P",
      // the middle part being empty.
      n.access_key = "p";
      n.keyboard_shortcut = "Ctrl+Shift+P";
      n.add_action(Action::Click);
    });
    with_node(c, VOLUME, [](Node& n) {
      n.role = Role::Slider;
      n.label = "Volume";
      // Written afresh in every pass, so the value stays 3 whatever a client asks; a request that
      // got through would be counted in `others`.
      n.numeric_value = 3;
      n.min_numeric_value = 0;
      n.max_numeric_value = 10;
      n.add_action(Action::SetValue);
    });
    with_node(c, SEARCH, [](Node& n) {
      n.role = Role::TextInput;
      n.label = "Search";
      n.value = "abc";
      // The node offers SetValue and is read-only at once, so a write handed on to the application
      // would raise `others`, which the test wants at 0.
      n.read_only = true;
      n.add_action(Action::SetValue);
    });
    with_node(c, INSTALL, [](Node& n) {
      n.role = Role::Button;
      n.label = "Install";
      n.bounds = Rect{{10, 10}, {90, 30}};
      // Counted from 0, while the test expects "posinset 1" on the bus.
      n.position_in_set = 0;
      n.size_of_set = 3;
      n.add_action(Action::Click);
      n.add_action(Action::Focus);
    });
    with_node(c, GREETING, [](Node& n) {
      n.role = Role::Label;
      n.label = "Привет, мир";
    });
    with_node(c, SAVED, [](Node& n) {
      n.role = Role::Label;
      n.label = "設定を保存しました";
    });
    with_node(c, TOKEN, [](Node& n) {
      n.role = Role::PasswordInput;
      n.label = "Token";
      // Seven characters, which the test expects to read as seven bullets; the plain text must not
      // turn up anywhere in the output.
      n.value = "hunter2";
      n.add_action(Action::Focus);
    });
    with_node(c, NIGHTLY, [](Node& n) {
      n.role = Role::CheckBox;
      n.label = "Nightly";
      n.toggled = Toggled::True;
      // Click is still offered below, so a press that the bridge let through would be seen in
      // `disabled_presses`.
      n.disabled = true;
      n.add_action(Action::Click);
    });
    register_parent(c, BELOW_NOTE, BELOW);
    with_node(c, BELOW, [](Node& n) {
      n.role = Role::Button;
      n.label = "Below the view";
      // Only the button is marked; its child BELOW_NOTE is not, yet the test expects both as
      // neither showing nor visible.
      n.offscreen = true;
      n.add_action(Action::Click);
    });
    with_node(c, BELOW_NOTE, [](Node& n) {
      n.role = Role::Label;
      n.label = "Under it";
    });
    with_node(c, HIDDEN, [](Node& n) {
      n.role = Role::Button;
      n.label = "Behind the modal";
      n.hidden = true;
    });
    with_node(c, STATUS, [&](Node& n) {
      n.role = Role::Status;
      n.live = Live::Polite;
      n.live_atomic = true;
      // `clicks` is raised earlier in the same pass, so the text appears in the pass that takes
      // the click, and that change is what the client hears announced.
      if (clicks > 0) n.label = "Installed";
    });
    // Runs at the end of every pass, after the focus check on BEHIND above.
    set_focus(c, INSTALL);
  };

  pid_t client = 0;
  char* args[] = {argv[1], argv[2], nullptr};
  // posix_spawn returns an error number rather than setting errno, and takes the path as it stands
  // without searching PATH.
  if (posix_spawn(&client, argv[1], nullptr, nullptr, args, environ) != 0) {
    std::fprintf(stderr, "cannot start the client\n");
    return 2;
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    RawInput in;
    in.viewports[ViewportId::ROOT].title = "Réglages — 設定";
    in.screen_rect = Rect{{0, 0}, {400, 300}};
    in.events = (*bridge)->take_events(ViewportId::ROOT);
    // Has to look at the events before `in` is moved into the pass, and so sees what the bridge
    // handed over whatever the toolkit then does with it.
    for (const Event& e : in.events) {
      const auto* a = std::get_if<event::AccessibilityAction>(&e);
      if (a != nullptr && a->request.target == node_id(NIGHTLY) && a->request.action == Action::Click) ++disabled_presses;
    }
    auto out = ctx.run(std::move(in), ui);
    if (out.platform_output.accessibility_update) {
      (*bridge)->update(ViewportId::ROOT, *out.platform_output.accessibility_update);
    }
    (*bridge)->iterate();
    // With WNOHANG this returns 0 while the client runs, so the loop goes on serving the bus; once
    // the client has ended it returns its pid and reaps it.
    if (waitpid(client, &status, WNOHANG) == client) {
      ended = true;
      break;
    }
    // Keeps the loop from spinning, yet short enough that the client's requests are served
    // promptly.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!ended) {
    // The second waitpid blocks, which is fine after SIGKILL, and leaves no zombie behind.
    kill(client, SIGKILL);
    waitpid(client, &status, 0);
    std::fprintf(stderr, "the client did not finish\n");
    return 1;
  }
  // Appends, because the client was given the same path for its own lines; it has ended by now, so
  // the two do not write at once.
  std::ofstream(argv[2], std::ios::app) << "app\tclicks\t" << clicks << "\napp\tother requests\t" << others
                                        << "\napp\tdisabled presses\t" << disabled_presses << "\napp\tbehind clicks\t"
                                        << behind_clicks << "\t" << behind_while_open << "\napp\tnote requests\t"
                                        << note_requests << "\t" << note_while_open << "\n";
  // A client ended by a signal counts as a failure, as does a non-zero exit status.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
