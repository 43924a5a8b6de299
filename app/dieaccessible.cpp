#include "dieaccessible.h"

#include <QPointer>
#include <QWidget>

namespace {

struct Registration {
    QPointer<QWidget> view;
    std::function<void()> roll;
};

// One view per process: the program has one main form.
Registration& registration() {
    static Registration r;
    return r;
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    Registration& r = registration();
    if (object && object == static_cast<QObject*>(r.view.data()))
        return new DieAccessible(r.view, r.roll);
    return nullptr;
}

} // namespace

DieAccessible::DieAccessible(QWidget* view, std::function<void()> roll)
    : QAccessibleWidget(view, QAccessible::Button), m_roll(std::move(roll)) {}

QStringList DieAccessible::actionNames() const { return {pressAction()}; }

void DieAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction() && m_roll)
        m_roll();
}

QStringList DieAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction())
        return {QStringLiteral("Space"), QStringLiteral("Return")};
    return {};
}

void DieAccessible::install(QWidget* view, std::function<void()> roll) {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    registration() = {view, std::move(roll)};
}
