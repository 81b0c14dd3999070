"""What the launcher's assistive clients on python3-pyatspi share: a node's children, the first node
below a node that passes a test, an application by name, and a read tried again until it answers.
"""

import time

import pyatspi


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


def application(name):
    """The newest application of that name that answers: one that ended (killed, its display
    lost) stays listed until the registry hears of it, and a program started again is listed after
    it."""
    desktop = pyatspi.Registry.getDesktop(0)
    for app in reversed(list(kids(desktop))):
        try:
            if app.name == name and app.childCount > 0:
                return app
        except Exception:  # one that ended: its calls fail
            continue
    return None


def read_until(read, limit, step):
    """What `read` answers first that is neither None nor False, within `limit` seconds; None when
    nothing did, with `read_until.last` saying what the last read answered or why it failed. Each
    try drops the caches, as the tree follows the window's frames, and a node that left the bus
    while it was read counts as no answer. Between two reads the bus is given `step` seconds: the
    clients' only sleep."""
    deadline = time.monotonic() + limit
    while True:
        pyatspi.clearCache()
        try:
            found = read()
            read_until.last = repr(found)
        except Exception as error:  # a node that left the bus while it was read: read again
            found = None
            read_until.last = "%s: %s" % (type(error).__name__, error)
        if found is not None and found is not False:
            return found
        if time.monotonic() >= deadline:
            return None
        time.sleep(step)


read_until.last = "nothing read"
