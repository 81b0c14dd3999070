"""An assistive client on python3-pyatspi: the launcher's focused node, as a screen reader finds it.

  keyboard_focus_client.py OUTPUT [WANTED]

Writes to OUTPUT one line, "focused", the node's role and its name, tab-separated, for the node of
the application "Palevo Launcher" whose states hold "focused". With WANTED it waits until that
node's name or role is WANTED and writes what it saw last when the time is up; without, it writes the first
focused node it finds ("none" when there is none). It asks again every tenth of a second with the
caches dropped, as the tree follows the window's frames.

After the first line come the focused node's box, "box" X Y WIDTH HEIGHT, and one line per showing
dialog, "dialog" NAME X Y WIDTH HEIGHT, boxes in the window's coordinates.
"""

import sys
import time
import traceback

import pyatspi

APPLICATION = "Palevo Launcher"
LIMIT = 20.0
# Without a name to wait for: long enough for the tree to follow the last key.
FIRST_LIMIT = 3.0
STEP = 0.1


def kids(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def focused_in(node):
    if node.getState().contains(pyatspi.STATE_FOCUSED):
        return node
    for child in kids(node):
        hit = focused_in(child)
        if hit is not None:
            return hit
    return None


def focused_below(node):
    """The focused node under `node`, found by the application's Collection interface in one
    request when it offers one, else by walking the tree."""
    try:
        collection = node.queryCollection()
        rule = collection.createMatchRule(pyatspi.StateSet(pyatspi.STATE_FOCUSED), collection.MATCH_ALL, [],
                                          collection.MATCH_NONE, [], collection.MATCH_NONE, [],
                                          collection.MATCH_NONE, False)
        found = collection.getMatches(rule, collection.SORT_ORDER_CANONICAL, 1, True)
        return found[0] if found else None
    except Exception:  # no Collection: the walk answers
        return focused_in(node)


SEEN = {"apps": [], "nodes": 0}


def count(node):
    return 1 + sum(count(child) for child in kids(node))


def box(node):
    try:
        b = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        return "%d\t%d\t%d\t%d" % (b.x, b.y, b.width, b.height)
    except NotImplementedError:
        return "?"


def dialogs(app):
    # A dialog is a child of its window: the rest of the tree is not read for it.
    for window in kids(app):
        for node in kids(window):
            if node.getRoleName() == "dialog" and node.getState().contains(pyatspi.STATE_SHOWING):
                yield node


def read():
    desktop = pyatspi.Registry.getDesktop(0)
    apps = list(kids(desktop))
    SEEN["apps"] = [a.name for a in apps]
    app = next((a for a in apps if a.name == APPLICATION), None)
    if app is None:
        return None
    shown = list(dialogs(app))
    # Focus is looked for in the open dialogs first, where it belongs, and in the rest only then.
    hit = next((h for h in (focused_below(d) for d in shown) if h is not None), None)
    if hit is None:
        hit = focused_in(app)
    if hit is None:
        # Counted only for the message: a second walk of the whole tree at each read is a second
        # round of requests the launcher answers.
        SEEN["nodes"] = count(app)
        return None
    lines = "".join("dialog\t%s\t%s\n" % (d.name or "", box(d)) for d in shown)
    return (hit.getRoleName(), hit.name, box(hit), lines)


def main(path, wanted):
    deadline = time.monotonic() + (LIMIT if wanted is not None else FIRST_LIMIT)
    seen = None
    while True:
        pyatspi.clearCache()
        try:
            now = read()
        except Exception:  # a node that left the bus while it was read: read again
            now = None
        if now is not None:
            seen = now
            if wanted is None or wanted in now[:2]:
                break
        if time.monotonic() > deadline:
            break
        time.sleep(STEP)
    with open(path, "w", encoding="utf-8") as out:
        if seen is not None:
            out.write("focused\t%s\t%s\nbox\t%s\n%s" % seen)
        else:
            out.write("none\tapplications %s, %d nodes\n" % (SEEN["apps"], SEEN["nodes"]))
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(2)
    try:
        sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else None))
    except Exception:  # the test shows why in its failure message
        with open(sys.argv[1], "w", encoding="utf-8") as failed:
            failed.write("error\t%s\n" % traceback.format_exc().replace("\n", " | "))
        sys.exit(0)
