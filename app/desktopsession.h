#pragma once
// How Zarvel meets the desktop session it is started in: which window system it asks Qt for, and
// whether screen readers can find it. What follows is Linux's (desktopsession_linux.cpp); on
// Windows both are nothing to do (desktopsession_windows.cpp).

namespace desktopsession {

// Chooses the window system before the application object is made: on a Wayland session (one
// that names its display in WAYLAND_DISPLAY or says so in XDG_SESSION_TYPE) a native window, and
// XWayland only when Qt's Wayland plugin is missing or cannot reach the compositor. Natively the
// window gets Qt's own caption bar where the compositor leaves decorations to the client (GNOME's
// Mutter, Weston), and the compositor's where it offers to draw them (KWin, sway:
// xdg-decoration). A platform the user chose (QT_QPA_PLATFORM, -platform) is kept.
void chooseWindowSystem(int argc, char* argv[]);

// Registers on the accessibility bus whenever one is there, as GTK programs do, so that a screen
// reader turned on after Zarvel started finds it. Qt 6.4's AT-SPI bridge reads org.a11y.Status
// IsEnabled once, when the bus appears, and never watches it (QAtSpiDBusConnection); its one
// switch, QT_LINUX_ACCESSIBILITY_ALWAYS_ON, is set here unless the user set it. With no screen
// reader listening the bridge sends nothing. This can go once Qt follows IsEnabled as it changes.
// Call before the application object is made.
void keepAccessibleToLateScreenReaders();

} // namespace desktopsession
