#pragma once
// How the 3D view presents itself to assistive technology: as the die, a button whose press
// action rolls it, named "Die" and described by the face it shows.

#include <QAccessibleWidget>
#include <QPointer>

class DieRoller;

class DieAccessible final : public QAccessibleWidget {
public:
    DieAccessible(QWidget* view, DieRoller* roller);

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // Registers the interface for `view`, whose press action rolls `roller`. Qt asks the factory
    // only for objects it has no interface for yet, so the view is matched by its own pointer.
    static void install(QWidget* view, DieRoller* roller);

private:
    QPointer<DieRoller> m_roller;
};
