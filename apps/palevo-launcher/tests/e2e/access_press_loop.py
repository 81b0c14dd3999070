"""An assistive client on python3-pyatspi that opens a dialog by a button's action and closes it by
another's, again and again, as a screen reader's user would, each press the moment its node shows.

    access_press_loop.py APPLICATION OUTPUT OPENER CLOSER ROUNDS [open]

OPENER and CLOSER are the names of push buttons: the opener under the dialog, the closer in it. Each
round waits until the opener shows, performs its "click" and waits a while for the closer to show:
it writes "opened", or "lost" when the closer never showed, the answer the action gave ("True" or
"False") and the node the dialog put focus on, its role and name joined by ":" ("none" when nothing
was focused a while after), tab-separated. Then it performs the closer's "click" and waits for the
closer to leave. A round whose closer did not leave writes "stuck" and ends the loop. With "open", a
last round opens the dialog once more and leaves it open, writing "left open" in place of "opened".
"""

import sys

import pyatspi

# The shared module is read from the source folder, which is left as it was checked out.
sys.dont_write_bytecode = True
from atspi_nodes import application, find, read_until

STEP = 0.02
# Long enough for a press carried out on a loaded machine; a lost press never opens anything.
OPEN_LIMIT = 8.0
SHOW_LIMIT = 30.0
# For the focus a dialog gives its first control once it is laid out.
FOCUS_LIMIT = 5.0


def showing_button(app_name, name):
    app = application(app_name)
    if app is None:
        return None
    return find(app, lambda n: n.getRoleName() == "push button" and n.name == name
                and n.getState().contains(pyatspi.STATE_SHOWING))


def focused(app_name):
    app = application(app_name)
    if app is None:
        return None
    hit = find(app, lambda n: n.getState().contains(pyatspi.STATE_FOCUSED))
    return None if hit is None else "%s:%s" % (hit.getRoleName(), hit.name or "")


def click(node):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    return "click" in names and actions.doAction(names.index("click"))


def open_dialog(app_name, opener, closer, out, word):
    """Presses the opener and writes what came of it; the closer once it shows."""
    button = read_until(lambda: showing_button(app_name, opener), SHOW_LIMIT, STEP)
    if button is None:
        out.write("missing\t%s\tlast read: %s\n" % (opener, read_until.last))
        return None, False
    answered = click(button)
    shown = read_until(lambda: showing_button(app_name, closer), OPEN_LIMIT, STEP)
    focus = read_until(lambda: focused(app_name), FOCUS_LIMIT, STEP) if shown is not None else None
    out.write("%s\t%s\t%s\n" % (word if shown is not None else "lost", answered, focus or "none"))
    out.flush()
    return shown, True


def main():
    if len(sys.argv) not in (6, 7):
        return 2
    app_name, output, opener, closer, rounds = sys.argv[1:6]
    leave_open = len(sys.argv) == 7 and sys.argv[6] == "open"
    with open(output, "w", encoding="utf-8") as out:
        for _ in range(int(rounds)):
            shown, found = open_dialog(app_name, opener, closer, out, "opened")
            if not found:
                return 1
            if shown is None:
                continue
            click(shown)
            if read_until(lambda: showing_button(app_name, closer) is None, SHOW_LIMIT, STEP) is None:
                out.write("stuck\t%s\n" % closer)
                return 1
        if leave_open and not open_dialog(app_name, opener, closer, out, "left open")[1]:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
