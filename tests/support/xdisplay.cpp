/*
 * Finds, inspects and drives windows of an X server through one Xlib connection. Searches walk the
 * window tree from the root, and the pid and icon size come from window properties read by one
 * shared helper. Methods that change something end in XSync, so the server has processed the
 * request when they return. Callers check valid() first, since the other methods hand the display
 * to Xlib without testing it.
 */
#include "tests/support/xdisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <string>
#include <vector>

namespace x11 {

namespace {

// Replaces Xlib's default handler, which exits the process. A window may vanish between being
// found and being asked about; the call then reports failure instead.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

// Adds a window before its descendants and goes on below a match, so nested windows with the same
// title are all found.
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

// The first `count` 32-bit items of a CARDINAL property, if it has that many.
std::optional<std::vector<unsigned long>> cardinals(Display* d, Window w, const char* property,
                                                    long count) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::vector<unsigned long>> values;
    // The length asked for is in 32-bit units, so a longer property still yields its first `count`
    // items and passes; a shorter one fails the items check.
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, count, False, XA_CARDINAL,
                           &type, &format, &items, &after, &data) == Success &&
        data && format == 32 && items == static_cast<unsigned long>(count)) {
        // Xlib hands out format 32 data as an array of long, even where long has 64 bits.
        const auto* first = reinterpret_cast<const unsigned long*>(data);
        values.emplace(first, first + count);
    }
    // Xlib may have allocated data even when the checks above rejected it.
    if (data)
        XFree(data);
    return values;
}

} // namespace

Connection::Connection(const char* name) : m_display(XOpenDisplay(name)) {
    // The handler belongs to the process, not to this connection, and stays in place after the
    // object is gone.
    XSetErrorHandler(ignoreError);
}

Connection::~Connection() {
    if (m_display)
        XCloseDisplay(m_display);
}

bool Connection::hasXTest() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(m_display, &event, &error, &major, &minor);
}

std::vector<Window> Connection::windowsTitled(const std::string& title,
                                              std::optional<pid_t> pid) const {
    std::vector<Window> found;
    collect(m_display, DefaultRootWindow(m_display), title, found);
    if (pid)
        std::erase_if(found, [&](Window w) { return processOf(w) != pid; });
    return found;
}

std::optional<pid_t> Connection::processOf(Window window) const {
    const auto pid = cardinals(m_display, window, "_NET_WM_PID", 1);
    return pid ? std::optional<pid_t>(static_cast<pid_t>(pid->front())) : std::nullopt;
}

Box Connection::geometry(Window window) const {
    XWindowAttributes a{};
    XGetWindowAttributes(m_display, window, &a);
    Box box{0, 0, a.width, a.height};
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to the root instead.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &box.x, &box.y,
                          &child);
    return box;
}

std::optional<std::pair<unsigned long, unsigned long>> Connection::iconSize(Window window) const {
    // The property starts with width and height; asking for two items leaves the pixels unread.
    const auto size = cardinals(m_display, window, "_NET_WM_ICON", 2);
    if (!size)
        return std::nullopt;
    return std::pair((*size)[0], (*size)[1]);
}

void Connection::resize(Window window, int width, int height) const {
    XResizeWindow(m_display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(m_display, False);
}

bool Connection::close(Window window) const {
    XWindowAttributes a{};
    // XSendEvent's result does not tell whether the window exists, so this query does.
    if (!XGetWindowAttributes(m_display, window, &a))
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(m_display, window, False, NoEventMask, &e);
    XSync(m_display, False);
    return true;
}

void Connection::moveTo(int rootX, int rootY) const {
    // Screen -1 means the one the pointer is on. The last argument is a delay in milliseconds, and
    // CurrentTime is 0, so there is none.
    XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
    XSync(m_display, False);
}

void Connection::click(int button) const {
    const auto b = static_cast<unsigned>(button);
    XTestFakeButtonEvent(m_display, b, True, CurrentTime);
    // Without the release the button would stay held down on the server.
    XTestFakeButtonEvent(m_display, b, False, CurrentTime);
    XSync(m_display, False);
}

} // namespace x11
