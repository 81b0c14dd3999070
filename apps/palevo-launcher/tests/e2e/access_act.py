"""An assistive client on python3-pyatspi that acts on one node of an application as a screen
reader's user would, or reads where it lies.

    access_act.py APPLICATION OUTPUT do ROLE NAME ACTION
    access_act.py APPLICATION OUTPUT box ROLE NAME [SECONDS]
    access_act.py APPLICATION OUTPUT names ROLE NAME
    access_act.py APPLICATION OUTPUT hint ROLE NAME

It waits until a showing node of the role whose name begins with NAME is on the bus. "do" performs
the node's action of that name and writes "done", the node's name and description and whether the
action answered true, tab-separated;
"box" writes "box NAME X Y WIDTH HEIGHT", the node's box in its window, and takes a node scrolled
out of its view when none shows; a sixth argument is the seconds to wait for it. Either writes
"missing ROLE NAME" when no such node showed in time, or "no-action ACTION ACTIONS" when the node
offers no such action.
"names" waits for nothing: it writes "name NAME" for each showing node of the role whose name begins
with NAME, in tree order.
"hint" writes "hint NAME HINT", the node's placeholder text as a screen reader offers it (its
"placeholder-text" attribute), empty when it has none.
"""

import sys

import pyatspi

# The shared module is read from the source folder, which is left as it was checked out.
sys.dont_write_bytecode = True
from atspi_nodes import application, find, kids, read_until

LIMIT = 30.0
STEP = 0.1


def lookup(app_name, role, name, out_of_view):
    app = application(app_name)
    if app is None:
        return None

    def named(n):
        return n.getRoleName() == role and (n.name or "").startswith(name)

    hit = find(app, lambda n: named(n) and n.getState().contains(pyatspi.STATE_SHOWING))
    if hit is None and out_of_view:
        hit = find(app, named)
    return hit


def showing(node, role, name, out):
    if node.getRoleName() == role and (node.name or "").startswith(name) \
            and node.getState().contains(pyatspi.STATE_SHOWING):
        out.append(node.name)
    for child in kids(node):
        showing(child, role, name, out)


def main():
    if len(sys.argv) < 6:
        return 2
    app_name, output, verb, role, name = sys.argv[1:6]
    if verb == "names":
        def names():
            app = application(app_name)
            found = []
            if app is not None:
                showing(app, role, name, found)
            return found

        # A read that a node leaving the bus broke is read again; an empty list is an answer.
        found = read_until(names, LIMIT, STEP) or []
        with open(output, "w", encoding="utf-8") as out:
            for n in found:
                out.write("name\t%s\n" % n)
        return 0
    limit = float(sys.argv[6]) if verb == "box" and len(sys.argv) > 6 else LIMIT
    node = read_until(lambda: lookup(app_name, role, name, verb == "box"), limit, STEP)
    with open(output, "w", encoding="utf-8") as out:
        if node is None:
            out.write("missing\t%s\t%s\tlast read: %s\n" % (role, name, read_until.last))
            return 1
        if verb == "box":
            box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            out.write("box\t%s\t%d\t%d\t%d\t%d\n" % (node.name, box.x, box.y, box.width, box.height))
            return 0
        if verb == "hint":
            attributes = dict(a.split(":", 1) for a in node.getAttributes() if ":" in a)
            out.write("hint\t%s\t%s\n" % (node.name, attributes.get("placeholder-text", "")))
            return 0
        action = sys.argv[6] if len(sys.argv) > 6 else "click"
        actions = node.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if action not in names:
            out.write("no-action\t%s\t%s\n" % (action, ",".join(names)))
            return 1
        # Read the node before acting: an action may take it off the bus (a button that opens a
        # sheet), and a read after it would then fail.
        label, description = node.name, node.description or ""
        answered = actions.doAction(names.index(action))
        out.write("done\t%s\t%s\t%s\n" % (label, description, answered))
    return 0


if __name__ == "__main__":
    sys.exit(main())
