/*
 * Looks a name up in kToneNotes and reads the matching WAV from the Qt resources.
 */
#include "tests/support/toneresource.h"

#include "sound/toneclip.h"

#include <QFile>

QByteArray loadToneResource(QStringView name) {
    for (const ToneNote& note : kToneNotes) {
        const QLatin1String resource(note.resource.data(), qsizetype(note.resource.size()));
        if (name.compare(resource, Qt::CaseInsensitive) != 0)
            continue;
        // Built from the table's spelling, not the caller's, because resource paths are
        // case-sensitive. A file that cannot be opened gives an empty array.
        QFile file(QLatin1String(":/tones/") + resource + QLatin1String(".wav"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return {};
}
