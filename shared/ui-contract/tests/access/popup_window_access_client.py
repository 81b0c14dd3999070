"""An assistive client on python3-pyatspi for the popup body shown in a window of its own.

Once the popup's window and its content are on the bus it writes to the file named on the command
line the application's windows ("window", role, name), the popup's node ("popup", role, name) and
the tree below it, one node a line ("node", depth, role, name), in the order the bus gives the
children, so the depths show which section holds which row. It waits on what it reads, asking
again with the caches dropped each time the bus tells of a change (or a tenth of a second passes),
since the trees settle over the first frames. Then it asks the application to close the popup (SIGUSR1) and writes the windows left on
the bus once the popup's window has gone ("closed", names), or what is there after the limit.
"""

import os
import signal
import sys
import time

import pyatspi
from gi.repository import GLib

APPLICATION = "Palevo Popup Window"
OWNER_WINDOW = "Palevo Popup Window"
POPUP = "Display options"
# Within the 90 seconds the app gives its client, on a loaded machine too.
LIMIT = 75.0
STEP = 0.1


def kids(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def find(node, test):
    if test(node):
        return node
    for child in kids(node):
        hit = find(child, test)
        if hit is not None:
            return hit
    return None


# Set by the bus's events: a window or a node came, went or was renamed.
changed = False


def on_change(_event):
    global changed
    changed = True


def serve(step):
    """Serves the client's bus connection until it tells of a change or `step` seconds pass."""
    global changed
    changed = False
    due = []
    GLib.timeout_add(int(step * 1000), lambda: due.append(True) and False)
    context = GLib.MainContext.default()
    while not changed and not due:
        context.iteration(True)


def wait_for(read, limit=LIMIT):
    deadline = time.monotonic() + limit
    while True:
        pyatspi.clearCache()
        try:
            found = read()
        except Exception:  # a node that left the bus while it was read: read again
            found = None
        if found is not None or time.monotonic() > deadline:
            return found
        serve(STEP)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    return next((a for a in kids(desktop) if a.name == APPLICATION), None)


def reading():
    """What the client writes once the popup's window holds its content; None before."""
    app = application()
    if app is None:
        return None
    windows = list(kids(app))
    # Ready once the window that showed the popup is there too, and the popup's window holds the
    # last section with its row's choice, named by its side label.
    popup = next((w for w in windows if w.name == POPUP), None)
    if popup is None or not any(w.name == OWNER_WINDOW for w in windows):
        return None
    last = find(popup, lambda n: n.getRoleName() == "panel" and n.name == "Text")
    if last is None or find(last, lambda n: n.getRoleName() == "push button" and n.name == "Size") is None:
        return None
    out = ["window\t%s\t%s\n" % (w.getRoleName(), w.name) for w in windows]
    out.append("popup\t%s\t%s\n" % (popup.getRoleName(), popup.name))
    return out + lines(popup, 0)


def after_close():
    """The names of the application's windows once the popup's has left the bus; None before."""
    app = application()
    if app is None:
        return None
    names = [w.name for w in kids(app)]
    return None if POPUP in names else names


def lines(node, depth):
    out = ["node\t%d\t%s\t%s\n" % (depth, node.getRoleName(), node.name)]
    for child in kids(node):
        out += lines(child, depth + 1)
    return out


def main(path):
    pyatspi.Registry.registerEventListener(
        on_change, "window:create", "window:destroy", "object:children-changed", "object:property-change:accessible-name"
    )
    with open(path, "a", encoding="utf-8") as out:
        seen = wait_for(reading)
        if seen is None:
            out.write("error\tno window \"%s\" with its content on the bus\n" % POPUP)
            # What there is, for the failure message.
            app = wait_for(lambda: lines(application(), 0) if application() is not None else None, 5.0)
            out.writelines(app or ["error\tno application \"%s\"\n" % APPLICATION])
            return 1
        out.writelines(seen)
        os.kill(os.getppid(), signal.SIGUSR1)
        left = wait_for(after_close, 20.0)
        if left is None:
            app = application()
            left = [w.name for w in kids(app)] if app is not None else []
        out.write("closed\t%s\n" % "\t".join(left))
        return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
