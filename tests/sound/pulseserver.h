#pragma once
// A PulseAudio server of the test's own: one null sink, a private socket, no other clients. The
// tests that freeze, kill or restart a server do it to this one, never to one they did not start.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PulseServer {
public:
    static constexpr const char* kSink = "zarvel_private";

    // The server listens at `socketPath` (made if missing) once started; by default at a socket
    // in a folder of its own.
    explicit PulseServer(QString socketPath);
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    static bool available(); // the pulseaudio program is installed

    // Starts the server and returns once it answers. False, with the reason, if it does not.
    bool start(QString* why);
    // start, then names this server in the test's PULSE_SERVER, for everything the test runs or
    // starts from then on. Before Qt's audio engine is first used: it reads the address once.
    bool startForThisTest(QString* why);
    // Ends the server (SIGTERM, then SIGKILL) and waits for it.
    void stop();
    // SIGSTOP / SIGCONT: a server that neither answers nor closes its clients' connections.
    void freeze();
    void thaw();

    // For PULSE_SERVER.
    QString address() const { return QStringLiteral("unix:") + m_socket; }
    qint64 pid() const { return m_process.processId(); }

private:
    QTemporaryDir m_state; // before m_socket, which may lie in it
    QString m_socket;
    QProcess m_process;
    bool m_frozen = false;
};
