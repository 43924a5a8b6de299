// The check for a sound server made before Qt's audio engine is started: it must look where the
// client library looks, and say None only when the library would surely find nothing, since None
// keeps Qt from trying at all.
#include "sound/pulseprobe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A Unix socket at `path`: listening while `live`, else bound and closed, as a server that died
// leaves its socket file behind.
int bindSocket(const QByteArray& path, bool live) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || // NOLINT
        (live && ::listen(fd, 1) != 0)) {
        ::close(fd);
        return -1;
    }
    if (!live) {
        ::close(fd);
        return 0;
    }
    return fd;
}

} // namespace

Q_DECLARE_METATYPE(PulseServerProbe)

class TestPulseProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void probe_data();
    void probe();
    void lookUp_data();
    void lookUp();

private:
    QTemporaryDir m_dir;
    QByteArray m_live, m_dead, m_missing;
    int m_liveFd = -1;
};

void TestPulseProbe::initTestCase() {
    m_live = m_dir.filePath(QStringLiteral("live")).toLocal8Bit();
    m_dead = m_dir.filePath(QStringLiteral("dead")).toLocal8Bit();
    m_missing = m_dir.filePath(QStringLiteral("missing")).toLocal8Bit();
    m_liveFd = bindSocket(m_live, true);
    QVERIFY(m_liveFd >= 0);
    QVERIFY(bindSocket(m_dead, false) == 0);
}

void TestPulseProbe::cleanupTestCase() {
    if (m_liveFd >= 0)
        ::close(m_liveFd);
}

void TestPulseProbe::probe_data() {
    // %L, %D and %M stand for a listening socket, a dead one and a path with nothing at it.
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<PulseServerProbe>("expected");
    const auto row = [](const char* name, const char* address, PulseServerProbe expected) {
        QTest::newRow(name) << QByteArray(address) << expected;
    };
    row("listening", "unix:%L", PulseServerProbe::Answers);
    row("bare path", "%L", PulseServerProbe::Answers);
    row("with a machine id", "{0123abcd}unix:%L", PulseServerProbe::Answers);
    row("dead, then listening", "unix:%D  unix:%L", PulseServerProbe::Answers);
    row("dead socket", "unix:%D", PulseServerProbe::None);
    row("nothing there", "unix:%M %M", PulseServerProbe::None);
    row("path too long", "unix:/tmp/%M%M%M%M%M", PulseServerProbe::None);
    // What only the client library can judge: never None.
    row("unset", "", PulseServerProbe::Unknown);
    row("only spaces", "  ", PulseServerProbe::Unknown);
    row("network", "tcp:localhost:4713", PulseServerProbe::Unknown);
    row("host name", "localhost", PulseServerProbe::Unknown);
    row("dead, then network", "unix:%D tcp:localhost", PulseServerProbe::Unknown);
    row("unclosed machine id", "{0123unix:%D", PulseServerProbe::Unknown);
}

void TestPulseProbe::probe() {
    QFETCH(QByteArray, address);
    QFETCH(PulseServerProbe, expected);
    address.replace("%L", m_live).replace("%D", m_dead).replace("%M", m_missing);
    QCOMPARE(probePulseServer({address, false}), expected);
    // A server the library could start itself is never ruled out.
    if (expected == PulseServerProbe::None)
        QCOMPARE(probePulseServer({address, true}), PulseServerProbe::Unknown);
}

void TestPulseProbe::lookUp_data() {
    // %T is a fresh folder; `conf` is written at `confPath` in it, `dropIn` beside it in
    // client.conf.d/50-test.conf.
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("confPath");
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QByteArray>("dropIn");
    QTest::addColumn<QByteArray>("addresses");
    QTest::addColumn<bool>("legacyRuntime"); // sockets in a folder the probe cannot name
    const QString user = QStringLiteral("config/pulse/client.conf");
    const QStringList desktop{QStringLiteral("XDG_RUNTIME_DIR=/r"),
                              QStringLiteral("XDG_CONFIG_HOME=%T/config")};
    const QByteArray system = " unix:/run/pulse/native";
    QTest::newRow("desktop") << desktop << user << QByteArray("autospawn = no\n") << QByteArray()
                             << "unix:/r/pulse/native" + system << false;
    QTest::newRow("PULSE_SERVER first")
        << desktop + QStringList{QStringLiteral("PULSE_SERVER=unix:/a")} << user
        << QByteArray("default-server = unix:/b\n") << QByteArray() << QByteArray("unix:/a")
        << false;
    QTest::newRow("client.conf's server")
        << desktop << user << QByteArray("default-server = unix:/b ; and so on\n") << QByteArray()
        << QByteArray("unix:/b") << false;
    QTest::newRow("a drop-in overrides")
        << desktop << user << QByteArray("default-server = unix:/b\n")
        << QByteArray("default-server=unix:/c # last\n") << QByteArray("unix:/c") << false;
    QTest::newRow("commented out") << desktop << user << QByteArray("; default-server = unix:/b\n")
                                   << QByteArray() << "unix:/r/pulse/native" + system << false;
    QTest::newRow("PULSE_CLIENTCONFIG")
        << desktop + QStringList{QStringLiteral("PULSE_CLIENTCONFIG=%T/other.conf")}
        << QStringLiteral("other.conf") << QByteArray("default-server = unix:/o\n") << QByteArray()
        << QByteArray("unix:/o") << false;
    QTest::newRow("HOME's .config") << QStringList{QStringLiteral("HOME=%T/home")}
                                    << QStringLiteral("home/.config/pulse/client.conf")
                                    << QByteArray("default-server = unix:/h\n") << QByteArray()
                                    << QByteArray("unix:/h") << false;
    QTest::newRow("PULSE_RUNTIME_PATH")
        << desktop + QStringList{QStringLiteral("PULSE_RUNTIME_PATH=/p")} << user << QByteArray()
        << QByteArray() << "unix:/p/native" + system << false;
    QTest::newRow("no runtime folder") << QStringList{QStringLiteral("HOME=%T/home")} << user
                                       << QByteArray() << QByteArray() << system.mid(1) << true;
}

void TestPulseProbe::lookUp() {
    QFETCH(QStringList, env);
    QFETCH(QString, confPath);
    QFETCH(QByteArray, conf);
    QFETCH(QByteArray, dropIn);
    QFETCH(QByteArray, addresses);
    QFETCH(bool, legacyRuntime);
    QTemporaryDir dir;
    QProcessEnvironment environment;
    for (QString pair : env) {
        pair.replace(QStringLiteral("%T"), dir.path());
        environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    }
    const auto write = [&](const QString& path, const QByteArray& text) {
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(path)).absolutePath()));
        QFile file(dir.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    };
    write(confPath, conf);
    if (!dropIn.isEmpty())
        write(confPath + QStringLiteral(".d/50-test.conf"), dropIn);
    const PulseServerLookup lookup = lookUpPulseServer(environment);
    QCOMPARE(lookup.addresses, addresses);
    // The library starts no server for root, nor where client.conf turns autospawn off.
    const bool autospawns = !conf.contains("autospawn = no") && ::getuid() != 0;
    QCOMPARE(lookup.elsewhere, legacyRuntime || autospawns);
}

QTEST_GUILESS_MAIN(TestPulseProbe)
#include "tst_pulseprobe.moc"
