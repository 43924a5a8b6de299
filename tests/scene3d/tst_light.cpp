// Lights: which one the renderer uses, and where a directional light shines.

#include <QTest>

#include "scene3d/light.h"

class TestLight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstEnabledLight() {
        TransformNode root;
        auto* off = new Light(&root);
        off->setEnabled(false);
        auto* group = new TransformNode(&root);
        auto* nested = new Light(group);
        auto* later = new Light(&root);
        // Parents before children, siblings in creation order, disabled ones passed over.
        QCOMPARE(findFirstLight(&root), nested);
        nested->setEnabled(false);
        QCOMPARE(findFirstLight(&root), later);
        later->setEnabled(false);
        QCOMPARE(findFirstLight(&root), nullptr);
    }

    void shinesAlongLocalZ() {
        TransformNode root;
        root.setScale({3, 3, 3}); // scale must not lengthen the direction
        root.setPosition({5, 6, 7}); // nor position move it
        auto* light = new Light(&root);
        QCOMPARE_LE((light->worldDirection() - QVector3D(0, 0, 1)).length(), 1e-6f);
        // +90 about X turns +Y toward +Z, so +Z goes to -Y: the light shines up the screen.
        root.setRotationAngle(Axis::X, 90);
        QCOMPARE_LE((light->worldDirection() - QVector3D(0, -1, 0)).length(), 1e-6f);
    }
};

QTEST_APPLESS_MAIN(TestLight)
#include "tst_light.moc"
