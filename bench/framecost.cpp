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
#include <QCryptographicHash>
#include <QImage>
#include <QParallelAnimationGroup>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/mainwindow.h"
#include "roll/dieroller.h"
#include "scene3d/animationdriver.h"
#include "scene3d/viewport3d.h"

namespace {

constexpr std::chrono::milliseconds kTick{10};

double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    int rolls = 5;
    unsigned long long seed = 1;
    bool hashes = false;
    bool drawAll = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rolls") && i + 1 < argc)
            rolls = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--hashes"))
            hashes = true;
        else if (!std::strcmp(argv[i], "--draw-all"))
            drawAll = true;
        else {
            std::fprintf(stderr, "usage: zarvel_framecost [--rolls N] [--seed S] [--draw-all] [--hashes]\n");
            return 2;
        }
    }
    QApplication app(argc, argv);
    ManualAnimationDriver clock;
    clock.install();
    MainWindow window;
    window.findChild<QCheckBox*>(QStringLiteral("cbSOUND"))->setChecked(false);
    window.roller()->random().seed(seed);
    window.show();
    Viewport3D* view = window.viewport();
    view->setSkipsHiddenMeshes(!drawAll);
    while (view->framesDrawn() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const quint64 frames0 = view->framesDrawn();
    double process = 0, gui = 0;
    long long meshes = 0;
    for (int r = 0; r < rolls; ++r) {
        window.roller()->roll();
        while (window.roller()->isRolling() ||
               window.roller()->animation()->state() != QAbstractAnimation::Stopped) {
            const double p0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID), g0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            clock.advanceBy(kTick);
            // The paint the tick asked for, and the window's compose and flush after it.
            QCoreApplication::processEvents();
            process += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - p0;
            gui += cpuMs(CLOCK_THREAD_CPUTIME_ID) - g0;
            meshes += view->meshesDrawn();
            if (hashes) {
                const QImage image = view->grabFramebuffer();
                const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                                       qsizetype(image.sizeInBytes()));
                std::printf("%s\n",
                            QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().constData());
            }
        }
    }
    const auto frames = double(view->framesDrawn() - frames0);
    std::fprintf(stderr,
                 "frames=%.0f meshes_per_frame=%.1f process_cpu_per_frame_ms=%.3f "
                 "gui_cpu_per_frame_ms=%.3f\n",
                 frames, double(meshes) / frames, process / frames, gui / frames);
    clock.uninstall();
    return 0;
}
