"""An assistive client on python3-pyatspi that opens a dialog by a button's action and closes it by
another's, again and again, as a screen reader's user would, each press the moment its node shows.

    access_press_loop.py APPLICATION OUTPUT OPENER CLOSER ROUNDS

OPENER and CLOSER are the names of push buttons: the opener under the dialog, the closer in it. Each
round waits until the opener shows, performs its "click" and waits a while for the closer to show:
it writes "opened", or "lost" when the closer never showed, and the answer the action gave
("True" or "False"), tab-separated. Then it performs the closer's "click" and waits for the closer
to leave. A round whose closer did not leave writes "stuck" and ends the loop.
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


def showing_button(app_name, name):
    app = application(app_name)
    if app is None:
        return None
    return find(app, lambda n: n.getRoleName() == "push button" and n.name == name
                and n.getState().contains(pyatspi.STATE_SHOWING))


def click(node):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    return "click" in names and actions.doAction(names.index("click"))


def main():
    if len(sys.argv) != 6:
        return 2
    app_name, output, opener, closer, rounds = sys.argv[1:6]
    with open(output, "w", encoding="utf-8") as out:
        for _ in range(int(rounds)):
            button = read_until(lambda: showing_button(app_name, opener), SHOW_LIMIT, STEP)
            if button is None:
                out.write("missing\t%s\n" % opener)
                return 1
            answered = click(button)
            shown = read_until(lambda: showing_button(app_name, closer), OPEN_LIMIT, STEP)
            out.write("%s\t%s\n" % ("opened" if shown is not None else "lost", answered))
            out.flush()
            if shown is None:
                continue
            click(shown)
            if read_until(lambda: showing_button(app_name, closer) is None, SHOW_LIMIT, STEP) is None:
                out.write("stuck\t%s\n" % closer)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
