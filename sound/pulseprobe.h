#pragma once
// Whether a PulseAudio server (PulseAudio itself, or PipeWire's pipewire-pulse) is there to play
// to, asked without touching Qt Multimedia.
//
// Qt 6.4's audio engine connects to the server once, when it is first used, and never tries again
// if that fails. Asking first keeps that one attempt for a moment when a server answers, so that
// a server started after a silent landing is used by the next one. The probe looks where the
// client library looks (pulse-client.conf(5), libpulse's context): PULSE_SERVER; else the
// default-server of its client.conf; else the user's socket, $PULSE_RUNTIME_PATH/native or
// $XDG_RUNTIME_DIR/pulse/native, and the system-wide /run/pulse/native.

#include <QByteArray>
#include <QProcessEnvironment>

enum class PulseServerProbe {
    Answers, // a socket the client library would use accepts connections
    None,    // the client library would find no server: every address it would try is dead
    Unknown, // it may find one we cannot check (a network address, or a server it would start
             // itself, autospawn): only Qt's own attempt can tell
};

struct PulseServerLookup {
    QByteArray addresses; // in PULSE_SERVER's form: space-separated, "unix:/path", "/path", other
    // The library may also find or make one where the probe cannot look: it would start a server of
    // its own (autospawn), or keeps its sockets in a folder named after the machine id.
    bool elsewhere = false;
};

// Where the client library would look, given `env` (PULSE_SERVER, PULSE_CLIENTCONFIG,
// XDG_CONFIG_HOME, HOME, PULSE_RUNTIME_PATH, XDG_RUNTIME_DIR) and the client.conf files it names.
PulseServerLookup lookUpPulseServer(const QProcessEnvironment& env);

// Whether a server answers at `lookup`'s addresses, each "unix:/path" or "/path" checked, with an
// optional "{machine id}" in front; any other form is Unknown, as are no addresses at all.
PulseServerProbe probePulseServer(const PulseServerLookup& lookup);
