#pragma once
// The player's end on its audio thread: the commands the player queues there, and the output they
// are carried out on, which it makes from the output module on the first command that needs one.
// Loading the module (and with it Qt Multimedia) takes a few ms; on this thread, that is time the
// thread that draws does not lose.

#include "newestcommand.h"
#include "toneoutput.h"

#include <QObject>
#include <atomic>
#include <chrono>

class ToneHost final : public QObject {
public:
    ToneHost(std::chrono::microseconds fade, std::chrono::microseconds sinkLatency,
             std::chrono::microseconds leadIn);
    // Destroys the output: on the audio thread, as its streams belong to it.
    ~ToneHost() override;

    // The output, made on the first call; null (after one warning per process) when the module
    // cannot be loaded, and then for the rest of the run. Audio thread only.
    ToneOutput* output();

    // The output's counts; 0 until it is made. Any thread.
    int underruns() const;
    int stalls() const;

    // The player's commands to this host: after a stall only the newest is acted on. Kept here,
    // not in the player, because the host may outlive a player that had to leave its thread.
    NewestCommand commands;

private:
    std::chrono::microseconds m_fade, m_sinkLatency, m_leadIn;
    bool m_triedOutput = false;
    std::atomic<ToneOutput*> m_output{nullptr};
};
