#pragma once
// Commands one thread queues to an object on another, of which only the newest is carried out.
// When the receiving thread has been held up (a sound server that stopped answering), what has
// piled up meanwhile is a backlog of wishes no longer wanted: of "play C4, stop, play E4" only
// "play E4" still counts once the thread runs again.

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <utility>

class NewestCommand {
public:
    // Numbers a new command, which voids every one numbered before it. Posting thread only.
    quint64 issue() {
        const quint64 id = ++m_issued;
        m_newest.store(id);
        return id;
    }
    // The number of the newest command issued (0 before the first). Posting thread only.
    quint64 newest() const { return m_issued; }
    // Whether command `id` is still the newest. Any thread.
    bool isNewest(quint64 id) const { return m_newest.load() == id; }

private:
    quint64 m_issued = 0;
    std::atomic<quint64> m_newest{0};
};

// Queues `command(receiver)` to run on the receiver's thread unless a newer command of `commands`
// was issued before it gets to run. `commands` must live as long as the receiver.
template <class Receiver, class F>
void postNewest(Receiver* receiver, NewestCommand& commands, F&& command) {
    const quint64 id = commands.issue();
    NewestCommand* shared = &commands;
    QMetaObject::invokeMethod(
        receiver,
        [receiver, shared, id, command = std::forward<F>(command)] {
            if (shared->isNewest(id))
                command(receiver);
        },
        Qt::QueuedConnection);
}
