// The form for keyboard and screen-reader users: the names, roles and states of its controls, the
// die view in the tab order, Space and Enter rolling like a press, and the landing announced.
#include <QtTest>

#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>

#include "floatanimation.h"
#include "frameclock.h"
#include "gldrivers.h"
#include "testmain.h"
#include "viewport3d.h"
#include "zarvelform.h"

using namespace std::chrono_literals;

namespace {

std::vector<std::pair<QObject*, QAccessible::Event>> g_events;

void recordEvent(QAccessibleEvent* event) { g_events.emplace_back(event->object(), event->type()); }

} // namespace

class TestKeyboardAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QAccessible::installUpdateHandler(recordEvent); }
    void cleanupTestCase() {
        QAccessible::installUpdateHandler(nullptr);
        pinLoadedGLDrivers();
    }
    void init();
    void cleanup();
    void controlsExposeNameRoleAndState();
    void tabOrderEndsOnTheDie();
    void rollKeys_data();
    void rollKeys();
    void keyDuringRollIsIgnored();
    void otherKeysAndFocusedControlsDoNotRoll();
    void pressActionRolls();
    void landingIsAnnounced();

private:
    std::unique_ptr<ManualFrameClock> m_clock;
    std::unique_ptr<MainWindow> m_form;
};

void TestKeyboardAccess::init() {
    m_clock = std::make_unique<ManualFrameClock>();
    m_form = std::make_unique<MainWindow>(m_clock.get());
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    g_events.clear();
}

void TestKeyboardAccess::cleanup() {
    m_form.reset();
    m_clock.reset();
}

void TestKeyboardAccess::controlsExposeNameRoleAndState() {
    QAccessibleInterface* sound = QAccessible::queryAccessibleInterface(m_form->cbSOUND);
    QVERIFY(sound);
    QCOMPARE(sound->role(), QAccessible::CheckBox);
    QCOMPARE(sound->text(QAccessible::Name), QStringLiteral("SOUND"));
    QVERIFY(sound->state().checkable);
    QVERIFY(sound->state().checked);
    m_form->cbSOUND->setChecked(false);
    QVERIFY(!sound->state().checked);

    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(m_form->Button1);
    QVERIFY(close);
    QCOMPARE(close->role(), QAccessible::Button);
    QCOMPARE(close->text(QAccessible::Name), QStringLiteral("CLOSE"));
    QVERIFY(close->state().focusable);

    QAccessibleInterface* die = QAccessible::queryAccessibleInterface(m_form->Viewport3D1);
    QVERIFY(die);
    QCOMPARE(die->role(), QAccessible::Button);
    QCOMPARE(die->text(QAccessible::Name), QStringLiteral("Die"));
    QVERIFY(die->state().focusable);
    QVERIFY(die->actionInterface());
    QCOMPARE(die->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
}

void TestKeyboardAccess::tabOrderEndsOnTheDie() {
    // The window opens with the die focused, ready for Space; Tab still starts from SOUND.
    QVERIFY(m_form->Viewport3D1->hasFocus());
    QTest::keyClick(m_form.get(), Qt::Key_Tab);
    QTRY_VERIFY(m_form->cbSOUND->hasFocus());
    QTRY_VERIFY(m_form->cbSOUND->hasFocus());
    QTest::keyClick(m_form.get(), Qt::Key_Tab);
    QTRY_VERIFY(m_form->Button1->hasFocus());
    QTest::keyClick(m_form.get(), Qt::Key_Tab);
    QTRY_VERIFY(m_form->Viewport3D1->hasFocus());
}

void TestKeyboardAccess::rollKeys_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
}

void TestKeyboardAccess::rollKeys() {
    QFETCH(int, key);
    m_form->Viewport3D1->setFocus();
    QTRY_VERIFY(m_form->Viewport3D1->hasFocus());
    QTest::keyClick(m_form->Viewport3D1, Qt::Key(key));
    QVERIFY(m_form->FloatAnimation3->running());
    QVERIFY(m_form->face() >= 1 && m_form->face() <= 6);
}

void TestKeyboardAccess::keyDuringRollIsIgnored() {
    m_form->Viewport3D1->setFocus();
    QTRY_VERIFY(m_form->Viewport3D1->hasFocus());
    m_form->random().seed(5);
    RandomSource expected = m_form->random();
    QTest::keyClick(m_form->Viewport3D1, Qt::Key_Space);
    const int n = m_form->face();
    QCOMPARE(n, expected.bounded(6) + 1);
    m_clock->advance(400ms);
    QTest::keyClick(m_form->Viewport3D1, Qt::Key_Return);
    QCOMPARE(m_form->face(), n);
    // Holding the key down repeats it; the repeats must not queue a roll for after the landing.
    QTest::keyPress(m_form->Viewport3D1, Qt::Key_Space);
    m_clock->runUntilIdle();
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(m_form->Viewport3D1, &repeat);
    QVERIFY(!m_form->FloatAnimation3->running());
    QTest::keyRelease(m_form->Viewport3D1, Qt::Key_Space);
}

void TestKeyboardAccess::otherKeysAndFocusedControlsDoNotRoll() {
    m_form->Viewport3D1->setFocus();
    QTRY_VERIFY(m_form->Viewport3D1->hasFocus());
    QTest::keyClick(m_form->Viewport3D1, Qt::Key_A);
    QTest::keyClick(m_form->Viewport3D1, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!m_form->FloatAnimation3->running());
    // Space on the focused check box toggles it, as it always does.
    m_form->cbSOUND->setFocus();
    QTRY_VERIFY(m_form->cbSOUND->hasFocus());
    QTest::keyClick(m_form->cbSOUND, Qt::Key_Space);
    QVERIFY(!m_form->cbSOUND->isChecked());
    QVERIFY(!m_form->FloatAnimation3->running());
    QCOMPARE(m_form->face(), 0);
}

void TestKeyboardAccess::pressActionRolls() {
    QAccessibleInterface* die = QAccessible::queryAccessibleInterface(m_form->Viewport3D1);
    die->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(m_form->FloatAnimation3->running());
}

void TestKeyboardAccess::landingIsAnnounced() {
    m_form->cbSOUND->setChecked(false); // the announcement does not depend on the tone
    m_form->Viewport3D1->setFocus();
    QTRY_VERIFY(m_form->Viewport3D1->hasFocus());
    QTest::keyClick(m_form->Viewport3D1, Qt::Key_Space);
    const int n = m_form->face();
    g_events.clear();
    QTRY_VERIFY2(QAccessible::isActive(), "no accessibility bus: run under tests/tools/with-a11y-bus.sh");
    m_clock->runUntilIdle();
    QAccessibleInterface* die = QAccessible::queryAccessibleInterface(m_form->Viewport3D1);
    QCOMPARE(die->text(QAccessible::Description), QStringLiteral("Showing %1").arg(n));
    const auto announced = std::count(g_events.begin(), g_events.end(),
                                      std::pair<QObject*, QAccessible::Event>(m_form->Viewport3D1, QAccessible::DescriptionChanged));
    QCOMPARE(announced, 1);
}

ZARVEL_TEST_MAIN(TestKeyboardAccess, QApplication)
#include "tst_keyboard_access.moc"
