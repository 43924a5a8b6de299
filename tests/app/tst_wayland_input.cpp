// The window as a native Wayland client (tests/tools/world.sh --wayland-client): presses and keys
// delivered in the process roll the die as on X11.
// There is no XTest on Wayland, so this is how input is driven there.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "roll/dieroller.h"
#include "scene3d/viewport3d.h"
#include "tests/support/rollerseam.h"
#include "tests/support/windowfixture.h"

class TestWaylandInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pressAndKeysRoll();
};

void TestWaylandInput::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        QSKIP("not on Wayland (tests/tools/world.sh --wayland-client runs this test on a Weston of "
              "its own)");
}

void TestWaylandInput::pressAndKeysRoll() {
    WindowFixture window;
    QVERIFY(window.open());
    Viewport3D* view = window.parts().viewport;
    QSignalSpy landed(&window.roller(), &DieRoller::landed);

    QTest::mouseClick(window.window().windowHandle(), Qt::LeftButton, {},
                      view->mapTo(&window.window(), view->rect().center()));
    QVERIFY(window.roller().isRolling());
    window.landRoll();
    QCOMPARE(landed.size(), 1);
    QCOMPARE(landed.last().first().toInt(), DieRollerSeam::face(window.roller()));

    // The die has the focus from the start; Space and Enter roll it.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        QTest::keyClick(view, key);
        QVERIFY2(window.roller().isRolling(), qPrintable(QKeySequence(key).toString()));
        window.landRoll();
    }
    QCOMPARE(landed.size(), 3);
}

QTEST_MAIN(TestWaylandInput)
#include "tst_wayland_input.moc"
