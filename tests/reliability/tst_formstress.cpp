// The main window under a storm of resizes in the middle of rolls, and over 100 000 rolls: it
// keeps drawing, its die rests showing the value it rolled, and it holds no more memory at the end
// than after its first rolls. On a manual animation clock, so no roll waits for real time.
#include <QtTest>

#include <QCheckBox>
#include <QRandomGenerator>
#include <QTimer>

#include "app/mainwindow.h"
#include "app/leakcheck.h"
#include "die/diemodel.h"
#include "roll/dieroller.h"
#include "scene3d/viewport3d.h"
#include "tests/support/dieimage.h"
#include "tests/support/heap.h"
#include "tests/support/rollerseam.h"
#include "tests/support/testmain.h"
#include "tests/support/viewseam.h"
#include "tests/support/windowfixture.h"

using namespace std::chrono_literals;

namespace {

constexpr QSize kLargest{3840, 2160};

// Why the die at rest is not showing face n square to the viewer, or empty if it is: the face's
// centre is nearest the eye on the view axis and the sweep has come back to 0.
QString restPoseFault(const WindowParts& parts, int n) {
    if (n < 1 || n > DieModel::kFaces)
        return QStringLiteral("face %1 is not a face value").arg(n);
    const QVector3D centre =
        parts.die.faceAnchors[static_cast<std::size_t>(n - 1)]->worldMatrix().map(QVector3D());
    if ((centre - QVector3D(0, 0, -kDieEdge / 2)).length() > 1e-4f)
        return QStringLiteral("face %1 rests at %2 %3 %4")
            .arg(n)
            .arg(centre.x())
            .arg(centre.y())
            .arg(centre.z());
    const RollerRig& rig = parts.rig;
    if (rig.sweepPivot->rotationAngle(Axis::Y) != DieRoller::kSweepEnd)
        return QStringLiteral("sweep at %1").arg(rig.sweepPivot->rotationAngle(Axis::Y));
    const float spin = rig.spinPivot->rotationAngle(Axis::Z);
    if (!(spin >= 0 && spin < 360) || std::fmod(spin, 90.0f) != 0.0f)
        return QStringLiteral("spin at %1").arg(spin);
    return {};
}

} // namespace

class TestFormStress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { leakcheck::pinLoadedGLDrivers(); }
    void init();
    void cleanup() { m_fixture.reset(); }
    void resizeStormDuringRolls();
    void hundredThousandRollsKeepNoMemory();

private:
    MainWindow& window() const { return m_fixture->window(); }
    const WindowParts& parts() const { return m_fixture->parts(); }
    DieRoller& roller() const { return m_fixture->roller(); }
    // A left press on the body as the view hands it on after picking it, without the pick: the
    // window's own wiring from the press to the roll runs, at any size, the tiniest included.
    // True if it started a roll.
    bool pressDie() {
        const bool idle = !roller().isRolling();
        Q_EMIT parts().die.body->pressed(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        return idle && roller().isRolling();
    }

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestFormStress::init() {
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->open());
}

void TestFormStress::resizeStormDuringRolls() {
    // Silence: the storm is about drawing; the landings' tones are tested elsewhere.
    parts().soundCheck->setChecked(false);
    Viewport3D* view = parts().viewport;
    window().resize(1, 1);
    QCoreApplication::processEvents();
    // The smallest the window takes; it should be a single pixel, checked once the storm is over.
    const QSize smallest = window().size();

    QRandomGenerator random(2026);
    std::vector<QSize> sizes{smallest, kLargest, {smallest.width(), kLargest.height()},
                             {kLargest.width(), smallest.height()},
                             MainWindow::kClientSize};
    // Mostly sizes a screen holds, every tenth up to the largest.
    while (sizes.size() < 300) {
        const QSize bound = sizes.size() % 10 == 0 ? kLargest : QSize(1280, 1024);
        sizes.emplace_back(random.bounded(1, bound.width() + 1),
                           random.bounded(1, bound.height() + 1));
    }

    int rolls = 0, drawn = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (!roller().isRolling())
            rolls += pressDie();
        window().resize(sizes[i]);
        m_fixture->clock().advanceBy(10ms);
        QCoreApplication::processEvents();
        QCOMPARE(view->size(), window().size());
        // Draw at a few of the sizes, the extremes among them: every framebuffer size is made.
        if (i < 4 || i % 40 == 0) {
            const QImage frame = ViewSeam::grabFramebuffer(*view);
            QCOMPARE(frame.size(), view->size() * view->devicePixelRatio());
            ++drawn;
        }
        QVERIFY2(ViewSeam::diagnostics(*view).glError.isEmpty(),
                 qPrintable(ViewSeam::diagnostics(*view).glError));
    }
    QVERIFY(rolls >= 3);
    m_fixture->landRoll();
    window().resize(MainWindow::kClientSize);
    QCoreApplication::processEvents();
    const QString fault = restPoseFault(parts(), DieRollerSeam::face(roller()));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // And the picture says so too: the front face shows the value's pips.
    const QImage frame = ViewSeam::grabFramebuffer(*view);
    QVERIFY2(ViewSeam::diagnostics(*view).glError.isEmpty(),
             qPrintable(ViewSeam::diagnostics(*view).glError));
    const auto front =
        dieimage::countBlobs(frame, dieimage::faceRegion(view->camera(), QSizeF(view->size()),
                                                         view->devicePixelRatio(), {0, 0, -1}));
    QCOMPARE(front.dark + front.red, DieRollerSeam::face(roller()));
    qInfo("%zu sizes, %d rolls, %d sizes drawn, %llu frames", sizes.size(), rolls, drawn,
          static_cast<unsigned long long>(ViewSeam::diagnostics(*view).framesDrawn));
    QVERIFY2(smallest.width() <= 1 && smallest.height() <= 1,
             qPrintable(QStringLiteral("the window takes no less than %1x%2")
                            .arg(smallest.width())
                            .arg(smallest.height())));
}

void TestFormStress::hundredThousandRollsKeepNoMemory() {
    constexpr int kRolls = 100'000;
    // Each roll starts a timer on the real clock for its tone's stream, and the rolls run far
    // faster than that clock: they run in batches, each followed by a pause in which those timers
    // run out, so that every batch leaves the same pile of them, however fast the machine rolls.
    // The first batch is the warm-up.
    constexpr int kBatch = 2'000;
    // The whole landing runs, tone included: with SOUND checked every landing hands a clip to the
    // player and starts the timer that ends it.
    QVERIFY(parts().soundCheck->isChecked());
    DieRollerSeam::random(roller()).seed(77);
    int landings = 0;
    connect(&roller(), &DieRoller::landed, this, [&landings] { ++landings; });
    // The heap once the last tone's time is over and the queued work has run; 0 if the tone never
    // ends.
    const auto settledHeap = [this]() -> std::size_t {
        if (!QTest::qWaitFor([this] { return !parts().toneTimer->isActive(); }, 2000))
            return 0;
        QCoreApplication::processEvents();
        return heapInUse();
    };
    std::size_t heapAfterWarmUp = 0;
    // The window draws nothing from the first roll to the last reading: the GL driver keeps the
    // bins of the frames it drew last, whose size depends on the picture and on how far its
    // threads lagged, so one drawn frame moves the reading by more than the bound. Memory spent on
    // frames is the soak's to check, over its real frames. A hidden GL window draws nothing.
    QWindow& surface = ViewSeam::window(*parts().viewport);
    surface.hide();
    for (int roll = 0; roll < kRolls; ++roll) {
        if (!pressDie())
            QFAIL(qPrintable(QStringLiteral("roll %1 did not start").arg(roll)));
        m_fixture->clock().runUntilIdle(250ms);
        if (const QString fault = restPoseFault(parts(), DieRollerSeam::face(roller()));
            !fault.isEmpty())
            QFAIL(qPrintable(QStringLiteral("roll %1: %2").arg(roll).arg(fault)));
        if (!parts().toneTimer->isActive())
            QFAIL(qPrintable(QStringLiteral("roll %1 started no tone").arg(roll)));
        if ((roll + 1) % kBatch == 0)
            QTest::qWait(static_cast<int>((MainWindow::kPrepareToneAfter + 50ms).count()));
        if (roll + 1 == kBatch) {
            heapAfterWarmUp = settledHeap();
            QVERIFY2(heapAfterWarmUp > 0, "the tone still ran 2 s after the landing");
        }
    }
    QCOMPARE(landings, kRolls);
    const std::size_t heapAtEnd = settledHeap();
    QVERIFY2(heapAtEnd > 0, "the tone still ran 2 s after the last landing");
    surface.show();
    const auto grown = static_cast<long long>(heapAtEnd) - static_cast<long long>(heapAfterWarmUp);
    qInfo("heap after %d rolls %zu bytes, after %d rolls %+lld bytes", kBatch, heapAfterWarmUp,
          kRolls, grown);
    // A few hundred bytes a thousand rolls would pass a test per roll unseen; over 98 000 they
    // add up to far more than this.
    QVERIFY2(grown < 256 * 1024,
             qPrintable(QStringLiteral("the heap grew by %1 bytes").arg(grown)));
}

ZARVEL_TEST_MAIN(TestFormStress, QApplication)
#include "tst_formstress.moc"
