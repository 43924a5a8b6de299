/*
 * Presents one registered view as a button whose press rolls the die. install() records the view
 * and its roller, and the factory Qt calls compares each object with that record. The record and
 * the interface hold QPointers, which turn null when their objects are destroyed.
 */
#include "app/dieaccessible.h"

#include "roll/dieroller.h"

#include <QPointer>
#include <QWidget>

namespace {

struct Registration {
    QPointer<QWidget> view;
    QPointer<DieRoller> roller;
};

// One view per process: the program has one main window.
Registration& registration() {
    static Registration r;
    return r;
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    Registration& r = registration();
    // Without the null test, a null object would match a view already destroyed.
    if (object && object == static_cast<QObject*>(r.view.data()))
        return new DieAccessible(r.view, r.roller);
    return nullptr;
}

} // namespace

DieAccessible::DieAccessible(QWidget* view, DieRoller* roller)
    : QAccessibleWidget(view, QAccessible::Button), m_roller(roller) {}

QStringList DieAccessible::actionNames() const { return {pressAction()}; }

void DieAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction() && m_roller)
        m_roller->roll();
}

QStringList DieAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction())
        return {QStringLiteral("Space"), QStringLiteral("Return")};
    return {};
}

void DieAccessible::install(QWidget* view, DieRoller* roller) {
    // The initialiser runs once, so a later install() replaces the recorded pair without adding
    // the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    registration() = {view, roller};
}
