#pragma once
// The main window: the 3D view of the die filling it, the toolbar laid across its top with the
// sound check box and the close button, the tone that sounds for half a second when a roll lands,
// and the notice that tells a screen reader the face it landed on.
// It owns every part of the program for its whole life, through Qt parents. Its parts answer in
// findChild to the form's names below, as those of the die, its roller, the light and the tone
// player answer to theirs (DieModel, DieRoller, view::kLightName, TonePlayer); README.md says
// why these names are the program's own.

#include <QMargins>
#include <QWidget>

#include <chrono>

class DieRoller;
class QCheckBox;
class TonePlayer;
class Viewport3D;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{400, 500};
    // The toolbar's layout: SOUND at its left, CLOSE at its right, each this wide and as tall as
    // the bar inside its margins.
    static constexpr QMargins kToolBarMargins{20, 5, 20, 5};
    static constexpr int kSoundWidth = 121;
    static constexpr int kCloseWidth = 93;
    // From the start of a roll to opening the stream for its tone: past the roll's first frames,
    // and long before its landing.
    static constexpr std::chrono::milliseconds kPrepareToneAfter{300};
    // The die starts at rest with face 1 toward the viewer (its angles in faceangles.h are zero).
    static constexpr int kFaceAtStart = 1;

    // The names the window's parts answer to in findChild (their objectName), one each. The roller
    // and the tone player are the window's only ones of their kinds, and go by their type.
    static constexpr const char* kViewportName = "Viewport3D1";
    static constexpr const char* kToolBarName = "ToolBar1";
    static constexpr const char* kSoundCheckName = "cbSOUND";
    static constexpr const char* kCloseButtonName = "Button1";
    static constexpr const char* kResultNoticeName = "ResultNotice";

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onRollStarted(int face);
    void onLanded(int face);
    void showFace(int face);

    Viewport3D* m_viewport = nullptr;
    DieRoller* m_roller = nullptr;
    QCheckBox* m_soundCheck = nullptr;
    TonePlayer* m_tonePlayer = nullptr;
    QWidget* m_resultNotice = nullptr;
};
