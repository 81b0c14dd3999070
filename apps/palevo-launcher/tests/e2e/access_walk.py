"""An assistive client on python3-pyatspi that walks an application's whole tree as a screen reader
would, and writes what a person who cannot see the screen would miss.

    access_walk.py APPLICATION OUTPUT [NAME]

It waits until the application is on the bus and, with NAME, until a showing node of that name is
there (the page or dialog has been drawn). Then it writes one line per finding, a tab between
fields:

    unnamed ROLE PATH PLACE   an interactive node without a name
    unknown NAME PATH PLACE   an interactive node whose role is unknown
    entry NAME TEXT PLACEHOLDER   every entry: its name, its text through the Text interface and its
                              placeholder
    dialog NAME PLACE         every showing dialog, by the name it is heard by

PATH is the chain of names from the window down, PLACE its box in the window and its states. A node is interactive when it can take the
focus, can be edited, offers an action, or has a role a person acts on. The walk is read again,
with the caches dropped, when a node leaves the bus while it is read.
"""

import sys

import pyatspi

# The shared module is read from the source folder, which is left as it was checked out.
sys.dont_write_bytecode = True
from atspi_nodes import application, find, kids, read_until

LIMIT = 60.0
STEP = 0.1

ACTED_ON = {
    "push button", "toggle button", "check box", "radio button", "entry", "password text", "combo box",
    "spin button", "slider", "link", "menu item", "check menu item", "radio menu item", "page tab", "text",
}


# Heard by role and value alone: a scroll bar tells where the view stands, and takes no name.
NAMELESS = {"scroll bar"}


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def interactive(node, role):
    states = node.getState()
    if states.contains(pyatspi.STATE_FOCUSABLE) or states.contains(pyatspi.STATE_EDITABLE):
        return True
    if role in ACTED_ON:
        return True
    try:
        return node.queryAction().nActions > 0
    except NotImplementedError:
        return False


def where(node):
    """The node's place in its window and its states, to find it on a screenshot."""
    try:
        box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        place = "%d,%d %dx%d" % (box.x, box.y, box.width, box.height)
    except NotImplementedError:
        place = "?"
    states = " ".join(pyatspi.stateToString(s) for s in node.getState().getStates())
    return "%s [%s]" % (place, states)


def placeholder(node):
    for attribute in node.getAttributes() or []:
        key, _, value = attribute.partition(":")
        if key == "placeholder-text":
            return value
    return ""


def walk(node, path, out):
    role = node.getRoleName()
    name = node.name or ""
    here = path + [name or "(" + role + ")"]
    # Scrolled out of its view, a node is still one a reader reaches and hears.
    if interactive(node, role):
        if role in ("unknown", "invalid", ""):
            out.append("unknown\t%s\t%s\t%s\n" % (name, " > ".join(here), where(node)))
        elif not name.strip() and role not in NAMELESS:
            out.append("unnamed\t%s\t%s\t%s\n" % (role, " > ".join(here), where(node)))
    if role == "dialog" and showing(node):
        out.append("dialog\t%s\t%s\n" % (name, where(node)))
    if role in ("entry", "password text"):
        text = node.queryText()
        out.append("entry\t%s\t%s\t%s\n" % (name, text.getText(0, -1), placeholder(node)))
    for child in kids(node):
        walk(child, here, out)


def reading(app_name, wanted):
    app = application(app_name)
    if app is None:
        return None
    if wanted and find(app, lambda n: n.name == wanted and showing(n)) is None:
        return None
    out = []
    for window in kids(app):
        walk(window, [], out)
    return out


def main():
    if len(sys.argv) not in (3, 4):
        return 2
    app_name, output = sys.argv[1], sys.argv[2]
    wanted = sys.argv[3] if len(sys.argv) == 4 else None
    found = read_until(lambda: reading(app_name, wanted), LIMIT, STEP)
    with open(output, "w", encoding="utf-8") as f:
        if found is None:
            f.write("error\tnothing named %s showed; last read: %s\n" % (wanted or app_name, read_until.last))
            return 1
        f.writelines(found)
    return 0


if __name__ == "__main__":
    sys.exit(main())
