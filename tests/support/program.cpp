#include "tests/support/program.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace std::chrono_literals;

namespace {

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess tool;
    tool.start(program, args);
    tool.waitForFinished(10000);
    if (exitCode)
        *exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QString xdotool() { return QStringLiteral("xdotool"); }

} // namespace

QString missingDriverTool() {
    if (QStandardPaths::findExecutable(xdotool()).isEmpty())
        return QStringLiteral("xdotool is not installed (scripts/deps.sh test installs it)");
    return {};
}

ZarvelProcess::ZarvelProcess(QStringList set, QStringList unset) {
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
    while (m_windowId.isEmpty() && !deadline.hasExpired() && running()) {
        // The program's own window, not one of another process that happens to share the title.
        const QStringList ids =
            run(xdotool(),
                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"),
                 QString::number(pid()), QStringLiteral("--name"), QStringLiteral("^Zarvel$")})
                .split(u'\n', Qt::SkipEmptyParts);
        if (!ids.isEmpty())
            m_windowId = ids.last();
        else
            QTest::qWait(50);
    }
    if (m_windowId.isEmpty()) {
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
    QRect box;
    const QStringList shell =
        run(xdotool(), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), m_windowId})
            .split(u'\n');
    for (const QString& line : shell) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            box.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            box.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            box.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            box.setHeight(value);
    }
    return box;
}

bool ZarvelProcess::resize(QSize size, std::chrono::milliseconds limit) const {
    const QDeadlineTimer deadline(limit);
    // Asked again each time round: a request still in flight from someone else may land after ours.
    while (!deadline.hasExpired()) {
        QProcess::execute(xdotool(),
                          {QStringLiteral("windowsize"), m_windowId, QString::number(size.width()),
                           QString::number(size.height())});
        QTest::qWait(50);
        if (geometry().size() == size)
            return true;
    }
    return false;
}

void ZarvelProcess::click(QPoint at, int button) const {
    QProcess::execute(xdotool(), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                  m_windowId, QString::number(at.x()), QString::number(at.y()),
                                  QStringLiteral("click"), QString::number(button)});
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
    const QStringList size =
        run(QStringLiteral(XWINDOW_TOOL), {QStringLiteral("icon"), QStringLiteral("Zarvel")})
            .split(u' ', Qt::SkipEmptyParts);
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

bool ZarvelProcess::closeWindow() const {
    return QProcess::execute(QStringLiteral(XWINDOW_TOOL),
                             {QStringLiteral("close"), QStringLiteral("Zarvel")}) == 0;
}

bool ZarvelProcess::waitForExit(std::chrono::milliseconds limit) {
    // Qt says false for a process that had already ended.
    return !running() || m_process.waitForFinished(static_cast<int>(limit.count()));
}

QString ZarvelProcess::standardError() {
    m_stderr += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_stderr);
}
