// zarvel.exe as a user meets it under Wine: its window found on the session's X server, pressed
// with XTest, heard through the session's PulseAudio, and its exit code read. The view's picture
// does not reach the screen under Wine 8 (README, "Windows"), so a roll is known by its tone here
// and the picture by the frame hashes (frames_test.sh).
// ZARVEL_WINE_EXE names the program (default: the Windows build's); ZARVEL_WINE_PREFIX an installed
// prefix to run it in as it is (default: a copy of the build's prepared one).
#include "app/mainwindow.h"
#include "app/toolbar.h"
#include "roll/dieroller.h"
#include "sound/tone.h"
#include "sound/toneclip.h"
#include "tests/support/monitorrecorder.h"
#include "tests/support/program.h"
#include "tests/support/toneanalysis.h"
#include "tests/support/xdisplay.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>

using namespace std::chrono_literals;
using namespace toneanalysis;

namespace {

// SOUND's box in the toolbar, in window coordinates.
constexpr QRect kSoundBox{MainWindow::kToolBarMargins.left(), 0, MainWindow::kSoundWidth,
                          ToolBar::kHeight};
constexpr QRect kCloseBox{ZarvelProcess::kCloseButton.x() - MainWindow::kCloseWidth / 2, 0,
                          MainWindow::kCloseWidth, ToolBar::kHeight};

// The program under wine.sh, and its one window.
class WineZarvel {
public:
    WineZarvel() {
        const QString prefix = qEnvironmentVariable("ZARVEL_WINE_PREFIX");
        QStringList args;
        if (prefix.isEmpty())
            args << QStringLiteral(ZARVEL_WINE_TEMPLATE);
        else
            args << QStringLiteral("--in-place") << prefix;
        const QString exe = qEnvironmentVariable("ZARVEL_WINE_EXE");
        args << (exe.isEmpty() ? QStringLiteral(ZARVEL_WINDOWS_BIN "/zarvel.exe") : exe);
        m_process.setProgram(QStringLiteral(ZARVEL_WINE_SH));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }
    ~WineZarvel() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(10000);
        }
    }

    // Starts the program and waits for its window and its toolbar to be drawn.
    bool start(QString* why) {
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            *why = m_process.errorString();
            return false;
        }
        QDeadlineTimer deadline(60s); // Wine's first start in a new prefix takes seconds
        while (m_window == 0 && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            const std::vector<x11::Window> windows = m_x.windowsTitled("Zarvel");
            if (!windows.empty())
                m_window = windows.front();
            else
                QTest::qWait(100);
        }
        if (m_window == 0) {
            *why = QStringLiteral("no window titled Zarvel appeared");
            return false;
        }
        while (!deadline.hasExpired() && !textIn(kCloseBox))
            QTest::qWait(100);
        if (!textIn(kCloseBox)) {
            *why = QStringLiteral("the toolbar was never drawn");
            return false;
        }
        return true;
    }
    QRect geometry() const {
        const x11::Box box = m_x.geometry(m_window);
        return {box.x, box.y, box.width, box.height};
    }
    QImage grab(QRect box) const {
        const QRect onScreen = box.translated(geometry().topLeft());
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
            .toImage();
    }
    // Whether the box of the window holds both dark text and a light background.
    bool textIn(QRect box) const {
        const QImage image = grab(box);
        bool dark = false, light = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int grey = qGray(image.pixel(x, y));
                dark = dark || grey < 64;
                light = light || grey > 192;
            }
        }
        return dark && light;
    }
    void click(QPoint at) const {
        const QRect box = geometry();
        m_x.moveTo(box.x() + at.x(), box.y() + at.y());
        m_x.click(1);
    }
    QSize iconSize() const {
        const auto size = m_x.iconSize(m_window);
        return size ? QSize(int(size->first), int(size->second)) : QSize();
    }
    bool closeWindow() const { return m_x.close(m_window); }
    // The program's exit code once it has ended, or -1 if it still runs after `limit`.
    int exitCode(std::chrono::milliseconds limit) {
        if (m_process.state() != QProcess::NotRunning &&
            !m_process.waitForFinished(int(limit.count())))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    x11::Connection m_x;
    x11::Window m_window = 0;
};

} // namespace

class TestWineProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowAndToolbar();
    void rollSoundsOneNoteAndCloseEnds();
    void soundOffRollsSilently();
    void withoutSoundServerRollsAndCloses();

private:
    // Clicks the die and records until the tone has ended, or for `limit`: the recording and the
    // frame of the click in it.
    QList<qint16> rollAndRecord(qsizetype* clickFrame, std::chrono::milliseconds limit);
    // Checks that `s` holds one tone, one of the six notes, starting about a roll after
    // `clickFrame` and lasting the tone's length.
    void verifyOneNote(const QList<qint16>& s, qsizetype clickFrame);

    QString m_sink;
    std::unique_ptr<WineZarvel> m_zarvel;
    std::unique_ptr<MonitorRecorder> m_recorder;
};

void TestWineProgram::initTestCase() {
    if (const QString missing = missingDriverTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    m_sink = MonitorRecorder::defaultSink();
}

void TestWineProgram::init() {
    m_zarvel = std::make_unique<WineZarvel>();
    QString why;
    QVERIFY2(m_zarvel->start(&why), qPrintable(why));
}

void TestWineProgram::cleanup() {
    m_recorder.reset();
    m_zarvel.reset();
}

QList<qint16> TestWineProgram::rollAndRecord(qsizetype* clickFrame,
                                             std::chrono::milliseconds limit) {
    if (m_sink.isEmpty())
        qFatal("no PulseAudio server answers in the session");
    m_recorder = std::make_unique<MonitorRecorder>(m_sink);
    QString why;
    if (!m_recorder->start(&why))
        qFatal("cannot record: %s", qPrintable(why));
    m_zarvel->click(ZarvelProcess::kDieCentre);
    *clickFrame = m_recorder->position();
    const qsizetype end = *clickFrame + qsizetype(kRecordingRate * limit.count() / 1000);
    while (m_recorder->position() < end) {
        QTest::qWait(50);
        const QList<SoundSpan> spans = soundSpans(m_recorder->samples(), kSounding, kQuietFrames);
        if (!spans.isEmpty() && m_recorder->position() - spans.last().end > kRecordingRate / 5)
            break; // the tone has ended
    }
    return m_recorder->stop();
}

void TestWineProgram::verifyOneNote(const QList<qint16>& s, qsizetype clickFrame) {
    const QList<SoundSpan> spans = soundSpans(s, kSounding, kQuietFrames);
    QCOMPARE(spans.size(), 1);
    const SoundSpan tone = spans.first();
    // It sounds at the landing, a roll after the press; the recorder's lag and Wine's way to the
    // server add a little, which is the only slack allowed before it.
    const double onset = msOf(tone.begin - clickFrame);
    qInfo("tone after %.0f ms, for %.0f ms", onset, msOf(tone.length()));
    const double roll = double(std::chrono::milliseconds(DieRoller::kRollDuration).count());
    QVERIFY2(onset >= roll - 20 && onset <= roll + 500,
             qPrintable(QStringLiteral("the tone starts %1 ms after the press").arg(onset)));
    QVERIFY2(std::abs(msOf(tone.length()) - double(tone::kLength.count())) <= 30,
             qPrintable(QStringLiteral("%1 ms").arg(msOf(tone.length()))));
    const double hz = crossingFrequency(
        risingCrossings(s, tone.begin + kEdgeFrames, tone.end - kEdgeFrames, kSounding),
        kRecordingRate);
    const auto note = std::find_if(kToneNotes.begin(), kToneNotes.end(), [hz](const ToneNote& n) {
        return std::abs(hz - n.hz) <= 0.005 * n.hz;
    });
    QVERIFY2(note != kToneNotes.end(), qPrintable(QStringLiteral("%1 Hz is no note").arg(hz)));
}

void TestWineProgram::windowAndToolbar() {
    QCOMPARE(m_zarvel->geometry().size(), MainWindow::kClientSize);
    QVERIFY2(m_zarvel->textIn(kSoundBox), "SOUND is not on the screen");
    QVERIFY2(m_zarvel->textIn(kCloseBox), "CLOSE is not on the screen");
    // Qt gives Wine the window's icon, which Wine hands on to X.
    QVERIFY(!m_zarvel->iconSize().isEmpty());
    QVERIFY(m_zarvel->closeWindow());
    QCOMPARE(m_zarvel->exitCode(20s), 0);
}

void TestWineProgram::rollSoundsOneNoteAndCloseEnds() {
    qsizetype clickFrame = 0;
    const QList<qint16> s = rollAndRecord(&clickFrame, 4s);
    verifyOneNote(s, clickFrame);
    m_zarvel->click(ZarvelProcess::kCloseButton);
    QCOMPARE(m_zarvel->exitCode(20s), 0);
}

void TestWineProgram::soundOffRollsSilently() {
    m_zarvel->click(kSoundBox.center());
    qsizetype clickFrame = 0;
    QList<qint16> s = rollAndRecord(&clickFrame, 2500ms);
    QCOMPARE(soundSpans(s, kSounding, kQuietFrames).size(), 0);
    // SOUND checked again: the next roll sounds, so the silent one was heard as the window meant.
    m_zarvel->click(kSoundBox.center());
    s = rollAndRecord(&clickFrame, 4s);
    verifyOneNote(s, clickFrame);
    m_zarvel->click(ZarvelProcess::kCloseButton);
    QCOMPARE(m_zarvel->exitCode(20s), 0);
}

// With no sound server Wine has no output device, as a Windows machine without one: the rolls go
// on in silence, with no dialog, until CLOSE ends the program with 0.
void TestWineProgram::withoutSoundServerRollsAndCloses() {
    if (!m_sink.isEmpty())
        QSKIP("a sound server answers in this session");
    for (int roll = 0; roll < 2; ++roll) {
        m_zarvel->click(ZarvelProcess::kDieCentre);
        // A landing, when the tone would start, and the tone's length after it.
        const auto rollAndTone = DieRoller::kRollDuration + tone::kLength + 500ms;
        QTest::qWait(int(std::chrono::milliseconds(rollAndTone).count()));
    }
    // A dialog of Qt's takes the application's name as its title.
    QVERIFY(x11::Connection().windowsTitled("zarvel").empty());
    QCOMPARE(x11::Connection().windowsTitled("Zarvel").size(), std::size_t(1));
    m_zarvel->click(ZarvelProcess::kCloseButton);
    QCOMPARE(m_zarvel->exitCode(20s), 0);
}

QTEST_MAIN(TestWineProgram)
#include "tst_wine_program.moc"
