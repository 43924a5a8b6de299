#pragma once
// Plays one tone for 300 ms and records it from `sink`: the pitch heard, or 0 for silence.
// For tests that only ask whether the player sounds at all.

#include "sound/toneplayer.h"
#include "sound/toneclip.h"
#include "tests/support/monitorrecorder.h"
#include "tests/support/toneanalysis.h"

#include <QString>
#include <QtTest>

inline double heardPitch(TonePlayer& player, const QString& sink, int value) {
    using namespace toneanalysis;
    MonitorRecorder recorder(sink);
    QString why;
    if (!recorder.start(&why)) {
        qWarning("recording from %s failed: %s", qPrintable(sink), qPrintable(why));
        return 0;
    }
    player.play(toneClip(value));
    QTest::qWait(300);
    player.stop();
    QTest::qWait(150);
    const QList<qint16> s = recorder.stop();
    const QList<SoundSpan> spans = soundSpans(s, 1000, MonitorRecorder::kRate / 100);
    if (spans.isEmpty())
        return 0;
    return crossingFrequency(risingCrossings(s, spans.first().begin, spans.first().end, 1000),
                             MonitorRecorder::kRate);
}
