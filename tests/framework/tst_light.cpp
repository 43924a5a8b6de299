// Lights: which one the renderer uses, and where a directional light shines.

#include <QTest>

#include "light.h"

class TestLight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstEnabledLight() {
        TDummy root;
        auto* off = new TLight(&root);
        off->SetEnabled(false);
        auto* group = new TDummy(&root);
        auto* nested = new TLight(group);
        auto* later = new TLight(&root);
        // Parents before children, siblings in creation order, disabled ones passed over.
        QCOMPARE(FindFirstLight(&root), nested);
        nested->SetEnabled(false);
        QCOMPARE(FindFirstLight(&root), later);
        later->SetEnabled(false);
        QCOMPARE(FindFirstLight(&root), nullptr);
    }

    void shinesAlongLocalZ() {
        TDummy root;
        root.SetScale({3, 3, 3}); // scale must not lengthen the direction
        root.SetPosition({5, 6, 7}); // nor position move it
        auto* light = new TLight(&root);
        QCOMPARE_LE((light->WorldDirection() - QVector3D(0, 0, 1)).length(), 1e-6f);
        // +90 about X turns +Y toward +Z, so +Z goes to -Y: the light shines up the screen.
        root.SetRotationAngle(TAxis::X, 90);
        QCOMPARE_LE((light->WorldDirection() - QVector3D(0, -1, 0)).length(), 1e-6f);
    }
};

QTEST_APPLESS_MAIN(TestLight)
#include "tst_light.moc"
