// zarvel_tonequality: plays landing tones through the program's tone player, as the window does
// (the stream prepared as the roll starts, a second before its landing; then play for 500 ms, and
// a 500 ms timer that stops it), records the default sink's monitor and tells,
// tone by tone, how long it was heard, how soon after play it began, and whether its wave ran
// clean (a hole or a jump in it shows as a step far above a clean wave's largest).
//
//   zarvel_tonequality [tones [gap-ms [wav]]]   default 24 tones, 700 ms from a play to the next
//   roll
//
// With a WAV file, each tone is that file played by paplay instead: a plain client of the server,
// for telling the server's faults from the player's. The file should hold a 500 ms tone at the
// note of each tone's turn, or the notes will not match; the lengths and holes are read anyway.
//
// The server is the one PULSE_SERVER names (bench/run.sh and tests/tools/servers.sh start private
// ones). Load the machine from outside to see how the player holds up when the cores are busy.
#include "sound/toneclip.h"
#include "sound/toneplayer.h"
#include "tests/support/monitorrecorder.h"
#include "tests/support/toneanalysis.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;
using namespace toneanalysis;

namespace {

constexpr int kRate = MonitorRecorder::kRate;

double ms(double frames) {
    return 1000.0 * frames / kRate;
}

int cleanStep(double hz) {
    return cleanLoopStep(hz, kTonePeak, kRate);
}

void wait(std::chrono::milliseconds t) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < t.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int tones = argc > 1 ? std::atoi(argv[1]) : 24;
    const std::chrono::milliseconds gap{argc > 2 ? std::atoi(argv[2]) : 700};
    const QString plainClientWav = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString sink = MonitorRecorder::defaultSink();
    if (sink.isEmpty()) {
        std::fprintf(stderr, "zarvel_tonequality: no sound server answers (PULSE_SERVER)\n");
        return 2;
    }
    MonitorRecorder recorder(sink);
    QString why;
    if (!recorder.start(&why)) {
        std::fprintf(stderr, "zarvel_tonequality: %s\n", qPrintable(why));
        return 2;
    }

    TonePlayer player;
    int underruns = 0, stalls = 0;
    QObject::connect(&player, &TonePlayer::underrun, [&] { ++underruns; });
    QObject::connect(&player, &TonePlayer::stalled, [&] { ++stalls; });
    QList<qsizetype> playedAt;
    for (int i = 0; i < tones; ++i) {
        if (plainClientWav.isEmpty())
            player.prepare(toneClip(i % 6 + 1));
        wait(1000ms);
        playedAt.append(recorder.position());
        if (!plainClientWav.isEmpty()) {
            QProcess::startDetached(QStringLiteral("paplay"), {plainClientWav});
        } else {
            player.play(toneClip(i % 6 + 1));
        }
        wait(gap);
    }
    wait(300ms);
    const QList<qint16> s = recorder.stop();

    // Runs of sound louder than half the peak, so that a hole of a few ms splits a run.
    const QList<SoundSpan> spans = soundSpans(s, kTonePeak / 2, kRate / 1000);
    int clean = 0, whole = 0;
    double onsetSum = 0, onsetMax = 0, lengthMin = 1e9, lengthMax = 0;
    for (int i = 0; i < tones; ++i) {
        const qsizetype from = playedAt[i];
        const qsizetype to = i + 1 < tones ? playedAt[i + 1] : s.size();
        QList<SoundSpan> mine;
        for (const SoundSpan& span : spans)
            if (span.begin >= from && span.begin < to)
                mine.append(span);
        const double hz = plainClientWav.isEmpty() ? kToneNotes[i % 6].hz : kToneNotes.back().hz;
        if (mine.isEmpty()) {
            std::printf("tone %2d %s: not heard\n", i + 1, kToneNotes[i % 6].note.data());
            continue;
        }
        const double onset = ms(double(mine.first().begin - from));
        const double length = ms(double(mine.last().end - mine.first().begin));
        const int step = largestStep(s, mine.first().begin - kRate / 100, mine.last().end);
        const bool isClean = mine.size() == 1 && step <= cleanStep(hz);
        clean += isClean;
        whole += mine.size() == 1;
        onsetSum += onset;
        onsetMax = std::max(onsetMax, onset);
        lengthMin = std::min(lengthMin, length);
        lengthMax = std::max(lengthMax, length);
        std::printf("tone %2d %s: onset %5.1f ms, heard %5.1f ms, %lld run(s), largest step %5d "
                    "(clean <= %d)%s\n",
                    i + 1, kToneNotes[i % 6].note.data(), onset, length,
                    static_cast<long long>(mine.size()), step, cleanStep(hz),
                    isClean ? "" : "  <-- not clean");
    }
    std::printf("%d tones: %d whole, %d clean; onset after play mean %.1f ms, max %.1f ms; heard "
                "%.1f-%.1f ms; underruns reported by the sink %d, stalled streams replaced %d\n",
                tones, whole, clean, onsetSum / std::max(1, tones), onsetMax, lengthMin, lengthMax,
                underruns, stalls);
    return clean == tones ? 0 : 1;
}
