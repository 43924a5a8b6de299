#include "sound/toneresource.h"

#include "sound/tone.h"
#include "sound/toneclip.h"

#include <QFile>
#include <QString>

namespace {

QLatin1String resourceName(const ToneNote& note) {
    return QLatin1String(note.resource.data(), qsizetype(note.resource.size()));
}

QByteArray load(const ToneNote& note) {
    QFile file(QLatin1String(":/tones/") + resourceName(note) + QLatin1String(".wav"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSound, "%s is not embedded in this program", qPrintable(file.fileName()));
        return {};
    }
    return file.readAll();
}

} // namespace

QByteArray loadToneResource(QStringView name) {
    for (const ToneNote& note : kToneNotes) {
        if (name.compare(resourceName(note), Qt::CaseInsensitive) == 0)
            return load(note);
    }
    return {};
}

const Pcm16Wav& toneClip(int value) {
    static const std::array<Pcm16Wav, kToneNotes.size()> clips = [] {
        std::array<Pcm16Wav, kToneNotes.size()> parsed;
        for (std::size_t i = 0; i < kToneNotes.size(); ++i) {
            QString why;
            if (std::optional<Pcm16Wav> clip = parsePcm16Wav(load(kToneNotes[i]), &why))
                parsed[i] = std::move(*clip);
            else
                qCWarning(lcSound, "the clip for %d does not parse: %s", kToneNotes[i].value,
                          qPrintable(why));
        }
        return parsed;
    }();
    static const Pcm16Wav none;
    if (value < 1 || value > int(clips.size())) {
        qCWarning(lcSound, "die value %d is outside 1..%d", value, int(clips.size()));
        return none;
    }
    return clips[std::size_t(value - 1)];
}
