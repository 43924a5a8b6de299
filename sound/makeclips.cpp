// zarvel_make_clips DIR: writes the tone clips as DIR/RESOURCE_1.wav .. RESOURCE_6.wav.
// The program embeds the committed copies in assets/; run this after changing the generator and
// commit what it writes (the clip tests compare the two).

#include "sound/toneclip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: zarvel_make_clips DIR\n";
        return 2;
    }
    const QDir dir(args.at(1)); // a missing one fails at the first write, with the reason
    for (const ToneNote& note : kToneNotes) {
        const QString path =
            dir.filePath(QLatin1String(note.resource.data(), qsizetype(note.resource.size())) +
                         QLatin1String(".wav"));
        QFile file(path);
        const QByteArray clip = makeToneClip(note.hz);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(clip) != clip.size()) {
            err << "zarvel_make_clips: cannot write " << path << ": " << file.errorString() << '\n';
            return 1;
        }
    }
    return 0;
}
