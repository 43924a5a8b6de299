#pragma once
// The X server as the tests and the bench drive it from outside, as a user and a window manager
// would: top-level windows found by title or by the process that owns them, their boxes on the
// screen, resized and asked to close (WM_DELETE_WINDOW); the pointer moved and clicked with XTest.
// One connection per object; it is not shared between threads. A request about a window that is
// gone does nothing (Xlib's own handler would end the process). The header leaves Xlib's macros
// out (None, Bool, KeyPress...), which break Qt's headers and names.

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct _XDisplay; // Xlib's Display

namespace x11 {

using Window = unsigned long; // Xlib's Window, an XID

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

class Connection {
public:
    // To the display `name`, or DISPLAY's; valid() says whether it answered.
    explicit Connection(const char* name = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool valid() const { return m_display != nullptr; }
    // Whether the server offers XTest, which click() and moveTo() need.
    bool hasXTest() const;
    _XDisplay* display() const { return m_display; }

    // Every window below the root whose title is exactly `title`, and, if given, whose
    // _NET_WM_PID is `pid`, in the order of the window tree.
    std::vector<Window> windowsTitled(const std::string& title,
                                      std::optional<pid_t> pid = std::nullopt) const;
    // The process a window says it belongs to (_NET_WM_PID), if it says.
    std::optional<pid_t> processOf(Window window) const;
    // The window's box, its corner in root coordinates.
    Box geometry(Window window) const;
    // The size of the first image of the window's _NET_WM_ICON, if it has one.
    std::optional<std::pair<unsigned long, unsigned long>> iconSize(Window window) const;

    void resize(Window window, int width, int height) const;
    // WM_DELETE_WINDOW, as a window manager's close control sends it; false if there is no such
    // window (any more).
    bool close(Window window) const;

    // The pointer to a point of the root window, and a click of `button` (1 left, 2 middle,
    // 3 right) where it is; both reach the server before they return.
    void moveTo(int rootX, int rootY) const;
    void click(int button = 1) const;

private:
    _XDisplay* m_display;
};

} // namespace x11
