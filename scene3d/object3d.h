#pragma once
// Scene nodes.
//
// Conventions, held by every file of the scene layer:
// - Scene frame: right-handed, +X to the right, +Y down the screen, +Z away from the viewer.
//   Lengths are scene units; angles in the API are degrees.
// - A positive angle turns +Y toward +Z about X, +Z toward +X about Y and +X toward +Y about Z
//   (the ordinary right-hand rule). Quaternions are (X, Y, Z, W) with W the real part.
// - A node's local transform scales, then rotates, then translates a point; its world transform is
//   its local transform followed by its parent's world transform. With Qt's column-vector matrices
//   that is world = parent.world * local; with row vectors it reads local x parent.world.
//
// Ownership: a node is a QObject and its QObject parent owns it. The 3D children of a node are the
// Object3D children among its QObject children, kept in creation order.

#include <QMatrix4x4>
#include <QObject>
#include <QQuaternion>
#include <QVector3D>

#include <array>
#include <optional>
#include <vector>

class MeshNode;

enum class Axis { X = 0, Y = 1, Z = 2 };

// Reduces an angle in degrees into [0, 360).
float reduceDegrees(float degrees);

// The turn by `degrees` about one local axis.
QQuaternion axisRotation(Axis axis, float degrees);

class Object3D : public QObject {
    Q_OBJECT
public:
    explicit Object3D(QObject* parent = nullptr);
    ~Object3D() override;

    const std::vector<Object3D*>& children3D() const { return m_children3D; }

    QVector3D position() const { return m_position; }
    void setPosition(const QVector3D& position);

    QVector3D scale() const { return m_scale; }
    void setScale(const QVector3D& scale);

    // Rotation angles, degrees. Writing one angle turns the node about that local axis by the
    // change, reduced into [0, 360); a change that reduces to 0 leaves the node as it is. The
    // stored angle is always kept reduced, so 450 reads back as 90 and an angle driven to 16110
    // reads back as 270 even when the write that ended there turned nothing (an animation's last
    // tick landing on a value its previous tick had already reached).
    QVector3D rotationAngle() const { return {m_angles[0], m_angles[1], m_angles[2]}; }
    float rotationAngle(Axis axis) const { return m_angles[static_cast<int>(axis)]; }
    void setRotationAngle(Axis axis, float degrees);
    // All angles to 0 and the orientation to identity at once.
    void resetRotationAngle();

    // The orientation defines the rotation; angles are only a way to change it. Setting it
    // directly (as placed objects do) leaves the angles as they are.
    QQuaternion orientation() const;
    void setOrientation(const QQuaternion& orientation);

    QMatrix4x4 localMatrix() const;
    // Cached behind a dirty flag that any change of this node or an ancestor raises.
    const QMatrix4x4& worldMatrix() const;

    // Whether this object takes presses (see picking.h). Nodes that draw nothing never do.
    bool takesPresses() const { return m_takesPresses; }
    void setTakesPresses(bool takes) { m_takesPresses = takes; }

    // For the renderer and the picker; plain nodes have no mesh.
    virtual MeshNode* asMesh() { return nullptr; }

Q_SIGNALS:
    // A press picked this object (see Viewport3D). `button` went down; `buttons` are all that are
    // held, that one included.
    void pressed(Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers);
    // Emitted by the scene's root whenever anything below it changed, so a view can schedule one
    // repaint.
    void sceneChanged();

protected:
    void changed();

private:
    void markWorldDirty();

    Object3D* m_parent3D = nullptr;
    std::vector<Object3D*> m_children3D;

    QVector3D m_position;
    QVector3D m_scale{1, 1, 1};
    std::array<float, 3> m_angles{0, 0, 0};

    // The orientation is kept as a base times one turn about the axis turned last, recomputed
    // from that axis' current angle on every write. A rig node that only ever turns about one
    // axis therefore has exactly the rotation by its current angle, however many writes it has
    // seen: no error builds up from multiplying small turns.
    QQuaternion m_base;
    std::optional<Axis> m_turnAxis;
    float m_turnBaseAngle = 0;
    QQuaternion m_orientation;

    bool m_takesPresses = false;

    mutable QMatrix4x4 m_world;
    mutable bool m_worldDirty = true;
};

// An invisible node that only carries a transform.
class TransformNode : public Object3D {
    Q_OBJECT
public:
    using Object3D::Object3D;
};
