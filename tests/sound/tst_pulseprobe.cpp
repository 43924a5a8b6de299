// The check for a sound server made before Qt's audio engine is started: it must say None only
// when the client library would surely find nothing, since None keeps Qt from trying at all.
#include "sound/pulseprobe.h"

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
    QCOMPARE(probePulseServer(address), expected);
}

QTEST_GUILESS_MAIN(TestPulseProbe)
#include "tst_pulseprobe.moc"
