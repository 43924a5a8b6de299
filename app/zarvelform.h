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
class TDummy;
class TFloatAnimation;
class TFrameClock;
class TLight;
class TLightMaterialSource;
class TRoundCube;
class TSphere;
class TTonePlayer;
class TToolBar;
class TViewport3D;

class TZarvelForm : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{400, 500};
    static constexpr std::chrono::milliseconds kToneLength{500};

    // `clock` drives the roll's animations; null means the program's timer clock.
    explicit TZarvelForm(TFrameClock* clock = nullptr, QWidget* parent = nullptr);
    ~TZarvelForm() override;

    TViewport3D* Viewport3D1;
    TRoundCube* RoundCube1;
    TLightMaterialSource* LightMaterialSource1;
    TLightMaterialSource* LightMaterialSource2;
    TLightMaterialSource* LightMaterialSource3;
    TLight* Light1;
    TDummy* Dummy1;
    TDummy* Dummy2;
    TDummy* Dummy3;
    TDummy* Dummy4;
    TDummy* Dummy5;
    TDummy* Dummy6;
    TSphere* Sphere1;
    TSphere* Sphere2;
    TSphere* Sphere3;
    TSphere* Sphere4;
    TSphere* Sphere5;
    TSphere* Sphere6;
    TSphere* Sphere7;
    TSphere* Sphere8;
    TSphere* Sphere9;
    TSphere* Sphere10;
    TSphere* Sphere11;
    TSphere* Sphere12;
    TSphere* Sphere13;
    TSphere* Sphere14;
    TSphere* Sphere15;
    TSphere* Sphere16;
    TSphere* Sphere17;
    TSphere* Sphere18;
    TSphere* Sphere19;
    TSphere* Sphere20;
    TSphere* Sphere21;
    TDummy* Dummy7;
    TDummy* Dummy8;
    TDummy* Dummy9;
    TFloatAnimation* FloatAnimation1;
    TFloatAnimation* FloatAnimation2;
    TFloatAnimation* FloatAnimation3;
    TToolBar* ToolBar1;
    QCheckBox* cbSOUND;
    QTimer* Timer1;
    QPushButton* Button1;

    void FormCreate(QObject* Sender);
    void RoundCube1MouseDown(TObject3D* Sender, TMouseButton Button, TShiftState Shift, float X,
                             float Y, QVector3D RayPos, QVector3D RayDir);
    void FloatAnimation3Finish(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void Button1Click(QObject* Sender);

    // Read-only views for tests and the accessibility layer.
    std::int32_t diceNumber() const { return DiceNumber; }
    TRandom& random() { return m_random; }
    TTonePlayer& tonePlayer() { return *m_tonePlayer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rollFromKeyboard();
    void announceLanding();

    // The face value of the latest accepted roll; 0 until the first.
    std::int32_t DiceNumber = 0;
    TRandom m_random;
    TRollRig m_rig;
    TTonePlayer* m_tonePlayer;
};

// The main form, from its creation in main() to the end of the program.
extern TZarvelForm* ZarvelForm;
