// The program as a user meets it: started as a process, its window found on the X server, closed
// with the window's close control or with CLOSE, and its exit code read.
#include <QtTest>

#include <QProcess>

using namespace std::chrono_literals;

namespace {

struct WindowBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// Waits (polling the X server, not the program) until a window titled "Zarvel" exists.
std::optional<WindowBox> waitForWindow(std::chrono::milliseconds timeout = 30s) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout.count()) {
        QProcess tool;
        tool.start(QStringLiteral(XWINDOW_TOOL), {QStringLiteral("geometry"), QStringLiteral("Zarvel")});
        tool.waitForFinished();
        const QList<QByteArray> fields = tool.readAllStandardOutput().trimmed().split(' ');
        if (tool.exitCode() == 0 && fields.size() >= 4)
            return WindowBox{fields[0].toInt(), fields[1].toInt(), fields[2].toInt(), fields[3].toInt()};
        QTest::qWait(50);
    }
    return std::nullopt;
}

bool closeWindow() {
    return QProcess::execute(QStringLiteral(XWINDOW_TOOL), {QStringLiteral("close"), QStringLiteral("Zarvel")}) == 0;
}

void clickAt(int x, int y) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                                  QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensAndClosesWithCloseControl();
    void closeButtonEndsProgram_data();
    void closeButtonEndsProgram();
    void missingEnvironmentFailsInOneLine_data();
    void missingEnvironmentFailsInOneLine();

private:
    QProcess m_zarvel;
};

void TestProgram::init() {
    if (QByteArray(QTest::currentTestFunction()).startsWith("missing"))
        return;
    m_zarvel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_zarvel.start(QStringLiteral(ZARVEL_EXECUTABLE), {});
    QVERIFY(m_zarvel.waitForStarted());
}

void TestProgram::cleanup() {
    if (m_zarvel.state() != QProcess::NotRunning) {
        m_zarvel.kill();
        m_zarvel.waitForFinished();
    }
}

void TestProgram::opensAndClosesWithCloseControl() {
    const auto box = waitForWindow();
    QVERIFY2(box, "no window titled Zarvel appeared");
    QCOMPARE(box->width, 400);
    QCOMPARE(box->height, 500);
    // The window carries the launcher's icon.
    QProcess icon;
    icon.start(QStringLiteral(XWINDOW_TOOL), {QStringLiteral("icon"), QStringLiteral("Zarvel")});
    QVERIFY(icon.waitForFinished());
    const QList<QByteArray> size = icon.readAllStandardOutput().trimmed().split(' ');
    QVERIFY2(size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0, "no _NET_WM_ICON on the window");
    QVERIFY(closeWindow());
    QVERIFY(m_zarvel.waitForFinished(10000));
    QCOMPARE(m_zarvel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_zarvel.exitCode(), 0);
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
    const auto box = waitForWindow();
    QVERIFY(box);
    // Let the first frame and the event loop settle before clicking.
    QTest::qWait(300);
    if (duringRoll)
        clickAt(box->x + 200, box->y + 250);
    if (duringTone)
        QTest::qWait(1100); // the roll lasts one second; the tone then sounds for half of one
    clickAt(box->x + 287 + 46, box->y + 5 + 19);
    QVERIFY(m_zarvel.waitForFinished(10000));
    QCOMPARE(m_zarvel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_zarvel.exitCode(), 0);
}

void TestProgram::missingEnvironmentFailsInOneLine_data() {
    QTest::addColumn<QStringList>("unset");
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<QString>("says");
    QTest::newRow("no display") << QStringList{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")}
                                << QStringList{} << QStringLiteral("display");
    QTest::newRow("unreachable display") << QStringList{} << QStringList{QStringLiteral("DISPLAY=:4242")}
                                         << QStringLiteral("display");
    QTest::newRow("no OpenGL 3.3 core") << QStringList{}
                                        << QStringList{QStringLiteral("MESA_GL_VERSION_OVERRIDE=3.0"),
                                                       QStringLiteral("MESA_GLSL_VERSION_OVERRIDE=130")}
                                        << QStringLiteral("OpenGL");
}

void TestProgram::missingEnvironmentFailsInOneLine() {
    QFETCH(QStringList, unset);
    QFETCH(QStringList, set);
    QFETCH(QString, says);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset)
        env.remove(name);
    for (const QString& pair : set)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess zarvel;
    zarvel.setProcessEnvironment(env);
    zarvel.start(QStringLiteral(ZARVEL_EXECUTABLE), {});
    QVERIFY(zarvel.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(zarvel.readAllStandardError()).trimmed();
    QCOMPARE(zarvel.exitStatus(), QProcess::NormalExit); // no abort, no core dump
    QVERIFY(zarvel.exitCode() != 0);
    if (says == QStringLiteral("display"))
        QCOMPARE(zarvel.exitCode(), 1);
    QCOMPARE(err.count(u'\n'), 0);
    QVERIFY2(err.startsWith(QStringLiteral("zarvel: ")) && err.contains(says, Qt::CaseInsensitive), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
