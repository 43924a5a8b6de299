#pragma once
// A sound server of the test's own speaking the PulseAudio protocol: one null sink, a private
// socket, no other clients. The tests that freeze, kill or restart a server do it to this one,
// never to one they did not start. Which server is the test's choice of kind (ZARVEL_SOUND_SERVER,
// set by the CTest entry): PulseAudio, or PipeWire with WirePlumber and pipewire-pulse on a session
// bus of their own, as desktops run it.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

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

    enum class Kind { PulseAudio, PipeWire };
    // PipeWire when ZARVEL_SOUND_SERVER is "pipewire", else PulseAudio.
    static Kind kindForThisTest();
    static QString kindName(Kind kind);
    // The programs the kind for this test needs are installed; when not, the reason.
    static bool available(QString* why = nullptr);

    // Starts the server and returns once it answers. False, with the reason, if it does not.
    bool start(QString* why);
    // Points the test's environment at this server as a desktop session's is, with no
    // PULSE_SERVER (reachAsADesktopDoes), for everything the test runs or starts from then on,
    // then starts it. Before Qt's audio engine is first used: it looks once. The socket must be
    // where a desktop's clients look: that of the default constructor is.
    bool startForThisTest(QString* why);
    // Sets this process' environment the way a desktop session's is, for a server whose socket is
    // `runtimeDir`/pulse/native (which it returns): XDG_RUNTIME_DIR is `runtimeDir` (made, mode
    // 0700), PULSE_SERVER and PULSE_RUNTIME_PATH are unset, and XDG_CONFIG_HOME is `configDir`,
    // whose pulse/client.conf says "autospawn = no" so that the client library cannot start a
    // server of its own.
    static QString reachAsADesktopDoes(const QString& runtimeDir, const QString& configDir);
    // Ends the server (SIGTERM, then SIGKILL) and waits for it.
    void stop();
    // SIGSTOP / SIGCONT to the process that serves the socket (pipewire-pulse on PipeWire): a
    // server that neither answers nor closes its clients' connections.
    void freeze();
    void thaw();

    // For PULSE_SERVER.
    QString address() const { return QStringLiteral("unix:") + m_socket; }

private:
    bool waitUntilItAnswers(QString* why, const QString& log);
    qint64 servingPid() const;

    Kind m_kind = kindForThisTest();
    qint64 m_servingPid = 0;
    QTemporaryDir m_state; // before m_socket, which may lie in it
    QString m_socket;
    QProcess m_process;
    bool m_frozen = false;
};

// In a test function: skips it, naming the missing program of this test's kind of server, when
// that server is not installed.
#define ZARVEL_SKIP_UNLESS_SOUND_SERVER_INSTALLED()                                                \
    do {                                                                                           \
        QString zarvelMissingServer;                                                               \
        if (!PulseServer::available(&zarvelMissingServer))                                         \
            QSKIP(qPrintable(zarvelMissingServer));                                                \
    } while (false)

// In initTestCase: makes `server` (a std::unique_ptr<PulseServer>) a server of this test's kind
// and has everything the test runs from then on find it as a desktop's (startForThisTest); skips
// the test when that kind is not installed, and fails it when the server does not start.
#define ZARVEL_START_SOUND_SERVER_FOR_THIS_TEST(server)                                            \
    do {                                                                                           \
        ZARVEL_SKIP_UNLESS_SOUND_SERVER_INSTALLED();                                               \
        (server) = std::make_unique<PulseServer>();                                                \
        QString zarvelWhyNot;                                                                      \
        QVERIFY2((server)->startForThisTest(&zarvelWhyNot), qPrintable(zarvelWhyNot));             \
    } while (false)
