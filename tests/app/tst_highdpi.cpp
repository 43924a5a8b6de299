// At scale factor 2 the window is twice as large in device pixels, the toolbar and its text scale
// with it, and the 3D picture is drawn at device resolution with its multisampling, not stretched
// from a framebuffer of logical size. Read from a screenshot of the window on the X server.
#include <QtTest>

#include <QCheckBox>
#include <QScreen>

#include "app/mainwindow.h"
#include "app/leakcheck.h"
#include "app/toolbar.h"
#include "die/viewsettings.h"
#include "scene3d/viewport3d.h"
#include "tests/support/dieimage.h"
#include "tests/support/manualclock.h"
#include "tests/support/parts.h"
#include "tests/support/viewseam.h"

namespace {

// Rows of `image` within `box` that hold a pixel darker than any of the bar's own shades.
std::pair<int, int> darkRows(const QImage& image, QRect box) {
    int first = -1, last = -1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(image.pixel(x, y)) < 60) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

} // namespace

class TestHighDpi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { leakcheck::pinLoadedGLDrivers(); }
    void scalesEverything();
};

void TestHighDpi::scalesEverything() {
    // Nothing rolls here; a manual clock only keeps real time out of the picture.
    ManualAnimationDriver clock;
    clock.install();
    MainWindow window;
    const WindowParts parts(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.devicePixelRatio(), 2.0);
    QCOMPARE(window.size(), MainWindow::kClientSize);
    QVERIFY(
        QTest::qWaitFor([&] { return ViewSeam::diagnostics(*parts.viewport).framesDrawn > 0; }));
    QTest::qWait(100); // let the compositor put the frame on the X server

    const QImage shot =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (const QString dir = qEnvironmentVariable("ZARVEL_SCREENSHOTS"); !dir.isEmpty())
        shot.save(dir + QStringLiteral("/highdpi.png"));
    QCOMPARE(shot.size(), QSize(800, 1000));

    // The bar covers twice its height in device rows, the view shows below it.
    const int barRows = ToolBar::kHeight * 2;
    QVERIFY(shot.pixel(4, barRows - 6) != view::kBackground);
    QCOMPARE(shot.pixel(4, barRows + 4), view::kBackground);
    // The 20-pixel bold caption stands some 14 logical pixels tall: about 28 device rows here.
    const QRect sound(parts.soundCheck->mapTo(&window, QPoint(0, 0)) * 2,
                      parts.soundCheck->size() * 2);
    const auto [top, bottom] = darkRows(shot, sound);
    QVERIFY2(top >= 0 && bottom - top + 1 >= 24,
             qPrintable(QStringLiteral("text rows %1..%2").arg(top).arg(bottom)));

    // The 3D picture: a device-resolution framebuffer with four samples, and the die on screen
    // exactly as large as in it.
    const QImage frame = ViewSeam::grabFramebuffer(*parts.viewport);
    QCOMPARE(frame.size(), QSize(800, 1000));
    QCOMPARE(ViewSeam::framebufferSamples(*parts.viewport), view::kSamples);
    const QRect inFrame = dieimage::silhouette(frame);
    QImage below = shot.copy(0, 100, 800, 900);
    const QRect onScreen = dieimage::silhouette(below).translated(0, 100);
    QVERIFY2(inFrame.height() > 400, qPrintable(QString::number(inFrame.height())));
    QCOMPARE_LE(std::abs(onScreen.height() - inFrame.height()), 2);
    QCOMPARE_LE(std::abs(onScreen.width() - inFrame.width()), 2);
    // Face 1 is still read off the device-resolution picture with its single red pip.
    const auto front = dieimage::countBlobs(
        frame, dieimage::faceRegion(parts.viewport->camera(), QSizeF(parts.viewport->size()), 2.0,
                                    {0, 0, -1}));
    QCOMPARE(front.red, 1);
}

int main(int argc, char** argv) {
    // Before the application exists, as a desktop session would set it.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
