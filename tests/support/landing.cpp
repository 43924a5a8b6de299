#include "tests/support/landing.h"

#include <QTest>

#include "sound/toneclip.h"
#include "tests/support/monitorrecorder.h"
#include "tests/support/toneanalysis.h"

using namespace std::chrono_literals;
using namespace toneanalysis;

LandingSound rollAndListen(const ZarvelProcess& zarvel, const QString& sink) {
    LandingSound result;
    MonitorRecorder recorder(sink);
    QString why;
    if (!recorder.start(&why)) {
        qWarning("recording from %s failed: %s", qPrintable(sink), qPrintable(why));
        return result;
    }
    zarvel.click(ZarvelProcess::kDieCentre);
    result.rolled = zarvel.waitForMotion(1000ms) >= 0 && zarvel.waitForRest(5000ms);
    // The tone lasts half a second from the landing; the rest is the server's latency.
    QTest::qWait(800);
    const QList<qint16> s = recorder.stop();
    // A server that was frozen plays out what it held when it runs again: short ends of earlier
    // tones, not this landing's.
    QList<SoundSpan> tones;
    for (const SoundSpan& span : soundSpans(s, 1000, MonitorRecorder::kRate / 50)) {
        if (span.length() >= MonitorRecorder::kRate / 5)
            tones.append(span);
    }
    result.tones = int(tones.size());
    if (tones.isEmpty())
        return result;
    const SoundSpan first = tones.first();
    result.seconds = double(first.length()) / MonitorRecorder::kRate;
    result.hz = crossingFrequency(risingCrossings(s, first.begin, first.end, 1000), MonitorRecorder::kRate);
    return result;
}

bool isFaceTone(double hz) {
    for (const ToneNote& note : kToneNotes) {
        if (std::abs(hz - note.hz) < 2.0)
            return true;
    }
    return false;
}
