#include "tests/support/pulseserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

PulseServer::PulseServer(QString socketPath) : m_socket(std::move(socketPath)) {}

PulseServer::PulseServer() : m_socket(m_state.filePath(QStringLiteral("pulse/native"))) {}

PulseServer::~PulseServer() {
    stop();
}

PulseServer::Kind PulseServer::kindForThisTest() {
    return qgetenv("ZARVEL_SOUND_SERVER") == "pipewire" ? Kind::PipeWire : Kind::PulseAudio;
}

QString PulseServer::kindName(Kind kind) {
    return kind == Kind::PipeWire ? QStringLiteral("PipeWire") : QStringLiteral("PulseAudio");
}

bool PulseServer::available(QString* why) {
    const QStringList programs =
        kindForThisTest() == Kind::PipeWire
            ? QStringList{QStringLiteral("pipewire"), QStringLiteral("wireplumber"),
                          QStringLiteral("pipewire-pulse"), QStringLiteral("dbus-daemon"),
                          QStringLiteral("pactl")}
            : QStringList{QStringLiteral("pulseaudio"), QStringLiteral("pactl")};
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            if (why)
                *why = QStringLiteral("%1 is not installed (scripts/deps.sh test installs it)")
                           .arg(program);
            return false;
        }
    }
    return true;
}

bool PulseServer::start(QString* why) {
    QDir().mkpath(QFileInfo(m_socket).absolutePath());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    return m_kind == Kind::PipeWire ? startPipeWire(why) : startPulseAudio(why);
}

bool PulseServer::startPulseAudio(QString* why) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its own runtime and home folders: no cookie, pid file or state shared with another server.
    QDir(m_state.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_state.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_state.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), m_state.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_process.setProcessEnvironment(env);
    const QString log = m_state.filePath(QStringLiteral("pulse.log"));
    m_process.setStandardOutputFile(log);
    m_process.start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
         QStringLiteral("-L"),
         QStringLiteral("module-null-sink sink_name=%1 rate=44100 channels=1 channel_map=mono")
             .arg(QLatin1String(kSink)),
         QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(m_socket)});
    if (!m_process.waitForStarted(5000)) {
        *why = QStringLiteral("cannot run pulseaudio: %1").arg(m_process.errorString());
        return false;
    }
    m_servingPid = m_process.processId();
    return waitUntilItAnswers(why, log);
}

bool PulseServer::startPipeWire(QString* why) {
    // The helper starts the four processes, makes the sink the default (which only takes once
    // WirePlumber is up) and says which process serves the socket; SIGTERM to it ends them all.
    const QString state = m_state.filePath(QStringLiteral("pipewire"));
    const QString log = m_state.filePath(QStringLiteral("pipewire-server.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_process.setProcessEnvironment(env);
    m_process.setStandardOutputFile(log);
    m_process.start(QStringLiteral(ZARVEL_TEST_TOOLS_DIR "/pipewire-server.sh"),
                    {state, QLatin1String(kSink), QFileInfo(m_socket).absolutePath()});
    if (!m_process.waitForStarted(5000)) {
        *why = QStringLiteral("cannot run pipewire-server.sh: %1").arg(m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(20000);
    QFile pidFile(state + QStringLiteral("/pulse.pid"));
    while (!pidFile.exists() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(20);
    if (pidFile.open(QIODevice::ReadOnly))
        m_servingPid = pidFile.readAll().trimmed().toLongLong();
    if (m_servingPid <= 0) {
        QFile text(log);
        text.open(QIODevice::ReadOnly);
        *why = QStringLiteral("PipeWire did not start: %1")
                   .arg(QString::fromLocal8Bit(text.readAll().right(2000)));
        stop();
        return false;
    }
    return waitUntilItAnswers(why, log);
}

bool PulseServer::waitUntilItAnswers(QString* why, const QString& log) {
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QProcess pactl;
        QProcessEnvironment clientEnv = QProcessEnvironment::systemEnvironment();
        clientEnv.insert(QStringLiteral("PULSE_SERVER"), address());
        pactl.setProcessEnvironment(clientEnv);
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("set-default-sink"), QLatin1String(kSink)});
        if (pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit &&
            pactl.exitCode() == 0)
            return true;
        if (m_process.state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    QFile text(log);
    text.open(QIODevice::ReadOnly);
    *why = QStringLiteral("%1 did not answer at %2: %3")
               .arg(kindName(m_kind), m_socket, QString::fromLocal8Bit(text.readAll().right(2000)));
    stop();
    return false;
}

void PulseServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    thaw();
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_servingPid = 0;
    QFile::remove(m_socket);
}

void PulseServer::freeze() {
    if (m_process.state() == QProcess::Running && !m_frozen && m_servingPid > 0) {
        ::kill(pid_t(m_servingPid), SIGSTOP);
        m_frozen = true;
    }
}

void PulseServer::thaw() {
    if (m_frozen) {
        ::kill(pid_t(m_servingPid), SIGCONT);
        m_frozen = false;
    }
}

bool PulseServer::startForThisTest(QString* why) {
    if (!start(why))
        return false;
    qputenv("PULSE_SERVER", address().toLocal8Bit());
    return true;
}
