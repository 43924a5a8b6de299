// A test tool that finds a top-level X window by its exact title and either prints its geometry
// or asks it to close the way a window manager's close control does (WM_DELETE_WINDOW).
//   xwindow geometry TITLE   prints "X Y WIDTH HEIGHT" of each match
//   xwindow close TITLE      sends WM_DELETE_WINDOW to each match
//   xwindow icon TITLE       prints "WIDTH HEIGHT" of the first image in each match's _NET_WM_ICON
// Exit code 0 when a window matched, 1 when none did, 2 on a usage or display error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void collect(Display* d, Window w, const std::string& title, std::vector<Window>& out) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        if (title == name)
            out.push_back(w);
        XFree(name);
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            collect(d, children[i], title, out);
        if (children)
            XFree(children);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc == 3 ? argv[1] : "";
    if (command != "geometry" && command != "close" && command != "icon") {
        std::fprintf(stderr, "usage: xwindow geometry|close|icon TITLE\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xwindow: cannot open display\n");
        return 2;
    }
    std::vector<Window> matches;
    collect(d, DefaultRootWindow(d), argv[2], matches);
    for (Window w : matches) {
        if (command == "icon") {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            const Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
            if (XGetWindowProperty(d, w, icon, 0, 2, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data && items == 2) {
                const auto* size = reinterpret_cast<const unsigned long*>(data);
                std::printf("%lu %lu\n", size[0], size[1]);
            }
            if (data)
                XFree(data);
        } else if (command == "geometry") {
            XWindowAttributes a;
            XGetWindowAttributes(d, w, &a);
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
            std::printf("%d %d %d %d\n", x, y, a.width, a.height);
        } else {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, w, False, NoEventMask, &e);
        }
    }
    XCloseDisplay(d);
    return matches.empty() ? 1 : 0;
}
