// The 3D view under a real display: its camera, what it draws, when it draws, and where presses go.

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>
#include <vector>

#include "app/leakcheck.h"
#include "scene3d/light.h"
#include "scene3d/meshes.h"
#include "scene3d/renderer.h"
#include "scene3d/viewport3d.h"
#include "tests/support/viewseam.h"

namespace {

constexpr QSize kViewSize{400, 500};
constexpr QPoint kCentre{200, 250};
constexpr QPoint kBackground{30, 470}; // well clear of the cube in the middle
// The view has no defaults of its own worth testing; the test places its camera and picks its
// background and samples.
constexpr QRgb kBackgroundColour = 0xFFAFEEEE;
constexpr float kCameraDistance = 20;
constexpr float kCameraElevation = 20;
constexpr int kSamples = 4;

// The window the view fills; it sees the presses the view passes on.
class Host : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

struct Press {
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
};

void setUp(Viewport3D& view) {
    view.setBackgroundColor(QColor::fromRgba(kBackgroundColour));
    view.setCameraPlacement(kCameraDistance, kCameraElevation);
    view.setSampleCount(kSamples);
}

} // namespace

class TestViewport : public QObject {
    Q_OBJECT

    std::unique_ptr<Host> m_host;
    Viewport3D* m_view = nullptr;
    RoundCube* m_cube = nullptr;
    std::vector<Press> m_presses;

    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {}) {
        // Through the window system, so Qt itself picks the widget under the pointer.
        QTest::mouseClick(m_host->windowHandle(), button, modifiers,
                          m_view->mapTo(m_host.get(), at));
    }

    void waitForFrame() {
        const quint64 before = ViewSeam::diagnostics(*m_view).framesDrawn;
        QVERIFY(
            QTest::qWaitFor([&] { return ViewSeam::diagnostics(*m_view).framesDrawn > before; }));
    }

private Q_SLOTS:
    void init() {
        m_host = std::make_unique<Host>();
        m_host->resize(kViewSize);
        m_view = new Viewport3D(m_host.get());
        m_view->setGeometry(QRect(QPoint(), kViewSize));
        setUp(*m_view);
        m_view->setLight(new Light(m_view->root()));
        m_cube = new RoundCube(m_view->root());
        m_cube->setSize({6, 6, 6});
        m_cube->setTakesPresses(true);
        m_presses.clear();
        connect(m_cube, &Object3D::pressed, this,
                [this](Qt::MouseButton button, Qt::MouseButtons buttons,
                       Qt::KeyboardModifiers modifiers) {
                    m_presses.push_back({button, buttons, modifiers});
                });
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QVERIFY(QTest::qWaitFor([&] { return ViewSeam::diagnostics(*m_view).framesDrawn > 0; }));
    }

    void cleanup() { m_host.reset(); }
    void cleanupTestCase() { leakcheck::pinLoadedGLDrivers(); }

    void probeFindsCoreProfile() {
        QString why = QStringLiteral("untouched");
        QVERIFY2(Viewport3D::probeOpenGL(&why), qPrintable(why));
        QCOMPARE(why, QStringLiteral("untouched"));
        QVERIFY(ViewSeam::diagnostics(*m_view).glError.isEmpty());
    }

    // In world terms: the eye at (0, -6.840, -18.794) looking at the origin, 20 degrees above the
    // horizontal plane; 45 degrees vertical field of view, the horizontal one following the view's
    // 400 x 500 aspect.
    void builtInCamera_data() {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<double>("degreesOffAxis");
        QTest::addColumn<QVector3D>("towards");
        const auto elevation = static_cast<float>(qDegreesToRadians(20.0));
        const QVector3D screenUp(0, -std::cos(elevation),
                                 std::sin(elevation)); // (0, -0.940, 0.342)
        QTest::newRow("centre") << QPointF(200, 250) << 0.0 << QVector3D();
        QTest::newRow("top edge") << QPointF(200, 0) << 22.5 << screenUp;
        QTest::newRow("bottom edge") << QPointF(200, 500) << 22.5 << -screenUp;
        // atan(tan(22.5 degrees) * 400 / 500)
        QTest::newRow("right edge") << QPointF(400, 250) << 18.3346 << QVector3D(1, 0, 0);
        QTest::newRow("left edge") << QPointF(0, 250) << 18.3346 << QVector3D(-1, 0, 0);
    }
    void builtInCamera() {
        QFETCH(QPointF, at);
        QFETCH(double, degreesOffAxis);
        QFETCH(QVector3D, towards);
        const QVector3D eye(0, -6.840f, -18.794f);
        const auto elevation = static_cast<float>(qDegreesToRadians(20.0));
        const QVector3D forward(0, std::sin(elevation), std::cos(elevation));
        const Ray ray = ViewSeam::pickRay(*m_view, at);
        QCOMPARE_LE((ray.origin - eye).length(), 2e-3f);
        QCOMPARE_LE(std::abs(ray.direction.length() - 1), 1e-6f);
        const double off = qRadiansToDegrees(
            std::atan2(QVector3D::crossProduct(ray.direction, forward).length(),
                       QVector3D::dotProduct(ray.direction, forward)));
        QCOMPARE_LE(std::abs(off - degreesOffAxis), 0.01);
        if (!towards.isNull()) {
            const QVector3D sideways =
                ray.direction - forward * QVector3D::dotProduct(ray.direction, forward);
            QCOMPARE_GE(QVector3D::dotProduct(sideways.normalized(), towards), 0.999f);
        }
    }

    void clearsToBackground() {
        QImage image = ViewSeam::grabFramebuffer(*m_view);
        QCOMPARE(image.size(), kViewSize * m_view->devicePixelRatio());
        for (QPoint corner :
             {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
              QPoint(image.width() - 1, image.height() - 1)})
            QCOMPARE(image.pixel(corner), kBackgroundColour);
        QVERIFY(image.pixel(kCentre) != kBackgroundColour);

        m_view->setBackgroundColor(Qt::black);
        image = ViewSeam::grabFramebuffer(*m_view);
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
    }

    // The surface shows on screen what the view draws, to the bit; below a covered band it shows
    // the rest of the same picture, its projection still the whole view's.
    void screenShowsThePicture_data() {
        QTest::addColumn<int>("coveredTop");
        QTest::newRow("whole view") << 0;
        QTest::newRow("below a bar") << 48;
    }
    void screenShowsThePicture() {
        QFETCH(int, coveredTop);
        m_view->setCoveredTop(coveredTop);
        m_cube->setRotationAngle(Axis::Y, 30);
        waitForFrame();
        QTest::qWait(50); // the X server has the swap's pixels once the event loop ran again
        const QImage drawn = ViewSeam::grabFramebuffer(*m_view);
        const QImage shot = m_host->screen()
                                ->grabWindow(m_host->winId())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        const QRect shown(0, coveredTop, kViewSize.width(), kViewSize.height() - coveredTop);
        QCOMPARE(shot.copy(shown), drawn.copy(shown));
    }

    void fourSamples() { QCOMPARE(ViewSeam::framebufferSamples(*m_view), kSamples); }

    // The view resolves only the pixels its meshes can reach. Wherever they are, the picture must
    // be the one a resolve of the whole frame gives: a view drawing without samples of its own
    // into a framebuffer of the format's samples, resolved whole, draws the reference.
    void multisampledLikeWholeFrame_data() {
        QTest::addColumn<QVector3D>("position");
        QTest::addColumn<QVector3D>("size");
        QTest::addColumn<float>("degreesAboutY");
        QTest::addColumn<bool>("inSight");
        const QVector3D cube(6, 6, 6);
        QTest::newRow("in the middle") << QVector3D() << cube << 0.f << true;
        QTest::newRow("turned, off centre") << QVector3D(1.5f, -2, 1) << cube << 37.f << true;
        QTest::newRow("across the right edge") << QVector3D(7, 0, 0) << cube << 20.f << true;
        QTest::newRow("across the top edge") << QVector3D(0, -9, 0) << cube << 0.f << true;
        QTest::newRow("out of sight") << QVector3D(40, 0, 0) << cube << 0.f << false;
        // Corners behind the eye, where projecting them says nothing of where the rest falls.
        QTest::newRow("reaching behind the eye")
            << QVector3D() << QVector3D(4, 4, 60) << 0.f << true;
    }
    void multisampledLikeWholeFrame() {
        QFETCH(QVector3D, position);
        QFETCH(QVector3D, size);
        QFETCH(float, degreesAboutY);
        QFETCH(bool, inSight);
        const auto place = [&](RoundCube* cube) {
            cube->setPosition(position);
            cube->setSize(size);
            cube->setRotationAngle(Axis::Y, degreesAboutY);
        };
        place(m_cube);

        Host host;
        host.resize(kViewSize);
        auto* reference = new Viewport3D(&host);
        reference->setGeometry(QRect(QPoint(), kViewSize));
        setUp(*reference);
        reference->setSampleCount(0);
        QSurfaceFormat format = Renderer::requiredFormat();
        format.setSamples(kSamples);
        ViewSeam::setFormat(*reference, format);
        reference->setLight(new Light(reference->root()));
        place(new RoundCube(reference->root()));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(QTest::qWaitFor([&] { return ViewSeam::diagnostics(*reference).framesDrawn > 0; }));
        QCOMPARE(ViewSeam::framebufferSamples(*reference), kSamples);

        const QImage expected = ViewSeam::grabFramebuffer(*reference);
        QImage background(expected.size(), expected.format());
        background.fill(kBackgroundColour);
        QCOMPARE(expected != background, inSight);
        QCOMPARE(ViewSeam::grabFramebuffer(*m_view), expected);
    }

    // Ticks only mark the scene changed; the view paints once for any number of changes.
    void drawsOnlyWhenChanged() {
        QTest::qWait(100); // let the first expose settle
        const quint64 settled = ViewSeam::diagnostics(*m_view).framesDrawn;
        QTest::qWait(200);
        QCOMPARE(ViewSeam::diagnostics(*m_view).framesDrawn, settled);

        for (int i = 1; i <= 10; ++i)
            m_cube->setRotationAngle(Axis::Y, 3.0f * i);
        waitForFrame();
        QTest::qWait(200);
        QCOMPARE(ViewSeam::diagnostics(*m_view).framesDrawn, settled + 1);
    }

    void pressOnObject() {
        click(kCentre, Qt::LeftButton, Qt::ShiftModifier);
        click(kCentre, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(m_presses.size(), 2u);
        const Press& left = m_presses[0];
        QCOMPARE(left.button, Qt::LeftButton);
        QCOMPARE(left.buttons, Qt::MouseButtons(Qt::LeftButton));
        QCOMPARE(left.modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(m_presses[1].button, Qt::RightButton);
        QCOMPARE(m_presses[1].buttons, Qt::MouseButtons(Qt::RightButton));
        QCOMPARE(m_presses[1].modifiers, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(m_host->presses, 0);

        // A press while another button is held says so: the held button comes along.
        QTest::mousePress(m_host->windowHandle(), Qt::LeftButton, {},
                          m_view->mapTo(m_host.get(), kCentre));
        QTest::mousePress(m_host->windowHandle(), Qt::RightButton, {},
                          m_view->mapTo(m_host.get(), kCentre));
        QTest::mouseRelease(m_host->windowHandle(), Qt::RightButton, {},
                            m_view->mapTo(m_host.get(), kCentre));
        QTest::mouseRelease(m_host->windowHandle(), Qt::LeftButton, {},
                            m_view->mapTo(m_host.get(), kCentre));
        QCOMPARE(m_presses.size(), 4u);
        QCOMPARE(m_presses[3].button, Qt::RightButton);
        QCOMPARE(m_presses[3].buttons, Qt::LeftButton | Qt::RightButton);
        m_presses.resize(2);

        click(kBackground);
        QCOMPARE(m_presses.size(), 2u);
        QCOMPARE(m_host->presses, 1);
        QCOMPARE(ViewSeam::objectAt(*m_view, kBackground), nullptr);
        QCOMPARE(ViewSeam::objectAt(*m_view, kCentre), m_cube);
    }

    // The view takes a press on an object at the window, before it reaches the view as a widget;
    // the click still gives the view the focus, as a click on any widget would.
    void pressOnObjectFocusesView() {
        m_view->setFocusPolicy(Qt::StrongFocus);
        auto* other = new QPushButton(QStringLiteral("Y"), m_host.get());
        other->setGeometry(QRect(kBackground - QPoint(10, 10), QSize(20, 20)));
        other->show();
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        other->setFocus();
        QVERIFY(other->hasFocus());
        click(kCentre);
        QCOMPARE(m_presses.size(), 1u);
        QVERIFY(m_view->hasFocus());
    }

    void objectWithoutHandlerSwallowsPress() {
        disconnect(m_cube, &Object3D::pressed, this, nullptr);
        click(kCentre);
        QCOMPARE(m_host->presses, 0);
    }

    // Child widgets drawn over the picture get a press only where no 3D object takes it; that
    // holds for widgets added after the view was shown and for double clicks.
    void pressesOverChildWidgets_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("toObject");
        QTest::newRow("over object") << kCentre << false << false << true;
        QTest::newRow("over background") << kBackground << false << false << false;
        QTest::newRow("nested, over object") << kCentre << true << false << true;
        QTest::newRow("nested, over background") << kBackground << true << false << false;
        QTest::newRow("double click over object") << kCentre << false << true << true;
    }
    void pressesOverChildWidgets() {
        QFETCH(QPoint, at);
        QFETCH(bool, nested);
        QFETCH(bool, doubleClick);
        QFETCH(bool, toObject);
        QWidget* parent = m_view;
        if (nested) {
            auto* bar = new QWidget(m_view);
            bar->setGeometry(m_view->rect());
            bar->show();
            parent = bar;
        }
        auto* button = new QPushButton(QStringLiteral("X"), parent);
        button->setGeometry(QRect(QPoint(), QSize(40, 40))
                                .translated(parent->mapFrom(m_view, at) - QPoint(20, 20)));
        button->show();
        int buttonPresses = 0;
        connect(button, &QPushButton::pressed, this, [&] { ++buttonPresses; });
        QTest::qWait(50);

        const QPoint inWindow = m_view->mapTo(m_host.get(), at);
        if (doubleClick) {
            QTest::mouseDClick(m_host->windowHandle(), Qt::LeftButton, {}, inWindow);
        } else {
            click(at);
        }
        // A double click is a press followed by a double-click press.
        const int presses = doubleClick ? 2 : 1;
        QCOMPARE(static_cast<int>(m_presses.size()), toObject ? presses : 0);
        QCOMPARE(buttonPresses, toObject ? 0 : presses);
    }

    // The view draws the same picture on screen after moving into another window, and after its
    // window's platform window is destroyed and made again (as hiding does on Wayland), which
    // takes the view's surface with it.
    void survivesNewWindowAndSurface() {
        const QImage before = ViewSeam::grabFramebuffer(*m_view);
        quint64 frames = ViewSeam::diagnostics(*m_view).framesDrawn;
        Host other;
        other.resize(kViewSize);
        m_view->setParent(&other);
        m_view->show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QVERIFY(
            QTest::qWaitFor([&] { return ViewSeam::diagnostics(*m_view).framesDrawn > frames; }));
        QVERIFY(ViewSeam::diagnostics(*m_view).glError.isEmpty());
        QCOMPARE(ViewSeam::grabFramebuffer(*m_view), before);

        other.hide();
        other.windowHandle()->destroy();
        frames = ViewSeam::diagnostics(*m_view).framesDrawn;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QVERIFY(
            QTest::qWaitFor([&] { return ViewSeam::diagnostics(*m_view).framesDrawn > frames; }));
        QVERIFY(ViewSeam::diagnostics(*m_view).glError.isEmpty());
        QCOMPARE(ViewSeam::framebufferSamples(*m_view), kSamples);
        QCOMPARE(ViewSeam::grabFramebuffer(*m_view), before);
        m_view->setParent(m_host.get()); // back, so the host deletes it
        m_view->show();
        QCOMPARE(ViewSeam::grabFramebuffer(*m_view), before);
    }

    // A context without the core profile: the view says why once and draws nothing, without
    // crashing; presses still reach the objects, which are picked on the CPU.
    void withoutCoreProfile() {
        Host host;
        host.resize(kViewSize);
        auto* view = new Viewport3D(&host);
        view->setGeometry(QRect(QPoint(), kViewSize));
        setUp(*view);
        QSurfaceFormat legacy = Renderer::requiredFormat();
        legacy.setVersion(2, 1);
        legacy.setProfile(QSurfaceFormat::NoProfile);
        ViewSeam::setFormat(*view, legacy);
        auto* cube = new RoundCube(view->root());
        cube->setSize({6, 6, 6});
        cube->setTakesPresses(true);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("drawing nothing")));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(QTest::qWaitFor([&] { return ViewSeam::diagnostics(*view).framesDrawn > 0; }));
        QVERIFY2(ViewSeam::diagnostics(*view).glError.contains(QStringLiteral("core")),
                 qPrintable(ViewSeam::diagnostics(*view).glError));
        QCOMPARE(ViewSeam::framebufferSamples(*view), 0);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("drawing nothing")));
        cube->setPosition({1, 0, 0});
        QVERIFY(QTest::qWaitFor([&] { return ViewSeam::diagnostics(*view).framesDrawn > 1; }));
        QCOMPARE(ViewSeam::objectAt(*view, kCentre), cube);
    }
};

QTEST_MAIN(TestViewport)
#include "tst_viewport.moc"
