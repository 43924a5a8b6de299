#pragma once
// What every part of the landing tone shares: its timing, each figure with the reason for it, and
// the log it reports to (QT_LOGGING_RULES="zarvel.sound.debug=true" shows it all).

#include <QLoggingCategory>
#include <chrono>

Q_DECLARE_LOGGING_CATEGORY(lcSound)

namespace tone {

using std::chrono::milliseconds;

// How long a landing's tone sounds, as heard: the stream fades it out once this much of it has
// been fed, so it lasts this long however late the server starts the stream.
inline constexpr milliseconds kLength{500};
// The ramp to silence on a stop and between two tones: long enough that the cut is not heard as
// a click, short enough to read as an immediate stop.
inline constexpr milliseconds kStopFade{5};
// Latency asked of the server for a stream: its buffer plus the server's own. It bounds the delay
// from a stop, or from a tone that replaces another, to the change being heard (both servers grant
// 60 ms on a null sink). The stream is pushed every kFeedInterval, so what the buffer must cover
// is the longest late wake-up of the audio thread. Onset does not depend on it: a new stream
// starts once its first full buffer is written, with the tone at its head.
inline constexpr milliseconds kSinkLatency{80};
// Silence at the head of each stream. PulseAudio drops the first few ms of a stream it mixes into
// a running sink (with no lead-in 19 of 24 tones began mid-wave, with 5 ms none): what it drops is
// then silence. Every ms of it is a ms of onset.
inline constexpr milliseconds kStreamLeadIn{5};
// How often a running stream is topped up. Qt 6.4's sink, left to pull, reads one 20 ms period
// per 20 ms tick and never makes up a tick that found less than a period free (PipeWire frees its
// buffer in quanta of its own): a few such leave a hole in the tone.
inline constexpr milliseconds kFeedInterval{5};
// How long a stream opened ahead of a tone waits for it: a roll, and then some. A stream that
// runs costs this thread and the server a wake-up every few ms; a stopped one nothing.
inline constexpr milliseconds kPreparedFor{3000};
// After the fade to silence, the stream runs on until its buffer (twice over) and this much more
// have played, so that the fade's tail reaches the speaker before the stream is stopped.
inline constexpr milliseconds kTailMargin{50};
// A running stream the server has taken nothing of for this long has stalled and is given up.
// Longer than a tone: a server merely starved of CPU (200 ms in a stress test) keeps its stream.
inline constexpr milliseconds kStallLimit{1000};
// How long the player's destruction waits for the audio thread, which a frozen server can hold
// inside the audio system, before leaving it to end on its own.
inline constexpr milliseconds kShutdownWait{300};

} // namespace tone
