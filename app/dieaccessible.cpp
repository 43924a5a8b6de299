#include "app/dieaccessible.h"

#include "roll/dieroller.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

struct WidgetRole {
    QPointer<QWidget> widget;
    QAccessible::Role role;
};

struct Registration {
    QPointer<QWidget> view;
    QPointer<DieRoller> roller;
    std::vector<WidgetRole> roles;
};

// One view per process: the program has one main window.
Registration& registration() {
    static Registration r;
    return r;
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    Registration& r = registration();
    if (!object || !object->isWidgetType())
        return nullptr;
    if (object == static_cast<QObject*>(r.view.data()))
        return new DieAccessible(r.view, r.roller);
    for (const WidgetRole& entry : r.roles) {
        if (object == static_cast<QObject*>(entry.widget.data()))
            return new QAccessibleWidget(entry.widget, entry.role);
    }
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

namespace {

void installFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void DieAccessible::install(QWidget* view, DieRoller* roller) {
    installFactoryOnce();
    Registration& r = registration();
    r.view = view;
    r.roller = roller;
}

void DieAccessible::setRole(QWidget* widget, QAccessible::Role role) {
    installFactoryOnce();
    std::vector<WidgetRole>& roles = registration().roles;
    std::erase_if(roles, [widget](const WidgetRole& entry) {
        return !entry.widget || entry.widget == widget;
    });
    roles.push_back({widget, role});
}
