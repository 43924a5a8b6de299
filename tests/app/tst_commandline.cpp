// The command line as a user meets it: the program run with arguments, its exit code and what it
// printed. --help and --version answer without a display; Qt's own options are taken out before
// the program judges what is left.
#include <QtTest>

#include <QProcess>
#include <QProcessEnvironment>

using namespace std::chrono_literals;

namespace {

struct Outcome {
    // Stays -1 if the run is cut off; no test expects that value, so a timeout cannot pass.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built program to its end and collects both streams. With withDisplay true the inherited
// display variables are merely left alone, so one must already be set for a run that needs it.
Outcome runZarvel(const QStringList& arguments, bool withDisplay) {
    QProcess zarvel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!withDisplay) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    // Overrides any inherited platform, such as offscreen, that would work without a display. With
    // xcb forced and both variables gone, a run that set up its GUI before answering would fail.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    zarvel.setProcessEnvironment(env);
    zarvel.start(QStringLiteral(ZARVEL_EXECUTABLE), arguments);
    Outcome outcome;
    if (!zarvel.waitForFinished(int(std::chrono::milliseconds(30s).count()))) {
        zarvel.kill();
        // kill() does not wait for the process to end, so this second wait lets it finish before
        // the QProcess is destroyed.
        zarvel.waitForFinished();
        outcome.err = QStringLiteral("still running after 30 s");
        return outcome;
    }
    // exitCode() means something only after a normal exit; a crash becomes -2, distinct from the
    // -1 of a timeout.
    outcome.exitCode = zarvel.exitStatus() == QProcess::NormalExit ? zarvel.exitCode() : -2;
    outcome.out = QString::fromLocal8Bit(zarvel.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(zarvel.readAllStandardError());
    return outcome;
}

} // namespace

// Exit code 0 goes with an answer on standard output, 1 with a refusal on standard error, and the
// other stream must stay empty.
class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void refusesWhatIsNotItsOwn_data();
    void refusesWhatIsNotItsOwn();
};

void TestCommandLine::answersWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("printed");
    // The newline is part of the match, so a longer version with the same beginning fails.
    const QString version = QStringLiteral("zarvel " ZARVEL_VERSION "\n");
    const QStringList help{QStringLiteral("Usage: "), QStringLiteral("-h, --help"),
                           QStringLiteral("-v, --version"), QStringLiteral("--help-all")};
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << help;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << help;
    // The platform fragment stops before its closing bracket, so text after the name may vary.
    QTest::newRow("--help-all lists Qt's options")
        << QStringList{QStringLiteral("--help-all")}
        << QStringList{QStringLiteral("--help-all"), QStringLiteral("--platform <platformName"),
                       QStringLiteral("--qwindowtitle <title>"), QStringLiteral("--reverse")};
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                               << QStringList{version};
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << QStringList{version};
    // A platform that would need the display it has not got.
    QTest::newRow("--version after Qt's -platform xcb")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                       QStringLiteral("--version")}
        << QStringList{version};
}

void TestCommandLine::answersWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, printed);
    const Outcome outcome = runZarvel(arguments, false);
    // Checked first, with standard error as the message, so a failed run shows its own complaint
    // or the timeout text.
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    for (const QString& text : printed)
        QVERIFY2(outcome.out.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + outcome.out));
    // Even one stray warning fails the row.
    QCOMPARE(outcome.err, QString());
}

void TestCommandLine::refusesWhatIsNotItsOwn_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown long option")
        << QStringList{QStringLiteral("--no-such-option")}
        << QStringLiteral("zarvel: Unknown option 'no-such-option'.");
    // The whole word must be read as one long name; read as bundled short options, the error would
    // list single letters.
    QTest::newRow("unknown single-dash word")
        << QStringList{QStringLiteral("-bogus")} << QStringLiteral("zarvel: Unknown option 'bogus'.");
    QTest::newRow("an argument it takes none of")
        << QStringList{QStringLiteral("die.txt")}
        << QStringLiteral("zarvel: Unexpected argument 'die.txt'.");
    // Qt's own options and their values are taken out first: only the stranger is named.
    QTest::newRow("Qt's options beside an unknown one")
        << QStringList{QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-reverse"),
                       QStringLiteral("--no-such-option")}
        << QStringLiteral("zarvel: Unknown option 'no-such-option'.");
}

// Runs with the display kept, since Qt strips its own options while the application object is
// being built.
void TestCommandLine::refusesWhatIsNotItsOwn() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Outcome outcome = runZarvel(arguments, true);
    QCOMPARE(outcome.exitCode, 1);
    // Compares the whole stream, so a second line or a usage text after the error fails too.
    QCOMPARE(outcome.err, error + u'\n');
    QCOMPARE(outcome.out, QString());
}

// The test needs only an event loop for QProcess, so it opens no display of its own.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
