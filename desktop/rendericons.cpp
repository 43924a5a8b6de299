// zarvel_render_icons DIR: renders the icon, org.zarvel.Zarvel.svg, as the PNGs the window shows
// (DIR/<size>.png) and as the Windows executable's icon (DIR/zarvel.ico, the same sizes). The
// program embeds the committed copies in desktop/icons/, so that giving the window its icon needs
// no SVG renderer: Qt Svg and its icon engine would be loaded at every start for it. Run this
// after changing the SVG (it needs Qt's SVG icon engine, libqt6svg6) and commit what it writes.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QTextStream>
#include <QtEndian>

#include <vector>

namespace {

// The sizes window managers, task bars and switchers ask for, up to a scale factor of 2.
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

template <typename T> void append(QByteArray& bytes, T value) {
    const T little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// An .ico file whose images are PNGs, as Windows reads them since Vista: a directory of the
// images, each entry with its size (0 meaning 256) and where its PNG starts.
QByteArray icoFile(const std::vector<QByteArray>& pngs, const std::vector<int>& sizes) {
    constexpr quint32 kHeader = 6, kEntry = 16;
    QByteArray ico;
    append<quint16>(ico, 0);
    append<quint16>(ico, 1); // an icon, not a cursor
    append<quint16>(ico, quint16(pngs.size()));
    quint32 offset = kHeader + kEntry * quint32(pngs.size());
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        const auto side = quint8(sizes[i] >= 256 ? 0 : sizes[i]);
        append<quint8>(ico, side);
        append<quint8>(ico, side);
        append<quint8>(ico, 0); // no palette
        append<quint8>(ico, 0);
        append<quint16>(ico, 1);  // colour planes
        append<quint16>(ico, 32); // bits per pixel
        append<quint32>(ico, quint32(pngs[i].size()));
        append<quint32>(ico, offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        ico += png;
    return ico;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: zarvel_render_icons DIR\n";
        return 2;
    }
    const QDir dir(args.at(1));
    const QIcon icon(QStringLiteral(ZARVEL_ICON_SVG));
    std::vector<QByteArray> pngs;
    std::vector<int> sizes;
    for (const int size : kSizes) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        const QString path = dir.filePath(QString::number(size) + QLatin1String(".png"));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.size() != QSize(size, size) || !image.save(path) || !image.save(&buffer, "png")) {
            err << "zarvel_render_icons: cannot render " << ZARVEL_ICON_SVG << " as " << path
                << '\n';
            return 1;
        }
        pngs.push_back(png);
        sizes.push_back(size);
    }
    QFile ico(dir.filePath(QStringLiteral("zarvel.ico")));
    if (!ico.open(QIODevice::WriteOnly) || ico.write(icoFile(pngs, sizes)) < 0) {
        err << "zarvel_render_icons: cannot write " << ico.fileName() << '\n';
        return 1;
    }
    return 0;
}
