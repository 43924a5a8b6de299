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

private:
    QProcess m_zarvel;
};

void TestProgram::init() {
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

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
