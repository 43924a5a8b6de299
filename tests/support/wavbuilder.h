#pragma once
// Builds small RIFF/WAVE images, well-formed or broken on purpose, for the parser and device tests.

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace wavbuilder {

inline QByteArray u16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray u32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A chunk, padded to an even length as RIFF requires.
inline QByteArray chunk(const char (&tag)[5], const QByteArray& body) {
    QByteArray c = QByteArray(tag, 4) + u32(quint32(body.size())) + body;
    if (body.size() % 2)
        c.append('\0');
    return c;
}

struct Fmt {
    quint16 format = 1;
    quint16 channels = 1;
    quint32 rate = 1000;
    quint16 bits = 16;
    int extraBytes = 0; // beyond the 16 of PCM, as some writers add
    // Derived from the above unless set.
    qint64 byteRate = -1;
    int blockAlign = -1;
};

inline QByteArray fmt(const Fmt& f) {
    const quint16 align =
        f.blockAlign >= 0 ? quint16(f.blockAlign) : quint16(f.channels * f.bits / 8);
    const quint32 byteRate = f.byteRate >= 0 ? quint32(f.byteRate) : f.rate * align;
    return chunk("fmt ", u16(f.format) + u16(f.channels) + u32(f.rate) + u32(byteRate) +
                             u16(align) + u16(f.bits) + QByteArray(f.extraBytes, '\0'));
}

inline QByteArray samples(const QList<qint16>& s) {
    QByteArray b;
    for (qint16 v : s)
        b += u16(quint16(v));
    return b;
}

// "RIFF", the size of what follows, "WAVE", the chunks.
inline QByteArray riff(const QByteArray& chunks) {
    return "RIFF" + u32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// A well-formed image of `s`, interleaved when `channels` > 1.
inline QByteArray pcm16(const QList<qint16>& s, quint32 rate = 1000, quint16 channels = 1) {
    Fmt f;
    f.rate = rate;
    f.channels = channels;
    return riff(fmt(f) + chunk("data", samples(s)));
}

} // namespace wavbuilder
