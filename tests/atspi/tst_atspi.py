#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The lesson as a screen reader meets it.

Starts an X server with a window manager, a session bus of its own (which brings up the
accessibility bus on demand) and the built program with its accessibility bridge on, then reads
and drives the program only through AT-SPI: the window's children, their roles, names and
states, their order against the order Tab visits them, the buttons' press actions, what lies
under a point, and the events that tell a screen reader a control appeared or went away.
Expected texts come from the program's own tables, printed by the helper named on the command
line; the expected order comes from pressing Tab.

usage: tst_atspi.py PROGRAM TEXTS_HELPER
"""

import importlib
import sys

import desktop
from desktop import Failure, Lesson, Processes, check, program_environment, run_test

# The window's own texts; every other text comes from the tables.
TITLE = "Строение клетки"
PICTURE_NAME = "Рисунок животной клетки"

RUN_DEADLINE = 240  # seconds for the whole run, below CTest's timeout
TAB_KEYSYM = 0xFF09

# Loaded once the session bus is up, since they connect to it on import.
pyatspi = None
GLib = None


# --- reading the window --------------------------------------------------------------------


def wait_for(predicate, what):
    return desktop.wait_for(predicate, what, pump=pump_events)


def pump_events():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def describe(accessible):
    return (accessible.getRole(), accessible.name)


def shown_text(node):
    return f"{pyatspi.Atspi.role_get_name(node[0])} «{node[1]}»"


class Window:
    def __init__(self, frame):
        self.frame = frame

    def children(self):
        """The children in order, read again if the list changes while it is read."""

        def read():
            children = [self.frame.getChildAtIndex(i) for i in range(self.frame.childCount)]
            return None if None in children else (children,)

        return desktop.wait_for(read, "a whole list of the window's children")[0]

    def tree(self):
        """(role, name) of each child in order, a child that is not showing marked so."""
        nodes = []
        for child in self.children():
            role, name = describe(child)
            if not child.getState().contains(pyatspi.STATE_SHOWING):
                name += " [NOT SHOWING]"
            nodes.append((role, name))
        return nodes

    def child(self, node):
        matches = [c for c in self.children() if describe(c) == node]
        check(len(matches) == 1, f"{len(matches)} children are {shown_text(node)}")
        return matches[0]

    def focused(self):
        focused = [c for c in self.children() if c.getState().contains(pyatspi.STATE_FOCUSED)]
        return describe(focused[0]) if len(focused) == 1 else None


def find_window():
    desktop = pyatspi.Registry.getDesktop(0)
    seen = set()

    def frames():
        found = []
        for app in desktop:
            for child in app or []:
                if child is not None:
                    seen.add(describe(child))
                    if describe(child) == (pyatspi.ROLE_FRAME, TITLE):
                        found.append(child)
        return found

    try:
        found = wait_for(frames, f"a window titled «{TITLE}» on the accessibility bus")
    except Failure as failure:
        raise Failure(f"{failure}; seen: " + (", ".join(map(shown_text, seen)) or "nothing"))
    check(len(found) == 1, f"{len(found)} windows titled «{TITLE}»")
    return Window(found[0])


class Events:
    """The object events the program sends, as (kind, source, detail1, child)."""

    def __init__(self):
        self.seen = []
        pyatspi.Registry.registerEventListener(
            self._record, "object:children-changed", "object:state-changed:showing",
            "object:state-changed:focused")

    def _record(self, event):
        try:
            child = None
            if event.type.startswith("object:children-changed") and event.any_data is not None:
                child = describe(event.any_data)
            self.seen.append((event.type, describe(event.source), event.detail1, child))
        except GLib.Error as error:  # the object went before it could be read
            self.seen.append((event.type, None, event.detail1, str(error)))

    def clear(self):
        pump_events()
        self.seen.clear()

    def transcript(self):
        return [f"{kind} {detail1} on {shown_text(source)}"
                + (f": {shown_text(child)}" if child else "")
                for kind, source, detail1, child in self.seen]


# --- what the lesson should look like ------------------------------------------------------


class Shown:
    """What is shown, as the lesson says each command changes it."""

    def __init__(self, lesson):
        self.lesson = lesson
        self.names = False
        self.boxes = set()  # name buttons whose description box is shown

    def press(self, button):
        command = button["command"]
        if command == "SelectPart":
            self.boxes = {button["name"]}
        elif command in ("ShowNames", "HideNames"):
            self.names = command == "ShowNames"
        elif command in ("ShowFunctions", "HideFunctions"):
            self.boxes = self.lesson.parts() if command == "ShowFunctions" else set()
        elif command == "ShowAll":
            self.names, self.boxes = True, self.lesson.parts()
        elif command == "StartOver":
            self.names, self.boxes = False, set()
        else:
            raise Failure(f"unknown command {command}")

    def reading_order(self, tab_order):
        """The picture, then the buttons in Tab order, each name button followed by its own
        description box; a box whose button is hidden stands in the button's place."""
        order = [(pyatspi.ROLE_IMAGE, PICTURE_NAME)]
        # A box is a notification where the program cannot announce what appears.
        box_role = pyatspi.ROLE_LABEL if self.lesson.announces else pyatspi.ROLE_NOTIFICATION
        for button in tab_order:
            is_part = button["command"] == "SelectPart"
            if self.names or not is_part:
                order.append((pyatspi.ROLE_PUSH_BUTTON, button["caption"]))
            if button["name"] in self.boxes:
                order.append((box_role, button["description"]))
        return order


# --- checks --------------------------------------------------------------------------------


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, f"«{accessible.name}» has no press action, only {names}")
    check(action.doAction(names.index("Press")), f"«{accessible.name}» refused its press action")


def tab_cycle(window, count):
    """Presses Tab until focus comes back where it started: where it started, and the
    controls Tab visited."""
    start = wait_for(window.focused, "a focused control")
    visited = []
    current = start
    for _ in range(count + 1):
        pyatspi.Registry.generateKeyboardEvent(TAB_KEYSYM, None, pyatspi.KEY_SYM)
        previous = current
        current = wait_for(lambda: (f := window.focused()) != previous and f,
                           f"Tab to move focus on from {shown_text(previous)}")
        visited.append(current)
        if current == start:
            return start, visited
    raise Failure(f"Tab never came back to {shown_text(start)}: {visited}")


def check_reading_order_is_tab_order(window, lesson, count):
    """Returns the listed buttons in Tab order, having checked that they are listed so."""
    start, visited = tab_cycle(window, count)
    listed = [n for n in window.tree() if n[0] == pyatspi.ROLE_PUSH_BUTTON]
    at = listed.index(start)
    check(visited == listed[at + 1:] + listed[:at + 1],
          "reading order is not Tab order:\n  read: "
          + ", ".join(shown_text(n) for n in listed)
          + "\n  Tab:  " + ", ".join(shown_text(n) for n in visited))
    return [lesson.by_caption[name] for _, name in listed]


def expect_tree(window, expected, what):
    last = []

    def matches():
        last[:] = window.tree()
        return last == expected

    try:
        wait_for(matches, what)
    except Failure:
        raise Failure(f"{what}: the window reads\n    "
                      + "\n    ".join(shown_text(n) for n in last)
                      + "\n  instead of\n    " + "\n    ".join(shown_text(n) for n in expected))


def check_each_child(window):
    """Each child knows its place, and a point over it gives it, also where a description box
    lies over the picture, as a reader that follows the mouse or explores by touch needs."""
    frame = describe(window.frame)
    screen = pyatspi.DESKTOP_COORDS
    pointed = 0
    for index, child in enumerate(window.children()):
        node = describe(child)
        check(describe(child.parent) == frame and child.getIndexInParent() == index,
              f"{shown_text(node)}, child {index}, says it is child "
              f"{child.getIndexInParent()} of {shown_text(describe(child.parent))}")
        if node[0] == pyatspi.ROLE_IMAGE:
            continue  # boxes may cover any point of it
        box = child.queryComponent().getExtents(screen)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        if not window.frame.queryComponent().contains(x, y, screen):
            continue  # below the window's lower edge, where nothing can be pointed at
        hit = window.frame.queryComponent().getAccessibleAtPoint(x, y, screen)
        check(hit is not None and describe(hit) == node,
              f"pointing at {shown_text(node)} gives "
              + (shown_text(describe(hit)) if hit is not None else "nothing"))
        pointed += 1
    check(pointed, "no control could be pointed at, so pointing went untried")


def expect_change_events(events, frame, before, after, what):
    """Each child that came or went was announced both as a change of the window's children
    and as a change of its own showing state."""
    wanted = []
    for node in after:
        if node not in before:
            wanted += [("object:children-changed:add", frame, None, node),
                       ("object:state-changed:showing", node, 1, None)]
    for node in before:
        if node not in after:
            wanted += [("object:children-changed:remove", frame, None, node),
                       ("object:state-changed:showing", node, 0, None)]

    def seen(wanted_event):
        kind, source, detail1, child = wanted_event
        return any(e[0] == kind and e[1] == source and e[3] == child
                   and (detail1 is None or e[2] == detail1) for e in events.seen)

    missing = []

    def all_seen():
        missing[:] = [e for e in wanted if not seen(e)]
        return not missing

    try:
        wait_for(all_seen, what)
    except Failure:
        kind, source, _, child = missing[0]
        raise Failure(f"{what}: no {kind} for {shown_text(child or source)}; seen:\n    "
                      + "\n    ".join(events.transcript()))


# --- the run -------------------------------------------------------------------------------


def run_lesson(program, lesson, log):
    # Listening before the program starts, its bridge knows from the first what is wanted.
    events = Events()
    processes = Processes()
    try:
        running = processes.start([program], stdout=log, stderr=log, env=program_environment())
        try:
            lesson_steps(lesson, events)
        except Exception as failure:
            code = running.poll()
            if code is not None:
                raise Failure(f"{failure} (the program had ended, status {code})") from failure
            raise
    finally:
        processes.stop_all()


def lesson_steps(lesson, events):
    window = find_window()
    frame = describe(window.frame)
    shown = Shown(lesson)

    # At start: the picture and the six overview buttons, the two rows below the window's
    # lower edge included, and none of the ten name buttons. Reading starts once the window
    # has the keyboard, as a pupil finds it.
    wait_for(window.focused, "the window to take the keyboard")
    at_start = shown.reading_order(lesson.overview_buttons())
    wait_for(lambda: sorted(window.tree()) == sorted(at_start), "the controls shown at start")
    tree = window.tree()
    check(tree[0] == (pyatspi.ROLE_IMAGE, PICTURE_NAME),
          f"the window does not begin with the picture but with {shown_text(tree[0])}")
    check(not window.children()[0].getState().contains(pyatspi.STATE_FOCUSABLE),
          "the picture takes focus")
    extents = window.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    below = [c.name for c in window.children()
             if c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y
             >= extents.y + extents.height]
    check(below, "no button lies below the window's lower edge, so that case went untried")
    print("At start the window reads:", *map(shown_text, tree), sep="\n    ")
    print("    (below the lower edge: " + ", ".join(below) + ")")

    events.clear()
    tab_order = check_reading_order_is_tab_order(window, lesson, len(tree) - 1)
    print("Tab, once round:", *events.transcript()[:2], "...", sep="\n    ")

    # Show the names, and every button is listed in Tab order; then every other command.
    # Each press goes through the button's own action. Pressing two name buttons in turn
    # makes one box go and another come.
    steps = [lesson.button_for("ShowNames")["name"], "Command4", "Command1"] + [
        lesson.button_for(command)["name"]
        for command in ("ShowFunctions", "HideNames", "HideFunctions", "ShowAll", "StartOver")]
    for name in steps:
        button = lesson.buttons[name]
        what = f"after pressing «{button['caption']}»"
        before = window.tree()
        events.clear()
        press(window.child((pyatspi.ROLE_PUSH_BUTTON, button["caption"])))
        shown.press(button)
        if button["command"] == "ShowNames":
            wait_for(lambda: len(window.tree()) == 1 + len(lesson.buttons), f"all buttons {what}")
            tab_order = check_reading_order_is_tab_order(window, lesson, len(lesson.buttons))
        expected = shown.reading_order(tab_order)
        expect_tree(window, expected, what)
        check_each_child(window)
        expect_change_events(events, frame, before, expected, what)
        if name == "Command4":
            print(f"Pressing «{button['caption']}», the window then reads:",
                  *map(shown_text, expected), "and the events were:", *events.transcript(),
                  sep="\n    ")
    check(tab_order and len(tab_order) == len(lesson.buttons),
          f"Tab reached {len(tab_order)} of the {len(lesson.buttons)} buttons")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, helper = sys.argv[1:]
    lesson = Lesson(helper)

    def body(processes, tmp, log):
        global pyatspi, GLib
        pyatspi = importlib.import_module("pyatspi")
        GLib = importlib.import_module("gi.repository.GLib")
        run_lesson(program, lesson, log)

    return run_test(body, RUN_DEADLINE)


if __name__ == "__main__":
    sys.exit(main())
