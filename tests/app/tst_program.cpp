// The program as a user meets it: started as a process, its window found on the X server, closed
// with the window's close control or with CLOSE, and its exit code read.
#include <QtTest>

#include <QProcess>

#include "app/mainwindow.h"
#include "tests/support/program.h"

using namespace std::chrono_literals;

// Runs the built program as a separate process through ZarvelProcess and judges it from outside.
// The closing tests wait for a window, ask it to close and require a normal exit with code 0, in
// one case after rolling the die. The failure test starts the program in a changed environment
// where no window can come up, then reads its exit code and error output. Data functions supply
// the rows, and each case starts a process of its own, so no state passes between them.
class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // A skip here skips the whole test class, not one case.
        if (const QString missing = missingDriverTool(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }
    void opensAndClosesWithCloseControl();
    void closeButtonEndsProgram_data();
    void closeButtonEndsProgram();
    void missingEnvironmentFailsInOneLine_data();
    void missingEnvironmentFailsInOneLine();
};

void TestProgram::opensAndClosesWithCloseControl() {
    ZarvelProcess zarvel;
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    QCOMPARE(zarvel.geometry().size(), MainWindow::kClientSize);
    // The window carries the launcher's icon.
    QVERIFY2(!zarvel.iconSize().isEmpty(), "no _NET_WM_ICON on the window");
    QVERIFY(zarvel.closeWindow());
    QVERIFY(zarvel.waitForExit(10s));
    // The status is compared before the code because QProcess gives no meaningful exit code after
    // a crash.
    QCOMPARE(zarvel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zarvel.exitCode(), 0);
}

void TestProgram::closeButtonEndsProgram_data() {
    QTest::addColumn<bool>("duringRoll");
    QTest::addColumn<bool>("duringTone");
    QTest::newRow("idle") << false << false;
    QTest::newRow("during a roll") << true << false;
    QTest::newRow("during a tone") << true << true;
}

void TestProgram::closeButtonEndsProgram() {
    QFETCH(bool, duringRoll);
    QFETCH(bool, duringTone);
    ZarvelProcess zarvel;
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    if (duringRoll) {
        zarvel.click(ZarvelProcess::kDieCentre);
        QVERIFY(zarvel.waitForMotion(5s) >= 0);
    }
    // Waiting for rest makes sense only after motion has been seen, since a die that has not
    // started yet is also at rest. So this row sets duringRoll too.
    if (duringTone)
        QVERIFY(zarvel.waitForRest(5s, 50ms)); // landed: the tone sounds for half a second now
    zarvel.click(ZarvelProcess::kCloseButton);
    QVERIFY(zarvel.waitForExit(10s));
    QCOMPARE(zarvel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zarvel.exitCode(), 0);
}

void TestProgram::missingEnvironmentFailsInOneLine_data() {
    QTest::addColumn<QStringList>("unset");
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<QString>("says");
    QTest::newRow("no display") << QStringList{QStringLiteral("DISPLAY"),
                                               QStringLiteral("WAYLAND_DISPLAY")}
                                << QStringList{} << QStringLiteral("display");
    QTest::newRow("unreachable display")
        << QStringList{} << QStringList{QStringLiteral("DISPLAY=:4242")}
        << QStringLiteral("display");
    // Mesa then reports OpenGL 3.0 with GLSL 1.30, below 3.3, although the display itself works.
    QTest::newRow("no OpenGL 3.3 core")
        << QStringList{}
        << QStringList{QStringLiteral("MESA_GL_VERSION_OVERRIDE=3.0"),
                       QStringLiteral("MESA_GLSL_VERSION_OVERRIDE=130")}
        << QStringLiteral("OpenGL");
}

void TestProgram::missingEnvironmentFailsInOneLine() {
    QFETCH(QStringList, unset);
    QFETCH(QStringList, set);
    QFETCH(QString, says);
    // Forcing xcb keeps Qt from choosing another platform when the display is unusable.
    set << QStringLiteral("QT_QPA_PLATFORM=xcb");
    ZarvelProcess zarvel(set, unset);
    QString why;
    QVERIFY(!zarvel.start(&why));
    QVERIFY(zarvel.waitForExit(30s));
    const QString err = zarvel.standardError().trimmed();
    QCOMPARE(zarvel.exitStatus(), QProcess::NormalExit); // no abort, no core dump
    QVERIFY(zarvel.exitCode() != 0);
    if (says == QStringLiteral("display"))
        QCOMPARE(zarvel.exitCode(), 1);
    // The output was trimmed, so its final line break is gone and any one left would mean a second
    // line.
    QCOMPARE(err.count(u'\n'), 0);
    QVERIFY2(err.startsWith(QStringLiteral("zarvel: ")) && err.contains(says, Qt::CaseInsensitive),
             qPrintable(err));
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
