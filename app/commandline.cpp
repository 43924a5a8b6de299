#include "app/commandline.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace commandline {
namespace {

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QApplication::translate(
        "commandline", "Rolls a six-sided die in a 3D scene: press the die, or Space or Enter."));
    // "-foo" is one unknown option, not the letters f and o.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
}

QStringList arguments(int argc, char* argv[]) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

} // namespace

std::optional<int> answerWithoutWindow(int argc, char* argv[]) {
    QCommandLineParser scan;
    describe(scan);
    // Unknown options are not judged here: they may be Qt's own, which only the application
    // object knows.
    scan.parse(arguments(argc, argv));
    if (!scan.isSet(QStringLiteral("help")) && !scan.isSet(QStringLiteral("help-all")) &&
        !scan.isSet(QStringLiteral("version")))
        return std::nullopt;

    // An application object on the offscreen platform needs no display, takes Qt's own options
    // out as the real one would, and lists them for --help-all. The last -platform given wins.
    std::vector<char*> args(argv, argv + argc);
    char platformOption[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platformOption);
    args.push_back(offscreen);
    args.push_back(nullptr);
    int count = int(args.size()) - 1;
    QApplication app(count, args.data());
    QCommandLineParser parser;
    describe(parser);
    // Prints the help or the version and exits 0, or prints what is wrong and exits 1.
    parser.process(app);
    return EXIT_SUCCESS;
}

bool accept() {
    QCommandLineParser parser;
    describe(parser);
    QString error;
    if (!parser.parse(QApplication::arguments()))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QApplication::translate("commandline", "Unexpected argument '%1'.")
                    .arg(parser.positionalArguments().constFirst());
    if (error.isEmpty())
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(QApplication::applicationName()), qPrintable(error));
    return false;
}

} // namespace commandline
