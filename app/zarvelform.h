#pragma once
// The main form: owns every component of the program for its whole life (through Qt parents) and
// gives them their behaviour in five handlers. The components are public named fields so the
// scene reads like its description and tests can reach each one by name.

#include <QWidget>

#include <cstdint>

#include "random.h"
#include "rollrig.h"

class QCheckBox;
class QPushButton;
class QTimer;
class TransformNode;
class FloatAnimation;
class FrameClock;
class Light;
class Material;
class RoundCube;
class Sphere;
class TonePlayer;
class ToolBar;
class Viewport3D;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{400, 500};
    static constexpr std::chrono::milliseconds kToneLength{500};

    // `clock` drives the roll's animations; null means the program's timer clock.
    explicit MainWindow(FrameClock* clock = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    Viewport3D* Viewport3D1;
    RoundCube* RoundCube1;
    Material* LightMaterialSource1;
    Material* LightMaterialSource2;
    Material* LightMaterialSource3;
    Light* Light1;
    TransformNode* Dummy1;
    TransformNode* Dummy2;
    TransformNode* Dummy3;
    TransformNode* Dummy4;
    TransformNode* Dummy5;
    TransformNode* Dummy6;
    Sphere* Sphere1;
    Sphere* Sphere2;
    Sphere* Sphere3;
    Sphere* Sphere4;
    Sphere* Sphere5;
    Sphere* Sphere6;
    Sphere* Sphere7;
    Sphere* Sphere8;
    Sphere* Sphere9;
    Sphere* Sphere10;
    Sphere* Sphere11;
    Sphere* Sphere12;
    Sphere* Sphere13;
    Sphere* Sphere14;
    Sphere* Sphere15;
    Sphere* Sphere16;
    Sphere* Sphere17;
    Sphere* Sphere18;
    Sphere* Sphere19;
    Sphere* Sphere20;
    Sphere* Sphere21;
    TransformNode* Dummy7;
    TransformNode* Dummy8;
    TransformNode* Dummy9;
    FloatAnimation* FloatAnimation1;
    FloatAnimation* FloatAnimation2;
    FloatAnimation* FloatAnimation3;
    ToolBar* ToolBar1;
    QCheckBox* cbSOUND;
    QTimer* Timer1;
    QPushButton* Button1;

    void formCreate(QObject* sender);
    void RoundCube1MouseDown(Object3D* sender, MouseButton button, ShiftState Shift, float X,
                             float Y, QVector3D rayPos, QVector3D rayDir);
    void FloatAnimation3Finish(QObject* sender);
    void Timer1Timer(QObject* sender);
    void Button1Click(QObject* sender);

    // Read-only views for tests and the accessibility layer.
    std::int32_t face() const { return m_face; }
    RandomSource& random() { return m_random; }
    TonePlayer& tonePlayer() { return *m_tonePlayer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rollFromKeyboard();
    void announceLanding();

    // The face value of the latest accepted roll; 0 until the first.
    std::int32_t m_face = 0;
    RandomSource m_random;
    RollRig m_rig;
    TonePlayer* m_tonePlayer;
};

// The main form, from its creation in main() to the end of the program.
extern MainWindow* g_mainWindow;
