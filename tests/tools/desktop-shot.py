#!/usr/bin/python3
"""A GNOME Shell screenshot of the session on DBUS_SESSION_BUS_ADDRESS, and what it shows of
Zarvel's window, found by the scene's background colour.

  desktop-shot.py shot FILE      takes a screenshot into FILE (PNG)
  desktop-shot.py window FILE SCENE_RGB TOOLBAR_HEIGHT
                                 prints the window seen in FILE as one line of NAME=VALUE, given
                                 the view's background (R,G,B) and the toolbar's height, the
                                 program's own (tests/tools/geometry.cpp):
      scene=WxH+X+Y   the box of the scene's background
      bar=N           rows in the bar's colour straight above the scene: the toolbar, and a
                      caption Qt draws in the same colour on top of it
      title=N         rows of marks (text) in the caption above the toolbar, in the band where
                      Qt's caption centres the title
      die=yes|no      the die's ivory body and red pip inside the scene
    and exits 1 when there is no such window.
The Python of the system (/usr/bin/python3), which has GObject introspection.
"""
import sys
import time

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402

MARK_CONTRAST = 30  # how much darker than the caption a mark of the title is


def shot(path):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    # GNOME Shell starts in the overview, where windows are drawn scaled, and may go back to it
    # while it starts up: leave it, and let its animation end.
    properties = ("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties")
    overview = bus.call_sync(*properties, "Get",
                             GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")),
                             None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    if overview:
        bus.call_sync(*properties, "Set",
                      GLib.Variant("(ssv)", ("org.gnome.Shell", "OverviewActive",
                                             GLib.Variant("b", False))),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
        time.sleep(1)
    # GNOME Shell answers only callers it allows; the owner of this name is one.
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)), None,
                  Gio.DBusCallFlags.NONE, 5000, None)
    reply = bus.call_sync("org.gnome.Shell", "/org/gnome/Shell/Screenshot",
                          "org.gnome.Shell.Screenshot", "Screenshot",
                          GLib.Variant("(bbs)", (False, False, path)), None,
                          Gio.DBusCallFlags.NONE, 10000, None)
    return reply.unpack()[0]


def window(path, scene, toolbar_height):
    image = GdkPixbuf.Pixbuf.new_from_file(path)
    width, height, stride = image.get_width(), image.get_height(), image.get_rowstride()
    step = image.get_n_channels()
    data = image.get_pixels()

    def pixel(x, y):
        i = y * stride + x * step
        return data[i], data[i + 1], data[i + 2]

    def near(a, b, tolerance):
        return all(abs(p - q) <= tolerance for p, q in zip(a, b))

    def gray(p):
        return (p[0] * 11 + p[1] * 16 + p[2] * 5) // 32

    rows = [y for y in range(height) if scene in
            (pixel(x, y) for x in range(0, width, 2))]
    if not rows:
        return None
    top, bottom = rows[0], rows[-1]
    columns = [x for x in range(width) if pixel(x, (top + bottom) // 2) == scene]
    left, right = columns[0], columns[-1]
    column = left + 4
    bar_colour = pixel(column, top - 2)
    bar_top = top - 2
    while bar_top > 0 and near(pixel(column, bar_top - 1), bar_colour, 8):
        bar_top -= 1
    caption_bottom = top - toolbar_height
    clear = pixel(left + 135, bar_top + 2)
    title = 0
    for y in range(bar_top, caption_bottom):
        if any(gray(pixel(x, y)) < gray(clear) - MARK_CONTRAST
               for x in range(left + 140, left + 260)):
            title += 1
    ivory = red = 0
    for y in range(top, bottom + 1, 2):
        for x in range(left, right + 1, 2):
            r, g, b = pixel(x, y)
            ivory += r > 220 and g > 210 and 180 < b < 235
            red += r > 150 and g < 60 and b < 60
    return {
        "scene": "%dx%d+%d+%d" % (right - left + 1, bottom - top + 1, left, top),
        "bar": top - bar_top,
        "title": title,
        "die": "yes" if ivory > 2500 and red > 50 else "no",
    }


def main():
    if sys.argv[1:2] == ["shot"] and len(sys.argv) == 3:
        sys.exit(0 if shot(sys.argv[2]) else 1)
    if sys.argv[1:2] != ["window"] or len(sys.argv) != 5:
        sys.exit(__doc__)
    scene = tuple(int(c) for c in sys.argv[3].split(","))
    seen = window(sys.argv[2], scene, int(sys.argv[4]))
    if not seen:
        print("no window with the scene's background")
        sys.exit(1)
    print(" ".join("%s=%s" % item for item in seen.items()))


if __name__ == "__main__":
    main()
