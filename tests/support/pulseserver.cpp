#include "tests/support/pulseserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <csignal>

PulseServer::PulseServer(QString socketPath) : m_socket(std::move(socketPath)) {}

PulseServer::PulseServer() : m_socket(m_state.filePath(QStringLiteral("run/pulse/native"))) {}

PulseServer::~PulseServer() {
    stop();
}

PulseServer::Kind PulseServer::kindForThisTest() {
    return qgetenv("ZARVEL_SOUND_SERVER") == "pipewire" ? Kind::PipeWire : Kind::PulseAudio;
}

QString PulseServer::kindName(Kind kind) {
    return kind == Kind::PipeWire ? QStringLiteral("PipeWire") : QStringLiteral("PulseAudio");
}

namespace {

QString worldScript() {
    return QStringLiteral(ZARVEL_TEST_TOOLS_DIR "/world.sh");
}

QString kindOption(PulseServer::Kind kind) {
    return kind == PulseServer::Kind::PipeWire ? QStringLiteral("pipewire")
                                               : QStringLiteral("pulseaudio");
}

} // namespace

// The session launcher knows which programs each server needs, as for every test's session.
bool PulseServer::available(QString* why) {
    const QString kind = kindOption(kindForThisTest());
    QProcess world;
    world.start(worldScript(), {QStringLiteral("--missing"), kind});
    if (!world.waitForFinished(10000) || world.exitStatus() != QProcess::NormalExit)
        qFatal("world.sh --missing %s did not answer", qPrintable(kind));
    if (world.exitCode() != 0)
        return true;
    if (why)
        *why = QStringLiteral("%1 is not installed (scripts/deps.sh %2 installs it)")
                   .arg(QString::fromLocal8Bit(world.readAllStandardOutput().trimmed()), kind);
    return false;
}

bool PulseServer::start(QString* why) {
    QDir().mkpath(QFileInfo(m_socket).absolutePath());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    const QString kind = kindOption(m_kind);
    const QString state = m_state.filePath(kind);
    // The session launcher starts the server the way the suite's other tests get theirs, makes
    // the sink the default and says which process serves the socket; SIGTERM to it ends all it
    // started.
    const QString log = m_state.filePath(QStringLiteral("sound-server.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_process.setProcessEnvironment(env);
    m_process.setStandardOutputFile(log);
    m_process.start(worldScript(),
                    {QStringLiteral("--serve-sound"), kind, state, QLatin1String(kSink), m_socket});
    if (!m_process.waitForStarted(5000)) {
        *why = QStringLiteral("cannot run world.sh --serve-sound: %1").arg(m_process.errorString());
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
        *why = QStringLiteral("%1 did not start: %2")
                   .arg(kindName(m_kind), QString::fromLocal8Bit(text.readAll().right(2000)));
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
    const QString runtime = QFileInfo(QFileInfo(m_socket).absolutePath()).absolutePath();
    const QString socket = reachAsADesktopDoes(runtime, m_state.filePath(QStringLiteral("config")));
    if (QFileInfo(socket).absoluteFilePath() != QFileInfo(m_socket).absoluteFilePath()) {
        *why = QStringLiteral("%1 is not where a desktop's clients look").arg(m_socket);
        return false;
    }
    return start(why);
}

QString PulseServer::reachAsADesktopDoes(const QString& runtimeDir, const QString& configDir) {
    QDir().mkpath(runtimeDir + QStringLiteral("/pulse"));
    QFile::setPermissions(runtimeDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(configDir + QStringLiteral("/pulse"));
    QFile conf(configDir + QStringLiteral("/pulse/client.conf"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        conf.write("autospawn = no\n") < 0)
        qFatal("cannot write %s", qPrintable(conf.fileName()));
    qunsetenv("PULSE_SERVER");
    qunsetenv("PULSE_RUNTIME_PATH");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir));
    return runtimeDir + QStringLiteral("/pulse/native");
}
