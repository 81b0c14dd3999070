"""An assistive client on python3-pyatspi that writes every node of an application with its place
and whether it reports itself showing and visible, as a screen reader deciding what is on the
screen reads them.

    access_states.py APPLICATION OUTPUT NAME

It waits until a node named NAME is on the bus, then writes one line per node, a tab between
fields: its depth, role, name, its box in the window (X Y WIDTH HEIGHT), "showing" and
"visible" as 1 or 0, and its current value ("-" for a node without one). The walk is read again, with the caches dropped, when a node leaves the bus
while it is read.
"""

import sys

import pyatspi

# The shared module is read from the source folder, which is left as it was checked out.
sys.dont_write_bytecode = True
from atspi_nodes import application, find, kids, read_until

LIMIT = 60.0
STEP = 0.1


def walk(node, depth, out):
    states = node.getState()
    try:
        box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        place = "%d\t%d\t%d\t%d" % (box.x, box.y, box.width, box.height)
    except NotImplementedError:
        place = "0\t0\t0\t0"
    try:
        value = "%g" % node.queryValue().currentValue
    except NotImplementedError:
        value = "-"
    out.append("%d\t%s\t%s\t%s\t%d\t%d\t%s\n" % (depth, node.getRoleName(), node.name or "", place,
                                                 states.contains(pyatspi.STATE_SHOWING),
                                                 states.contains(pyatspi.STATE_VISIBLE), value))
    for child in kids(node):
        walk(child, depth + 1, out)


def reading(app_name, wanted):
    app = application(app_name)
    if app is None or find(app, lambda n: n.name == wanted) is None:
        return None
    out = []
    for window in kids(app):
        walk(window, 0, out)
    return out


def main():
    if len(sys.argv) != 4:
        return 2
    app_name, output, wanted = sys.argv[1:4]
    found = read_until(lambda: reading(app_name, wanted), LIMIT, STEP)
    with open(output, "w", encoding="utf-8") as f:
        if found is None:
            f.write("error\tnothing named %s showed; last read: %s\n" % (wanted, read_until.last))
            return 1
        f.writelines(found)
    return 0


if __name__ == "__main__":
    sys.exit(main())
