#pragma once
// The landing tone's timing, each figure with its reason, and the log the sound layer reports to
// (QT_LOGGING_RULES="zarvel.sound.debug=true" shows it all).

#include <QLoggingCategory>
#include <chrono>

Q_DECLARE_LOGGING_CATEGORY(lcSound)

namespace tone {

using std::chrono::milliseconds;

// How long a landing's tone sounds, as heard: the stream fades it out once this much of it has
// been fed, however late the server starts the stream.
inline constexpr milliseconds kLength{500};
// The ramp to silence on a stop and between two tones: long enough not to click, short enough to
// read as an immediate stop.
inline constexpr milliseconds kStopFade{5};
// Latency asked of the server: it bounds the delay from a stop to its being heard, and must cover
// the audio thread's latest wake-up between two feeds.
inline constexpr milliseconds kSinkLatency{80};
// Silence at the head of each stream: PulseAudio drops the first few ms of a stream it mixes into
// a running sink, and what it drops must be silence, not the tone's start.
inline constexpr milliseconds kStreamLeadIn{5};
// How often the stream is pushed. Qt 6.4 workaround: QPulseAudioSink::userFeed(), left to pull,
// reads one 20 ms period a tick and none while less is free, which PipeWire's quanta leave as holes
// in the tone; pulling can come back once it reads all that is free.
inline constexpr milliseconds kFeedInterval{5};
// How long a stream opened ahead of a tone waits for it: a roll, and then some.
inline constexpr milliseconds kPreparedFor{3000};
// After the fade the stream runs on for its buffer twice over and this much more: the tail heard.
inline constexpr milliseconds kTailMargin{50};
// A running stream the server has taken nothing of for this long has stalled and is given up:
// longer than a tone, so that a server merely starved of CPU keeps its stream.
inline constexpr milliseconds kStallLimit{1000};
// How long the audio thread waits for a server to accept it before Qt's engine is started; a
// server that takes longer (frozen) is asked again at the next tone.
inline constexpr milliseconds kServerAnswerWait{500};
// How long the player's destruction waits for an audio thread a frozen server may hold.
inline constexpr milliseconds kShutdownWait{300};

} // namespace tone
