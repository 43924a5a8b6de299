#include "toneresource.h"

#include "toneclip.h"

#include <QFile>
#include <QString>

// The resources are compiled into this static library and nothing references their object file,
// so the linker would drop it, and with it their registration, without this call. Q_INIT_RESOURCE
// declares the registration function in the enclosing namespace, so it must not be in one.
static void registerToneResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(tones);
        return true;
    }();
    (void)registered;
}

namespace {

QLatin1String resourceName(const ToneNote& note) {
    return QLatin1String(note.resource.data(), qsizetype(note.resource.size()));
}

QByteArray load(const ToneNote& note) {
    registerToneResources();
    QFile file(QLatin1String(":/tones/") + resourceName(note) + QLatin1String(".wav"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("LoadToneResource: %s is not embedded in this program",
                 qPrintable(file.fileName()));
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

QByteArray loadToneClip(int value) {
    for (const ToneNote& note : kToneNotes) {
        if (note.value == value)
            return load(note);
    }
    qWarning("LoadToneClip: die value %d is outside 1..%d", value, int(kToneNotes.size()));
    return {};
}
