// zarvel_framecost: the CPU a roll's frames cost inside the program, on its own clock, so that two
// builds can be compared on a machine others are using. Wall-clock figures (frames on screen, gaps)
// are the probe's; this counts CPU time, which another process's load changes far less.
//
//   zarvel_framecost [--rolls N] [--seed S] [--draw-all] [--hashes]
//       Opens the main window, turns the sound off, and rolls N times (default 5) from seed S
//       (default 1) on a manual animation clock: each 10 ms tick is followed by the paint it asks
//       for, as on screen. Prints the frames drawn and the CPU per frame: the whole process, and
//       the GUI thread alone.
//       --draw-all  draws every mesh, also those hidden behind the die's body
//       --hashes  also prints a hash of every frame's picture (read back from the view), one per
//                 line, so that two builds can be shown to draw exactly the same pictures.
//
// Run with LP_NUM_THREADS=0 to have llvmpipe draw in the GUI thread: the figures then hold the
// whole frame in one thread and vary least.
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QImage>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/mainwindow.h"
#include "roll/dieroller.h"
#include "scene3d/viewport3d.h"
#include "tests/support/manualclock.h"
#include "tests/support/rollerseam.h"
#include "tests/support/viewseam.h"

namespace {

constexpr std::chrono::milliseconds kTick{10};
// How long a tick waits for its frame before it counts it as lost; frames come within milliseconds.
constexpr std::chrono::milliseconds kLostFrame{1000};

double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The CPU a roll's frames cost, on a manual clock."));
    parser.addHelpOption();
    const QCommandLineOption rollsOption(QStringLiteral("rolls"), QStringLiteral("Rolls to make."),
                                         QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the roller's generator."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption drawAllOption(
        QStringLiteral("draw-all"), QStringLiteral("Draw also the meshes hidden behind the body."));
    const QCommandLineOption hashesOption(QStringLiteral("hashes"),
                                          QStringLiteral("Print a hash of every frame's picture."));
    parser.addOptions({rollsOption, seedOption, drawAllOption, hashesOption});
    parser.process(app);
    bool rollsOk = false, seedOk = false;
    const int rolls = parser.value(rollsOption).toInt(&rollsOk);
    const quint32 seed = parser.value(seedOption).toUInt(&seedOk);
    if (!rollsOk || rolls < 0 || !seedOk) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }
    const bool hashes = parser.isSet(hashesOption);
    const bool drawAll = parser.isSet(drawAllOption);
    ManualAnimationDriver clock;
    clock.install();
    MainWindow window;
    window.findChild<QCheckBox*>(QLatin1String(MainWindow::kSoundCheckName))->setChecked(false);
    DieRoller& roller = *window.findChild<DieRoller*>();
    DieRollerSeam::random(roller).seed(seed);
    window.show();
    auto* view = window.findChild<Viewport3D*>(QLatin1String(MainWindow::kViewportName));
    ViewSeam::setSkipsHiddenMeshes(*view, !drawAll);
    while (ViewSeam::diagnostics(*view).framesDrawn == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const quint64 frames0 = ViewSeam::diagnostics(*view).framesDrawn;
    double process = 0, gui = 0;
    long long meshes = 0;
    int lostFrames = 0;
    for (int r = 0; r < rolls; ++r) {
        roller.roll();
        while (roller.isRolling()) {
            const double p0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID), g0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            clock.advanceBy(kTick);
            // The frame the tick asked for, at the view's next update request, and what follows.
            // Under Wine 8 the event loop can sleep through the update request's timer when nothing
            // else is due, which the program's own 10 ms tick never lets happen: a wake-up at the
            // tick stands in for it, and a frame that still has not come is counted as lost.
            QDeadlineTimer deadline(kLostFrame);
            QTimer wake;
            wake.start(kTick);
            while (ViewSeam::framePending(*view) && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (ViewSeam::framePending(*view))
                ++lostFrames;
            QCoreApplication::processEvents();
            process += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - p0;
            gui += cpuMs(CLOCK_THREAD_CPUTIME_ID) - g0;
            meshes += ViewSeam::diagnostics(*view).meshesDrawn;
            if (hashes) {
                const QImage image = ViewSeam::grabFramebuffer(*view);
                const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                                       qsizetype(image.sizeInBytes()));
                std::printf("%s\n",
                            QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().constData());
            }
        }
    }
    const auto frames = double(ViewSeam::diagnostics(*view).framesDrawn - frames0);
    std::fprintf(stderr,
                 "frames=%.0f meshes_per_frame=%.1f process_cpu_per_frame_ms=%.3f "
                 "gui_cpu_per_frame_ms=%.3f lost_frames=%d\n",
                 frames, double(meshes) / frames, process / frames, gui / frames, lostFrames);
    clock.uninstall();
    return 0;
}
