"""An assistive client on python3-pyatspi: the launcher's focused node, as a screen reader finds it.

  keyboard_focus_client.py OUTPUT [WANTED]

Writes to OUTPUT one line, "focused", the node's role and its name, tab-separated, for the node of
the application "Palevo Launcher" whose states hold "focused". With WANTED it waits until that
node's name or role is WANTED and writes what it saw last when the time is up; without, it writes the first
focused node it finds ("none" when there is none). It asks again every tenth of a second with the
caches dropped, as the tree follows the window's frames.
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


SEEN = {"apps": [], "nodes": 0}


def count(node):
    return 1 + sum(count(child) for child in kids(node))


def read():
    desktop = pyatspi.Registry.getDesktop(0)
    apps = list(kids(desktop))
    SEEN["apps"] = [a.name for a in apps]
    app = next((a for a in apps if a.name == APPLICATION), None)
    if app is None:
        return None
    SEEN["nodes"] = count(app)
    hit = focused_in(app)
    return None if hit is None else (hit.getRoleName(), hit.name)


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
            if wanted is None or wanted in now:
                break
        if time.monotonic() > deadline:
            break
        time.sleep(STEP)
    with open(path, "w", encoding="utf-8") as out:
        if seen is not None:
            out.write("focused\t%s\t%s\n" % seen)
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
