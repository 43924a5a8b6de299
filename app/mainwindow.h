#pragma once
// The main window: the 3D view of the die filling it, the toolbar across its top with the sound
// check box and the close button, and the tone that sounds for half a second when a roll lands.
// It owns every part of the program for its whole life, through Qt parents.

#include <QWidget>

#include <chrono>

#include "die/diemodel.h"

class DieRoller;
class Light;
class QCheckBox;
class QPushButton;
class QTimer;
class TonePlayer;
class ToolBar;
class Viewport3D;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{400, 500};
    static constexpr std::chrono::milliseconds kToneLength{500};
    // From the start of a roll to opening the stream for its tone: past the roll's first frames,
    // and long before its landing.
    static constexpr std::chrono::milliseconds kPrepareToneAfter{300};

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The parts, for tests and the accessibility layer.
    Viewport3D* viewport() const { return m_viewport; }
    Light* light() const { return m_light; }
    DieRoller* roller() const { return m_roller; }
    const DieModel& die() const { return m_die; }
    ToolBar* toolBar() const { return m_toolBar; }
    QCheckBox* soundCheck() const { return m_soundCheck; }
    QPushButton* closeButton() const { return m_closeButton; }
    QTimer* toneTimer() const { return m_toneTimer; }
    TonePlayer* tonePlayer() const { return m_tonePlayer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onRollStarted(int face);
    void onLanded(int face);
    void stopTone();

    Viewport3D* m_viewport;
    Light* m_light;
    DieRoller* m_roller;
    DieModel m_die;
    ToolBar* m_toolBar;
    QCheckBox* m_soundCheck;
    QPushButton* m_closeButton;
    QTimer* m_toneTimer;
    TonePlayer* m_tonePlayer;
};
