#pragma once
// The audio side of TonePlayer, as the player sees it: the part that talks to Qt Multimedia.
//
// It lives in a module of its own, which the player loads on its audio thread when the first
// tone is prepared or played. A program start thus maps none of Qt Multimedia, Qt Network, the
// PulseAudio client and its codec libraries (22 libraries, 2.9 MB of the first frame's peak
// memory, 5 ms of its CPU): a program that never plays pays nothing for audio, and the first tone
// of a roll pays for loading them on the audio thread, not on the one that draws.
//
// An output is made, called and destroyed on that one thread only; underruns() and stalls() may
// be read from any.

#include "pcm16wav.h"

#include <chrono>

class ToneOutput {
public:
    // Name of the function the module exports to make an output: a ToneOutputFactory.
    static constexpr const char* kFactory = "zarvelMakeToneOutput";

    // A stream the server has taken nothing of for this long, though it runs, has stalled. Longer
    // than a tone, so that a server merely kept from running for a while (a machine busy enough to
    // starve it kept it from 200 ms in a stress test) keeps its stream, which then plays on.
    static constexpr std::chrono::milliseconds kStallLimit{1000};

    virtual ~ToneOutput() = default;

    // Opens a stream for `clip`'s format ahead of a play, which then starts without waiting for
    // the server to make one (20-40 ms on PipeWire). Nothing if a sound plays.
    virtual void prepare(const Pcm16Wav& clip) = 0;
    // Loops `clip`; with `length` > 0, only for that long, as heard (see TonePlayer::play).
    virtual void play(const Pcm16Wav& clip, std::chrono::microseconds length) = 0;
    // Ends the sound once `played` of it has been read, or at once if that much has: see
    // TonePlayer::stop.
    virtual void stop(std::chrono::microseconds played) = 0;

    // Times the stream ran dry while a tone was in it: each is a hole in a tone.
    virtual int underruns() const = 0;
    // Times a running stream stalled and was given up for a new one at the next play.
    virtual int stalls() const = 0;
};

// The module's one entry: an output fading over `fade`, asking the server for `sinkLatency` of
// buffer, with `leadIn` of silence ahead of each stream's first tone. Called on the audio thread;
// the caller owns the result.
using ToneOutputFactory = ToneOutput* (*)(std::chrono::microseconds fade,
                                          std::chrono::microseconds sinkLatency,
                                          std::chrono::microseconds leadIn);
