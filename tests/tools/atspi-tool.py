#!/usr/bin/python3
"""Zarvel's accessible objects as an AT-SPI client (pyatspi, as Orca) reaches them.

  atspi-tool.py press NAME          runs the first action of Zarvel's object named NAME
  atspi-tool.py description NAME    prints that object's description
  atspi-tool.py tree                prints Zarvel's tree: role "name" [description]
  atspi-tool.py wait APP SECONDS    waits for the application APP in the tree
  atspi-tool.py enable [APP SECONDS]
                                    turns accessibility on (org.a11y.Status IsEnabled), as a
                                    desktop does when its screen reader starts, and then waits
                                    for APP as `wait` does
Exits 1 when the application or the object is not in the tree (for `wait` and `enable`: within
SECONDS, timed from the call, or from turning accessibility on).
"""
import sys
import time

from gi.repository import Gio, GLib
import pyatspi


def application(name="zarvel"):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def find(node, name):
    if node.name == name:
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        found = find(child, name) if child is not None else None
        if found:
            return found
    return None


def tree(node, depth=0):
    description = ' [%s]' % node.description if node.description else ''
    print('%s%s "%s"%s' % ('  ' * depth, node.getRoleName(), node.name, description))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            tree(child, depth + 1)


def turn_accessibility_on():
    Gio.bus_get_sync(Gio.BusType.SESSION).call_sync(
        "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
        None, Gio.DBusCallFlags.NONE, 5000, None)


def wait(name, seconds, since):
    while True:
        if application(name) is not None:
            print("%s is in the accessibility tree %.2f s after the start" %
                  (name, time.monotonic() - since))
            return True
        if time.monotonic() - since > seconds:
            print("%s is not in the accessibility tree %g s after the start" % (name, seconds))
            return False
        time.sleep(0.05)


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else None
    if command == "enable" and len(sys.argv) == 2:
        turn_accessibility_on()
        return
    if command in ("wait", "enable") and len(sys.argv) == 4:
        # Imported, connected and ready before the clock starts: only the tree is timed.
        application(sys.argv[2])
        since = time.monotonic()
        if command == "enable":
            turn_accessibility_on()
        sys.exit(0 if wait(sys.argv[2], float(sys.argv[3]), since) else 1)
    if command not in ("press", "description", "tree") or len(sys.argv) != (2 if command ==
                                                                                "tree" else 3):
        sys.exit(__doc__)
    app = application()
    if app is None:
        print("zarvel is not in the accessibility tree")
        sys.exit(1)
    if command == "tree":
        tree(app)
        return
    node = find(app, sys.argv[2])
    if node is None:
        print("no object named %s" % sys.argv[2])
        sys.exit(1)
    if command == "press":
        node.queryAction().doAction(0)
    else:
        print(node.description)


if __name__ == "__main__":
    main()
