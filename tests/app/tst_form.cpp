// The main form in a real window: its components and layout, the press path from the pointer to
// a roll, the landing handler and the timer that ends the tone.
#include <QtTest>

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "diemodel.h"
#include "dieimage.h"
#include "floatanimation.h"
#include "frameclock.h"
#include "gldrivers.h"
#include "seeds.h"
#include "testmain.h"
#include "toneplayer.h"
#include "toolbar.h"
#include "viewport3d.h"
#include "zarvelform.h"

using namespace std::chrono_literals;

class TestForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { pinLoadedGLDrivers(); }
    void init();
    void cleanup();
    void createdState();
    void toolbarBoxes_data();
    void toolbarBoxes();
    void pressOnDieRolls_data();
    void pressOnDieRolls();
    void pressOnBarOrBackgroundDoesNotRoll();
    void pressReachingSphere10DoesNothing();
    void lowWindowSendsBarPressToDie();
    void landingTone_data();
    void landingTone();
    void closeButtonClosesLikeCloseControl();
    void restingFaceShowsRolledValue_data();
    void restingFaceShowsRolledValue();

private:
    void landRoll() { m_clock->runUntilIdle(10ms); }
    QPoint dieCentre() const { return m_form->Viewport3D1->rect().center(); }

    std::unique_ptr<ManualFrameClock> m_clock;
    std::unique_ptr<MainWindow> m_form;
};

void TestForm::init() {
    m_clock = std::make_unique<ManualFrameClock>();
    m_form = std::make_unique<MainWindow>(m_clock.get());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestForm::cleanup() {
    m_form.reset();
    m_clock.reset();
}

void TestForm::createdState() {
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Zarvel"));
    QCOMPARE(m_form->size(), QSize(400, 500));
    QCOMPARE(m_form->Viewport3D1->geometry(), m_form->rect());
    QCOMPARE(m_form->face(), 0);
    QVERIFY(m_form->cbSOUND->isChecked());
    QCOMPARE(m_form->cbSOUND->text(), QStringLiteral("SOUND"));
    QCOMPARE(m_form->Button1->text(), QStringLiteral("CLOSE"));
    QVERIFY(!m_form->Timer1->isActive());
    QCOMPARE(m_form->Timer1->interval(), 500);
    for (auto* a : {m_form->FloatAnimation1, m_form->FloatAnimation2, m_form->FloatAnimation3})
        QVERIFY(!a->running());
    QCOMPARE(m_form->RoundCube1->parent3D(), m_form->Dummy7);
    QCOMPARE(m_form->Dummy9->parent3D(), m_form->Viewport3D1->root());
    // Everything is owned by the form.
    const auto ownedByForm = [&](const QObject* o) {
        for (const QObject* p = o->parent(); p; p = p->parent())
            if (p == m_form.get())
                return true;
        return false;
    };
    const std::initializer_list<const QObject*> components{m_form->Sphere10, m_form->LightMaterialSource3, m_form->Timer1,
                                                           m_form->Light1, m_form->cbSOUND, m_form->FloatAnimation2};
    for (const QObject* o : components)
        QVERIFY2(ownedByForm(o), qPrintable(o->objectName()));
    for (QWidget* w : {static_cast<QWidget*>(m_form->cbSOUND), static_cast<QWidget*>(m_form->Button1)}) {
        QCOMPARE(w->font().pixelSize(), 20);
        QVERIFY(w->font().bold());
    }
    // Tab order: SOUND, then CLOSE.
    QCOMPARE(m_form->cbSOUND->nextInFocusChain(), static_cast<QWidget*>(m_form->Button1));
}

void TestForm::toolbarBoxes_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("400") << 400;
    QTest::newRow("800") << 800;
    QTest::newRow("300") << 300;
}

void TestForm::toolbarBoxes() {
    QFETCH(int, width);
    m_form->resize(width, 500);
    QTRY_COMPARE(m_form->ToolBar1->width(), width);
    QCOMPARE(m_form->ToolBar1->geometry(), QRect(0, 0, width, 48));
    QCOMPARE(m_form->Viewport3D1->size(), QSize(width, 500));
    QCOMPARE(m_form->cbSOUND->geometry(), QRect(20, 5, 121, 38));
    QCOMPARE(m_form->Button1->geometry(), QRect(width - 20 - 93, 5, 93, 38));
}

void TestForm::pressOnDieRolls_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("rolls");
    QTest::newRow("left") << Qt::LeftButton << true;
    QTest::newRow("right") << Qt::RightButton << false;
    QTest::newRow("middle") << Qt::MiddleButton << false;
}

void TestForm::pressOnDieRolls() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, rolls);
    QTest::mousePress(m_form->Viewport3D1, button, {}, dieCentre());
    QCOMPARE(m_form->FloatAnimation3->running(), rolls);
    QTest::mouseRelease(m_form->Viewport3D1, button, {}, dieCentre());
    if (!rolls)
        return;
    const int n = m_form->face();
    QVERIFY(n >= 1 && n <= 6);
    // A second press during the roll changes nothing.
    QTest::mouseClick(m_form->Viewport3D1, Qt::LeftButton, {}, dieCentre());
    QCOMPARE(m_form->face(), n);
    landRoll();
    QVERIFY(!m_form->FloatAnimation3->running());
}

void TestForm::pressOnBarOrBackgroundDoesNotRoll() {
    // The bar's empty middle, the background beside the die and below it.
    for (QPoint p : {QPoint(200, 24), QPoint(15, 300), QPoint(200, 480)}) {
        QTest::mouseClick(m_form->Viewport3D1, Qt::LeftButton, {}, p);
        QVERIFY2(!m_form->FloatAnimation3->running(), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }
    QTest::mouseClick(m_form->ToolBar1, Qt::LeftButton, {}, QPoint(200, 24));
    QVERIFY(!m_form->FloatAnimation3->running());
    QCOMPARE(m_form->face(), 0);
}

void TestForm::pressReachingSphere10DoesNothing() {
    // At rest face 4 is seen edge-on; the ray toward its pip Sphere10 passes through the body
    // first, yet the pip, a descendant that takes presses, wins and does nothing with it.
    Viewport3D* view = m_form->Viewport3D1;
    const QVector3D pip = m_form->Sphere10->worldMatrix().map(QVector3D());
    const QPointF at = view->camera().project(pip, QSizeF(view->size())).value();
    QCOMPARE(view->objectAt(at), m_form->Sphere10);
    QTest::mouseClick(view, Qt::LeftButton, {}, at.toPoint());
    QVERIFY(!m_form->FloatAnimation3->running());
    QCOMPARE(m_form->face(), 0);
}

void TestForm::lowWindowSendsBarPressToDie() {
    m_form->resize(400, 100);
    QTRY_COMPARE(m_form->Viewport3D1->height(), 100);
    // The die now lies under the bar: a press on the bar reaches the die first.
    QTest::mouseClick(m_form->ToolBar1, Qt::LeftButton, {}, QPoint(200, 30));
    QVERIFY(m_form->FloatAnimation3->running());
}

void TestForm::landingTone_data() {
    QTest::addColumn<bool>("soundAtPress");
    QTest::addColumn<bool>("soundAtLanding");
    QTest::newRow("checked") << true << true;
    QTest::newRow("unchecked during the roll") << true << false;
    QTest::newRow("checked during the roll") << false << true;
    QTest::newRow("unchecked") << false << false;
}

void TestForm::landingTone() {
    QFETCH(bool, soundAtPress);
    QFETCH(bool, soundAtLanding);
    m_form->cbSOUND->setChecked(soundAtPress);
    QTest::mouseClick(m_form->Viewport3D1, Qt::LeftButton, {}, dieCentre());
    QVERIFY(m_form->FloatAnimation3->running());
    m_clock->advance(500ms);
    m_form->cbSOUND->setChecked(soundAtLanding);
    landRoll();
    QCOMPARE(m_form->Timer1->isActive(), soundAtLanding);
    if (!soundAtLanding)
        return;
    // Unchecking while the tone sounds does not shorten it; the timer ends it.
    m_form->cbSOUND->setChecked(false);
    QVERIFY(m_form->Timer1->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->Timer1->isActive(), 2000);
}

void TestForm::closeButtonClosesLikeCloseControl() {
    QTest::mouseClick(m_form->Viewport3D1, Qt::LeftButton, {}, dieCentre());
    QVERIFY(m_form->FloatAnimation3->running());
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
}

void TestForm::restingFaceShowsRolledValue_data() {
    QTest::addColumn<int>("value");
    for (int n = 1; n <= 6; ++n)
        QTest::addRow("%d", n) << n;
}

void TestForm::restingFaceShowsRolledValue() {
    QFETCH(int, value);
    m_form->random().seed(seedForFirstFace(value));
    QTest::mouseClick(m_form->Viewport3D1, Qt::LeftButton, {}, dieCentre());
    QCOMPARE(m_form->face(), value);
    landRoll();
    Viewport3D* view = m_form->Viewport3D1;
    const QImage frame = view->grabFramebuffer();
    const auto front = dieimage::countBlobs(
        frame, dieimage::faceRegion(view->camera(), QSizeF(view->size()), view->devicePixelRatio(), {0, 0, -1}));
    QCOMPARE(front.dark + front.red, value);
    QCOMPARE(front.red, value == 1 ? 1 : 0);
}

ZARVEL_TEST_MAIN(TestForm, QApplication)
#include "tst_form.moc"
