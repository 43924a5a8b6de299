/*
 * Runs a private pulseaudio process as a child of the test and controls its life. start() launches
 * it with one null sink and one Unix socket, then polls with pactl until a command succeeds, so
 * callers get back a server that already answers. m_process tells the other methods whether there
 * is a server to signal, and m_frozen whether it is suspended. stop() also runs from the
 * destructor and after a start that got no answer.
 */
#include "pulseserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

PulseServer::PulseServer(QString socketPath) : m_socket(std::move(socketPath)) {}

// m_state is already built here because it is declared before m_socket; the socket becomes
// pulse/native inside that temporary folder.
PulseServer::PulseServer() : m_socket(m_state.filePath(QStringLiteral("pulse/native"))) {}

PulseServer::~PulseServer() {
    stop();
}

bool PulseServer::available() {
    // Both programs are needed: start() runs pulseaudio as the server and pactl to find out
    // whether it answers.
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
}

bool PulseServer::start(QString* why) {
    QDir().mkpath(QFileInfo(m_socket).absolutePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its own runtime and home folders: no cookie, pid file or state shared with another server.
    QDir(m_state.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_state.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_state.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), m_state.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_state.filePath(QStringLiteral("pulse.log")));
    m_process.start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
         QStringLiteral("-L"),
         QStringLiteral("module-null-sink sink_name=%1 rate=44100").arg(QLatin1String(kSink)),
         QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(m_socket)});
    if (!m_process.waitForStarted(5000)) {
        *why = QStringLiteral("cannot run pulseaudio: %1").arg(m_process.errorString());
        return false;
    }
    // The deadline is checked only between attempts, so one begun just before 10 s may still take
    // its own 5 s.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QProcess pactl;
        QProcessEnvironment clientEnv = QProcessEnvironment::systemEnvironment();
        clientEnv.insert(QStringLiteral("PULSE_SERVER"), address());
        pactl.setProcessEnvironment(clientEnv);
        // Success proves more than an open socket: the null sink exists and is now the default.
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("set-default-sink"), QLatin1String(kSink)});
        if (pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit &&
            pactl.exitCode() == 0)
            return true;
        if (m_process.state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    QFile log(m_state.filePath(QStringLiteral("pulse.log")));
    log.open(QIODevice::ReadOnly);
    *why = QStringLiteral("pulseaudio did not answer at %1: %2")
               .arg(m_socket, QString::fromLocal8Bit(log.readAll().right(2000)));
    stop();
    return false;
}

void PulseServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A suspended process acts on SIGTERM only once continued, so without this the wait below
    // would run its full 5 s and end in SIGKILL.
    thaw();
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QFile::remove(m_socket);
}

void PulseServer::freeze() {
    // Without a process processId() is 0, and kill(0, ...) would suspend the test's own process
    // group.
    if (m_process.state() == QProcess::Running && !m_frozen) {
        ::kill(pid_t(m_process.processId()), SIGSTOP);
        m_frozen = true;
    }
}

void PulseServer::thaw() {
    if (m_frozen) {
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_frozen = false;
    }
}

bool PulseServer::startForThisTest(QString* why) {
    if (!start(why))
        return false;
    // Reached only after a successful start, so a failed one leaves the test's environment as it
    // was.
    qputenv("PULSE_SERVER", address().toLocal8Bit());
    return true;
}
