#pragma once
// Whether a server of the PulseAudio protocol (PulseAudio, or PipeWire's pipewire-pulse) answers
// where the client library finds one, asked by the library itself with a context of its own that
// never starts a server. Blocks the calling thread for `within` at most: never call it on the UI
// thread.

#include <QByteArray>
#include <chrono>

// True once a server has accepted a client; else false and, given `why`, what the library said
// (no server, refused) or that the server did not answer in time (frozen, or stuck starting).
bool pulseServerAnswers(std::chrono::milliseconds within, QByteArray* why = nullptr);
