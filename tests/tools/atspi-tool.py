#!/usr/bin/python3
"""Zarvel's accessible objects as an AT-SPI client (pyatspi, as Orca) reaches them.

  atspi-tool.py press NAME         runs the first action of the object named NAME
  atspi-tool.py description NAME   prints that object's description
  atspi-tool.py tree               prints the program's tree: role "name" [description]
Exits 1 when the program or the object is not in the tree.
"""
import sys

import pyatspi


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "zarvel":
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


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("press", "description", "tree"):
        sys.exit(__doc__)
    app = application()
    if app is None:
        print("zarvel is not in the accessibility tree")
        sys.exit(1)
    if sys.argv[1] == "tree":
        tree(app)
        return
    node = find(app, sys.argv[2])
    if node is None:
        print("no object named %s" % sys.argv[2])
        sys.exit(1)
    if sys.argv[1] == "press":
        node.queryAction().doAction(0)
    else:
        print(node.description)


if __name__ == "__main__":
    main()
