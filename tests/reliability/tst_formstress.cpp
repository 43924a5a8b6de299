// The form under a storm of resizes in the middle of rolls, and over 100 000 rolls: it keeps
// drawing, its die rests showing the value it rolled, and it holds no more memory at the end
// than after its first rolls. On a manual frame clock, so no roll waits for real time.
#include <QtTest>

#include <QCheckBox>
#include <QRandomGenerator>
#include <QTimer>

#include "diemodel.h"
#include "dieimage.h"
#include "floatanimation.h"
#include "frameclock.h"
#include "gldrivers.h"
#include "heap.h"
#include "testmain.h"
#include "viewport3d.h"
#include "zarvelform.h"

using namespace std::chrono_literals;

namespace {

constexpr QSize kLargest{3840, 2160};

std::array<TransformNode*, 6> faceGroups(const MainWindow& form) {
    return {form.Dummy1, form.Dummy2, form.Dummy3, form.Dummy4, form.Dummy5, form.Dummy6};
}

// Why the die at rest is not showing face n square to the viewer, or empty if it is: the face's
// centre is nearest the eye on the view axis and the sweep has come back to 0.
QString restPoseFault(const MainWindow& form, int n) {
    if (n < 1 || n > 6)
        return QStringLiteral("DiceNumber %1 is not a face value").arg(n);
    const QVector3D centre = faceGroups(form)[static_cast<std::size_t>(n - 1)]->worldMatrix().map(QVector3D());
    if ((centre - QVector3D(0, 0, -kDieEdge / 2)).length() > 1e-4f)
        return QStringLiteral("face %1 rests at %2 %3 %4").arg(n).arg(centre.x()).arg(centre.y()).arg(centre.z());
    if (form.Dummy9->rotationAngle(Axis::Y) != 0.0f)
        return QStringLiteral("sweep at %1").arg(form.Dummy9->rotationAngle(Axis::Y));
    const float spin = form.Dummy8->rotationAngle(Axis::Z);
    if (!(spin >= 0 && spin < 360) || std::fmod(spin, 90.0f) != 0.0f)
        return QStringLiteral("spin at %1").arg(spin);
    return {};
}

} // namespace

class TestFormStress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { pinLoadedGLDrivers(); }
    void init();
    void cleanup();
    void resizeStormDuringRolls();
    void hundredThousandRollsKeepNoMemory();

private:
    bool pressDie() {
        const Ray ray = m_form->Viewport3D1->pickRay(m_form->Viewport3D1->rect().center());
        const bool idle = !m_form->FloatAnimation3->running();
        m_form->RoundCube1MouseDown(m_form->RoundCube1, MouseButton::Left, ShiftState{ShiftFlag::Left}, 0, 0,
                                    ray.origin, ray.direction);
        return idle && m_form->FloatAnimation3->running();
    }

    std::unique_ptr<ManualFrameClock> m_clock;
    std::unique_ptr<MainWindow> m_form;
};

void TestFormStress::init() {
    m_clock = std::make_unique<ManualFrameClock>();
    m_form = std::make_unique<MainWindow>(m_clock.get());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestFormStress::cleanup() {
    m_form.reset();
    m_clock.reset();
}

void TestFormStress::resizeStormDuringRolls() {
    // Silence: the storm is about drawing; the landings' tones are tested elsewhere.
    m_form->cbSOUND->setChecked(false);
    Viewport3D* view = m_form->Viewport3D1;
    m_form->resize(1, 1);
    QCoreApplication::processEvents();
    const QSize smallest = m_form->size();
    QVERIFY2(smallest.width() <= 1 && smallest.height() <= 1,
             qPrintable(QStringLiteral("%1x%2").arg(smallest.width()).arg(smallest.height())));

    QRandomGenerator random(2026);
    std::vector<QSize> sizes{smallest, kLargest, {smallest.width(), kLargest.height()},
                             {kLargest.width(), smallest.height()}, {400, 500}};
    // Mostly sizes a screen holds, every tenth up to the largest.
    while (sizes.size() < 300) {
        const QSize bound = sizes.size() % 10 == 0 ? kLargest : QSize(1280, 1024);
        sizes.emplace_back(random.bounded(1, bound.width() + 1), random.bounded(1, bound.height() + 1));
    }

    int rolls = 0, drawn = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (!m_form->FloatAnimation3->running())
            rolls += pressDie();
        m_form->resize(sizes[i]);
        m_clock->advance(10ms);
        QCoreApplication::processEvents();
        QCOMPARE(view->size(), m_form->size());
        // Draw at a few of the sizes, the extremes among them: every framebuffer size is made.
        if (i < 4 || i % 40 == 0) {
            const QImage frame = view->grabFramebuffer();
            QCOMPARE(frame.size(), view->size() * view->devicePixelRatio());
            ++drawn;
        }
        QVERIFY2(view->glError().isEmpty(), qPrintable(view->glError()));
    }
    QVERIFY(rolls >= 3);
    m_clock->runUntilIdle();
    m_form->resize(MainWindow::kClientSize);
    QCoreApplication::processEvents();
    const QString fault = restPoseFault(*m_form, m_form->face());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // And the picture says so too: the front face shows the value's pips.
    const QImage frame = view->grabFramebuffer();
    QVERIFY2(view->glError().isEmpty(), qPrintable(view->glError()));
    const auto front = dieimage::countBlobs(
        frame, dieimage::faceRegion(view->camera(), QSizeF(view->size()), view->devicePixelRatio(), {0, 0, -1}));
    QCOMPARE(front.dark + front.red, m_form->face());
    qInfo("%zu sizes, %d rolls, %d sizes drawn, %llu frames", sizes.size(), rolls, drawn,
          static_cast<unsigned long long>(view->framesDrawn()));
}

void TestFormStress::hundredThousandRollsKeepNoMemory() {
    constexpr int kRolls = 100'000;
    constexpr int kWarmUp = 1'000;
    // The whole landing runs, tone included: with SOUND checked every landing hands a clip to the
    // player and starts the timer that ends it.
    QVERIFY(m_form->cbSOUND->isChecked());
    m_form->random().seed(77);
    std::size_t heapAfterWarmUp = 0;
    int landings = 0;
    const auto land = m_form->FloatAnimation3->onFinish;
    m_form->FloatAnimation3->onFinish = [&](QObject* sender) {
        ++landings;
        land(sender);
    };
    for (int roll = 0; roll < kRolls; ++roll) {
        if (!pressDie())
            QFAIL(qPrintable(QStringLiteral("roll %1 did not start").arg(roll)));
        m_clock->runUntilIdle(250ms);
        if (const QString fault = restPoseFault(*m_form, m_form->face()); !fault.isEmpty())
            QFAIL(qPrintable(QStringLiteral("roll %1: %2").arg(roll).arg(fault)));
        if (!m_form->Timer1->isActive())
            QFAIL(qPrintable(QStringLiteral("roll %1 started no tone").arg(roll)));
        // Now and then let the window draw and the queued work run, as a real event loop would.
        if (roll % 1000 == 999)
            QCoreApplication::processEvents();
        if (roll + 1 == kWarmUp)
            heapAfterWarmUp = heapInUse();
    }
    QCOMPARE(landings, kRolls);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->Timer1->isActive(), 2000);
    QCoreApplication::processEvents();
    const auto grown = static_cast<long long>(heapInUse()) - static_cast<long long>(heapAfterWarmUp);
    qInfo("heap after %d rolls %zu bytes, after %d rolls %+lld bytes", kWarmUp, heapAfterWarmUp, kRolls, grown);
    // A few hundred bytes a thousand rolls would pass a test per roll unseen; over 99 000 they
    // add up to far more than this.
    QVERIFY2(grown < 256 * 1024, qPrintable(QStringLiteral("the heap grew by %1 bytes").arg(grown)));
}

ZARVEL_TEST_MAIN(TestFormStress, QApplication)
#include "tst_formstress.moc"
