#include "sound/pulseprobe.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The system-wide server's socket (PA_SYSTEM_RUNTIME_PATH on Debian), tried after the user's.
constexpr const char* kSystemSocket = "/run/pulse/native";

// Whether something listens on the Unix socket at `path`. Non-blocking: a server that is frozen
// still has its socket bound, and a full backlog (EAGAIN) means it is there, only busy.
bool listening(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int result =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address); // NOLINT
    const bool there = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return there;
}

// Applies the default-server and autospawn lines of one client.conf file: "key = value", the rest
// of a line from ';' or '#' ignored, a later line overriding an earlier one.
void readClientConf(const QString& path, QByteArray* server, bool* autospawn) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        for (char mark : {'#', ';'}) {
            const qsizetype at = line.indexOf(mark);
            if (at >= 0)
                line.truncate(at);
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "default-server")
            *server = value;
        else if (key == "autospawn")
            *autospawn = value == "yes" || value == "true" || value == "on" || value == "1";
    }
}

} // namespace

PulseServerLookup lookUpPulseServer(const QProcessEnvironment& env) {
    PulseServerLookup lookup;
    lookup.addresses = env.value(QStringLiteral("PULSE_SERVER")).toLocal8Bit().trimmed();
    // The client configuration: PULSE_CLIENTCONFIG's file, else the user's if it exists, else the
    // system's; then the files of the folder beside it (FILE.d/*.conf), in name order.
    QByteArray confServer;
    bool autospawn = true;
    QString conf = env.value(QStringLiteral("PULSE_CLIENTCONFIG"));
    if (conf.isEmpty()) {
        QString configHome = env.value(QStringLiteral("XDG_CONFIG_HOME"));
        if (configHome.isEmpty())
            configHome = env.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
        conf = configHome + QStringLiteral("/pulse/client.conf");
        if (!QFile::exists(conf))
            conf = QStringLiteral("/etc/pulse/client.conf");
    }
    readClientConf(conf, &confServer, &autospawn);
    const QDir dropIns(conf + QStringLiteral(".d"));
    for (const QString& name :
         dropIns.entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name))
        readClientConf(dropIns.filePath(name), &confServer, &autospawn);
    // The library never starts a server for root.
    lookup.elsewhere = autospawn && ::getuid() != 0;
    if (lookup.addresses.isEmpty())
        lookup.addresses = confServer;
    if (!lookup.addresses.isEmpty())
        return lookup;
    QString runtime = env.value(QStringLiteral("PULSE_RUNTIME_PATH"));
    if (runtime.isEmpty() && env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/pulse");
    if (runtime.isEmpty())
        lookup.elsewhere = true;
    else
        lookup.addresses = QByteArray("unix:") + runtime.toLocal8Bit() + "/native ";
    lookup.addresses += QByteArray("unix:") + kSystemSocket;
    return lookup;
}

PulseServerProbe probePulseServer(const PulseServerLookup& lookup) {
    bool unknown = lookup.elsewhere, any = false;
    for (QByteArray entry : lookup.addresses.split(' ')) {
        if (entry.isEmpty())
            continue;
        any = true;
        if (entry.startsWith('{')) {
            const qsizetype close = entry.indexOf('}');
            if (close < 0)
                return PulseServerProbe::Unknown; // not a form we know; let the library judge
            entry = entry.mid(close + 1);
        }
        if (entry.startsWith("unix:"))
            entry = entry.mid(5);
        if (!entry.startsWith('/'))
            unknown = true;
        else if (listening(entry))
            return PulseServerProbe::Answers;
    }
    if (!any || unknown)
        return PulseServerProbe::Unknown;
    return PulseServerProbe::None;
}
