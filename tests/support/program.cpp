#include "tests/support/program.h"

#include "tests/support/xdisplay.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace std::chrono_literals;

QString missingDriverTool() {
    const x11::Connection x;
    if (!x.valid())
        return QStringLiteral("no X server answers at DISPLAY '%1'")
            .arg(qEnvironmentVariable("DISPLAY"));
    if (!x.hasXTest())
        return QStringLiteral("the X server has no XTest extension");
    return {};
}

ZarvelProcess::ZarvelProcess(QStringList set, QStringList unset)
    : m_x(std::make_unique<x11::Connection>()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset)
        env.remove(name);
    for (const QString& pair : set)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    m_process.setProcessEnvironment(env);
    if (const QString launcher = qEnvironmentVariable("ZARVEL_LAUNCH"); !launcher.isEmpty()) {
        // exec: the process started is the program itself, so its pid names its windows.
        m_process.setProgram(QStringLiteral("sh"));
        m_process.setArguments({QStringLiteral("-c"), QStringLiteral("exec ") + launcher});
    } else {
        m_process.setProgram(QStringLiteral(ZARVEL_EXECUTABLE));
    }
    // A test that dies (a failed assertion, its watchdog) must not leave the program running.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

ZarvelProcess::~ZarvelProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ZarvelProcess::launch(QString* why) {
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        *why =
            QStringLiteral("cannot start %1: %2").arg(m_process.program(), m_process.errorString());
        return false;
    }
    return true;
}

bool ZarvelProcess::start(QString* why) {
    if (!launch(why))
        return false;
    const QDeadlineTimer deadline(30000);
    if (!m_x->valid()) {
        *why = QStringLiteral("no X server answers at DISPLAY");
        return false;
    }
    while (m_windowId == 0 && !deadline.hasExpired() && running()) {
        // The program's own window, not one of another process that happens to share the title.
        const std::vector<x11::Window> ids =
            m_x->windowsTitled("Zarvel", static_cast<pid_t>(pid()));
        if (!ids.empty())
            m_windowId = ids.back();
        else
            QTest::qWait(50);
    }
    if (m_windowId == 0) {
        *why = QStringLiteral("no window titled Zarvel appeared: %1").arg(standardError());
        return false;
    }
    // With no window manager the window stays where it was mapped.
    m_origin = geometry().topLeft();
    // Until the first frame is on screen the box is one flat colour.
    const auto drawn = [this] {
        const QImage box = grab();
        return box.pixel(0, 0) != box.pixel(kDieCentre - kDieBox.topLeft());
    };
    while (!deadline.hasExpired() && !drawn())
        QTest::qWait(50);
    if (!waitForRest(std::chrono::milliseconds(deadline.remainingTime()))) {
        *why = QStringLiteral("the window never showed a still die");
        return false;
    }
    return true;
}

QRect ZarvelProcess::geometry() const {
    const x11::Box box = m_x->geometry(m_windowId);
    return {box.x, box.y, box.width, box.height};
}

bool ZarvelProcess::resize(QSize size, std::chrono::milliseconds limit) const {
    const QDeadlineTimer deadline(limit);
    // Asked again each time round: a request still in flight from someone else may land after ours.
    while (!deadline.hasExpired()) {
        m_x->resize(m_windowId, size.width(), size.height());
        QTest::qWait(50);
        if (geometry().size() == size)
            return true;
    }
    return false;
}

void ZarvelProcess::click(QPoint at, int button) const {
    // Where the window is now: a window manager may have moved it since it was found.
    const x11::Box window = m_x->geometry(m_windowId);
    m_x->moveTo(window.x + at.x(), window.y + at.y());
    m_x->click(button);
}

QImage ZarvelProcess::grab(QRect box) const {
    const QRect onScreen = box.translated(m_origin);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool ZarvelProcess::dieMoving(std::chrono::milliseconds gap) const {
    const QImage before = grab();
    QTest::qWait(static_cast<int>(gap.count()));
    return grab() != before;
}

qint64 ZarvelProcess::waitForMotion(std::chrono::milliseconds limit) const {
    QElapsedTimer clock;
    clock.start();
    const QImage first = grab();
    while (clock.elapsed() < limit.count()) {
        if (grab() != first)
            return clock.elapsed();
    }
    return -1;
}

bool ZarvelProcess::waitForRest(std::chrono::milliseconds limit,
                                std::chrono::milliseconds still) const {
    QElapsedTimer clock, unchanged;
    clock.start();
    unchanged.start();
    QImage last = grab();
    while (clock.elapsed() < limit.count()) {
        QTest::qWait(20);
        const QImage now = grab();
        if (now != last) {
            last = now;
            unchanged.start();
        } else if (unchanged.elapsed() >= still.count()) {
            return true;
        }
    }
    return false;
}

QSize ZarvelProcess::iconSize() const {
    const auto size = m_x->iconSize(m_windowId);
    return size ? QSize(int(size->first), int(size->second)) : QSize();
}

bool ZarvelProcess::closeWindow() const {
    return m_windowId != 0 && m_x->close(m_windowId);
}

bool ZarvelProcess::waitForExit(std::chrono::milliseconds limit) {
    // Qt says false for a process that had already ended.
    return !running() || m_process.waitForFinished(static_cast<int>(limit.count()));
}

QString ZarvelProcess::standardError() {
    m_stderr += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_stderr);
}
