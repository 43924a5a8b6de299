#pragma once
// A bar drawn with the style's tool-bar panel. Controls sit against its left or its right edge,
// each at its own width and the bar's height less the top and bottom margins; the room between
// the two groups stays empty.

#include <QWidget>

class QHBoxLayout;

class ToolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    // `margins` lie between the bar's edges and its controls; `spacing` between two neighbours.
    ToolBar(QMargins margins, int spacing, QWidget* parent = nullptr);

    // The control becomes a child of the bar, after those already on its side.
    void addLeft(QWidget* control, int width);
    void addRight(QWidget* control, int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout;
    int m_leftCount = 0;
};
