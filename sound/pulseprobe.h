#pragma once
// Whether a PulseAudio server is there to play to, asked without touching Qt Multimedia.
//
// Qt 6.4's audio engine connects to the server once, when it is first used, and never tries again
// if that fails. Asking first keeps that one attempt for a moment when a server answers, so that
// a server started after a silent landing is still used by the next one.

#include <QByteArray>

enum class PulseServerProbe {
    Answers, // a socket the client library would use accepts connections
    None,    // the client library would find no server: every address it would try is dead
    Unknown, // it may find one we cannot check (network, its config files, the X root window,
             // autospawn); only Qt's own attempt can tell
};

// From `address`, a value of PULSE_SERVER: addresses separated by spaces, each "unix:/path",
// "/path", or a network address, with an optional "{machine id}" in front. Unset or empty means
// the client library decides from its own configuration, which is Unknown.
PulseServerProbe probePulseServer(const QByteArray& address);

// probePulseServer for this process' PULSE_SERVER.
PulseServerProbe probePulseServer();
