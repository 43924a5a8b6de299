#pragma once
// How the window presents itself to assistive technology. The 3D view is the die, a button whose
// press action rolls it, named "Die" and described by the face it shows; plain widgets that Qt
// would present as anonymous fillers get the role they play (the window a frame, the bar a tool
// bar, the result notice a notification).

#include <QAccessibleWidget>
#include <QPointer>

class DieRoller;

class DieAccessible final : public QAccessibleWidget {
public:
    DieAccessible(QWidget* view, DieRoller* roller);

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
    // A button has no children: the view's surface window inside it is not for the user.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // Registers the interface for `view`, whose press action rolls `roller`. Qt asks the factory
    // only for objects it has no interface for yet, so the view is matched by its own pointer.
    static void install(QWidget* view, DieRoller* roller);
    // Presents `widget`, a plain QWidget, in `role`. Before anything asks for its interface.
    static void setRole(QWidget* widget, QAccessible::Role role);

private:
    QPointer<DieRoller> m_roller;
};
