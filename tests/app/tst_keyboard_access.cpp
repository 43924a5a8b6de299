// The window for keyboard and screen-reader users: the names, roles and states of its controls,
// the die view in the tab order, Space and Enter rolling like a press, and the landing announced.
#include <QtTest>

#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>

#include "app/mainwindow.h"
#include "app/leakcheck.h"
#include "app/toolbar.h"
#include "die/diemodel.h"
#include "roll/dieroller.h"
#include "scene3d/viewport3d.h"
#include "tests/support/rollerseam.h"
#include "tests/support/testmain.h"
#include "tests/support/viewseam.h"
#include "tests/support/windowfixture.h"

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
        leakcheck::pinLoadedGLDrivers();
    }
    void init();
    void cleanup() { m_fixture.reset(); }
    void controlsExposeNameRoleAndState();
    void treeHasTheControlsBesideTheDie();
    void tabOrderEndsOnTheDie();
    void rollKeys_data();
    void rollKeys();
    void keyDuringRollIsIgnored();
    void otherKeysAndFocusedControlsDoNotRoll();
    void pressActionRolls();
    void rollsWithoutThePointer_data();
    void rollsWithoutThePointer();
    void landingIsAnnounced();

private:
    MainWindow& window() const { return m_fixture->window(); }
    const WindowParts& parts() const { return m_fixture->parts(); }
    DieRoller& roller() const { return m_fixture->roller(); }
    Viewport3D* view() const { return parts().viewport; }
    // Gives the die view the keyboard focus; false if it never gets it.
    bool focusView() const {
        view()->setFocus();
        return QTest::qWaitFor([this] { return view()->hasFocus(); });
    }

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestKeyboardAccess::init() {
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->open());
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    g_events.clear();
}

void TestKeyboardAccess::controlsExposeNameRoleAndState() {
    QAccessibleInterface* sound = QAccessible::queryAccessibleInterface(parts().soundCheck);
    QVERIFY(sound);
    QCOMPARE(sound->role(), QAccessible::CheckBox);
    QCOMPARE(sound->text(QAccessible::Name), QStringLiteral("SOUND"));
    QVERIFY(sound->state().checkable);
    QVERIFY(sound->state().checked);
    parts().soundCheck->setChecked(false);
    QVERIFY(!sound->state().checked);

    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(parts().closeButton);
    QVERIFY(close);
    QCOMPARE(close->role(), QAccessible::Button);
    QCOMPARE(close->text(QAccessible::Name), QStringLiteral("CLOSE"));
    QVERIFY(close->state().focusable);

    QAccessibleInterface* die = QAccessible::queryAccessibleInterface(view());
    QVERIFY(die);
    QCOMPARE(die->role(), QAccessible::Button);
    QCOMPARE(die->text(QAccessible::Name), QStringLiteral("Die"));
    QVERIFY(die->state().focusable);
    QVERIFY(die->actionInterface());
    QCOMPARE(die->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
    // Before any roll it names the face the picture shows.
    QCOMPARE(die->text(QAccessible::Description),
             QStringLiteral("Showing %1").arg(MainWindow::kFaceAtStart));
}

// What a screen reader walks: a frame named after the program holding the die and, beside it,
// the tool bar with SOUND and CLOSE; the die holds nothing.
void TestKeyboardAccess::treeHasTheControlsBesideTheDie() {
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window());
    QVERIFY(frame);
    QCOMPARE(frame->role(), QAccessible::Window);
    QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("Zarvel"));
    QAccessibleInterface* die = QAccessible::queryAccessibleInterface(view());
    QCOMPARE(die->childCount(), 0);
    QCOMPARE(die->parent()->object(), &window());
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(parts().toolBar);
    QCOMPARE(bar->role(), QAccessible::ToolBar);
    QCOMPARE(bar->parent()->object(), &window());
    QCOMPARE(frame->indexOfChild(die) >= 0, true);
    QCOMPARE(frame->indexOfChild(bar) >= 0, true);
    for (QWidget* control :
         {static_cast<QWidget*>(parts().soundCheck), static_cast<QWidget*>(parts().closeButton)}) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        QCOMPARE(iface->parent()->object(), static_cast<QObject*>(parts().toolBar));
    }
}

void TestKeyboardAccess::tabOrderEndsOnTheDie() {
    // The window opens with the die focused, ready for Space; Tab still starts from SOUND.
    QVERIFY(view()->hasFocus());
    QTest::keyClick(&window(), Qt::Key_Tab);
    QTRY_VERIFY(parts().soundCheck->hasFocus());
    QTest::keyClick(&window(), Qt::Key_Tab);
    QTRY_VERIFY(parts().closeButton->hasFocus());
    QTest::keyClick(&window(), Qt::Key_Tab);
    QTRY_VERIFY(view()->hasFocus());
}

void TestKeyboardAccess::rollKeys_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
}

void TestKeyboardAccess::rollKeys() {
    QFETCH(int, key);
    QVERIFY(focusView());
    QTest::keyClick(view(), Qt::Key(key));
    QVERIFY(roller().isRolling());
    QVERIFY(DieRollerSeam::face(roller()) >= 1 && DieRollerSeam::face(roller()) <= 6);
}

void TestKeyboardAccess::keyDuringRollIsIgnored() {
    QVERIFY(focusView());
    DieRollerSeam::random(roller()).seed(5);
    QRandomGenerator expected = DieRollerSeam::random(roller());
    QTest::keyClick(view(), Qt::Key_Space);
    const int n = DieRollerSeam::face(roller());
    QCOMPARE(n, expected.bounded(6) + 1);
    m_fixture->clock().advanceBy(400ms);
    QTest::keyClick(view(), Qt::Key_Return);
    QCOMPARE(DieRollerSeam::face(roller()), n);
    // Holding the key down repeats it; the repeats must not queue a roll for after the landing.
    QTest::keyPress(view(), Qt::Key_Space);
    m_fixture->landRoll();
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(view(), &repeat);
    QVERIFY(!roller().isRolling());
    QTest::keyRelease(view(), Qt::Key_Space);
}

void TestKeyboardAccess::otherKeysAndFocusedControlsDoNotRoll() {
    QVERIFY(focusView());
    QTest::keyClick(view(), Qt::Key_A);
    QTest::keyClick(view(), Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!roller().isRolling());
    // Space on the focused check box toggles it, as it always does.
    parts().soundCheck->setFocus();
    QTRY_VERIFY(parts().soundCheck->hasFocus());
    QTest::keyClick(parts().soundCheck, Qt::Key_Space);
    QVERIFY(!parts().soundCheck->isChecked());
    QVERIFY(!roller().isRolling());
    QCOMPARE(DieRollerSeam::face(roller()), 0);
}

void TestKeyboardAccess::pressActionRolls() {
    QAccessibleInterface* die = QAccessible::queryAccessibleInterface(view());
    die->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(roller().isRolling());
}

void TestKeyboardAccess::rollsWithoutThePointer_data() {
    QTest::addColumn<bool>("byAction");
    QTest::newRow("space") << false;
    QTest::newRow("press action") << true;
}

// Keys and the press action roll the die itself; they do not stand in for a pointer at the view's
// centre. With the body deaf to presses, a roll made by faking a press there finds nothing to
// press, and no press of the body may be seen.
void TestKeyboardAccess::rollsWithoutThePointer() {
    QFETCH(bool, byAction);
    RoundCube* body = parts().die.body;
    body->setTakesPresses(false);
    QCOMPARE(ViewSeam::objectAt(*view(), view()->rect().center()), nullptr);
    QSignalSpy pressed(body, &Object3D::pressed);
    QVERIFY(focusView());
    if (byAction)
        QAccessible::queryAccessibleInterface(view())->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    else
        QTest::keyClick(view(), Qt::Key_Space);
    QVERIFY(roller().isRolling());
    QCOMPARE(pressed.size(), 0);
    m_fixture->landRoll();
    QVERIFY(!roller().isRolling());
}

void TestKeyboardAccess::landingIsAnnounced() {
    parts().soundCheck->setChecked(false); // the announcement does not depend on the tone
    QVERIFY(focusView());
    QTest::keyClick(view(), Qt::Key_Space);
    const int n = DieRollerSeam::face(roller());
    g_events.clear();
    QTRY_VERIFY2(QAccessible::isActive(),
                 "no accessibility bus: run under tests/tools/world.sh --a11y on");
    m_fixture->landRoll();
    QAccessibleInterface* die = QAccessible::queryAccessibleInterface(view());
    QCOMPARE(die->text(QAccessible::Description), QStringLiteral("Showing %1").arg(n));
    const auto count = [](QObject* object, QAccessible::Event type) {
        return std::count(g_events.begin(), g_events.end(),
                          std::pair<QObject*, QAccessible::Event>(object, type));
    };
    QCOMPARE(count(view(), QAccessible::DescriptionChanged), 1);
    // What Orca speaks: the notice appearing, once, named with the face.
    QWidget* notice = parts().resultNotice;
    QCOMPARE(QAccessible::queryAccessibleInterface(notice)->role(), QAccessible::Notification);
    QCOMPARE(QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name),
             QStringLiteral("Showing %1").arg(n));
    QCOMPARE(count(notice, QAccessible::ObjectShow), 1);
}

ZARVEL_TEST_MAIN(TestKeyboardAccess, QApplication)
#include "tst_keyboard_access.moc"
