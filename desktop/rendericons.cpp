// zarvel_render_icons DIR: renders the icon, org.zarvel.Zarvel.svg, as the PNGs the window shows
// (DIR/<size>.png). The program embeds the committed copies in desktop/icons/, so that giving the
// window its icon needs no SVG renderer: Qt Svg and its icon engine would be loaded at every
// start for it. Run this after changing the SVG (it needs Qt's SVG icon engine, libqt6svg6) and
// commit what it writes.

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QTextStream>

namespace {

// The sizes window managers, task bars and switchers ask for, up to a scale factor of 2.
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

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
    for (const int size : kSizes) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        const QString path = dir.filePath(QString::number(size) + QLatin1String(".png"));
        if (image.size() != QSize(size, size) || !image.save(path)) {
            err << "zarvel_render_icons: cannot render " << ZARVEL_ICON_SVG << " as " << path
                << '\n';
            return 1;
        }
    }
    return 0;
}
