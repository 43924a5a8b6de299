#include "pulseprobe.h"

#include <QList>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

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

} // namespace

PulseServerProbe probePulseServer(const QByteArray& address) {
    bool unknown = false, any = false;
    for (QByteArray entry : address.split(' ')) {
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

PulseServerProbe probePulseServer() {
    return probePulseServer(qgetenv("PULSE_SERVER"));
}
