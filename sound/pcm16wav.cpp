/*
 * Checks a WAV image held in memory and finds its 16-bit PCM samples. The parser first checks the
 * RIFF header, then walks the chunks in file order, skipping tags it does not know. A fmt chunk
 * fills in the channels and rate, and the first data chunk after it completes the result and ends
 * the walk. Each refusal goes through one helper that stores the reason and returns an empty
 * result. The byte readers check no bounds themselves, so the parser compares sizes before it
 * calls them.
 */
#include "sound/pcm16wav.h"

#include <QtEndian>

namespace {

// Reads through a byte pointer, so the offset need not be aligned; the caller guarantees that two
// bytes exist there.
quint16 u16At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 u32At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// The array type takes a four-letter literal with its terminating null, which the view of length 4
// leaves out of the comparison.
bool tagAt(const QByteArray& b, qsizetype at, const char (&tag)[5]) {
    return QByteArrayView(b).sliced(at, 4) == QByteArrayView(tag, 4);
}

// For messages only: bytes outside printable ASCII become '?', so a damaged tag still gives
// readable text.
QString tagText(const QByteArray& b, qsizetype at) {
    QString text;
    for (char c : QByteArrayView(b).sliced(at, 4))
        text += (c >= 0x20 && c < 0x7f) ? QChar::fromLatin1(c) : QChar(u'?');
    return text;
}

std::optional<Pcm16Wav> fail(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return std::nullopt;
}

} // namespace

std::optional<Pcm16Wav> parsePcm16Wav(const QByteArray& image, QString* why) {
    constexpr qsizetype kRiffHeader = 12;
    constexpr qsizetype kChunkHeader = 8;
    constexpr qsizetype kPcmFmtBytes = 16;

    if (image.size() < kRiffHeader)
        return fail(why, QStringLiteral("image of %1 bytes is shorter than the 12-byte RIFF header")
                             .arg(image.size()));
    if (!tagAt(image, 0, "RIFF"))
        return fail(
            why, QStringLiteral("image starts with \"%1\", not \"RIFF\"").arg(tagText(image, 0)));
    if (!tagAt(image, 8, "WAVE"))
        return fail(why,
                    QStringLiteral("RIFF form is \"%1\", not \"WAVE\"").arg(tagText(image, 8)));
    // The stored size leaves out the 8 bytes of tag and size before it. Summed in 64 bits, a size
    // near the 32-bit limit cannot wrap and pass the check below.
    const qint64 riffEnd = qint64(u32At(image, 4)) + 8;
    if (riffEnd > image.size())
        return fail(why,
                    QStringLiteral("truncated: the RIFF header counts %1 bytes, the image has %2")
                        .arg(riffEnd)
                        .arg(image.size()));

    std::optional<Pcm16Wav> wav;
    bool haveFormat = false;
    qsizetype at = kRiffHeader;
    // A whole chunk header must fit before it is read. Fewer than 8 leftover bytes end the walk,
    // and bytes past riffEnd are ignored.
    while (at + kChunkHeader <= riffEnd) {
        const QString tag = tagText(image, at);
        const qint64 size = u32At(image, at + 4);
        const qsizetype body = at + kChunkHeader;
        if (body + size > riffEnd)
            return fail(why,
                        QStringLiteral("truncated: chunk \"%1\" of %2 bytes at byte %3 runs past "
                                       "the end of the RIFF data (%4 bytes)")
                            .arg(tag)
                            .arg(size)
                            .arg(at)
                            .arg(riffEnd));
        if (tagAt(image, at, "fmt ")) {
            if (size < kPcmFmtBytes)
                return fail(why,
                            QStringLiteral("fmt chunk of %1 bytes is shorter than 16").arg(size));
            const quint16 format = u16At(image, body);
            const quint16 channels = u16At(image, body + 2);
            const quint32 rate = u32At(image, body + 4);
            const quint32 byteRate = u32At(image, body + 8);
            const quint16 blockAlign = u16At(image, body + 12);
            const quint16 bits = u16At(image, body + 14);
            if (format != 1)
                return fail(why, QStringLiteral("format %1 is not integer PCM (1)").arg(format));
            if (bits != 16)
                return fail(why, QStringLiteral("%1 bits per sample, not 16").arg(bits));
            // Must be refused here: zero channels with a block align and byte rate of 0 would pass
            // both consistency checks below.
            if (channels == 0)
                return fail(why, QStringLiteral("no channels"));
            if (rate == 0 || rate > quint32(std::numeric_limits<int>::max()))
                return fail(why, QStringLiteral("sample rate %1 is not playable").arg(rate));
            if (blockAlign != 2 * channels)
                return fail(why,
                            QStringLiteral("block align %1 does not match %2 channels of 16 bits")
                                .arg(blockAlign)
                                .arg(channels));
            // Widened because the product can exceed 32 bits; for 44100 Hz stereo it is 44100 * 4
            // = 176400.
            if (byteRate != quint64(rate) * blockAlign)
                return fail(
                    why, QStringLiteral("byte rate %1 is not sample rate %2 times block align %3")
                             .arg(byteRate)
                             .arg(rate)
                             .arg(blockAlign));
            // A later fmt chunk before the data replaces the values of an earlier one.
            wav.emplace();
            wav->channels = channels;
            wav->sampleRate = int(rate);
            haveFormat = true;
        } else if (tagAt(image, at, "data")) {
            if (!haveFormat)
                return fail(
                    why,
                    QStringLiteral("data chunk at byte %1 comes before any fmt chunk").arg(at));
            const int frameBytes = wav->frameBytes();
            if (size == 0 || size % frameBytes != 0)
                return fail(why,
                            QStringLiteral("data chunk of %1 bytes is not a positive whole number "
                                           "of %2-byte frames")
                                .arg(size)
                                .arg(frameBytes));
            wav->image = image;
            // Counted from the start of the image: with a 16-byte fmt chunk at 12, the data chunk
            // starts at 36 and its samples at 44.
            wav->dataOffset = body;
            wav->frameCount = qsizetype(size / frameBytes);
            return wav;
        }
        // Chunk bodies are padded to an even length.
        at = body + size + (size & 1);
    }
    return fail(why, haveFormat ? QStringLiteral("no data chunk") : QStringLiteral("no fmt chunk"));
}
