// Which window system the program asks Qt for, from the session it starts in: a native window on
// any Wayland session, XWayland only as Qt's fallback, and never against the user's own choice.
#include <QtTest>

#include "app/desktopsession.h"

// Checks how the session's environment and the command line decide QT_QPA_PLATFORM. Each row gives
// four variables and the extra arguments; the test writes them into its own process environment,
// calls chooseWindowSystem and reads the variable back. That environment outlives a row, so all
// four variables are set or removed every time.
class TestWindowSystem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
};

void TestWindowSystem::choice_data() {
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM before
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected"); // QT_QPA_PLATFORM after; empty for unset
    const QStringList none;
    const QByteArray nativeFirst("wayland;xcb");
    QTest::newRow("Wayland with XWayland: native first")
        << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0") << QByteArray()
        << none << nativeFirst;
    QTest::newRow("WAYLAND_DISPLAY alone names the session")
        << QByteArray("wayland-0") << QByteArray() << QByteArray(":0") << QByteArray() << none
        << nativeFirst;
    QTest::newRow("Wayland without XWayland")
        << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray() << QByteArray() << none
        << nativeFirst;
    QTest::newRow("X11 session: left to Qt")
        << QByteArray() << QByteArray("x11") << QByteArray(":0") << QByteArray() << none
        << QByteArray();
    QTest::newRow("the user's QT_QPA_PLATFORM is kept")
        << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0")
        << QByteArray("wayland") << none << QByteArray("wayland");
    // The choice given as an argument leaves the variable unset, even in a Wayland session.
    QTest::newRow("the user's -platform is kept")
        << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0") << QByteArray()
        << QStringList{QStringLiteral("-platform"), QStringLiteral("wayland")} << QByteArray();
}

void TestWindowSystem::choice() {
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, platform);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    // An empty column means the variable is absent, not present with an empty value.
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("WAYLAND_DISPLAY", waylandDisplay);
    set("XDG_SESSION_TYPE", sessionType);
    set("DISPLAY", display);
    set("QT_QPA_PLATFORM", platform);
    // Owns the argument bytes that argv points into, so it has to outlive the call.
    std::vector<QByteArray> storage{"zarvel"};
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    // Iterates by reference so that data() points into the stored arrays and not into copies.
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    // argv ends with a null pointer that the count leaves out: with -platform wayland the count is
    // 3 and argv has 4 entries.
    argv.push_back(nullptr);
    desktopsession::chooseWindowSystem(int(storage.size()), argv.data());
    // qgetenv returns an empty array for an unset variable, which matches the rows that expect
    // none.
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), expected);
}

QTEST_APPLESS_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
