/*
 * Reads each clip that kToneNotes names from the embedded resources on the first call, then hands
 * out references into that one table.
 */
#include "sound/toneresource.h"

#include "sound/tone.h"

#include <QFile>

const ToneClip& toneClip(int value) {
    static const std::array<ToneClip, kToneNotes.size()> clips = [] {
        std::array<ToneClip, kToneNotes.size()> read;
        for (std::size_t i = 0; i < kToneNotes.size(); ++i) {
            const std::string_view name = kToneNotes[i].resource;
            QFile file(QLatin1String(":/tones/") +
                       QLatin1String(name.data(), qsizetype(name.size())) + QLatin1String(".wav"));
            std::optional<ToneClip> clip;
            if (file.open(QIODevice::ReadOnly))
                clip = readToneClip(file.readAll());
            // A failed clip keeps its empty default entry, so later values still match their
            // index.
            if (clip)
                read[i] = std::move(*clip);
            else
                qCWarning(lcSound, "the clip for %d is not an embedded tone clip",
                          kToneNotes[i].value);
        }
        return read;
    }();
    static const ToneClip none;
    if (value < 1 || value > int(clips.size())) {
        qCWarning(lcSound, "die value %d is outside 1..%d", value, int(clips.size()));
        return none;
    }
    // Relies on kToneNotes running in value order from 1: value 6 reads entry 5.
    return clips[std::size_t(value - 1)];
}
